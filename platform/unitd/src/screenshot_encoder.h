// Screenshots are encoded beside the poll loop: a PNG of the screen takes tens of milliseconds,
// and a client that asks for one after another would otherwise hold every other client up for
// that long each time. The loop hands over a copy of the frame and picks the finished file up
// when the descriptor says one is done.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "oz/display/compositor.h"
#include "oz/unit/unique_fd.h"

namespace oz::unitd {

class ScreenshotEncoder {
public:
    struct Done {
        uint64_t connection = 0;
        uint32_t request = 0;
        uint32_t error = 0;  // else `fd` holds the sealed PNG of `size` bytes
        uint32_t size = 0;
        unit::UniqueFd fd;
    };

    ScreenshotEncoder();
    ~ScreenshotEncoder();
    ScreenshotEncoder(const ScreenshotEncoder&) = delete;
    ScreenshotEncoder& operator=(const ScreenshotEncoder&) = delete;

    // Readable when a screenshot is done.
    int Fd() const { return m_ready.Get(); }
    // Takes a copy of the frame's pixels: the screen may change meanwhile. Throws (and queues
    // nothing) when the work cannot be done beside the loop.
    void Submit(uint64_t connection, uint32_t request, const display::Image565& frame);
    std::vector<Done> TakeDone();

private:
    struct Job {
        uint64_t connection;
        uint32_t request;
        int width;
        int height;
        std::vector<uint16_t> pixels;  // rows packed
    };
    void Work();

    unit::UniqueFd m_ready;  // an eventfd
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<Done> m_done;
    bool m_stop = false;
    std::thread m_thread;  // started with the first job
};

}  // namespace oz::unitd
