/*
 * Plays the shell window "OzMain" on a thread of its own and records each registered OZ:MSG
 * message it receives, with its short name and both parameters. Tests read the record with
 * Messages or block in WaitFor until a condition on it holds. m_mutex guards the record, and
 * m_changed wakes the waiters on each new entry. The constructor returns once the window exists;
 * the destructor closes it and joins the thread.
 */
#include "fake_shell.h"

#include <chrono>

namespace oz::test {

namespace {

constexpr const char* kNames[] = {"APP_EXECUTE",     "APP_EXIT",      "ACTIVE",
                                  "M_LOAD_COMPLETE", "M_CLOSE_START", "M_CLOSE_COMPLETE"};

// Procedure has no object of its own, so only one FakeShell can be served at a time.
FakeShell* g_shell = nullptr;  // the procedure's way back to its object

}  // namespace

FakeShell::FakeShell()
{
    g_shell = this;
    m_thread = std::thread([this] { Run(); });
    std::unique_lock lock(m_mutex);
    // Returns only once Run has created the window or failed to, so m_window is set before the
    // destructor reads it.
    m_changed.wait(lock, [this] { return m_ready; });
}

FakeShell::~FakeShell()
{
    // WM_CLOSE reaches DefWindowProc, which destroys the window; WM_DESTROY then ends the loop in
    // Run.
    if (m_window) PostMessage(m_window, WM_CLOSE, 0, 0);
    m_thread.join();
    g_shell = nullptr;
}

void FakeShell::Run()
{
    WNDCLASS windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = u"FakeShell";
    RegisterClass(&windowClass);
    HWND window =
        CreateWindowEx(0, u"FakeShell", u"OzMain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    {
        std::lock_guard lock(m_mutex);
        m_window = window;
        m_ready = true;
    }
    m_changed.notify_all();
    // Without a window there is no loop, and the thread ends at once.
    if (!window) return;
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0) DispatchMessage(&message);
}

LRESULT FakeShell::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    for (const char* name : kNames) {
        const std::u16string full = u"OZ:MSG:" + std::u16string(name, name + std::char_traits<char>::length(name));
        // Registering a name again gives the same message number, so every name is looked up
        // afresh for each message.
        if (message != RegisterWindowMessage(full.c_str())) continue;
        {
            std::lock_guard lock(g_shell->m_mutex);
            g_shell->m_heard.push_back({name, wParam, lParam});
        }
        g_shell->m_changed.notify_all();
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

std::vector<Heard> FakeShell::Messages()
{
    std::lock_guard lock(m_mutex);
    return m_heard;
}

bool FakeShell::WaitFor(const std::function<bool(const std::vector<Heard>&)>& done)
{
    std::unique_lock lock(m_mutex);
    // Returns false after 30 seconds without `done` holding. `done` runs under the lock on each
    // wake.
    return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return done(m_heard); });
}

bool FakeShell::WaitForCount(const std::string& name, size_t count)
{
    return WaitFor([&](const std::vector<Heard>& heard) {
        size_t n = 0;
        for (const Heard& h : heard) n += h.name == name;
        // For example, WaitForCount("APP_EXIT", 2) holds once two or more APP_EXIT entries are
        // recorded.
        return n >= count;
    });
}

std::vector<std::string> Names(const std::vector<Heard>& heard)
{
    std::vector<std::string> names;
    for (const Heard& h : heard) names.push_back(h.name);
    return names;
}

}  // namespace oz::test
