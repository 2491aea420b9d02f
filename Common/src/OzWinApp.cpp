// The shared application start and exit.
#include "OzWinApp.h"

#include "ozcom.h"

int COzWinApp::ExitInstance()
{
    // Only a window handed over through AdoptMainWindow is destroyed here; a dialog from
    // RunMainDialog has already cleared m_pMainWnd.
    if (m_ownedMainWnd) {
        if (::IsWindow(m_ownedMainWnd->m_hWnd)) m_ownedMainWnd->DestroyWindow();
        m_ownedMainWnd.reset();
        // Cleared so that m_pMainWnd does not point at the freed window.
        m_pMainWnd = nullptr;
    }
    CoUninitialize();
    return CWinApp::ExitInstance();
}

void COzWinApp::AdoptMainWindow(std::unique_ptr<CWnd> window)
{
    m_ownedMainWnd = std::move(window);
    m_pMainWnd = m_ownedMainWnd.get();
}

BOOL COzWinApp::CreateMainWindow(std::unique_ptr<CWnd> window, DWORD exStyle, LPCTSTR name, DWORD style,
                                 const RECT& rect, CWnd* owner)
{
    if (!window->CreateEx(exStyle, nullptr, name, style, rect, owner, 0)) return FALSE;
    AdoptMainWindow(std::move(window));
    return TRUE;
}

void COzWinApp::RunMainDialog(CDialog& dialog)
{
    // The dialog stays the caller's: it is the main window only while DoModal runs.
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
}
