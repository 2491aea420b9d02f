// The shared application exit.
#include "OzWinApp.h"

#include "ozcom.h"

int COzWinApp::ExitInstance()
{
    CoUninitialize();
    return CWinApp::ExitInstance();
}

void COzWinApp::AdoptMainWindow(std::unique_ptr<CWnd> window)
{
    m_ownedMainWnd = std::move(window);
    m_pMainWnd = m_ownedMainWnd.get();
}

void COzWinApp::DestroyMainWindow()
{
    if (m_ownedMainWnd && ::IsWindow(m_ownedMainWnd->m_hWnd)) m_ownedMainWnd->DestroyWindow();
    m_ownedMainWnd.reset();
    m_pMainWnd = nullptr;
}

void COzWinApp::RunMainDialog(CDialog& dialog)
{
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
}
