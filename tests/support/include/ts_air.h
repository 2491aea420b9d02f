// A test air for the transport-stream port ("HBT0:"): one ensemble on block 8A with one
// television service whose stream is numbered packets, so that a test can tell each packet of
// the looped stream from every other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "oz/unitctl/unit_control.h"

namespace oz::test {

struct TsAir {
    std::filesystem::path folder;
    std::vector<uint8_t> stream;  // the service's whole stream, `packets` × 188 bytes
    uint32_t kbps = 0;
};

// Writes the air into `folder` (made as needed): packet i starts with the sync byte and carries
// i in its next four bytes, the rest a pattern of i.
TsAir LayTsAir(const std::filesystem::path& folder, uint32_t packets, uint32_t kbps);

// Has the unit receive the air and tunes its television service, as a program tunes it through
// "DMB1:". Throws std::runtime_error when the unit refuses either.
void TuneTsAir(unitctl::UnitControl& unit, const TsAir& air);

// What the port delivers in its first `bytes`: the service's stream, looped.
std::vector<uint8_t> LoopedStream(const TsAir& air, size_t bytes);

}  // namespace oz::test
