// JPEG files made on the spot for the tests and benchmarks: baseline or progressive, and with as
// many scans as a test wants. A file whose scan is repeated thousands of times is valid JPEG, and
// each repeat costs the decoder a pass over the whole picture.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace oz::test {

enum class Progression {
    Baseline,
    // The DC of the three components in one scan, then each component's AC coefficients 1..63
    // in a scan of its own, all at full precision: a scan read again is as valid as the first.
    FullPrecision,
    // The library's standard script, with successive approximation: its last scan refines the
    // luminance's AC coefficients, and read again it refines bits already refined.
    Refining,
};

using RgbAt = std::function<uint32_t(int x, int y)>;  // 0xRRGGBB (any bits above ignored)

// A width × height picture, the library's default sampling, at `quality`.
std::vector<uint8_t> EncodeJpeg(int width, int height, const RgbAt& colour, int quality,
                                Progression progression = Progression::Baseline);

// The scans of a JPEG file: the number of its start-of-scan markers.
int ScanCount(std::span<const uint8_t> file);

// `file` with its scan `scan` (counted from 0) read `times` times in all: the copies follow the
// file's last scan, before its end marker. An empty result when the file has no such scan.
std::vector<uint8_t> RepeatScan(std::span<const uint8_t> file, int scan, int times);

}  // namespace oz::test
