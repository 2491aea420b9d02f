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
        if (!FlushAll()) continue;
        if (ThreadContext* context = ThreadContext::Existing(); context && context->Alive()) context->SayIdle();
    }
}

}  // namespace

void StartFlusher()
{
    static std::once_flag once;
    std::call_once(once, [] { std::thread(Run).detach(); });
}

}  // namespace oz::user
