#include "Mp3Header.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace oz::audio {

namespace {

// kbit/s by bitrate index; index 0 (free format) is 0 and 15 (bad) is -1 in every row.
constexpr std::array<std::array<int, 16>, 5> kBitrates{{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},  // MPEG-1 Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},     // MPEG-1 Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},      // MPEG-1 Layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},     // MPEG-2 Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},          // MPEG-2 Layers II, III
}};

// Hz by sample-rate index 0..2 for versions 0 (reserved) .. 3.
constexpr std::array<std::array<int, 3>, 4> kSampleRates{{
    {0, 0, 0},
    {11025, 12000, 8000},
    {22050, 24000, 16000},
    {44100, 48000, 32000},
}};

constexpr size_t kId3v2HeaderSize = 10;
constexpr size_t kId3v1Size = 128;
constexpr size_t kId3v1FieldSize = 30;

std::string Field(std::span<const uint8_t> bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return std::string(bytes.begin(), end);
}

}  // namespace

MpegHeader DecodeMpegHeader(uint32_t word)
{
    // Bits 20-19: 00 MPEG-2.5, 01 reserved, 10 MPEG-2, 11 MPEG-1.
    static constexpr std::array<int, 4> kVersions{1, 0, 2, 3};
    // Bits 18-17: 01 Layer III, 10 Layer II, 11 Layer I.
    static constexpr std::array<int, 4> kLayers{0, 3, 2, 1};
    MpegHeader header;
    header.version = kVersions[(word >> 19) & 3];
    header.layer = kLayers[(word >> 17) & 3];
    const auto bitrateIndex = (word >> 12) & 15;
    const auto rateIndex = (word >> 10) & 3;
    if (header.layer != 0) {
        const size_t row = header.version == 3 ? static_cast<size_t>(header.layer - 1) : (header.layer == 1 ? 3 : 4);
        header.bitrate = std::max(kBitrates[row][bitrateIndex], 0);
    }
    header.sampleRate = rateIndex < 3 ? kSampleRates[static_cast<size_t>(header.version)][rateIndex] : 0;
    return header;
}

std::optional<size_t> FindFrameSyncIn(std::span<const uint8_t> bytes)
{
    for (size_t i = 0; i < kSyncPositions && i + 4 <= bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] & 0xE0) == 0xE0) return i;
    }
    return std::nullopt;
}

size_t Id3v2Length(std::span<const uint8_t> head, uint64_t fileSize)
{
    if (head.size() < kId3v2HeaderSize || std::memcmp(head.data(), "ID3", 3) != 0) return 0;
    // The size is four 7-bit bytes; a set top bit means this is not a tag header.
    uint64_t size = 0;
    for (size_t i = 6; i < 10; ++i) {
        if (head[i] & 0x80) return 0;
        size = size << 7 | head[i];
    }
    const bool footer = (head[5] & 0x10) != 0;
    const uint64_t length = kId3v2HeaderSize + size + (footer ? kId3v2HeaderSize : 0);
    return length <= fileSize ? static_cast<size_t>(length) : 0;
}

std::optional<Id3v1Text> ParseId3v1(std::span<const uint8_t> record)
{
    if (record.size() < kId3v1Size || std::memcmp(record.data(), "TAG", 3) != 0) return std::nullopt;
    return Id3v1Text{Field(record.subspan(3, kId3v1FieldSize)), Field(record.subspan(33, kId3v1FieldSize))};
}

}  // namespace oz::audio
