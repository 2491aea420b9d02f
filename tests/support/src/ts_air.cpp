/*
 * Lays out a test air in a folder: a stream of numbered TS packets saved as numbered.ts, and a
 * description with one ensemble, 8A, carrying one TV service that plays the stream at the given
 * bit rate. TuneTsAir loads that folder into a unit's DMB1: tuner, tunes 8A and selects the
 * service. LoopedStream gives the bytes that a reader of the repeated stream should see.
 */
#include "ts_air.h"

#include <fstream>
#include <stdexcept>
#include <string>

#include "oz/air/air.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/wire.h"

namespace oz::test {

namespace {

namespace b = unit::board;

constexpr uint32_t kTvKind = 0x101;
constexpr uint32_t kSubchannel = 1;

}  // namespace

TsAir LayTsAir(const std::filesystem::path& folder, uint32_t packets, uint32_t kbps)
{
    // The stream is sized in size_t so that packets times the packet size cannot overflow 32 bits.
    TsAir air{folder, std::vector<uint8_t>(size_t{packets} * b::kTsPacketBytes), kbps};
    for (uint32_t i = 0; i < packets; ++i) {
        uint8_t* packet = air.stream.data() + size_t{i} * b::kTsPacketBytes;
        packet[0] = b::kTsSyncByte;
        unit::StoreU32(packet + 1, i);
        // Byte 0 is the sync byte and bytes 1 to 4 hold the index; the rest derive from index and
        // position, e.g. packet 2, byte 5 is 2*31+5 = 67.
        for (uint32_t j = 5; j < b::kTsPacketBytes; ++j) packet[j] = static_cast<uint8_t>(i * 31 + j);
    }
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "numbered.ts", std::ios::binary)
        .write(reinterpret_cast<const char*>(air.stream.data()), static_cast<std::streamsize>(air.stream.size()));
    // The subchannel written here is kSubchannel, the one TuneTsAir selects, and the bit rate is
    // the caller's kbps.
    std::ofstream(folder / air::kDescriptionName)
        << "[air]\nscan-time = 0\ninit-status = 0\n\n"
           "[ensemble 8A]\nlabel = TS\nlevel = 80\n\n"
           "[service]\nlabel = TS TV\nkind = tv\nid = 0xE1A10101\n"
           "subchannel = "
        << kSubchannel << "\nbitrate = " << kbps << "\ncomponent = 1 0 1 24\nmedia = numbered.ts\n";
    return air;
}

void TuneTsAir(unitctl::UnitControl& unit, const TsAir& air)
{
    const std::string folder = std::filesystem::absolute(air.folder).string();
    const std::vector<uint8_t> path(folder.begin(), folder.end());
    // The folder path is sent as bytes without a terminator; a refusal throws before anything is
    // tuned.
    if (!unit.Request("DMB1:", b::kTunerAirLoad, path, 4096).ok) throw std::runtime_error("the test air was refused");
    const uint32_t frequency = air::BlockFrequency(*air::BlockIndexOfName("8A"));
    // Tune comes first, then the service selection; || stops at the first refusal.
    if (!unit.Request("DMB1:", b::kTunerTune, unit::U32Words({frequency}), 0).ok ||
        !unit.Request("DMB1:", b::kTunerSelectService, unit::U32Words({kTvKind, kSubchannel, 0, 0}), 0).ok) {
        throw std::runtime_error("the tuner refused the test air's service");
    }
}

std::vector<uint8_t> LoopedStream(const TsAir& air, size_t bytes)
{
    std::vector<uint8_t> looped(bytes);
    // Byte i repeats stream[i mod size]: with a stream of n bytes, byte n equals byte 0. The
    // stream must not be empty when bytes is above 0.
    for (size_t i = 0; i < bytes; ++i) looped[i] = air.stream[i % air.stream.size()];
    return looped;
}

}  // namespace oz::test
