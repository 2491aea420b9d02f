/*
 * Maps message kind numbers to names and directions by expanding the messages.def table, checks
 * packet headers, renders a packet as one line of trace text and hands out a reusable per-thread
 * Writer. ReadHeader relies on KindName to refuse unknown kinds. Describe runs ReadHeader first,
 * then Dispatch with a visitor that passes each decoded message to TraceValue. ScratchWriter
 * returns nullptr once the thread's Scratch has been destroyed, so callers running late in thread
 * exit never touch a destroyed writer.
 */
#include "oz/unit/protocol.h"

#include <cstdio>

namespace oz::unit {

const char* KindName(uint16_t kind)
{
    switch (kind) {
// The record and field macros expand to nothing, so only OZ_MESSAGE entries produce code: one case
// label per message number, returning its name as a string literal.
#define OZ_RECORD(Name, fields)
#define OZ_FIELD(type, name)
#define OZ_MESSAGE(Name, number, dir, fields) \
    case number:                              \
        return #Name;
#include "oz/unit/messages.def"
#undef OZ_MESSAGE
#undef OZ_FIELD
#undef OZ_RECORD
    }
    // An unknown kind gives nullptr. ReadHeader uses this as its test for a known kind, and the
    // tests expect it for 0x7777.
    return nullptr;
}

std::optional<Direction> KindDirection(uint16_t kind)
{
    switch (kind) {
#define OZ_RECORD(Name, fields)
#define OZ_FIELD(type, name)
#define OZ_MESSAGE(Name, number, dir, fields) \
    case number:                              \
        return Direction::dir;
#include "oz/unit/messages.def"
#undef OZ_MESSAGE
#undef OZ_FIELD
#undef OZ_RECORD
    }
    return std::nullopt;
}

std::optional<Header> ReadHeader(std::span<const uint8_t> packet)
{
    if (packet.size() < kHeaderSize || packet.size() > kMaxMessageSize) return std::nullopt;
    Header h;
    // The header fields are little-endian at offsets 0 (size), 4 (kind), 6 (flags) and 8 (id),
    // which fills the 12 bytes checked above.
    h.size = LoadU32(packet.data());
    h.kind = LoadU16(packet.data() + 4);
    h.flags = LoadU16(packet.data() + 6);
    h.id = LoadU32(packet.data() + 8);
    // The size field must equal the packet length exactly, so both truncated and padded packets
    // are refused.
    if (h.size != packet.size()) return std::nullopt;
    // Any set bit outside kKnownFlags refuses the packet, as 0x8000 does in the tests.
    if ((h.flags & ~kKnownFlags) != 0) return std::nullopt;
    if (!KindName(h.kind)) return std::nullopt;
    return h;
}

std::string Describe(std::span<const uint8_t> packet)
{
    const auto header = ReadHeader(packet);
    if (!header) {
        char text[96];
        // Below the header size no field can be read, so only the length is printed. Otherwise the
        // raw size, kind and flags show which check refused the packet.
        if (packet.size() < kHeaderSize) {
            std::snprintf(text, sizeof text, "malformed packet of %zu bytes", packet.size());
        } else {
            std::snprintf(text, sizeof text, "malformed packet of %zu bytes (size %u, kind 0x%04X, flags 0x%04X)",
                          packet.size(), LoadU32(packet.data()), LoadU16(packet.data() + 4),
                          LoadU16(packet.data() + 6));
        }
        return text;
    }
    TraceWriter t;
    t.Append(KindName(header->kind));
    t.Append(" id=" + std::to_string(header->id));
    if (header->flags) t.Append(" flags=" + std::to_string(header->flags));
    t.Append(" ");
    // The generic lambda accepts every message type. When the payload fails to decode, the kind
    // and id text stays and a marker is appended.
    const auto result = Dispatch(packet, [&t](const Header&, const auto& message) { TraceValue(t, message); });
    if (result == DispatchResult::Malformed) t.Append("<malformed payload>");
    return t.Text();
}

namespace {

// None until this thread first asks for the writer, Alive while its Scratch exists, Gone once the
// thread-exit destructor has run.
enum class ScratchState : uint8_t { None, Alive, Gone };
// Plain values, readable at any time, even after the thread's objects were destroyed.
thread_local ScratchState t_scratchState = ScratchState::None;

struct Scratch {
    Writer writer;
    Scratch() { t_scratchState = ScratchState::Alive; }
    ~Scratch() { t_scratchState = ScratchState::Gone; }
};

}  // namespace

Writer* ScratchWriter()
{
    // Once the Scratch is gone, constructing it again is not attempted: a late caller, such as
    // another thread_local destructor, gets nullptr instead.
    if (t_scratchState == ScratchState::Gone) return nullptr;
    // Beyond this a thread gives the room back rather than hold it after one large message.
    constexpr size_t kKeptRoom = 16 * 1024;
    thread_local Scratch scratch;
    // Every call hands back an emptied writer, so one encoding never sees the bytes of the
    // previous one.
    scratch.writer.Clear(kKeptRoom);
    return &scratch.writer;
}

}  // namespace oz::unit
