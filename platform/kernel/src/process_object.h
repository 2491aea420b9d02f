// A started program as a kernel object: waitable until it ends, then holding its exit code.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "object.h"

namespace oz::kernel::sync {

class ProcessObject final : public KernelObject {
public:
    // Starts the program at this device path with the parameter string as its one argument
    // (none when empty). Null with the last error set when it cannot start.
    static std::shared_ptr<ProcessObject> Start(std::u16string_view devicePath, std::u16string_view parameters);

    explicit ProcessObject(pid_t pid) : m_pid(pid) {}

    DWORD Wait(DWORD milliseconds) override;
    bool WakesWatchers() const override { return true; }
    DWORD Id() const { return static_cast<DWORD>(m_pid); }
    // STILL_ACTIVE until the program has ended.
    DWORD ExitCode();
    void Terminate(UINT exitCode);

private:
    // Runs on a thread of its own for each program: waits for its end, records it, and only
    // then reaps it, so that the pid cannot be reused while Terminate might still signal it.
    void Reap();

    const pid_t m_pid;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ended = false;
    bool m_terminated = false;
    DWORD m_exitCode = 0;
};

}  // namespace oz::kernel::sync
