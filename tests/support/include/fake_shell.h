// A window "OzMain" on a thread of the test process that records the life-protocol messages the
// programs send it, so a test can wait for them while the unit stays free to go idle.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ozuser.h"

namespace oz::test {

struct Heard {
    std::string name;  // "APP_EXECUTE", "M_LOAD_COMPLETE", ... ("OZ:MSG:" left off)
    WPARAM wParam;
    LPARAM lParam;
};

class FakeShell {
public:
    FakeShell();
    ~FakeShell();
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;

    std::vector<Heard> Messages();
    // Waits until `done` holds for what was heard; false after 30 s of real time, so a missing
    // message fails the test instead of hanging it.
    bool WaitFor(const std::function<bool(const std::vector<Heard>&)>& done);
    // Waits until `count` messages named `name` were heard.
    bool WaitForCount(const std::string& name, size_t count);

private:
    void Run();
    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Heard> m_heard;
    HWND m_window = nullptr;
    bool m_ready = false;
    std::thread m_thread;
};

// The names of what was heard, in order.
std::vector<std::string> Names(const std::vector<Heard>& heard);

}  // namespace oz::test
