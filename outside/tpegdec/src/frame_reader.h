// TPEG transport frames (ISO/TS 18234-2) to the messages of each application: the decoder's
// pure part, tested and fuzzed without its thread.
//
// A transport frame: sync word 0xFF0F, field length (bytes after the frame type), header CRC
// (over the sync word, the field length and at most the first 12 bytes after the CRC), frame
// type. Type 0, the stream directory: a count and that many 3-byte service ids, then a CRC over
// them. Type 1, a service frame: a 3-byte service id, the encryption id (0 = none) and service
// components, each: SCID, data length, header CRC (over the SCID, the length and at most the
// first 13 data bytes), the data and a CRC over the data. SCID 0 is the SNI: its table maps the
// other SCIDs to application ids; each other component is one message of its application.
//
// Frames never span two of the kit's queue entries (each entry is one data group's payload), so
// a frame is judged within its entry and a length that lies cannot swallow what follows: after
// any bad frame the reader looks for the next sync word one byte on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace oz::tpegdec {

inline constexpr uint16_t kSyncWord = 0xFF0F;
inline constexpr uint8_t kStreamDirectory = 0;
inline constexpr uint8_t kServiceFrame = 1;

struct Message {
    int event = 0;
    uint16_t application = 0;
    uint32_t serviceId = 0;
    uint8_t scid = 0;
    std::vector<uint8_t> bytes;
};

struct DecoderCounts {
    uint64_t frames = 0;  // good frames of either type
    uint64_t directories = 0;
    uint64_t badHeaders = 0;      // header CRC wrong
    uint64_t badLengths = 0;      // a frame or component longer than what holds it
    uint64_t badDirectories = 0;  // stream directory CRC or size wrong
    uint64_t badComponents = 0;   // component header CRC wrong: the rest of its frame skipped
    uint64_t badData = 0;         // component data CRC wrong: that component skipped
    uint64_t encrypted = 0;       // encryption id other than 0: the frame skipped
    uint64_t unknownScid = 0;     // a component the SNI does not name (or names no known application)
    uint64_t garbage = 0;         // runs of bytes outside any frame
    uint64_t messages = 0;
};

class FrameReader {
public:
    // Appends the messages of every good component of CHUNK's frames to OUT, in order.
    void Read(std::span<const uint8_t> chunk, std::vector<Message>& out);
    const DecoderCounts& Counts() const { return m_counts; }

private:
    // The frame at the start of BYTES, its size when it was good.
    std::optional<size_t> ReadFrame(std::span<const uint8_t> bytes, std::vector<Message>& out);
    void ReadDirectory(std::span<const uint8_t> body);
    void ReadServiceFrame(std::span<const uint8_t> body, std::vector<Message>& out);
    void ReadSni(std::span<const uint8_t> data);

    std::array<std::optional<uint16_t>, 256> m_applicationOfScid{};
    DecoderCounts m_counts;
};

}  // namespace oz::tpegdec
