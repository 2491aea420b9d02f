/*
 * Encodes screenshots to PNG on one worker thread, started by the first Submit. Submit copies the
 * frame into a job and wakes the worker. The worker encodes the PNG, seals it in a memfd, queues a
 * Done and writes the eventfd so the poll loop calls TakeDone. The mutex guards the job queue, the
 * done queue and the stop flag. The destructor sets the stop flag and joins the thread.
 */
#include "screenshot_encoder.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "oz/display/png.h"
#include "oz/unit/window_protocol.h"
#include "server_log.h"

namespace oz::unitd {

namespace {

// The PNG in a sealed memfd, or nothing.
unit::UniqueFd SealedFile(const std::vector<uint8_t>& png)
{
    // The seals fix the file's size and contents before it is handed over, and F_SEAL_SEAL stops
    // any further change of seals.
    unit::UniqueFd fd(::memfd_create("oz-screenshot", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    size_t done = 0;
    while (fd && done < png.size()) {
        const ssize_t n = ::write(fd.Get(), png.data() + done, png.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (!fd || done != png.size() ||
        ::fcntl(fd.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        LogLine(std::string("screenshot failed: ") + std::strerror(errno));
        return {};
    }
    return fd;
}

}  // namespace

ScreenshotEncoder::ScreenshotEncoder() : m_ready(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ScreenshotEncoder::~ScreenshotEncoder()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void ScreenshotEncoder::Submit(uint64_t connection, uint32_t request, const display::Image565& frame)
{
    if (!m_ready) throw std::runtime_error("no descriptor to report finished screenshots on");
    Job job{connection, request, frame.width, frame.height, {}};
    // The frame is copied into rows packed at width pixels, dropping the stride's padding, so the
    // job holds its own pixels. With width 320 and stride 336, row y starts at y*336 in the frame
    // and at y*320 in the copy.
    job.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y) {
        std::copy_n(frame.pixels + static_cast<size_t>(y) * static_cast<size_t>(frame.stride),
                    static_cast<size_t>(frame.width),
                    job.pixels.begin() + static_cast<std::ptrdiff_t>(y) * frame.width);
    }
    {
        std::lock_guard lock(m_mutex);
        // Should the thread not start, nothing is left queued that nobody would answer.
        if (!m_thread.joinable()) m_thread = std::thread([this] { Work(); });
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

std::vector<ScreenshotEncoder::Done> ScreenshotEncoder::TakeDone()
{
    uint64_t count = 0;
    // One read resets the eventfd counter however many jobs finished, and the whole done list is
    // then taken at once. With nothing pending, the nonblocking read fails with EAGAIN and falls
    // through.
    while (::read(m_ready.Get(), &count, sizeof count) < 0 && errno == EINTR) {}
    std::lock_guard lock(m_mutex);
    return std::exchange(m_done, {});
}

void ScreenshotEncoder::Work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // Stop is checked first, so jobs still queued when the encoder is destroyed are not
            // encoded.
            if (m_stop) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Done starts as kErrorNotEnoughMemory and is cleared only once the PNG is in a sealed
        // file. Any failure, thrown or returned, therefore reports that error.
        Done done{job.connection, job.request, unit::kErrorNotEnoughMemory, 0, {}};
        try {
            const auto png = display::EncodePng(display::Image565{job.pixels.data(), job.width, job.height, job.width});
            if ((done.fd = SealedFile(png))) {
                done.error = 0;
                done.size = static_cast<uint32_t>(png.size());
            }
        } catch (const std::exception& e) {
            LogLine(std::string("screenshot failed: ") + e.what());
        }
        {
            std::lock_guard lock(m_mutex);
            m_done.push_back(std::move(done));
        }
        const uint64_t one = 1;
        while (::write(m_ready.Get(), &one, sizeof one) < 0 && errno == EINTR) {}
    }
}

}  // namespace oz::unitd
