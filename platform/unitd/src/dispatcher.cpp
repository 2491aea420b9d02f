#include "dispatcher.h"

#include <unistd.h>

#include "oz/base/types.h"

namespace oz::unitd {

namespace {

using namespace oz::unit;

// Room for a request log reply's entries, below the largest message.
constexpr size_t kLogReplyBudget = kMaxMessageSize - 4096;

class Handler {
public:
    Handler(Board& board, ClientState& client, Verdict& verdict, std::vector<std::vector<uint8_t>>& replies)
        : m_board(board), m_client(client), m_verdict(verdict), m_replies(replies)
    {
    }

    void operator()(const Header& h, const Hello& m)
    {
        if (m_client.greeted) return Refuse("a second hello");
        if (m.version != kProtocolVersion) return Refuse("protocol version " + std::to_string(m.version));
        if (m.clientKind != static_cast<uint32_t>(ClientKind::Program) &&
            m.clientKind != static_cast<uint32_t>(ClientKind::Control)) {
            return Refuse("unknown kind of client " + std::to_string(m.clientKind));
        }
        m_client.greeted = true;
        m_client.kind = static_cast<ClientKind>(m.clientKind);
        Reply(h, HelloReply{kProtocolVersion, static_cast<uint32_t>(::getpid())});
    }

    void operator()(const Header& h, const Ping&)
    {
        if (Greeted()) Reply(h, Pong{});
    }

    void operator()(const Header& h, const DeviceOpen& m)
    {
        if (Greeted()) Reply(h, DeviceOpenReply{m_board.Open(m.device)});
    }

    void operator()(const Header& h, DeviceRequest& m)
    {
        if (!Greeted()) return;
        DeviceReply reply;
        if (m.input.size() > kMaxDeviceBuffer || m.outputSize > kMaxDeviceBuffer) {
            reply.result = 0;
            reply.error = ERROR_INVALID_PARAMETER;
            reply.input = std::move(m.input);
            return Reply(h, reply);
        }
        auto answer = m_board.Request(m_client.pid, m.device, m.code, m.input, m.outputSize);
        reply.result = answer.ok ? 1 : 0;
        reply.error = answer.error;
        reply.output = std::move(answer.output);
        reply.input = std::move(m.input);
        Reply(h, reply);
    }

    void operator()(const Header& h, const FailInject& m)
    {
        if (!Greeted()) return;
        if (m.on > 1) return Refuse("fail injection neither on nor off");
        Reply(h, FailInjectReply{m_board.SetFailure(m.device, m.code, m.on == 1)});
    }

    void operator()(const Header& h, const LogRead& m)
    {
        if (!Greeted()) return;
        LogReadReply reply;
        bool more = false;
        reply.entries = m_board.Log().Read(Board::CanonicalName(m.device), m.after, kLogReplyBudget, more);
        reply.more = more ? 1 : 0;
        Reply(h, reply);
    }

    void operator()(const Header& h, const Shutdown&)
    {
        if (!Greeted()) return;
        m_verdict.shutdown = true;
        Reply(h, ShutdownReply{});
    }

private:
    bool Greeted()
    {
        if (!m_client.greeted) Refuse("a request before hello");
        return m_client.greeted;
    }

    void Refuse(std::string reason)
    {
        m_verdict.disconnect = true;
        m_verdict.reason = std::move(reason);
    }

    template <class M>
    void Reply(const Header& request, const M& message)
    {
        m_replies.push_back(Encode(message, request.id));
    }

    Board& m_board;
    ClientState& m_client;
    Verdict& m_verdict;
    std::vector<std::vector<uint8_t>>& m_replies;
};

}  // namespace

Verdict Dispatcher::Handle(ClientState& client, const unit::Packet& packet, std::vector<std::vector<uint8_t>>& replies)
{
    Verdict verdict;
    const auto header = ReadHeader(packet.bytes);
    if (!header) {
        verdict.disconnect = true;
        verdict.reason = "a malformed message (" + Describe(packet.bytes) + ")";
        return verdict;
    }
    // No request takes descriptors yet; one that arrives anyway is refused with its message.
    if (!packet.fds.empty() || (header->flags & kFlagDescriptors) != 0) {
        verdict.disconnect = true;
        verdict.reason = std::string("descriptors with ") + KindName(header->kind);
        return verdict;
    }
    Handler handler(m_board, client, verdict, replies);
    switch (Dispatch(packet.bytes, handler)) {
    case DispatchResult::Handled:
        break;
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
