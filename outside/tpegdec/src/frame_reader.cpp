/*
 * Splits a chunk of bytes into TPEG transport frames, checks each frame's header CRC and length,
 * and turns each good service-frame component into a Message. Read looks for the sync word and
 * passes each candidate to ReadFrame, which sends the body to ReadDirectory or ReadServiceFrame
 * according to the frame type. ReadServiceFrame hands SCID 0 to ReadSni, which rebuilds the
 * SCID-to-application table. Later components, in this chunk or later ones, are looked up in that
 * table, so an SNI must come before the components it names. Every outcome is tallied in m_counts.
 */
#include "frame_reader.h"

#include <algorithm>

#include "oz/tpeg/applications.h"
#include "oz/tpeg/crc.h"

namespace oz::tpegdec {
namespace {

using tpeg::Be16;
using tpeg::Crc16;

constexpr size_t kFrameHeaderBytes = 7;      // sync, length, CRC, type
constexpr size_t kFrameCrcCover = 12;        // bytes after the header CRC that it covers
constexpr size_t kComponentHeaderBytes = 5;  // SCID, length, CRC
constexpr size_t kComponentCrcCover = 13;    // data bytes that the component header CRC covers

// Big-endian 24-bit read: bytes 1E 04 45 give 0x1E0445.
uint32_t Be24(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]); }

}  // namespace

void FrameReader::Read(std::span<const uint8_t> chunk, std::vector<Message>& out)
{
    size_t at = 0;
    // Marks a run of non-frame bytes, so a whole run counts once as garbage rather than once per
    // byte.
    bool outside = false;
    // Be16 reads two bytes, so a single last byte is left for the check after the loop.
    while (at + 1 < chunk.size()) {
        if (Be16(chunk.data() + at) != kSyncWord) {
            if (!outside) ++m_counts.garbage;
            outside = true;
            ++at;
            continue;
        }
        if (const auto size = ReadFrame(chunk.subspan(at), out)) {
            outside = false;
            at += *size;
        } else {
            outside = true;  // the bad frame was counted; what follows up to a sync word is its rest
            // Moves on one byte rather than by the declared length, because a bad frame's length
            // is not trusted.
            at += 1;
        }
    }
    // A last lone byte after a good frame starts a new garbage run; inside a run or after a bad
    // frame it belongs to that run.
    if (at < chunk.size() && !outside) ++m_counts.garbage;
}

std::optional<size_t> FrameReader::ReadFrame(std::span<const uint8_t> bytes, std::vector<Message>& out)
{
    if (bytes.size() < kFrameHeaderBytes) {
        ++m_counts.badLengths;
        return std::nullopt;
    }
    const size_t length = Be16(bytes.data() + 2);
    // The header CRC covers the type byte plus at most 11 more bytes, never past the frame or the
    // chunk: length 5 covers 6 bytes.
    const size_t covered = std::min({kFrameCrcCover, 1 + length, bytes.size() - 6});
    // The CRC is checked before the length, so a damaged length counts as a bad header.
    if (Crc16(bytes.first(4), bytes.subspan(6, covered)) != Be16(bytes.data() + 4)) {
        ++m_counts.badHeaders;
        return std::nullopt;
    }
    if (bytes.size() < kFrameHeaderBytes + length) {
        ++m_counts.badLengths;
        return std::nullopt;
    }
    const auto body = bytes.subspan(kFrameHeaderBytes, length);
    switch (bytes[6]) {
    case kStreamDirectory: ReadDirectory(body); break;
    case kServiceFrame: ReadServiceFrame(body, out); break;
    default: break;  // a frame type of no concern to this decoder
    }
    ++m_counts.frames;
    return kFrameHeaderBytes + length;
}

void FrameReader::ReadDirectory(std::span<const uint8_t> body)
{
    // The layout is a count byte, 3 bytes per id and a 2-byte CRC, so a count of 2 needs 9 bytes;
    // the empty test guards body[0].
    if (body.empty() || body.size() != 1 + 3u * body[0] + 2 ||
        Crc16(body.first(body.size() - 2)) != Be16(body.data() + body.size() - 2)) {
        ++m_counts.badDirectories;
        return;
    }
    ++m_counts.directories;
}

void FrameReader::ReadServiceFrame(std::span<const uint8_t> body, std::vector<Message>& out)
{
    if (body.size() < 4) {
        ++m_counts.badLengths;
        return;
    }
    const uint32_t serviceId = Be24(body.data());
    if (body[3] != 0) {
        ++m_counts.encrypted;
        return;
    }
    size_t at = 4;
    while (at < body.size()) {
        const auto rest = body.subspan(at);
        if (rest.size() < kComponentHeaderBytes) {
            ++m_counts.badLengths;
            return;
        }
        const uint8_t scid = rest[0];
        const size_t length = Be16(rest.data() + 1);
        const size_t covered = std::min({kComponentCrcCover, length, rest.size() - kComponentHeaderBytes});
        if (Crc16(rest.first(3), rest.subspan(kComponentHeaderBytes, covered)) != Be16(rest.data() + 3)) {
            ++m_counts.badComponents;
            return;
        }
        // The extra 2 bytes are the data CRC that trails the data.
        if (rest.size() < kComponentHeaderBytes + length + 2) {
            ++m_counts.badLengths;
            return;
        }
        const auto data = rest.subspan(kComponentHeaderBytes, length);
        // Moving past the component before its data check lets a bad-data component be skipped
        // while the rest of the frame is still read.
        at += kComponentHeaderBytes + length + 2;
        if (Crc16(data) != Be16(data.data() + length)) {
            ++m_counts.badData;
            continue;
        }
        if (scid == tpeg::kSniScid) {
            ReadSni(data);
            continue;
        }
        const auto application = m_applicationOfScid[scid];
        const tpeg::Application* known = application ? tpeg::ApplicationById(*application) : nullptr;
        if (!known) {
            ++m_counts.unknownScid;
            continue;
        }
        ++m_counts.messages;
        out.push_back(Message{known->event, known->id, serviceId, scid, {data.begin(), data.end()}});
    }
}

void FrameReader::ReadSni(std::span<const uint8_t> data)
{
    // Other SNI tables carry nothing this decoder needs.
    if (data.size() < 2 || data[0] != tpeg::kSniComponentTable || data.size() != 2 + 3u * data[1]) return;
    // Clearing the whole table drops SCIDs that the new table no longer names; a repeated SCID
    // takes its last entry.
    m_applicationOfScid.fill(std::nullopt);
    for (size_t i = 0; i < data[1]; ++i) {
        const uint8_t* entry = data.data() + 2 + 3 * i;
        m_applicationOfScid[entry[0]] = Be16(entry + 1);
    }
}

}  // namespace oz::tpegdec
