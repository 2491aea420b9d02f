// The byte layouts CMp3Info reads, as pure functions over bytes: the MPEG audio frame header, the
// ID3v2 tag that may stand in front of the first frame, and the ID3v1 record at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace oz::audio {

struct MpegHeader {
    int version = 0;     // 3 MPEG-1, 2 MPEG-2, 1 MPEG-2.5, 0 reserved
    int layer = 0;       // 1, 2, 3; 0 reserved
    int bitrate = 0;     // kbit/s; 0 for free format, the bad index or a reserved layer
    int sampleRate = 0;  // Hz; 0 for a reserved version or index
};

// The number of positions the sync search examines before it gives up.
inline constexpr size_t kSyncPositions = 10001;

MpegHeader DecodeMpegHeader(uint32_t word);

// The offset of the first word whose top eleven bits are set, among the first kSyncPositions
// positions of `bytes`.
std::optional<size_t> FindFrameSyncIn(std::span<const uint8_t> bytes);

// The length of a leading ID3v2 tag (header, body and footer) when `head` starts with one whose
// length fits within `fileSize`; 0 otherwise, so a damaged size never hides the file.
size_t Id3v2Length(std::span<const uint8_t> head, uint64_t fileSize);

struct Id3v1Text {
    std::string title;  // code page 949 bytes, up to the first zero byte
    std::string artist;
};

// The title and artist of a 128-byte ID3v1 record; nothing when it is not one.
std::optional<Id3v1Text> ParseId3v1(std::span<const uint8_t> record);

}  // namespace oz::audio
