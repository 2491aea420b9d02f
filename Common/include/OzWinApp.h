// The application exit that the shell, the launcher bar, the volume overlay and the photo viewer
// share: a program's application class derives from it instead of CWinApp.
#pragma once

#include "ozafx.h"

class COzWinApp : public CWinApp {
public:
    using CWinApp::CWinApp;
    // Releases the thread's object runtime, which InitInstance took with CoInitializeEx, and
    // gives the framework's exit code.
    int ExitInstance() override;

protected:
    // For a program whose main window was made with new and lives until the program ends.
    void DestroyMainWindow();
};
