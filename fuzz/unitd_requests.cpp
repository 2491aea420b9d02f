// Fuzz target: arbitrary packets from one client, through unitd's decoder and dispatcher, as
// the poll loop hands them over. Nothing may crash; a malformed packet must end the client;
// every answer must be a well-formed reply that fits one message.
//
// Input: one mode byte (bit 0: greet with a valid hello first), then packets, each a 16-bit
// little-endian length and that many bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "board.h"
#include "dispatcher.h"
#include "oz/unit/protocol.h"
#include "oz/unit/setting_layout.h"
#include "server_log.h"
#include "settings_store.h"
#include "tbt0_driver.h"

namespace {

using namespace oz;

void CheckReplies(const std::vector<std::vector<uint8_t>>& replies)
{
    for (const auto& reply : replies) {
        const auto header = unit::ReadHeader(reply);
        if (!header || unit::KindDirection(header->kind) != unit::Direction::Reply) std::abort();
        if (unit::Dispatch(reply, [](const unit::Header&, auto&) {}) != unit::DispatchResult::Handled) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unitd::SetLogQuiet(true);
    if (size == 0) return 0;
    // A fresh unit per input, with its store in memory, so that every input runs alone.
    unitd::Board board;
    board.Add(unit::settings::kDevice, std::make_unique<unitd::Tbt0Driver>(unitd::SettingsStore()));
    unitd::Dispatcher dispatcher(board);
    unitd::ClientState client;
    client.serial = 1;
    client.pid = 1;

    std::vector<std::vector<uint8_t>> replies;
    const bool greet = (data[0] & 1) != 0;
    ++data;
    --size;
    if (greet) {
        unit::Packet hello;
        hello.bytes = unit::Encode(unit::Hello{unit::kProtocolVersion, 1, static_cast<uint32_t>(unit::ClientKind::Program)}, 1);
        if (dispatcher.Handle(client, hello, replies).disconnect) std::abort();
        CheckReplies(replies);
    }
    while (size >= 2) {
        size_t length = static_cast<size_t>(data[0] | (data[1] << 8));
        data += 2;
        size -= 2;
        if (length > size) length = size;
        unit::Packet packet;
        packet.bytes.assign(data, data + length);
        data += length;
        size -= length;

        replies.clear();
        const unitd::Verdict verdict = dispatcher.Handle(client, packet, replies);
        if (!unit::ReadHeader(packet.bytes) && !verdict.disconnect) std::abort();
        if (verdict.disconnect && !replies.empty()) std::abort();
        CheckReplies(replies);
        if (verdict.disconnect || verdict.shutdown) break;  // the loop drops the client, or stops
    }
    return 0;
}
