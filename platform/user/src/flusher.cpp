#include "flusher.h"

#include <poll.h>
#include <sys/eventfd.h>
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

// While drawing goes on, what it leaves is sent at most this often: the frames of a thread that
// draws without a message loop to flush it.
constexpr auto kFlushPeriod = std::chrono::milliseconds(50);

// Readable once drawing left damage since the flusher last looked.
int g_damaged = -1;

void Damaged()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_damaged, &one, sizeof one);
}

// Blocks until drawing left damage or unitd wrote to the flusher's connection. True for damage.
bool AwaitWork(int connection)
{
    pollfd ready[2] = {{g_damaged, POLLIN, 0}, {connection, POLLIN, 0}};
    while (::poll(ready, connection >= 0 ? 2 : 1, -1) < 0) {
        if (errno != EINTR) return true;  // never seen; looking for damage at once is harmless
    }
    if (!(ready[0].revents & POLLIN)) return false;
    uint64_t count;
    [[maybe_unused]] const ssize_t read = ::read(g_damaged, &count, sizeof count);
    return true;
}

void Run()
{
    // The flusher's own connection never waits for messages; saying idle after each round keeps
    // it from holding up the unit's idle.
    for (;;) {
        ThreadContext* context = ThreadContext::Existing();
        const int connection = context && context->Alive() ? context->Descriptor() : -1;
        bool flushed = false;
        if (AwaitWork(connection)) {
            // The frame's drawing goes on meanwhile; a thread that flushes its own leaves nothing.
            std::this_thread::sleep_for(kFlushPeriod);
            flushed = FlushAll(true);
        }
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
        g_damaged = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (g_damaged < 0) {
            std::perror("ozuser: no flusher");
            return;
        }
        gdi::SetDamageHook(Damaged);
        std::thread(Run).detach();
        // Whatever was drawn before the flusher listened is looked at once.
        Damaged();
    });
}

}  // namespace oz::user
