// The application start and exit every program of the unit shares: the application class of each
// of its fourteen programs derives from it instead of CWinApp.
#pragma once

#include <memory>

#include "ozafx.h"

class COzWinApp : public CWinApp {
public:
    using CWinApp::CWinApp;
    // Destroys the main window the application owns, if any, releases the thread's object
    // runtime, which InitInstance took with CoInitializeEx, and gives the framework's exit code.
    int ExitInstance() override;

protected:
    // For a program whose main window object lives until the program ends: the application owns
    // it, because the framework forgets its main window as soon as the window is gone, however it
    // went (closed, or destroyed by another process). The exit destroys it.
    void AdoptMainWindow(std::unique_ptr<CWnd> window);
    // Makes such a main window (CreateEx with the framework's default class, no menu) and adopts
    // it: InitInstance's result, FALSE when the window could not be made.
    BOOL CreateMainWindow(std::unique_ptr<CWnd> window, DWORD exStyle, LPCTSTR name, DWORD style, const RECT& rect,
                          CWnd* owner = nullptr);
    // For a program whose main dialog runs modally inside InitInstance.
    void RunMainDialog(CDialog& dialog);

private:
    std::unique_ptr<CWnd> m_ownedMainWnd;
};
