// The tuner's packet data: each session (one caller's handle and MSC set) owns up to five buffers
// in memory shared with the caller's kernel. While the session is started and the tuned block
// carries the selected packet subchannel at a received level, the service's stream is cut into
// whole packets and written at the bit rate into the first free buffer; a buffer that reaches
// the threshold waits for the caller, and one handed out by a wait stays the caller's until its
// next wait. A packet that finds no free buffer is dropped and counted.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "board_drivers.h"
#include "board_tuner.h"
#include "oz/base/types.h"
#include "oz/unit/board_protocol.h"

namespace oz::unitd {

namespace {

namespace b = unit::board;

// Limits MscSetup enforces: between one and five buffers per session, each sized within these two
// bounds.
constexpr uint32_t kMaxBuffers = 5;
constexpr uint32_t kMinBufferBytes = 1128;
constexpr uint32_t kMaxBufferBytes = 0x100000;
// While packets flow on a running clock, unitd looks at them this often.
constexpr uint64_t kPacingWakeMs = 10;

// Function codes as Msc receives them; kSetup is handled before any session lookup because it is
// what makes the session.
enum Function : uint32_t { kStart = 0, kStop = 1, kWait = 2, kSetup = 3 };

// A packet's length from its header's first two bits (EN 300 401 packet mode).
uint32_t PacketLength(uint8_t first) { return 24u * (1u + (first >> 6)); }

}  // namespace

// One caller's packet-data state, owned by m_sessions under its id; erasing it runs the
// destructor, which unmaps the buffers. A buffer goes Free, then Filling when Put picks it, then
// Ready at the threshold or when full, then Held when a wait hands it out, then Free again at the
// caller's next wait.
struct Tuner::Session {
    enum class Buffer { Free, Filling, Ready, Held };
    // Which buffer, how many bytes it holds, and a sequence number that rises by one per buffer
    // made ready, starting at 1.
    struct Notice {
        uint32_t index = 0;
        uint32_t length = 0;
        uint32_t sequence = 0;
    };

    ~Session()
    {
        // map stays null when setup fails before mapping, so nothing is unmapped then.
        if (map) ::munmap(map, mapBytes);
    }

    uint32_t id = 0;
    uint64_t connection = 0;
    pid_t pid = 0;
    int set = 0;
    // Bytes per buffer: buffer i starts at map + i × size, and mapBytes is size × count.
    uint32_t size = 0;
    uint32_t count = 0;
    uint32_t threshold = 0;
    uint8_t* map = nullptr;
    size_t mapBytes = 0;
    bool started = false;
    std::vector<Buffer> buffers;
    // Bytes written into each buffer so far; zeroed when a buffer is taken from Free or released
    // from Held.
    std::vector<uint32_t> fill;
    std::deque<Notice> ready;       // for the caller's waits
    std::deque<Notice> unnotified;  // for the kernel's next
    // The deferred answer of the one pending MscNext call, empty when none waits.
    std::function<void(DeviceAnswer)> next;
    uint32_t sequence = 0;
    uint64_t bytes = 0;
    uint64_t packets = 0;
    uint64_t dropped = 0;
    // Pacing.
    bool pacing = false;
    uint64_t lastMs = 0;
    // Bits earned at the bit rate and not yet spent on packets; any remainder carries over to the
    // next call.
    uint64_t creditBits = 0;
    std::filesystem::path streamPath;
    std::vector<uint8_t> stream;
    // Offset of the next packet within stream; kept across a stop and start on the same media.
    size_t streamAt = 0;
    bool ended = false;  // a stream that does not loop was played
};

// Every function but setup needs the caller's own session, named by the first input word, and the
// set it was made for. kWait and any unknown function code both take the default branch.
DeviceAnswer Tuner::Msc(DeviceCall& call, int set, uint32_t function)
{
    if (function == kSetup) return MscSetup(call, set);
    Session* session = FindSession(call);
    if (!session) return Failure(ERROR_NOT_READY);
    if (session->set != set) return Failure(ERROR_INVALID_PARAMETER);
    switch (function) {
    // Only the flag is set; Pace and NextWakeMs read it, and no buffer is touched here.
    case kStart: session->started = true; return {true, 0, {}};
    // Stop ends the whole session: its memory is unmapped and a pending MscNext is failed.
    case kStop: EndSession(session->id); return {true, 0, {}};
    default: {
        if (call.outputSize < 8) return Failure(ERROR_INSUFFICIENT_BUFFER);
        std::vector<uint8_t> out(b::kTunerMscWaitBytes);
        // A service that names a waitIndex answers every wait with that index alone, releasing and
        // handing out no buffer.
        if (const air::Service* service = PacketService(); service && service->waitIndex) {
            PutWord(out, 0, *service->waitIndex);
            return {true, 0, std::move(out)};
        }
        // The previous wait's buffer goes back to Free before anything is handed out, so a held
        // buffer stays the caller's exactly until its next wait.
        for (uint32_t i = 0; i < session->count; ++i) {
            if (session->buffers[i] == Session::Buffer::Held) {
                session->buffers[i] = Session::Buffer::Free;
                session->fill[i] = 0;
            }
        }
        // With nothing ready the wait fails at once rather than blocking, though held buffers have
        // already been freed.
        if (session->ready.empty()) return Failure(ERROR_NOT_READY);
        const Session::Notice notice = session->ready.front();
        session->ready.pop_front();
        session->buffers[notice.index] = Session::Buffer::Held;
        PutWord(out, 0, notice.index);
        PutWord(out, 1, notice.length);
        PutWord(out, 2, notice.sequence);
        return {true, 0, std::move(out)};
    }
    }
}

DeviceAnswer Tuner::MscSetup(DeviceCall& call, int set)
{
    // The input must be exactly three words (size, count, threshold), which is what makes the
    // unchecked dereferences below hold; the output needs room for the id.
    if (call.input.size() != b::kTunerMscSetupBytes || call.outputSize < 4) return Failure(ERROR_INVALID_PARAMETER);
    const uint32_t size = *InputWord(call.input, 0);
    const uint32_t count = *InputWord(call.input, 1);
    const uint32_t threshold = *InputWord(call.input, 2);
    // For example, size 1128, count 5 and threshold 1128 pass; threshold 0 also passes, and Put
    // then treats it as 1.
    if (count == 0 || count > kMaxBuffers || size < kMinBufferBytes || size > kMaxBufferBytes || threshold > size) {
        return Failure(ERROR_INVALID_PARAMETER);
    }
    // One session per connection and set: a second setup replaces the first.
    for (const auto& [id, session] : m_sessions) {
        if (session->connection == call.connection && session->set == set) {
            // The break is needed: EndSession erases from m_sessions, which would break the loop's
            // iteration.
            EndSession(id);
            break;
        }
    }
    auto session = std::make_unique<Session>();
    // Widened before multiplying; at most 5 × 0x100000 bytes.
    session->mapBytes = size_t{size} * count;
    // The same memory reaches the caller through answer.fd; unitd writes through its own mapping.
    unit::UniqueFd memory(::memfd_create("oz-tuner-msc", MFD_CLOEXEC));
    if (!memory || ::ftruncate(memory.Get(), static_cast<off_t>(session->mapBytes)) != 0) {
        return Failure(ERROR_NOT_ENOUGH_MEMORY);
    }
    void* map = ::mmap(nullptr, session->mapBytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory.Get(), 0);
    if (map == MAP_FAILED) return Failure(ERROR_NOT_ENOUGH_MEMORY);
    session->map = static_cast<uint8_t*>(map);
    // Ids only count up from 1, so 0 never names a session.
    session->id = m_nextSession++;
    session->connection = call.connection;
    session->pid = call.pid;
    session->set = set;
    session->size = size;
    session->count = count;
    session->threshold = threshold;
    session->buffers.assign(count, Session::Buffer::Free);
    session->fill.assign(count, 0);
    DeviceAnswer answer{true, 0, {}};
    answer.output.resize(4);
    PutWord(answer.output, 0, session->id);
    answer.fd = std::make_shared<unit::UniqueFd>(std::move(memory));
    m_sessions.emplace(session->id, std::move(session));
    return answer;
}

DeviceAnswer Tuner::MscNext(DeviceCall& call)
{
    Session* session = FindSession(call);
    // MscNext must be deferrable; a session without a waiting caller cannot be answered later.
    if (!session || !call.later) return Failure(ERROR_NOT_READY);
    // A newer call fails the older one, so at most one answer waits.
    if (session->next) session->next(Failure(ERROR_NOT_READY));
    session->next = std::move(call.later);
    // Answered through `later` even when a buffer is already waiting.
    Notify(*session);
    return Deferred();
}

Tuner::Session* Tuner::FindSession(DeviceCall& call)
{
    // No first input word means no session.
    const auto id = InputWord(call.input, 0);
    if (!id) return nullptr;
    const auto it = m_sessions.find(*id);
    // Another process's session is not this caller's to touch.
    if (it == m_sessions.end() || it->second->pid != call.pid) return nullptr;
    return it->second.get();
}

void Tuner::EndSession(uint32_t id)
{
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end()) return;
    // The session leaves the map before its pending answer runs; the unique_ptr frees the mapping
    // on return.
    auto session = std::move(it->second);
    m_sessions.erase(it);
    if (session->next) session->next(Failure(ERROR_NOT_READY));
}

void Tuner::Disconnected(uint64_t connection)
{
    // Ids are gathered first because EndSession erases from the map being walked.
    std::vector<uint32_t> gone;
    for (const auto& [id, session] : m_sessions) {
        if (session->connection == connection) gone.push_back(id);
    }
    for (const uint32_t id : gone) EndSession(id);
}

void Tuner::Notify(Session& session)
{
    // Both a waiting call and an unannounced buffer are needed; Put calls this when a buffer
    // becomes ready, MscNext when a call arrives.
    if (!session.next || session.unnotified.empty()) return;
    const Session::Notice notice = session.unnotified.front();
    session.unnotified.pop_front();
    auto next = std::move(session.next);
    // A moved-from std::function is not guaranteed empty, so it is cleared explicitly.
    session.next = nullptr;
    std::vector<uint8_t> out(b::kTunerMscWaitBytes);
    PutWord(out, 0, notice.index);
    PutWord(out, 1, notice.length);
    PutWord(out, 2, notice.sequence);
    next({true, 0, std::move(out)});
}

void Tuner::Pace(Session& session, uint64_t now)
{
    // Only a started session whose service is on air is fed; otherwise pacing stops and credit
    // restarts from zero when it resumes.
    const air::Service* service = session.started ? PacketService() : nullptr;
    if (!service) {
        session.pacing = false;
        return;
    }
    // On the first call of a run, or after the media changed, only the starting time is set and no
    // bits are earned. The file is re-read only when its path differs.
    if (!session.pacing || session.streamPath != service->media) {
        if (session.streamPath != service->media) {
            session.stream = ReadFileBytes(service->media);
            session.streamPath = service->media;
            session.streamAt = 0;
            session.ended = false;
        }
        session.pacing = true;
        session.lastMs = now;
        session.creditBits = 0;
        return;
    }
    // kbit/s × ms = bits.
    session.creditBits += (now - session.lastMs) * service->bitRate;
    // For example, 128 kbit/s over 10 ms earns 1280 bits: six 24-byte packets (192 bits each),
    // with 128 bits left over.
    session.lastMs = now;
    // An empty stream, such as an unreadable file, sends nothing.
    while (!session.ended && !session.stream.empty()) {
        if (session.streamAt >= session.stream.size()) {
            if (!service->loops) {
                session.ended = true;
                break;
            }
            session.streamAt = 0;
        }
        // For example, a first byte of 0x80 gives 24 × (1 + 2) = 72 bytes.
        const uint32_t length = PacketLength(session.stream[session.streamAt]);
        if (session.streamAt + length > session.stream.size()) {
            // A cut-off packet at the end is no packet: the stream starts again.
            if (session.streamAt == 0) break;
            // Jumping to the end lets the top of the loop either wrap or end the stream.
            session.streamAt = session.stream.size();
            continue;
        }
        // Too little credit: the packet waits for a later call and the credit is kept.
        if (session.creditBits < uint64_t{length} * 8) break;
        session.creditBits -= uint64_t{length} * 8;
        Put(session, session.stream.data() + session.streamAt, length);
        session.streamAt += length;
    }
}

void Tuner::Put(Session& session, const uint8_t* packet, uint32_t length)
{
    using Buffer = Session::Buffer;
    // The same notice goes to both queues. The sequence is incremented before it is used, so the
    // first buffer made ready carries 1.
    const auto markReady = [&](uint32_t i) {
        session.buffers[i] = Buffer::Ready;
        const Session::Notice notice{i, session.fill[i], ++session.sequence};
        session.ready.push_back(notice);
        session.unnotified.push_back(notice);
        Notify(session);
    };
    const auto take = [&](Buffer state) -> std::optional<uint32_t> {
        for (uint32_t i = 0; i < session.count; ++i) {
            if (session.buffers[i] == state) return i;
        }
        return std::nullopt;
    };
    auto filling = take(Buffer::Filling);
    // Packets are never split: one that would overflow the filling buffer closes it as ready with
    // what it holds.
    if (filling && session.fill[*filling] + length > session.size) {
        markReady(*filling);
        filling.reset();
    }
    if (!filling) {
        // The lowest-indexed free buffer is taken.
        filling = take(Buffer::Free);
        if (filling) {
            session.buffers[*filling] = Buffer::Filling;
            session.fill[*filling] = 0;
        }
    }
    // When every buffer is ready or held, the packet is lost; bytes and packets count only what
    // was written.
    if (!filling || length > session.size) {
        ++session.dropped;
        return;
    }
    std::memcpy(session.map + size_t{*filling} * session.size + session.fill[*filling], packet, length);
    session.fill[*filling] += length;
    session.bytes += length;
    ++session.packets;
    // With threshold 1128 and 24-byte packets, the 47th packet brings fill to 1128 and readies the
    // buffer. A threshold of 0 readies one buffer per packet.
    if (session.fill[*filling] >= std::max<uint32_t>(session.threshold, 1)) markReady(*filling);
}

std::optional<uint64_t> Tuner::NextWakeMs() const
{
    // On a manual clock no real-time wake is asked for.
    if (m_clock.Manual()) return std::nullopt;
    std::optional<uint64_t> next;
    const uint64_t now = m_clock.NowMs();
    for (const PendingScan& scan : m_scans) {
        // An overdue scan asks for an immediate wake (0).
        const uint64_t wait = scan.dueMs > now ? scan.dueMs - now : 0;
        next = next ? std::min(*next, wait) : wait;
    }
    for (const auto& [id, session] : m_sessions) {
        // Every started session asks for a wake every 10 ms, even while no service feeds it.
        if (session->started) next = next ? std::min(*next, kPacingWakeMs) : kPacingWakeMs;
    }
    return next;
}

std::string Tuner::DescribeSessions() const
{
    // Indexed by Session::Buffer's order.
    static constexpr const char* kStates[] = {"free", "filling", "ready", "held"};
    std::string text;
    for (const auto& [id, s] : m_sessions) {
        text += "msc session " + std::to_string(id) + ": pid " + std::to_string(s->pid) + ", set " +
                std::to_string(s->set) + (s->started ? ", started" : ", stopped") + (s->pacing ? ", receiving" : "") +
                ", " + std::to_string(s->count) + " × " + std::to_string(s->size) + " bytes, threshold " +
                std::to_string(s->threshold) + ", buffers";
        for (uint32_t i = 0; i < s->count; ++i) {
            text += " " + std::string(kStates[static_cast<int>(s->buffers[i])]) + " " + std::to_string(s->fill[i]);
            text += i + 1 < s->count ? "," : "";
        }
        text += "; MSC bytes " + std::to_string(s->bytes) + ", packets " + std::to_string(s->packets) + ", dropped " +
                std::to_string(s->dropped) + "\n";
    }
    return text;
}

}  // namespace oz::unitd
