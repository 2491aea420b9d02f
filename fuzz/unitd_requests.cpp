// Fuzz target: arbitrary packets from three clients, through unitd's decoder, dispatcher, window
// system and the whole board (every driver unitd registers, the board's inputs, the overlay
// buffer and the mixer), as the poll loop hands them over, into the clients' queues as the loop
// keeps them. Nothing may crash; a malformed packet must end its client; everything unitd queues
// for a client must be a well-formed message that fits one packet and that unitd may send; a
// client being disconnected is sent nothing; a client that leaves more than its queue may hold
// is cut off; no pointer of one process reaches another (no post carries one, and a send of one
// reaches only its own process unless it is one of the copied messages).
//
// Clients 0 and 1 are two threads of one process, client 2 is another process.
//
// Input: one mode byte (bit 0: greet every client with a valid hello first; bit 1: the clients
// are window-system threads rather than programs; bit 2: the unit clock is manual; bit 3: the
// clients are processes of the unit rather than its control side, so that what only the control
// side may ask ends them), then
// records, each a client byte (the client number modulo 3 in bits 0-6; bit 7: the client first
// reads all it was sent), a 16-bit little-endian length and that many bytes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "board.h"
#include "board_unit.h"
#include "clock_page.h"
#include "dispatcher.h"
#include "out_queue.h"
#include "oz/display/presenter.h"
#include "oz/unit/protocol.h"
#include "oz/unit/window_protocol.h"
#include "screen.h"
#include "server_log.h"
#include "settings_store.h"
#include "tbt0_driver.h"
#include "unit_root.h"
#include "window_system.h"

namespace {

using namespace oz;

constexpr uint64_t kClients = 3;

class CheckingOutbox final : public unitd::Outbox {
public:
    void Send(uint64_t connection, std::vector<uint8_t> bytes, unit::UniqueFd fd) override
    {
        Check(bytes, static_cast<bool>(fd));
        if (connection == 0 || connection > kClients) std::abort();
        CheckPointers(connection, bytes);
        if (gone.contains(connection)) return;
        queued.insert(connection);
        ++written[connection];
        if (doomed.contains(connection)) return;
        if (!queues[connection].Push(std::move(bytes), std::move(fd)).empty()) doomed.insert(connection);
        CheckBounds(queues[connection]);
    }
    void SendReplacing(uint64_t connection, uint64_t key, std::vector<uint8_t> bytes) override
    {
        Check(bytes, false);
        if (connection == 0 || connection > kClients) std::abort();
        if (gone.contains(connection) || doomed.contains(connection)) return;
        queued.insert(connection);
        if (queues[connection].Empty() || queues[connection].Back().key != key) ++written[connection];
        if (!queues[connection].Replace(key, std::move(bytes)).empty()) doomed.insert(connection);
        CheckBounds(queues[connection]);
    }
    // The client reads all it was sent.
    void Read(uint64_t connection)
    {
        auto& queue = queues[connection];
        while (!queue.Empty()) queue.Pop();
        if (queue.Bytes() != 0 || queue.Fds() != 0) std::abort();
    }
    std::optional<uint64_t> UnreadSince(uint64_t) override { return std::nullopt; }
    uint64_t Written(uint64_t connection) override { return written[connection]; }
    // Far sooner than a real client's queue, so that short inputs reach the refusals.
    bool Crowded(uint64_t connection) override { return queues[connection].Bytes() >= 32 * 1024; }

    std::set<uint64_t> queued;  // connections sent something while the current packet was handled
    std::set<uint64_t> gone;
    std::set<uint64_t> doomed;  // left more than its queue may hold: cut off once the packet is done
    std::map<uint64_t, uint64_t> written;
    std::map<uint64_t, unitd::OutQueue> queues;
    std::map<uint64_t, uint32_t> pids;

private:
    // Past a bound the client is cut off at once, so no queue ever holds more than one message
    // beyond it.
    static void CheckBounds(const unitd::OutQueue& queue)
    {
        if (queue.Fds() > unitd::OutQueue::kMaxFds + 1) std::abort();
        if (queue.Bytes() > unitd::OutQueue::kMaxBytes + unit::kMaxMessageSize + unitd::OutQueue::Cost({}))
            std::abort();
    }
    void CheckPointers(uint64_t connection, const std::vector<uint8_t>& bytes)
    {
        if (const auto posted = unit::Decode<unit::MessagePosted>(bytes); posted && unit::CarriesPointer(posted->msg)) {
            std::abort();
        }
        const auto in = unit::Decode<unit::MessageIncoming>(bytes);
        if (!in || !unit::CarriesPointer(in->msg)) return;
        if (in->flags & unit::kSendMarshalled) {
            if (!unit::MarshalledAcrossProcesses(in->msg)) std::abort();
        } else if (in->senderPid != pids[connection]) {
            std::abort();
        }
    }

    static void Check(const std::vector<uint8_t>& bytes, bool withDescriptor)
    {
        const auto header = unit::ReadHeader(bytes);
        if (!header || bytes.size() > unit::kMaxMessageSize) std::abort();
        if (withDescriptor != ((header->flags & unit::kFlagDescriptors) != 0)) std::abort();
        const auto direction = unit::KindDirection(header->kind);
        if (direction == unit::Direction::Request) std::abort();
        if (unit::Dispatch(bytes, [](const unit::Header&, auto&) {}) != unit::DispatchResult::Handled) std::abort();
    }
};

// The board moves removed media's folders about, so every input gets a fresh unit root in a
// folder of the process's own, removed when the process ends.
std::filesystem::path MakeTemporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/oz-fuzz-unitd-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

struct ScratchFolder {
    const std::filesystem::path path = MakeTemporaryFolder();
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

struct UnitRoot {
    std::filesystem::path root;
    std::filesystem::path board;
};

std::optional<UnitRoot> FreshUnitRoot()
{
    static const ScratchFolder scratch;
    const auto root = scratch.path / "root";
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::string error;
    const auto board = unitd::LayOutUnitRoot(root, error);
    if (!board) return std::nullopt;
    return UnitRoot{root, *board};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unitd::SetLogQuiet(true);
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    // A fresh unit per input, with its store in memory, so that every input runs alone.
    const auto folders = FreshUnitRoot();
    if (!folders) return 0;
    unitd::Board board;
    auto clock = unitd::ClockPage::InMemory((mode & 4) != 0);
    if (!clock) return 0;
    unitd::Screen screen(std::make_unique<display::HeadlessPresenter>());
    CheckingOutbox out;
    unitd::WindowSystem windows(out, *clock, screen, size_t{16} << 20);
    unitd::BoardUnit unit(folders->root, folders->board, windows, screen);
    unit.AddDrivers(board, std::make_unique<unitd::Tbt0Driver>(unitd::SettingsStore()));
    unitd::Dispatcher dispatcher(board, windows, &unit);
    unitd::ClientState clients[kClients];
    for (uint64_t i = 0; i < kClients; ++i) {
        clients[i].serial = i + 1;
        clients[i].pid = static_cast<pid_t>(i < 2 ? 100 : 102);
        clients[i].control = (mode & 8) == 0;
        out.pids[clients[i].serial] = static_cast<uint32_t>(clients[i].pid);
    }

    const auto kind = (mode & 2) != 0 ? unit::ClientKind::UiThread : unit::ClientKind::Program;
    if (mode & 1) {
        for (auto& client : clients) {
            unit::Packet hello;
            hello.bytes =
                unit::Encode(unit::Hello{unit::kProtocolVersion, static_cast<uint32_t>(client.pid),
                                         static_cast<uint32_t>(kind), static_cast<uint32_t>(99 + client.serial)},
                             1);
            if (dispatcher.Handle(client, hello, out).disconnect) std::abort();
        }
    }
    while (size >= 3) {
        unitd::ClientState& client = clients[(data[0] & 0x7F) % kClients];
        const bool reads = (data[0] & 0x80) != 0;
        size_t length = static_cast<size_t>(data[1] | (data[2] << 8));
        data += 3;
        size -= 3;
        if (length > size) length = size;
        unit::Packet packet;
        packet.bytes.assign(data, data + length);
        data += length;
        size -= length;
        if (out.gone.contains(client.serial)) continue;
        if (reads) out.Read(client.serial);

        out.queued.clear();
        const unitd::Verdict verdict = dispatcher.Handle(client, packet, out);
        if (!unit::ReadHeader(packet.bytes) && !verdict.disconnect) std::abort();
        if (verdict.disconnect && out.queued.contains(client.serial)) std::abort();
        if (verdict.shutdown) break;
        if (verdict.disconnect) {
            // As the loop does: the client goes, with everything it had.
            out.gone.insert(client.serial);
            windows.Disconnected(client.serial);
        }
        // And those that left too much unread go at the end of the round.
        for (const uint64_t serial : std::set<uint64_t>(out.doomed)) {
            if (out.gone.contains(serial)) continue;
            out.gone.insert(serial);
            windows.Disconnected(serial);
        }
        unit.Refresh();
        windows.Tick();
    }
    return 0;
}
