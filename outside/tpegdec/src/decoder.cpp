// The decoder library's exports: one decoder per process, set up and stopped by the receiver
// library's UI thread, its events raised on the decoder's own thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "frame_reader.h"
#include "oz/base/utf.h"
#include "oz/kernel/paths.h"
#include "oz/tpeg/applications.h"
#include "oz/tpeg/debug_log.h"
#include "oz/tpeg/fail_switch.h"
#include "oz/tpeg/frame_queue.h"
#include "oz/user/messages.h"
#include "oz/user/windows.h"
#include "tpegdec/tpegdec.h"

namespace {

using oz::tpeg::FrameQueue;
using oz::tpegdec::DecoderCounts;
using oz::tpegdec::FrameReader;
using oz::tpegdec::Message;

// Fifteen parser bits, one per event counted from 6124; SetSelectParser masks to these and Uninit
// restores them.
constexpr uint32_t kAllApplications = 0x7FFF;

// An outstanding event: the record given to the handler and the bytes its data pointer points
// into, kept together so the pointer stays valid until the event is completed.
struct LiveEvent {
    TpegEvent record{};
    std::vector<uint8_t> bytes;
};

// Holds the library's whole state: settings under m_mutex, the thread's end under m_endMutex and
// outstanding events under m_eventsMutex, so TTBEventComplete takes only the events lock.
class Decoder {
public:
    int Init(HWND window);
    int SetEventHandler(TpegEventHandler handler);
    int SetLogHandler(TpegLogHandler handler);
    int SetLogLevel(int level);
    int Tsp();
    int SetTsp(bool on);
    int SetTransferPath(LPCWSTR path);
    int SetParser(uint32_t mask);
    int SetPoiOps(bool on);
    int SetQueue(void* queue);
    int Version(void* block);
    int Start();
    int Stop();
    int Complete(TpegEvent* event, int code);
    int Uninit();

private:
    void Run(FrameQueue* queue);
    bool Wanted(int event) const;
    void Raise(const Message& message);
    void LogCounts(const DecoderCounts& counts);
    void WaitForThreadEnd(std::thread& thread);

    std::mutex m_mutex;
    // Set by Init and cleared by Uninit; until then every setter, GetTSP, Start and Stop return
    // -1.
    bool m_ready = false;
    HWND m_window = nullptr;
    TpegEventHandler m_onEvent = nullptr;
    TpegLogHandler m_onLog = nullptr;
    int m_logLevel = 0;
    bool m_tsp = true;
    std::filesystem::path m_transferPath;
    // Atomic, as are m_poiOps, m_stop and m_inHandler, because the decoder's thread reads them
    // without m_mutex.
    std::atomic<uint32_t> m_mask{kAllApplications};
    std::atomic<bool> m_poiOps{false};
    FrameQueue* m_queue = nullptr;

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // True while a handler runs; tells WaitForThreadEnd to serve this thread's sent messages.
    std::atomic<bool> m_inHandler{false};
    std::mutex m_endMutex;
    std::condition_variable m_ended;
    bool m_threadEnded = false;

    std::mutex m_eventsMutex;
    // Keyed by the record's address, which is what the handler passes back to TTBEventComplete.
    std::map<const TpegEvent*, std::unique_ptr<LiveEvent>> m_live;
    // Never reset, so sequence numbers keep rising across Stop, Start and Uninit.
    uint32_t m_sequence = 0;
    // Counter values last reported, so LogCounts reports only changes.
    DecoderCounts m_logged;
};

int Decoder::Init(HWND window)
{
    // A null window fails before any lock; a second Init only replaces the window and keeps the
    // other settings.
    if (!window) return -1;
    std::lock_guard lock(m_mutex);
    m_window = window;
    m_ready = true;
    return 0;
}

int Decoder::SetEventHandler(TpegEventHandler handler)
{
    std::lock_guard lock(m_mutex);
    if (!m_ready || !handler) return -1;
    m_onEvent = handler;
    return 0;
}

int Decoder::SetLogHandler(TpegLogHandler handler)
{
    std::lock_guard lock(m_mutex);
    if (!m_ready || !handler) return -1;
    m_onLog = handler;
    return 0;
}

int Decoder::SetLogLevel(int level)
{
    std::lock_guard lock(m_mutex);
    // Negative levels are refused; 0 keeps the log handler silent, and any positive level lets it
    // hear every changed counter.
    if (!m_ready || level < 0) return -1;
    m_logLevel = level;
    return 0;
}

int Decoder::Tsp()
{
    std::lock_guard lock(m_mutex);
    return m_ready ? (m_tsp ? 1 : 0) : -1;
}

int Decoder::SetTsp(bool on)
{
    std::lock_guard lock(m_mutex);
    if (!m_ready) return -1;
    m_tsp = on;
    return 0;
}

int Decoder::SetTransferPath(LPCWSTR path)
{
    // The unit path is mapped to a host path and checked as an existing directory outside the
    // lock; any failure, or no Init, gives -1 and keeps the earlier path.
    if (!path) return -1;
    const auto host = oz::kernel::HostPath(oz::WideView(path));
    std::error_code error;
    if (!host || !std::filesystem::is_directory(*host, error)) return -1;
    std::lock_guard lock(m_mutex);
    if (!m_ready) return -1;
    m_transferPath = *host;
    return 0;
}

int Decoder::SetParser(uint32_t mask)
{
    std::lock_guard lock(m_mutex);
    if (!m_ready) return -1;
    // Bits above the fifteenth are dropped: 0xFFFFFFFF stores 0x7FFF, and 0 lets no event through
    // while the thread keeps reading.
    m_mask = mask & kAllApplications;
    return 0;
}

int Decoder::SetPoiOps(bool on)
{
    std::lock_guard lock(m_mutex);
    if (!m_ready) return -1;
    m_poiOps = on;
    return 0;
}

int Decoder::SetQueue(void* queue)
{
    std::lock_guard lock(m_mutex);
    // The queue cannot change while a thread runs, since that thread took its own copy of the
    // pointer at Start.
    if (!m_ready || !queue || m_thread.joinable()) return -1;
    m_queue = static_cast<FrameQueue*>(queue);
    return 0;
}

int Decoder::Version(void* block)
{
    if (!block) return -1;
    // Built from the application table: the 13 events 6124 to 6136 set bits 0 to 12, so supportMap
    // is 0x1FFF. Needs no Init.
    uint32_t supported = 0;
    for (const auto& application : oz::tpeg::Applications()) supported |= oz::tpeg::ParserBit(application.event);
    const TpegModuleVersion version{1, 0, 1, 1, 1, 1, supported, 0, 0};
    static_assert(sizeof(version) == 36);
    std::memcpy(block, &version, sizeof(version));
    return 0;
}

int Decoder::Start()
{
    std::lock_guard lock(m_mutex);
    if (!m_ready || !m_queue || !m_onEvent) return -1;
    // A second Start while running succeeds and changes nothing.
    if (m_thread.joinable()) return 0;
    m_stop = false;
    m_logged = {};  // each run's reader counts from 0
    {
        std::lock_guard end(m_endMutex);
        // Cleared before the thread exists so a Stop cannot see the previous run's end.
        m_threadEnded = false;
    }
    m_thread = std::thread([this, queue = m_queue] { Run(queue); });
    return 0;
}

int Decoder::Stop()
{
    std::thread thread;
    FrameQueue* queue;
    {
        std::lock_guard lock(m_mutex);
        if (!m_ready) return -1;
        // Moving the thread out under the lock means a second, concurrent Stop finds nothing
        // joinable and returns 0 at once.
        thread = std::move(m_thread);
        queue = m_queue;
    }
    if (!thread.joinable()) return 0;
    // Set before Wake so a Pop woken by Wake sees it; Run also looks at it before each message, so
    // the batch in hand stops after the event under way.
    m_stop = true;
    if (queue) queue->Wake();
    WaitForThreadEnd(thread);
    return 0;
}

void Decoder::WaitForThreadEnd(std::thread& thread)
{
    // A handler that stops the decoder from inside an event: the thread ends by itself after it.
    if (thread.get_id() == std::this_thread::get_id()) {
        // A thread cannot join itself, so it is detached and the handler's Stop returns 0.
        thread.detach();
        return;
    }
    // The thread may be blocked in a handler that sends to this thread's windows: handle what
    // is sent here while waiting, or neither would ever go on. Outside a handler it ends by
    // itself at once.
    std::unique_lock lock(m_endMutex);
    while (!m_threadEnded) {
        if (m_inHandler) {
            lock.unlock();
            MSG message;
            // PeekMessage, even with PM_NOREMOVE, delivers messages sent to this thread from other
            // threads, which is what lets a handler's blocking send return.
            PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
            lock.lock();
        }
        // The 2 ms bound makes the loop look at m_inHandler again without a notify; the lock is
        // released around the peek so Run can set m_threadEnded meanwhile.
        m_ended.wait_for(lock, std::chrono::milliseconds(2), [&] { return m_threadEnded; });
    }
    lock.unlock();
    thread.join();
}

int Decoder::Complete(TpegEvent* event, int code)
{
    std::lock_guard lock(m_eventsMutex);
    const auto found = m_live.find(event);
    // A wrong code keeps the event outstanding; erasing frees the record and its bytes, so a
    // second completion of the same record returns -1.
    if (found == m_live.end() || static_cast<int>(found->second->record.code) != code) return -1;
    m_live.erase(found);
    return 0;
}

int Decoder::Uninit()
{
    // The thread is stopped before outstanding events are freed; records not completed become
    // invalid, and TTBEventComplete on them returns -1.
    Stop();
    {
        std::lock_guard lock(m_eventsMutex);
        m_live.clear();
    }
    // Every setting goes back to its start value; m_sequence and m_logged are kept.
    std::lock_guard lock(m_mutex);
    m_ready = false;
    m_window = nullptr;
    m_onEvent = nullptr;
    m_onLog = nullptr;
    m_logLevel = 0;
    m_tsp = true;
    m_transferPath.clear();
    m_mask = kAllApplications;
    m_poiOps = false;
    m_queue = nullptr;
    return 0;
}

bool Decoder::Wanted(int event) const
{
    // Example: ParserBit(6136) is 1 << 12, so mask 0x7FFF with the POI-OPS flag off passes 6124 to
    // 6135 and drops 6136.
    if (!(m_mask.load() & oz::tpeg::ParserBit(event))) return false;
    return event != oz::tpeg::kPoiOpsEvent || m_poiOps.load();
}

void Decoder::Raise(const Message& message)
{
    TpegEventHandler handler;
    HWND window;
    {
        std::lock_guard lock(m_mutex);
        // Handler and window are copied under the lock and the handler is called outside it, so a
        // handler may call the library's setters without waiting on itself.
        handler = m_onEvent;
        window = m_window;
    }
    auto live = std::make_unique<LiveEvent>();
    // The message's bytes are copied so the record owns its data whatever happens to the reader's
    // messages.
    live->bytes = message.bytes;
    TpegEvent* record = &live->record;
    {
        // The record is filled and registered before the handler sees it, so TTBEventComplete from
        // any thread finds it.
        std::lock_guard lock(m_eventsMutex);
        *record = TpegEvent{static_cast<uint32_t>(message.event),
                            ++m_sequence,
                            live->bytes.data(),
                            static_cast<uint32_t>(live->bytes.size()),
                            message.application,
                            message.scid,
                            message.serviceId};
        m_live.emplace(record, std::move(live));
    }
    // After this the record belongs to the handler until it is completed.
    m_inHandler = true;
    // No lock is held here; the handler may block, which WaitForThreadEnd allows for through
    // m_inHandler.
    handler(window, message.event, record);
    m_inHandler = false;
}

void Decoder::Run(FrameQueue* queue)
{
    FrameReader reader;
    std::vector<uint8_t> frames;
    std::vector<Message> messages;
    // Each Pop hands over one queued item, which the reader splits into messages; Pop returns
    // false once stop is set and woken, ending the loop.
    while (!m_stop && queue->Pop(frames, m_stop)) {
        messages.clear();
        reader.Read(frames, messages);
        // Counts are logged after each read and before its events are raised.
        LogCounts(reader.Counts());
        for (const Message& message : messages) {
            // A stop ends the batch without raising the rest of its messages.
            if (m_stop) break;
            if (Wanted(message.event)) Raise(message);
        }
    }
    {
        // The last step of every run, stopped or not; WaitForThreadEnd waits on this flag rather
        // than on join so it can keep serving messages.
        std::lock_guard lock(m_endMutex);
        m_threadEnded = true;
    }
    m_ended.notify_all();
}

void Decoder::LogCounts(const DecoderCounts& c)
{
    TpegLogHandler handler;
    HWND window;
    int level;
    {
        std::lock_guard lock(m_mutex);
        handler = m_onLog;
        window = m_window;
        level = m_logLevel;
    }
    // Bad lengths and bad directories share one kind and one remembered value, so a change in
    // either is reported as their sum.
    const struct {
        uint64_t now;
        uint64_t* seen;
        TpegLogKind kind;
        std::string_view what;
    } counters[] = {
        {c.badHeaders, &m_logged.badHeaders, kTpegLogBadHeader, "bad frame headers"},
        {c.badLengths + c.badDirectories, &m_logged.badLengths, kTpegLogBadLength, "bad frame lengths"},
        {c.badComponents, &m_logged.badComponents, kTpegLogBadComponent, "bad component headers"},
        {c.badData, &m_logged.badData, kTpegLogBadData, "bad component data"},
        {c.encrypted, &m_logged.encrypted, kTpegLogEncrypted, "encrypted frames"},
        {c.garbage, &m_logged.garbage, kTpegLogGarbage, "garbage between frames"},
    };
    for (const auto& counter : counters) {
        // This check keeps the handler silent for unchanged counters, and LogIfMoved updates the
        // remembered value. Example: badData going from 2 to 3 logs "Tpegdec: bad component data
        // 3" and calls the handler with kind 4 and total 3.
        if (counter.now == *counter.seen) continue;
        oz::tpeg::LogIfMoved("Tpegdec", counter.what, counter.now, *counter.seen);
        if (handler && level > 0) handler(window, counter.kind, static_cast<uint32_t>(counter.now));
    }
}

// Never destroyed: the receiver library may still stop the decoder while the process ends.
Decoder& TheDecoder()
{
    // Created on first use; a function-local static makes that first call thread-safe.
    static Decoder* decoder = new Decoder;
    return *decoder;
}

// Reads OZ_TPEG_FAIL at every call, so a test can change it between calls.
bool Fails(std::string_view name) { return oz::tpeg::MadeToFail(name); }

}  // namespace

extern "C" {

// Each export looks at its fail switch first; a failed call leaves the decoder untouched and
// returns -1.
int InitTpegLibrary(HWND window) { return Fails("InitTpegLibrary") ? -1 : TheDecoder().Init(window); }
int RegisterEventHandler(TpegEventHandler handler)
{
    return Fails("RegisterEventHandler") ? -1 : TheDecoder().SetEventHandler(handler);
}
int RegisterLogHandler(TpegLogHandler handler)
{
    return Fails("RegisterLogHandler") ? -1 : TheDecoder().SetLogHandler(handler);
}
int SetLogLevel(int level) { return Fails("SetLogLevel") ? -1 : TheDecoder().SetLogLevel(level); }
int GetTSP() { return Fails("GetTSP") ? -1 : TheDecoder().Tsp(); }
int SetTSP(int on) { return Fails("SetTSP") ? -1 : TheDecoder().SetTsp(on != 0); }
int SetTransferDataPath(LPCWSTR path) { return Fails("SetTransferDataPath") ? -1 : TheDecoder().SetTransferPath(path); }
int SetSelectParser(uint32_t mask) { return Fails("SetSelectParser") ? -1 : TheDecoder().SetParser(mask); }
int SetPoiOpsFlag(int on) { return Fails("SetPoiOpsFlag") ? -1 : TheDecoder().SetPoiOps(on != 0); }
int SetTDCQueue(void* queue) { return Fails("SetTDCQueue") ? -1 : TheDecoder().SetQueue(queue); }
int GetModuleVersion(void* block) { return Fails("GetModuleVersion") ? -1 : TheDecoder().Version(block); }
int StartTpegDecoder() { return Fails("StartTpegDecoder") ? -1 : TheDecoder().Start(); }
int StopTpegDecoder() { return Fails("StopTpegDecoder") ? -1 : TheDecoder().Stop(); }
int TTBEventComplete(TpegEvent* event, int code)
{
    return Fails("TTBEventComplete") ? -1 : TheDecoder().Complete(event, code);
}
int UninitTpegLibrary() { return Fails("UninitTpegLibrary") ? -1 : TheDecoder().Uninit(); }
}
