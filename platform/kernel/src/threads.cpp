#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "object.h"
#include "oz/kernel/process.h"
#include "oz/kernel/threads.h"
#include "time_wait.h"

namespace oz::kernel::sync {

class ThreadObject;

namespace {

constexpr int kNormalCePriority = 251;
constexpr int kApplicationBand = 248;
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

// Best effort: lowering a thread is always allowed, raising it again needs a privilege that the
// unit's programs do not have. The programs never learn of a refusal, as on the device.
void ApplyNice(pid_t tid, int cePriority)
{
    const int nice = std::clamp(cePriority - kNormalCePriority, -20, 19);
    const int saved = errno;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
    errno = saved;
}

thread_local ThreadObject* t_self = nullptr;        // the kernel's object of the calling thread
thread_local int t_cePriority = kNormalCePriority;  // for threads the kernel did not start

}  // namespace

class ThreadObject final : public KernelObject {
public:
    ThreadObject(LPTHREAD_START_ROUTINE start, LPVOID parameter, bool suspended)
        : m_start(start), m_parameter(parameter), m_suspendCount(suspended ? 1 : 0)
    {}

    // Starts the host thread and waits until it knows its own id.
    static bool Start(const std::shared_ptr<ThreadObject>& object)
    {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) return false;
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        auto carried = std::make_unique<std::shared_ptr<ThreadObject>>(object);
        std::unique_lock lock(object->m_lock);
        const int result = pthread_create(&object->m_thread, &attributes, &ThreadObject::Entry, carried.get());
        pthread_attr_destroy(&attributes);
        if (result != 0) return false;
        carried.release();  // the new thread owns it now
        object->m_changed.wait(lock, [&] { return object->m_tid != 0; });
        return true;
    }

    DWORD Wait(DWORD milliseconds) override
    {
        const Deadline deadline(milliseconds);
        std::unique_lock lock(m_lock);
        return WaitUntil(m_changed, lock, deadline, [&] { return m_finished; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    bool WakesWatchers() const override { return true; }

    DWORD Id()
    {
        std::lock_guard guard(m_lock);
        return static_cast<DWORD>(m_tid);
    }

    DWORD Resume()
    {
        std::lock_guard guard(m_lock);
        const DWORD previous = m_suspendCount;
        if (previous > 0 && --m_suspendCount == 0) m_changed.notify_all();
        return previous;
    }

    DWORD ExitCode()
    {
        std::lock_guard guard(m_lock);
        return m_finished ? m_exitCode : STILL_ACTIVE;
    }

    int CePriority()
    {
        std::lock_guard guard(m_lock);
        return m_cePriority;
    }

    void SetCePriority(int priority)
    {
        std::lock_guard guard(m_lock);
        m_cePriority = priority;
        if (!m_finished) ApplyNice(m_tid, priority);
    }

    // Records the end with this code (the first end recorded wins) and releases the waiters.
    void Finish(DWORD exitCode)
    {
        std::lock_guard guard(m_lock);
        if (!m_finished) {
            m_finished = true;
            m_exitCode = exitCode;
        }
        m_changed.notify_all();
        WakeWatchers();
    }

    // Another thread's forced end: see TerminateThread.
    void Terminate(DWORD exitCode)
    {
        std::lock_guard guard(m_lock);
        if (m_finished) return;
        m_finished = true;
        m_exitCode = exitCode;
        m_changed.notify_all();
        WakeWatchers();
        // Under the lock the thread cannot have passed Finish, so it still exists.
        pthread_cancel(m_thread);
    }

private:
    // Records the end on every way out of the thread: return, ExitThread, cancellation.
    class EndRecorder {
    public:
        explicit EndRecorder(ThreadObject& thread) : m_thread(thread) {}
        EndRecorder(const EndRecorder&) = delete;
        EndRecorder& operator=(const EndRecorder&) = delete;
        ~EndRecorder()
        {
            // A cancellation that comes now finds the end recorded: it must not act on the
            // way out of the thread.
            int previous;
            pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
            m_thread.Finish(code);
        }
        DWORD code = STILL_ACTIVE;

    private:
        ThreadObject& m_thread;
    };

    static void* Entry(void* argument)
    {
        const std::shared_ptr<ThreadObject> self = [argument] {
            std::unique_ptr<std::shared_ptr<ThreadObject>> carried(
                static_cast<std::shared_ptr<ThreadObject>*>(argument));
            return std::move(*carried);
        }();
        self->Run();
        return nullptr;
    }

    void Run()
    {
        t_self = this;
        EndRecorder end(*this);
        {
            std::unique_lock lock(m_lock);
            m_tid = ::gettid();
            ApplyNice(m_tid, m_cePriority);
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_suspendCount == 0 || m_finished; });
            if (m_finished) return;
        }
        end.code = m_start(m_parameter);
    }

    const LPTHREAD_START_ROUTINE m_start;
    const LPVOID m_parameter;
    std::mutex m_lock;
    std::condition_variable m_changed;
    pthread_t m_thread = {};
    pid_t m_tid = 0;
    DWORD m_suspendCount;
    bool m_finished = false;
    DWORD m_exitCode = STILL_ACTIVE;
    int m_cePriority = kNormalCePriority;
};

namespace {

// The thread a handle names. `object` is null for the pseudo handle of a calling thread that the
// kernel did not start; `valid` is false (with the last error set) for a bad handle.
struct Target {
    std::shared_ptr<ThreadObject> held;  // keeps a handle's object alive during the call
    ThreadObject* object = nullptr;
    bool valid = true;
};

Target Resolve(HANDLE thread)
{
    if (thread == kCurrentThread) return {nullptr, t_self, true};
    auto object = FindObjectAs<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return {nullptr, nullptr, false};
    }
    ThreadObject* raw = object.get();
    return {std::move(object), raw, true};
}

int CePriorityOf(const Target& target) { return target.object ? target.object->CePriority() : t_cePriority; }

void SetCePriorityOf(const Target& target, int priority)
{
    if (target.object) {
        target.object->SetCePriority(priority);
    } else {
        t_cePriority = priority;
        ApplyNice(::gettid(), priority);
    }
}

}  // namespace

}  // namespace oz::kernel::sync

using namespace oz::kernel;
using oz::kernel::sync::ThreadObject;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, DWORD, LPTHREAD_START_ROUTINE startAddress, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId)
{
    if (!startAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>(startAddress, parameter, (creationFlags & CREATE_SUSPENDED) != 0);
    HANDLE handle = RegisterObject(object);
    if (!handle) return nullptr;
    if (!ThreadObject::Start(object)) {
        UnregisterObject(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId) *threadId = object->Id();
    return handle;
}

DWORD ResumeThread(HANDLE thread)
{
    const auto target = sync::Resolve(thread);
    if (!target.valid) return 0xFFFFFFFFu;
    // A running thread (the caller's own included) has a suspend count of 0.
    return target.object ? target.object->Resume() : 0;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    const auto target = sync::Resolve(thread);
    if (!target.valid) return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *exitCode = target.object ? target.object->ExitCode() : STILL_ACTIVE;
    return TRUE;
}

BOOL CeSetThreadPriority(HANDLE thread, int priority)
{
    const auto target = sync::Resolve(thread);
    if (!target.valid) return FALSE;
    if (priority < 0 || priority > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    sync::SetCePriorityOf(target, priority);
    return TRUE;
}

int CeGetThreadPriority(HANDLE thread)
{
    const auto target = sync::Resolve(thread);
    if (!target.valid) return THREAD_PRIORITY_ERROR_RETURN;
    return sync::CePriorityOf(target);
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return CeSetThreadPriority(thread, sync::kApplicationBand + priority);
}

int GetThreadPriority(HANDLE thread)
{
    const int priority = CeGetThreadPriority(thread);
    if (priority == THREAD_PRIORITY_ERROR_RETURN) return priority;
    // Above the application band is above time-critical: the band's top is the nearest value.
    return priority < sync::kApplicationBand ? THREAD_PRIORITY_TIME_CRITICAL : priority - sync::kApplicationBand;
}

BOOL TerminateThread(HANDLE thread, DWORD exitCode)
{
    const auto target = sync::Resolve(thread);
    if (!target.valid) return FALSE;
    if (!target.object || target.object == sync::t_self) ExitThread(exitCode);
    target.object->Terminate(exitCode);
    return TRUE;
}

void ExitThread(DWORD exitCode)
{
    if (sync::t_self) sync::t_self->Finish(exitCode);
    // Unwinds the thread's stack; the thread's end recorder then finds its end recorded already.
    pthread_exit(nullptr);
}

namespace {

// The ids are asked for on every message a window sends or receives: the kernel is asked once,
// then the answer is kept. A child made by fork is another process, and its one thread another
// thread: it asks again.
std::atomic<pid_t> g_processId{0};
thread_local pid_t t_threadId = 0;

void ForgetIds()
{
    g_processId.store(0, std::memory_order_relaxed);
    t_threadId = 0;
}

[[maybe_unused]] const int g_forgetIdsOnFork = ::pthread_atfork(nullptr, nullptr, &ForgetIds);

}  // namespace

DWORD GetCurrentProcessId()
{
    pid_t pid = g_processId.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = ::getpid();
        g_processId.store(pid, std::memory_order_relaxed);
    }
    return static_cast<DWORD>(pid);
}

DWORD GetCurrentThreadId()
{
    if (t_threadId == 0) t_threadId = ::gettid();
    return static_cast<DWORD>(t_threadId);
}

HANDLE GetCurrentThread() { return sync::kCurrentThread; }
