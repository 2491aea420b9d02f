/*
 * Hosts a skin in an 800×480 popup window on a thread of its own with its own message loop, and
 * records what the skin sends back as commands. The SkinHostThread constructor returns only once
 * the window and skin exist. Work that must touch the window goes through CSkinHostWnd::Run, which
 * runs it on the host thread while the caller waits. Each command is stored under m_lock, may then
 * delete the skin, and then reaches the optional reaction.
 */
#include "SkinHost.h"

#include <optional>

#include "ozcom.h"

namespace oz::test {

namespace {

constexpr UINT kRunMessage = WM_APP + 1;

}  // namespace

// Only the first 63 characters of each direct child's text are compared, so a longer title never
// matches. The first match wins.
HWND FindChild(HWND parent, const char16_t* title)
{
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        WCHAR text[64] = {};
        ::GetWindowText(child, text, 64);
        if (std::u16string_view(text) == title) return child;
    }
    return nullptr;
}

BEGIN_MESSAGE_MAP(CSkinHostWnd, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_PAINT()
    ON_MESSAGE(kRunMessage, OnRun)
END_MESSAGE_MAP()

bool CSkinHostWnd::CreateHost(LPCTSTR title)
{
    return CreateEx(0, nullptr, title, WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 480), nullptr, 0) != FALSE;
}

void CSkinHostWnd::Run(const std::function<void()>& call)
{
    // SendMessage returns only after OnRun has called `call`, so the caller's function stays alive
    // for the whole call.
    SendMessage(kRunMessage, 0, reinterpret_cast<LPARAM>(&call));
}

void CSkinHostWnd::OnLButtonDown(UINT, CPoint point)
{
    if (m_pSkin) m_pSkin->OnLButtonDown(point);
}

// A double click arrives in place of the second button-down, so it is handled as one and every
// press reaches the skin.
void CSkinHostWnd::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

void CSkinHostWnd::OnLButtonUp(UINT, CPoint point)
{
    if (m_pSkin) m_pSkin->OnLButtonUp(point);
}

void CSkinHostWnd::OnMouseMove(UINT, CPoint point)
{
    if (m_pSkin) m_pSkin->OnMouseMove(point);
}

void CSkinHostWnd::OnPaint()
{
    CPaintDC dc(this);
    if (m_pSkin) m_pSkin->Draw(&dc, nullptr);
}

BOOL CSkinHostWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Holds the control id, the notification code, the sender's lParam and the tick count at
    // arrival.
    const SkinCommand command{LOWORD(wParam), HIWORD(wParam), lParam, GetTickCount()};
    if (m_onCommand) m_onCommand(command);
    return TRUE;
}

LRESULT CSkinHostWnd::OnRun(WPARAM, LPARAM lParam)
{
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
}

SkinHostThread::SkinHostThread(const CString& templatePath, SkinMaker make)
{
    std::promise<void> started;
    std::future<void> ready = started.get_future();
    // `started` lives on this constructor's stack, and the wait below keeps it alive until Main
    // has set it.
    m_thread = std::thread([this, templatePath, make, &started] { Main(templatePath, make, started); });
    ready.wait();
}

void SkinHostThread::Main(const CString& templatePath, const SkinMaker& make, std::promise<void>& started)
{
    CoInitializeEx(nullptr, 0);
    CSkinHostWnd host;
    // On failure m_pHost stays unset, so the destructor only joins the thread.
    if (!host.CreateHost(u"SkinHost")) {
        started.set_value();
        return;
    }
    host.m_onCommand = [this, &host](const SkinCommand& command) {
        {
            std::lock_guard guard(m_lock);
            m_commands.push_back(command);
        }
        if (m_bDeleteOnCommand) {
            delete host.m_pSkin;
            host.m_pSkin = nullptr;
        }
        if (m_react) m_react(host, command);
    };
    // Without a maker the skin is a CVelvix.
    host.m_pSkin = make ? make(&host) : new CVelvix(&host);
    m_bLoaded = host.m_pSkin->Load(templatePath);
    m_pHost = &host;
    m_hHost = host.GetSafeHwnd();
    // This is set last, so the constructor sees the host pointers and the load result once it
    // returns.
    started.set_value();
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    delete host.m_pSkin;
    host.m_pSkin = nullptr;
}

SkinHostThread::~SkinHostThread()
{
    // Quitting goes through Run so PostQuitMessage reaches the host thread's loop. Without a
    // window the thread has already ended.
    if (m_pHost) m_pHost->Run([] { PostQuitMessage(0); });
    if (m_thread.joinable()) m_thread.join();
}

void SkinHostThread::ReactToCommands(std::function<void(CWnd& host, const SkinCommand&)> react)
{
    OnHostThread([&] { m_react = std::move(react); });
}

std::vector<SkinCommand> SkinHostThread::Commands() const
{
    std::lock_guard guard(m_lock);
    return m_commands;
}

void SkinHostThread::ClearCommands()
{
    std::lock_guard guard(m_lock);
    m_commands.clear();
}

}  // namespace oz::test
