// The application object, the run loop and the program entry's work.
#include <memory>

#include "oz/afx/winapp.h"
#include "ozkernel.h"
#include "wnd_state.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinThread, CObject)

namespace {
// Set by each CWinApp constructor, so the most recently built one wins. A destructor clears it
// only while it still points to that object.
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(LPCTSTR appName) : m_pszAppName(appName) { g_app = this; }

CWinApp::~CWinApp()
{
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return m_nExitCode; }

BOOL CWinApp::PreTranslateMessage(MSG*) { return FALSE; }

int CWinApp::Run()
{
    MSG msg{};
    for (;;) {
        // Temporary objects live until the loop runs out of messages.
        if (!::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) AfxDeleteTempObjects();
        const BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
        // GetMessage returns -1 on an error, and the loop simply asks again.
        if (got == -1) continue;
        if (!got) {
            // The WM_QUIT message carries the exit code in its wParam; the base ExitInstance
            // returns it.
            m_nExitCode = static_cast<int>(msg.wParam);
            break;
        }
        oz::afx::PumpMessage(msg);
    }
    AfxDeleteTempObjects();
    return ExitInstance();
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : nullptr; }

namespace oz::afx {

// Offers the message to the object of the target window and then to each parent in turn, for as
// long as the window just asked is a child window. The first top-level window is the last one
// asked, and the application comes after it.
BOOL PreTranslate(MSG& msg)
{
    for (HWND window = msg.hwnd; window; window = ::GetParent(window)) {
        if (CWnd* object = FindPermanent(window)) {
            if (object->PreTranslateMessage(&msg)) return TRUE;
        }
        if (!(::GetWindowLong(window, GWL_STYLE) & static_cast<LONG>(WS_CHILD))) break;
    }
    CWinApp* app = AfxGetApp();
    return app && app->PreTranslateMessage(&msg);
}

void PumpMessage(MSG& msg)
{
    if (PreTranslate(msg)) return;
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
}

}  // namespace oz::afx

int AfxWinMain(int argc, char** argv)
{
    oz::kernel::InitProcess(argc, argv);
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    AfxRegisterSystemClasses();
    app->m_lpCmdLine = ::GetCommandLine();
    // When InitInstance fails, the loop never runs: any main window is destroyed, the temporary
    // objects are freed, and ExitInstance's value becomes the program's result.
    if (!app->InitInstance()) {
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
        AfxDeleteTempObjects();
        return app->ExitInstance();
    }
    return app->Run();
}

namespace {

struct ThreadStart {
    AFX_THREADPROC function;
    LPVOID param;
    std::unique_ptr<CWinThread> thread;
};

DWORD ThreadEntry(LPVOID start)
{
    // The thread owns its start block. Once the function returns, this thread's temporary objects
    // are freed. With m_bAutoDelete set, the CWinThread is deleted along with the block; otherwise
    // it is released so that the pointer returned to the caller stays valid.
    std::unique_ptr<ThreadStart> owned(static_cast<ThreadStart*>(start));
    const UINT result = owned->function(owned->param);
    AfxDeleteTempObjects();
    if (!owned->thread->m_bAutoDelete) owned->thread.release();  // the caller keeps it
    return result;
}

}  // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC function, LPVOID param, int, UINT stackSize, DWORD flags,
                           LPSECURITY_ATTRIBUTES security)
{
    if (!function) return nullptr;
    auto start = std::make_unique<ThreadStart>();
    start->function = function;
    start->param = param;
    start->thread = std::make_unique<CWinThread>();
    CWinThread* thread = start->thread.get();
    // The thread owns its start block (and the object) from here on; it may end at once.
    ThreadStart* handedOver = start.release();
    DWORD id = 0;
    // The thread is always created suspended, so m_hThread and m_nThreadID are stored before it
    // can run and end. It is resumed below only if the caller did not ask for a suspended thread.
    const HANDLE handle = ::CreateThread(security, stackSize, &ThreadEntry, handedOver, flags | CREATE_SUSPENDED, &id);
    if (!handle) {
        // The thread never started, so the block and its CWinThread are taken back and freed here.
        std::unique_ptr<ThreadStart> back(handedOver);
        return nullptr;
    }
    thread->m_hThread = handle;
    thread->m_nThreadID = id;
    if (!(flags & CREATE_SUSPENDED)) ::ResumeThread(handle);
    return thread;
}
