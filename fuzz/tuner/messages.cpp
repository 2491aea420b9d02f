// unitd's tuner ("DMB1:") under arbitrary requests from several callers: any code of the chip or
// of the board, any input, any room, answers now or later, the unit clock moving between them and
// callers going away. Every answer must fit the caller's room, and a scan or a packet notice
// must be answered at most once.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "board.h"
#include "board_tuner.h"
#include "clock_page.h"
#include "oz/unit/board_protocol.h"
#include "server_log.h"

namespace {

using namespace oz;

// The codes worth reaching: the chip's, both packet sets, and the board's own.
// clang-format off
constexpr uint32_t kCodes[] = {0xB9002004, 0xB9002008, 0xB900200C, 0xB9002010, 0xB9002014, 0xB9002018,
                               0xB900201C, 0xB9002020, 0xB9002024, 0xB9002028, 0xB900202C, 0xB9002030,
                               0xB9002034, 0xB9002038, 0xB900203C, 0xB9002040, 0xB9002044, 0xB9002F00,
                               unit::board::kTunerAirText, unit::board::kTunerSignal, unit::board::kTunerMscNext};
// clang-format on
constexpr uint32_t kRooms[] = {0, 4, 8, 12, 536, 11871, 11872, 60 * 1024};

// One air for every input: an ensemble on 8A with TV, radio and a packet service, one on 12B.
const air::Air& TestAir()
{
    static const air::Air air = [] {
        const auto folder = std::filesystem::temp_directory_path() / ("oz-fuzz-tuner-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::vector<char> stream(24 * 50, 0x05);
        std::ofstream(folder / "stream.pkt", std::ios::binary).write(stream.data(), static_cast<long>(stream.size()));
        air::Air a;
        a.folder = folder;
        a.scanTimeMs = 100;
        air::Ensemble e;
        e.block = 3;
        e.label = "Fuzz";
        e.level = 50;
        air::Service tv;
        tv.label = "TV";
        tv.id = 0x1001;
        tv.subchannel = 1;
        tv.bitRate = 544;
        tv.components = {{1, 0, 1, 24}};
        air::Service packet;
        packet.label = "Data";
        packet.kind = air::ServiceKind::Packet;
        packet.id = 0xF1E00445;
        packet.subchannel = 4;
        packet.bitRate = 64;
        packet.components = {{3, 0, 4, 5}};
        packet.media = folder / "stream.pkt";
        packet.packetAddress = 1;
        e.services = {tv, packet};
        a.ensembles.push_back(e);
        air::Ensemble weak;
        weak.block = 16;
        weak.label = "Weak";
        weak.level = 5;
        weak.services = {tv};
        a.ensembles.push_back(weak);
        return a;
    }();
    return air;
}

struct Answered {
    uint32_t room = 0;
    int count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unitd::SetLogQuiet(true);
    auto clock = unitd::ClockPage::InMemory(true);
    if (!clock) return 0;
    unitd::Tuner tuner(*clock);
    tuner.SetAir(TestAir());
    unitd::Board board;
    board.Add("DMB1:", std::make_unique<unitd::TunerDriver>(tuner));
    std::vector<std::shared_ptr<Answered>> later;
    size_t at = 0;
    while (at + 4 <= size) {
        const uint8_t what = data[at];
        const uint8_t room = data[at + 1];
        const uint8_t length = data[at + 2] % 24;
        const uint8_t caller = data[at + 3] % 3;
        at += 4;
        if (what >= 0xF0) {
            clock->Advance(static_cast<uint32_t>(room) * 20);
            tuner.Tick();
            continue;
        }
        if (what >= 0xE8) {
            tuner.Disconnected(caller + 1);
            continue;
        }
        std::vector<uint8_t> input(data + at, data + std::min(size, at + length));
        at += input.size();
        const uint32_t code = kCodes[what % std::size(kCodes)];
        const uint32_t outputSize = kRooms[room % std::size(kRooms)];
        auto answered = std::make_shared<Answered>();
        answered->room = outputSize;
        auto answer = board.Request(
            100 + caller % 2, "DMB1:", code, input, outputSize,
            [answered](unitd::DeviceAnswer late) {
                if (++answered->count > 1 || late.output.size() > answered->room) std::abort();
            },
            caller + 1);
        if (answer.deferred) {
            later.push_back(answered);
        } else if (answer.output.size() > outputSize) {
            std::abort();
        }
    }
    return 0;
}
