// The application object. A program is its CWinApp subclass and one global instance of it
// (theApp); the framework's program entry (the ozafx_main library) starts the process, runs
// InitInstance and then the message loop, and returns ExitInstance's result.
#pragma once

#include <initializer_list>

#include "oz/afx/wnd.h"

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;

    // FALSE ends the program at once (after ExitInstance); a program whose main dialog ran
    // modally returns FALSE.
    virtual BOOL InitInstance();
    // The thread's message loop until WM_QUIT; returns ExitInstance's result.
    virtual int Run();
    // The exit code: the WM_QUIT code unless overridden.
    virtual int ExitInstance();
    // Offered every message before it is dispatched, after the windows' own hooks.
    virtual BOOL PreTranslateMessage(MSG* msg);

    CWnd* m_pMainWnd = nullptr;
    // The parameter string the program was started with (no program name).
    LPTSTR m_lpCmdLine = nullptr;
    LPCTSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    // The code of the WM_QUIT that ended the loop.
    int m_nExitCode = 0;

    CWnd* GetMainWnd() const { return m_pMainWnd; }
    // The program's icon of this resource id; null when the program has no such icon.
    HICON LoadIcon(UINT id) const;
};

// ---- Icons ------------------------------------------------------------------------------------
// A program's icon resources are its own small table of ids, as its dialog templates are. Nothing
// on the unit draws an icon: an icon is the handle of its resource, the same at every load, which
// the windows keep (WM_SETICON).
// Adds an icon resource to the program's table (usable from static initialisers). Returns TRUE.
BOOL AfxRegisterIconResource(UINT id);
// Registers icon resources from a static initialiser: `static AfxIconResources s{128};`
struct AfxIconResources {
    AfxIconResources(std::initializer_list<UINT> ids)
    {
        for (const UINT id : ids) AfxRegisterIconResource(id);
    }
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The program entry's work: starts the process from main's arguments and runs the application.
int AfxWinMain(int argc, char** argv);

namespace oz::afx {
// One message of a loop: hooks (the windows from the target up to its top, then the
// application), then translation and dispatch.
void PumpMessage(MSG& msg);
// Offers the message to the windows' PreTranslateMessage and the application's.
BOOL PreTranslate(MSG& msg);
}  // namespace oz::afx

// A worker thread running `function(param)`; the object is deleted when the thread ends.
using AFX_THREADPROC = UINT (*)(LPVOID param);
class CWinThread : public CObject {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread() = default;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
};
CWinThread* AfxBeginThread(AFX_THREADPROC function, LPVOID param, int priority = 0, UINT stackSize = 0,
                           DWORD flags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
