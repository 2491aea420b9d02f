// unitctl: drives a running unit from the command line (settings, the request log, failures).
#include <iostream>
#include <string>
#include <vector>

#include "ozunitctl.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return oz::unitctl::RunCommand(args, std::cout, std::cerr);
}
