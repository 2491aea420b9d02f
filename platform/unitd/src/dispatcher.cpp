/*
 * Checks each packet from one connection and passes it to a Handler whose overloads answer each
 * message kind. Dispatcher::Handle first refuses a packet whose header cannot be read, one that
 * carries descriptors, and, from a program of the unit, a control-side kind. Only then does
 * Dispatch decode the body and call the Handler. The Handler queues replies in the Outbox under
 * the client's serial and the request's id. It records in the Verdict whether to cut the
 * connection and why, and whether unitd should shut down; the caller acts on that Verdict.
 */
#include "dispatcher.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "oz/base/types.h"
#include "oz/unit/board_protocol.h"

namespace oz::unitd {

namespace {

using namespace oz::unit;

// Room for a request log reply's entries, below the largest message.
constexpr size_t kLogReplyBudget = kMaxMessageSize - 4096;

// What drives the unit from outside, as the board's control side (unitctl, the tests) does: stop
// it, make its drivers fail, read their log, touch the screen, press the key component's events,
// work the board's inputs, move the clock, and what only tests look at. A program of the unit
// that asks is cut off. Keys stay open to programs: keybd_event is theirs, as on the device.
bool ControlSideOnly(uint16_t kind)
{
    // Kinds not listed here fall to false and are left to Dispatch, so a kind added to the
    // protocol is open to programs until it is listed.
    switch (static_cast<MessageKind>(kind)) {
    case MessageKind::FailInject:
    case MessageKind::LogRead:
    case MessageKind::Shutdown:
    case MessageKind::TouchInject:
    case MessageKind::KeyComponentEvent:
    case MessageKind::ClockAdvance:
    case MessageKind::IdleWait:
    case MessageKind::Screenshot:
    case MessageKind::WindowList:
    case MessageKind::WindowWait:
    case MessageKind::BoardInput:
    case MessageKind::SoundSinkRead:
    case MessageKind::SoundSamplesRead:
    case MessageKind::VideoPlaneStamps: return true;
    default: return false;
    }
}

// The tuner's own codes beside the chip's: the air the unit receives and its signal, which the
// control side sets as the world outside the car would.
bool ControlSideCode(std::string_view device, uint32_t code)
{
    // The comparison uses Board::CanonicalName's form of the device name, not the raw text the
    // client sent.
    const std::string name = Board::CanonicalName(device);
    return (name == "DMB1:" || name == "DMB2:") &&
           (code == board::kTunerAirText || code == board::kTunerAirLoad || code == board::kTunerSignal);
}

// The driver's output is moved out of `answer`. `input` is the caller's buffer, which a driver may
// have answered into, handed back as the reply's input.
DeviceReply MakeDeviceReply(DeviceAnswer& answer, std::vector<uint8_t> input)
{
    DeviceReply reply;
    reply.result = answer.ok ? 1 : 0;
    reply.error = answer.error;
    reply.output = std::move(answer.output);
    reply.input = std::move(input);
    return reply;
}

class Handler {
public:
    Handler(Board& board, WindowSystem& windows, BoardUnit* unit, const LifeSign* lifeSign, ClientState& client,
            Verdict& verdict, Outbox& out)
        : m_board(board),
          m_windows(windows),
          m_unit(unit),
          m_lifeSign(lifeSign),
          m_client(client),
          m_verdict(verdict),
          m_out(out)
    {}

    // The window system's messages.
    template <class M>
    requires requires(WindowSystem& w, const ClientState& c, const Header& h, M& m) { w.Handle(c, h, m); }
    // Chosen for any message that WindowSystem::Handle accepts. The plain overloads below win for
    // their own message types, and every message first needs the hello.
    void operator()(const Header& h, M& m)
    {
        if (Greeted()) m_windows.Handle(m_client, h, m);
    }

    void operator()(const Header& h, const Hello& m)
    {
        // The order of checks decides the logged reason. A second hello is refused before its
        // version is looked at, and the version before the kind.
        if (m_client.greeted) return Refuse("a second hello");
        if (m.version != kProtocolVersion) return Refuse("protocol version " + std::to_string(m.version));
        // `control` comes from the peer of the socket, not from the hello. A program that claims
        // the control kind is cut off and also flagged in helloRefused.
        if (m.clientKind == static_cast<uint32_t>(ClientKind::Control) && !m_client.control) {
            m_verdict.helloRefused = true;
            return Refuse("a control connection from a program of the unit");
        }
        if (m.clientKind != static_cast<uint32_t>(ClientKind::Program) &&
            m.clientKind != static_cast<uint32_t>(ClientKind::Control) &&
            m.clientKind != static_cast<uint32_t>(ClientKind::UiThread)) {
            return Refuse("unknown kind of client " + std::to_string(m.clientKind));
        }
        // `greeted` is set only once every check has passed, so a refused hello leaves the
        // connection ungreeted as well as cut.
        m_client.greeted = true;
        m_client.kind = static_cast<ClientKind>(m.clientKind);
        m_client.tid = m.tid;
        m_windows.Greeted(m_client);
        Reply(h, HelloReply{kProtocolVersion, static_cast<uint32_t>(::getpid())});
    }

    void operator()(const Header& h, const Ping&)
    {
        if (Greeted()) Reply(h, Pong{});
    }

    void operator()(const Header& h, const LifeSignOpen&)
    {
        if (!Greeted()) return;
        // Without a life sign, or when sharing it yields no descriptor, the reply is
        // ERROR_NOT_SUPPORTED and carries no descriptor.
        unit::UniqueFd fd = m_lifeSign ? m_lifeSign->Share() : unit::UniqueFd();
        if (!fd) return Reply(h, LifeSignOpenReply{uint32_t{ERROR_NOT_SUPPORTED}});
        m_out.Message(m_client.serial, LifeSignOpenReply{0}, h.id, std::move(fd));
    }

    void operator()(const Header& h, const DeviceOpen& m)
    {
        if (Greeted()) Reply(h, DeviceOpenReply{m_board.Open(m.device)});
    }

    void operator()(const Header& h, DeviceRequest& m)
    {
        if (!Greeted()) return;
        DeviceReply reply;
        // A refused tuner code and an oversized buffer both get a failed reply with the input
        // echoed back. Neither cuts the connection.
        const bool refused = !m_client.control && ControlSideCode(m.device, m.code);
        if (refused || m.input.size() > kMaxDeviceBuffer || m.outputSize > kMaxDeviceBuffer) {
            reply.result = 0;
            reply.error = refused ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER;
            reply.input = std::move(m.input);
            return Reply(h, reply);
        }
        // A driver that waits for the disk answers later; the input travels back unchanged then.
        auto later = [&out = m_out, serial = m_client.serial, id = h.id, input = m.input](DeviceAnswer answer) mutable {
            // The descriptor is moved out of the shared holder, so the queued message owns it.
            // Copies of the answer are left holding an empty one.
            unit::UniqueFd fd = answer.fd ? std::move(*answer.fd) : unit::UniqueFd();
            out.Message(serial, MakeDeviceReply(answer, std::move(input)), id, std::move(fd));
        };
        auto answer =
            m_board.Request(m_client.pid, m.device, m.code, m.input, m.outputSize, std::move(later), m_client.serial);
        // A deferred answer sends nothing now; `later` sends the reply when the driver gives it.
        if (answer.deferred) return;
        unit::UniqueFd fd = answer.fd ? std::move(*answer.fd) : unit::UniqueFd();
        m_out.Message(m_client.serial, MakeDeviceReply(answer, std::move(m.input)), h.id, std::move(fd));
    }

    void operator()(const Header& h, const FailInject& m)
    {
        if (!Greeted()) return;
        // `on` is 0 for off and 1 for on. Any larger value cuts the connection instead of being
        // read as on.
        if (m.on > 1) return Refuse("fail injection neither on nor off");
        Reply(h, FailInjectReply{m_board.SetFailure(m.device, m.code, m.on == 1, m.count)});
    }

    void operator()(const Header& h, const LogRead& m)
    {
        if (!Greeted()) return;
        LogReadReply reply;
        bool more = false;
        // `more` tells the caller that entries past the budget remain to be read in a later
        // request.
        reply.entries = m_board.Log().Read(Board::CanonicalName(m.device), m.after, kLogReplyBudget, more);
        reply.more = more ? 1 : 0;
        Reply(h, reply);
    }

    // ---- The board ----
    void operator()(const Header& h, const BoardInput& m)
    {
        if (!Greeted()) return;
        Reply(h, BoardInputReply{m_unit ? m_unit->Input(m.input, m.line, m.on) : uint32_t{ERROR_NOT_SUPPORTED}});
    }

    void operator()(const Header& h, const BoardStateRead&)
    {
        if (!Greeted()) return;
        Reply(h, BoardStateReadReply{m_unit ? m_unit->State().Values() : std::vector<BoardValue>{}});
    }

    void operator()(const Header& h, const OverlayMap&)
    {
        if (!Greeted()) return;
        unit::UniqueFd fd = m_unit ? m_unit->ShareOverlay() : unit::UniqueFd();
        if (!fd) return Reply(h, OverlayMapReply{uint32_t{ERROR_NOT_SUPPORTED}, 0});
        m_out.Message(m_client.serial, OverlayMapReply{0, board::kOverlayBytes}, h.id, std::move(fd));
    }

    void operator()(const Header& h, const SoundWrite& m)
    {
        if (Greeted()) Reply(h, SoundWriteReply{Mix(m)});
    }

    void operator()(const Header& h, const SoundPost& m)
    {
        if (!Greeted()) return;
        // A post that names a window first flushes its rectangles as a SurfaceFlush would, with
        // that handler's own checks. It then mixes the audio and sends no reply.
        if (m.hwnd != 0) m_windows.Handle(m_client, h, SurfaceFlush{m.hwnd, m.rects});
        Mix(m);
    }

    void operator()(const Header& h, const SoundDrop& m)
    {
        if (!Greeted()) return;
        if (!m_unit) return Reply(h, SoundDropReply{uint32_t{ERROR_NOT_SUPPORTED}});
        // The stream is dropped under the same key Mix builds, so a connection can only drop its
        // own streams.
        m_unit->Sound().Drop(m_client.serial << 32 | m.stream);
        Reply(h, SoundDropReply{0});
    }

    void operator()(const Header& h, const SoundSamplesRead& m)
    {
        if (!Greeted()) return;
        const Recorded* samples = m_unit ? m_unit->Sound().Recording(m.sound) : nullptr;
        if (samples == nullptr) return Reply(h, SoundSamplesReadReply{uint32_t{ERROR_INVALID_PARAMETER}, 0, {}});
        // `total` counts pairs of stored values, and each pair becomes 4 bytes. For example, first
        // = 10 with total = 8 clamps first to 8, so count is 0 and the reply holds no bytes but
        // still reports the total.
        const size_t total = samples->size() / 2;
        const size_t first = std::min<size_t>(m.first, total);
        const size_t count = std::min<size_t>({m.count, board::kMaxSoundSamplesRead, total - first});
        Bytes bytes;
        bytes.reserve(count * 4);
        // Each value goes out little-endian, low byte first, after being cast to 16 bits.
        for (size_t at = first * 2; at < (first + count) * 2; ++at) {
            const auto sample = static_cast<uint16_t>((*samples)[at]);
            bytes.push_back(static_cast<uint8_t>(sample));
            bytes.push_back(static_cast<uint8_t>(sample >> 8));
        }
        Reply(h, SoundSamplesReadReply{0, static_cast<uint32_t>(total), std::move(bytes)});
    }

    void operator()(const Header& h, const SoundSinkRead& m)
    {
        if (!Greeted()) return;
        SoundSinkReadReply reply;
        if (m_unit) {
            bool dropped = false;
            reply.sounds = m_unit->Sound().Heard(dropped);
            reply.more = dropped ? 1 : 0;
            // Clearing happens after the read, so the sounds just returned are not lost.
            if (m.clear) m_unit->Sound().ClearHeard();
        }
        Reply(h, reply);
    }

    void operator()(const Header& h, const Shutdown&)
    {
        if (!Greeted()) return;
        // Only the Verdict is marked; the reply goes out before the caller stops unitd.
        m_verdict.shutdown = true;
        Reply(h, ShutdownReply{});
    }

private:
    // A buffer of SoundWrite or SoundPost into the mixer: 0 or the error.
    template <class Buffer>
    uint32_t Mix(const Buffer& m)
    {
        if (!m_unit) return ERROR_NOT_SUPPORTED;
        if (m.pcm.size() > board::kMaxSoundWrite) return ERROR_INVALID_PARAMETER;
        // Streams of different connections never share a number.
        const uint64_t key = m_client.serial << 32 | m.stream;
        return m_unit->Sound().Write(key, m.sampleRate, m.channels, m.source, m.pcm);
    }

    bool Greeted()
    {
        // Refuses and returns false, so the calling handler drops the message without a reply.
        if (!m_client.greeted) Refuse("a request before hello");
        return m_client.greeted;
    }

    void Refuse(std::string reason)
    {
        // No reply is sent. A later Refuse in the same packet replaces the reason.
        m_verdict.disconnect = true;
        m_verdict.reason = std::move(reason);
    }

    template <class M>
    void Reply(const Header& request, const M& message)
    {
        m_out.Message(m_client.serial, message, request.id);
    }

    Board& m_board;
    WindowSystem& m_windows;
    BoardUnit* m_unit;
    const LifeSign* m_lifeSign;
    ClientState& m_client;
    Verdict& m_verdict;
    Outbox& m_out;
};

}  // namespace

Verdict Dispatcher::Handle(ClientState& client, const unit::Packet& packet, Outbox& out)
{
    Verdict verdict;
    // An unreadable header cuts the connection before its kind is known, so the reason describes
    // the raw bytes instead of a kind name.
    const auto header = ReadHeader(packet.bytes);
    if (!header) {
        verdict.disconnect = true;
        verdict.reason = "a malformed message (" + Describe(packet.bytes) + ")";
        return verdict;
    }
    // No message to unitd takes descriptors; one that arrives anyway is refused with its message.
    if (!packet.fds.empty() || (header->flags & kFlagDescriptors) != 0) {
        verdict.disconnect = true;
        verdict.reason = std::string("descriptors with ") + KindName(header->kind);
        return verdict;
    }
    // The control-side check comes before any handler runs, so a program never reaches a
    // control-side handler.
    if (!client.control && ControlSideOnly(header->kind)) {
        verdict.disconnect = true;
        verdict.reason =
            std::string("a request of the control side from a program of the unit: ") + KindName(header->kind);
        return verdict;
    }
    // Programs write the overlay buffer without a word: what is shown or waited for looks first.
    if (m_unit && (header->kind == static_cast<uint16_t>(Screenshot::kKind) ||
                   header->kind == static_cast<uint16_t>(IdleWait::kKind))) {
        m_unit->Refresh();
    }
    Handler handler(m_board, m_windows, m_unit, m_lifeSign, client, verdict, out);
    // A body that does not decode, or a kind that only unitd sends, cuts the connection. A handled
    // message may still have cut it through its Verdict.
    switch (Dispatch(packet.bytes, handler)) {
    case DispatchResult::Handled: break;
    case DispatchResult::Malformed:
        verdict.disconnect = true;
        verdict.reason = std::string("a malformed ") + KindName(header->kind);
        break;
    case DispatchResult::Unexpected:
        verdict.disconnect = true;
        verdict.reason = std::string("a message only unitd sends: ") + KindName(header->kind);
        break;
    }
    return verdict;
}

}  // namespace oz::unitd
