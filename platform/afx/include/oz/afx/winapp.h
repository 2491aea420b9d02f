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
    // The program's icon resource `id` (AfxRegisterIcon), shared for the program's life and never
    // destroyed; null when the program has no icon by that id.
    HICON LoadIcon(UINT id) const;
};

// Icon resources: a program names the icons it has, from a static initialiser as its dialog
// templates (`static AfxIcons s{128};`). Nothing on the unit draws an icon, so a resource is its
// id alone; the handle stands for it wherever a window keeps its icons. Returns TRUE.
BOOL AfxRegisterIcon(UINT id);
struct AfxIcons {
    AfxIcons(std::initializer_list<UINT> ids)
    {
        for (const UINT id : ids) AfxRegisterIcon(id);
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
CWinThread* AfxBeginThread(AFX_THREADPROC function, LPVOID param, int priority = 0, UINT stackSize = 0, DWORD flags = 0,
                           LPSECURITY_ATTRIBUTES security = nullptr);
