// The shared application exit.
#include "OzWinApp.h"

#include "ozcom.h"

int COzWinApp::ExitInstance()
{
    CoUninitialize();
    return CWinApp::ExitInstance();
}
