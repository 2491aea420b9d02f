// The program entry of a framework application: the program itself is its CWinApp subclass and
// the one global object of it.
#include "ozafx.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
