#include "flusher.h"

#include <poll.h>
#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

#include "oz/gdi/surface.h"
#include "thread_context.h"
#include "window_dc.h"

namespace oz::user {

namespace {

// Drawing left unsent is sent this long after it began: the frames of a thread that draws
// without a message loop to flush it (or keeps its DC) go at most this often.
constexpr auto kFlushPeriod = std::chrono::milliseconds(50);

// Expires kFlushPeriod after the windows' surfaces got damage, unless all of it was sent first.
int g_due = -1;

void SetDue(bool damaged)
{
    itimerspec when{};
    if (damaged) when.it_value.tv_nsec = std::chrono::nanoseconds(kFlushPeriod).count();
    [[maybe_unused]] const int set = ::timerfd_settime(g_due, 0, &when, nullptr);
}

// Blocks until damage has waited its period or unitd wrote to the flusher's connection. True
// for damage. A thread that sends its own drawing (a ReleaseDC, its message loop) takes the
// damage back before the period ends and the flusher sleeps on.
bool AwaitWork(int connection)
{
    pollfd ready[2] = {{g_due, POLLIN, 0}, {connection, POLLIN, 0}};
    while (::poll(ready, connection >= 0 ? 2 : 1, -1) < 0) {
        if (errno != EINTR) return true;  // never seen; looking for damage at once is harmless
    }
    if (!(ready[0].revents & POLLIN)) return false;
    uint64_t expirations;
    [[maybe_unused]] const ssize_t read = ::read(g_due, &expirations, sizeof expirations);
    return true;
}

void Run()
{
    // The flusher's own connection never waits for messages; saying idle after each round keeps
    // it from holding up the unit's idle.
    for (;;) {
        ThreadContext* context = ThreadContext::Existing();
        const int connection = context && context->Alive() ? context->Descriptor() : -1;
        const bool flushed = AwaitWork(connection) && FlushAll(true);
        context = ThreadContext::Existing();
        if (!context || !context->Alive()) continue;
        // What unitd tells every idle thread (the clock moved on) is read here and answered with
        // a notice, or the connection would hold up the unit's idle for ever.
        context->Read(0);
        if (flushed || context->ReadSinceIdle()) context->SayIdle();
    }
}

}  // namespace

void StartFlusher()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_due = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (g_due < 0) {
            std::perror("ozuser: no flusher");
            return;
        }
        gdi::SetDamageHook(SetDue);
        std::thread flusher(Run);
        pthread_setname_np(flusher.native_handle(), "oz-flusher");
        flusher.detach();
        // Whatever was drawn before the flusher listened is looked at once its period is over.
        SetDue(true);
    });
}

}  // namespace oz::user
