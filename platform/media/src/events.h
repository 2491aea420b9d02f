// A graph's events: queued for GetEvent and, once the program named a window, announced by
// posting its message there. Posting goes through one thread of the process, so that the
// graphs' streaming threads never become clients of the window system themselves.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "oz/base/types.h"

namespace oz::media {

class EventQueue {
public:
    void Push(LONG code, LONG_PTR param1, LONG_PTR param2);
    // msTimeout < 0 waits for ever. E_ABORT when nothing came in time.
    HRESULT Get(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout);
    void SetNotifyWindow(HWND window, UINT message, LONG_PTR instanceData);

private:
    struct Event {
        LONG code;
        LONG_PTR param1;
        LONG_PTR param2;
    };

    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<Event> m_events;
    HWND m_window = nullptr;
    UINT m_message = 0;
    LONG_PTR m_instance = 0;
};

// Posts the message from the process's notification thread.
void PostNotification(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace oz::media
