#include "flusher.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "thread_context.h"
#include "window_dc.h"

namespace oz::user {

namespace {

constexpr auto kFlushPeriod = std::chrono::milliseconds(50);

void Run()
{
    // The flusher's own connection never waits for messages; saying idle after each round keeps
    // it from holding up the unit's idle.
    for (;;) {
        std::this_thread::sleep_for(kFlushPeriod);
        const bool flushed = FlushAll(true);
        ThreadContext* context = ThreadContext::Existing();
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
    std::call_once(once, [] { std::thread(Run).detach(); });
}

}  // namespace oz::user
