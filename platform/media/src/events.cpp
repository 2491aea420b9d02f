/*
 * Implements EventQueue and a process-wide thread that posts window messages for it. Push appends
 * an event, wakes the waiters in Get and, if a window has been set, queues one message with the
 * Notifier. The Notifier starts its thread on the first post and delivers messages in order,
 * dropping its lock around each PostMessage. Get takes events first in, first out, waiting either
 * without limit or for a real-time limit.
 */
#include "events.h"

#include <chrono>
#include <thread>

#include "ozuser.h"

namespace oz::media {

namespace {

class Notifier {
public:
    static Notifier& Instance()
    {
        // A function-local static, made on the first PostNotification. Its destructor, which runs
        // at process exit, stops and joins the thread.
        static Notifier notifier;
        return notifier;
    }

    void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        std::lock_guard guard(m_lock);
        m_queue.push_back(Item{window, message, wParam, lParam});
        // The thread is started only once, by the first post.
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
        m_wake.notify_one();
    }

    ~Notifier()
    {
        {
            std::lock_guard guard(m_lock);
            m_stopping = true;
            m_wake.notify_one();
        }
        if (m_thread.joinable()) m_thread.join();
    }

private:
    struct Item {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    Notifier() = default;

    void Run()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // When stopping, Run still drains the items already queued; it returns only once the
            // queue is empty.
            if (m_queue.empty()) return;
            const Item item = m_queue.front();
            m_queue.pop_front();
            // Unlocked while posting, so Post callers never wait on the window system.
            lock.unlock();
            // A window that is gone, or no unit, loses the notice; the event stays queued.
            ::PostMessage(item.window, item.message, item.wParam, item.lParam);
            lock.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace

void PostNotification(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Notifier::Instance().Post(window, message, wParam, lParam);
}

void EventQueue::Push(LONG code, LONG_PTR param1, LONG_PTR param2)
{
    HWND window = nullptr;
    UINT message = 0;
    LONG_PTR instance = 0;
    {
        std::lock_guard guard(m_lock);
        m_events.push_back(Event{code, param1, param2});
        // The window settings are copied under the lock and used after it is released. An event
        // pushed before SetNotifyWindow gets no message.
        window = m_window;
        message = m_message;
        instance = m_instance;
    }
    m_arrived.notify_all();
    // One message per event, with wParam 0 and the instance data in lParam.
    if (window != nullptr) PostNotification(window, message, 0, instance);
}

HRESULT EventQueue::Get(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout)
{
    if (code == nullptr || param1 == nullptr || param2 == nullptr) return E_POINTER;
    std::unique_lock lock(m_lock);
    const auto ready = [this] { return !m_events.empty(); };
    // Media keeps real time, also under a unit whose clock is driven by hand.
    if (msTimeout < 0)
        m_arrived.wait(lock, ready);
    else if (!m_arrived.wait_for(lock, std::chrono::milliseconds(msTimeout), ready))
        return E_ABORT;
    const Event event = m_events.front();
    m_events.pop_front();
    *code = event.code;
    *param1 = event.param1;
    *param2 = event.param2;
    return S_OK;
}

void EventQueue::SetNotifyWindow(HWND window, UINT message, LONG_PTR instanceData)
{
    std::lock_guard guard(m_lock);
    m_window = window;
    m_message = message;
    // A null window stops messages for later pushes, but events still queue.
    m_instance = instanceData;
}

}  // namespace oz::media
