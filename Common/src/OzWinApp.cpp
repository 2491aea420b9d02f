// The shared application exit.
#include "OzWinApp.h"

#include "ozcom.h"

int COzWinApp::ExitInstance()
{
    CoUninitialize();
    return CWinApp::ExitInstance();
}

void COzWinApp::DestroyMainWindow()
{
    if (!m_pMainWnd) return;
    m_pMainWnd->DestroyWindow();
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
}
