// The kit's exports: one kit per process, driven by the receiver library's threads (the UI
// thread starts and stops it, the monitor thread fills it).
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "oz/tpeg/debug_log.h"
#include "oz/tpeg/fail_switch.h"
#include "oz/tpeg/frame_queue.h"
#include "packet_decoder.h"
#include "rorude/rorude.h"

namespace {

using oz::rorude::KitCounts;
using oz::rorude::PacketDecoder;

// Room for several of the tuner's buffers (0x8000 bytes each) while the thread is behind.
constexpr size_t kInputBytes = 512 * 1024;

// Counts as last written to the debug log, kept by the decoder thread; `LogCounts` hands each one
// to `LogIfMoved` beside the current value, and `Start` resets them together with the new thread's
// fresh decoder.
struct Logged {
    KitCounts counts;
    uint64_t droppedFrames = 0;
    uint64_t droppedInput = 0;
};

// One kit for the process: `m_ready` gates every call, `m_mutex` guards the setup, the input
// buffer, the stop flag and the thread handle, and the thread in `Run` drains `m_input` into a
// `PacketDecoder` that pushes to `m_queue`.
class Kit {
public:
    int Init(const TdcSetup& setup);
    void* Queue();
    int State();
    int Start();
    int Fill(const uint8_t* data, uint32_t length);
    int Stop();
    int Uninit();

private:
    void Run();
    void LogCounts(const KitCounts& counts);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ready = false;
    TdcSetup m_setup{};
    std::thread m_thread;
    bool m_stop = false;
    std::vector<uint8_t> m_input;
    uint64_t m_droppedInput = 0;
    oz::tpeg::FrameQueue m_queue;  // lives as long as the process: see frame_queue.h
    Logged m_logged;
};

int Kit::Init(const TdcSetup& setup)
{
    // Refuses an address outside 1 to 0x3FF, a zero largest group, or a queue smaller than one
    // largest group; e.g. {0x20000, 0x4000, 0} returns 0 and leaves the kit as it was.
    if (setup.address == 0 || setup.address > 0x3FF || setup.largestGroup == 0 || setup.queueBytes < setup.largestGroup)
        return 0;
    // A running thread is stopped first, so it never decodes while the queue is reset; on the
    // first `Init` this returns 0 without effect. Decoding must be started again afterwards.
    Stop();
    std::lock_guard lock(m_mutex);
    m_setup = setup;
    m_queue.Reset(setup.queueBytes);
    m_ready = true;
    return 1;
}

void* Kit::Queue()
{
    std::lock_guard lock(m_mutex);
    return m_ready ? &m_queue : nullptr;
}

int Kit::State()
{
    std::lock_guard lock(m_mutex);
    if (!m_ready) return kTdcNone;
    // Decoding is judged by whether a thread handle is held; `Stop` moves it out, so the state
    // falls back to ready.
    return m_thread.joinable() ? kTdcDecoding : kTdcReady;
}

int Kit::Start()
{
    std::lock_guard lock(m_mutex);
    if (!m_ready) return 0;
    // A second `Start` while the thread runs returns 1 and starts nothing.
    if (!m_thread.joinable()) {
        m_stop = false;
        m_logged = {};  // each run's decoder counts from 0
        m_thread = std::thread([this] { Run(); });
    }
    return 1;
}

int Kit::Fill(const uint8_t* data, uint32_t length)
{
    // A null pointer is refused only with a non-zero length; null with length 0 is taken as an
    // empty buffer.
    if (!data && length) return 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_ready) return 0;
        // A buffer is never split: e.g. 500 KiB pending plus a 0x8000-byte buffer comes to 544768
        // bytes, above 524288, so all of it is dropped and counted. Input also piles up here when
        // `Start` was never called.
        if (m_input.size() + length > kInputBytes) {
            ++m_droppedInput;
            return 0;
        }
        m_input.insert(m_input.end(), data, data + length);
    }
    // Notified after the lock is released, so the woken thread does not block on it at once.
    m_wake.notify_one();
    return 1;
}

int Kit::Stop()
{
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        if (!m_ready) return 0;
        m_stop = true;
        // The handle is taken under the lock, but the join happens outside it: `Run` needs
        // `m_mutex` to wait and to log, so joining while holding it would deadlock.
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    if (thread.joinable()) thread.join();
    std::lock_guard lock(m_mutex);
    // Cleared after the join, so bytes the thread never reached are dropped rather than fed to the
    // next run.
    m_input.clear();
    return 1;
}

int Kit::Uninit()
{
    // `Stop` returns 0 only when not ready, so an uninitialised kit gives 0 here too.
    if (!Stop()) return 0;
    std::lock_guard lock(m_mutex);
    m_ready = false;
    m_queue.Reset(0);
    return 1;
}

void Kit::Run()
{
    // The thread works from its own copy, so a later `Init` cannot change the setup under it.
    TdcSetup setup;
    {
        std::lock_guard lock(m_mutex);
        setup = m_setup;
    }
    // A new decoder per run: no pending bytes, group or continuity index is carried over from an
    // earlier run. The sink runs on this thread.
    PacketDecoder decoder(static_cast<uint16_t>(setup.address), setup.largestGroup,
                          [this](std::span<const uint8_t> frames) { m_queue.Push(frames); });
    std::vector<uint8_t> work;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // The stop flag wins over pending input, so `Stop` ends the thread even while data
            // waits; `Stop` then clears that data.
            m_wake.wait(lock, [&] { return m_stop || !m_input.empty(); });
            if (m_stop) break;
            // The swap gives the decoder the whole input and leaves `m_input` with the storage of
            // the batch already fed, which is then emptied; decoding happens outside the lock, so
            // `Fill` is not held up.
            work.swap(m_input);
            m_input.clear();
        }
        decoder.Feed(work);
        LogCounts(decoder.Counts());
    }
}

void Kit::LogCounts(const KitCounts& c)
{
    using oz::tpeg::LogIfMoved;
    KitCounts& s = m_logged.counts;
    constexpr std::string_view kWho = "Rorude";
    LogIfMoved(kWho, "bad packets", c.badPackets, s.badPackets);
    LogIfMoved(kWho, "lost packets", c.lostPackets, s.lostPackets);
    LogIfMoved(kWho, "bad data groups", c.badGroups, s.badGroups);
    LogIfMoved(kWho, "truncated data groups", c.truncatedGroups, s.truncatedGroups);
    LogIfMoved(kWho, "data-group continuity breaks", c.groupGaps, s.groupGaps);
    LogIfMoved(kWho, "frames dropped by the full queue", m_queue.Dropped(), m_logged.droppedFrames);
    // `Fill` writes this counter under the mutex, so it is read under it too.
    uint64_t droppedInput;
    {
        std::lock_guard lock(m_mutex);
        droppedInput = m_droppedInput;
    }
    LogIfMoved(kWho, "buffers dropped by the full input", droppedInput, m_logged.droppedInput);
}

// Never destroyed: the receiver library may still stop the kit while the process ends.
Kit& TheKit()
{
    // Created on the heap and never deleted; the local static's initialisation runs once even when
    // threads call together.
    static Kit* kit = new Kit;
    return *kit;
}

bool Fails(std::string_view name) { return oz::tpeg::MadeToFail(name); }

}  // namespace

extern "C" {

int InitTDC(const uint32_t* setup)
{
    // The fail switch is checked before the pointer; the three words are taken in the order queue
    // bound, largest group, address.
    if (Fails("InitTDC") || !setup) return 0;
    return TheKit().Init(TdcSetup{setup[0], setup[1], setup[2]});
}

void* GetTpegQueue() { return Fails("GetTpegQueue") ? nullptr : TheKit().Queue(); }
int GetTDCState() { return Fails("GetTDCState") ? kTdcNone : TheKit().State(); }
int StartRORUdeode() { return Fails("StartRORUdeode") ? 0 : TheKit().Start(); }
int FillMSCData(const uint8_t* data, uint32_t length) { return Fails("FillMSCData") ? 0 : TheKit().Fill(data, length); }
int StopRORUdeode() { return Fails("StopRORUdeode") ? 0 : TheKit().Stop(); }
int UninitTDC() { return Fails("UninitTDC") ? 0 : TheKit().Uninit(); }
}
