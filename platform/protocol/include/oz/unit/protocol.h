// The protocol between the unit's processes and unitd: one packet of a SOCK_SEQPACKET
// connection is one message, a 12-byte header {u32 size; u16 kind; u16 flags; u32 id} and the
// payload, all little-endian. The messages themselves are listed once, in messages.def.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "oz/unit/trace_writer.h"
#include "oz/unit/wire.h"

namespace oz::unit {

inline constexpr uint32_t kProtocolVersion = 4;
inline constexpr size_t kHeaderSize = 12;
// Below the default socket buffer, so that any message fits one packet on every connection.
inline constexpr size_t kMaxMessageSize = 128 * 1024;
// At most this many descriptors travel with one message.
inline constexpr size_t kMaxDescriptors = 8;
// The largest input or output buffer of one device request: the reply carries both back.
inline constexpr size_t kMaxDeviceBuffer = 60 * 1024;

// Header flags. A flag the receiver does not know makes the message malformed.
inline constexpr uint16_t kFlagDescriptors = 0x0001;  // descriptors travel with the message
inline constexpr uint16_t kKnownFlags = kFlagDescriptors;

enum class Direction : uint8_t { Request, Reply, Event };

enum class ClientKind : uint32_t {
    Program = 1,   // a program of the unit, through the kernel
    Control = 2,   // unitctl and tests
    UiThread = 3,  // one thread of a program in the window system: that thread's message queue
};

enum class MessageKind : uint16_t {
#define OZ_RECORD(Name, fields)
#define OZ_FIELD(type, name)
#define OZ_MESSAGE(Name, number, direction, fields) Name = number,
#include "oz/unit/messages.def"
#undef OZ_MESSAGE
#undef OZ_FIELD
#undef OZ_RECORD
};

// The readable name of a kind, or null for a number no message has.
const char* KindName(uint16_t kind);
std::optional<Direction> KindDirection(uint16_t kind);

// ---- Structures -------------------------------------------------------------------------------
#define OZ_FIELD(type, name) type name{};
#define OZ_RECORD(Name, fields) \
    struct Name {               \
        fields                  \
    };
#define OZ_MESSAGE(Name, number, dir, fields)                   \
    struct Name {                                               \
        static constexpr MessageKind kKind = MessageKind::Name; \
        static constexpr Direction kDirection = Direction::dir; \
        fields                                                  \
    };
#include "oz/unit/messages.def"
#undef OZ_MESSAGE
#undef OZ_RECORD
#undef OZ_FIELD

// ---- Field lists: encoder, decoder and trace of each structure --------------------------------
#define OZ_FIELD(type, name) PutValue(w, m.name);
#define OZ_RECORD(Name, fields)                    \
    inline void PutValue(Writer& w, const Name& m) \
    {                                              \
        (void)w;                                   \
        (void)m;                                   \
        fields                                     \
    }
#define OZ_MESSAGE(Name, number, dir, fields) OZ_RECORD(Name, fields)
#include "oz/unit/messages.def"
#undef OZ_MESSAGE
#undef OZ_RECORD
#undef OZ_FIELD

#define OZ_FIELD(type, name) \
    if (!GetValue(r, m.name)) return false;
#define OZ_RECORD(Name, fields)              \
    inline bool GetValue(Reader& r, Name& m) \
    {                                        \
        (void)r;                             \
        (void)m;                             \
        fields return true;                  \
    }
#define OZ_MESSAGE(Name, number, dir, fields) OZ_RECORD(Name, fields)
#include "oz/unit/messages.def"
#undef OZ_MESSAGE
#undef OZ_RECORD
#undef OZ_FIELD

#define OZ_FIELD(type, name) t.Field(#name, m.name);
#define OZ_RECORD(Name, fields)                           \
    inline void TraceValue(TraceWriter& t, const Name& m) \
    {                                                     \
        (void)m;                                          \
        t.Open();                                         \
        fields t.Close();                                 \
    }
#define OZ_MESSAGE(Name, number, dir, fields) OZ_RECORD(Name, fields)
#include "oz/unit/messages.def"
#undef OZ_MESSAGE
#undef OZ_RECORD
#undef OZ_FIELD

// ---- Messages ---------------------------------------------------------------------------------
struct Header {
    uint32_t size = 0;
    uint16_t kind = 0;
    uint16_t flags = 0;
    uint32_t id = 0;
};

// Reads a packet's header. Nothing for a packet shorter than a header, a size that is not the
// packet's, a kind no message has, or an unknown flag.
std::optional<Header> ReadHeader(std::span<const uint8_t> packet);
// Whether a packet unitd sent counts among the messages a thread reports in ThreadIdle.received
// (unitd's question for that notice does not).
inline bool CountsAsRead(std::span<const uint8_t> packet)
{
    const auto header = ReadHeader(packet);
    return !header || header->kind != static_cast<uint16_t>(MessageKind::IdleQuery);
}

// This thread's writer for Encode, empty, with the room earlier messages left in it; none once
// the thread's own objects are gone (requests may still be made while a process exits).
Writer* ScratchWriter();

template <class M>
std::vector<uint8_t> Encode(const M& message, uint32_t id, uint16_t flags = 0)
{
    // Written where the room is already there and copied out once at its size: a writer of its
    // own grew a few bytes at a time and moved a request of a kilobyte about ten times.
    Writer* scratch = ScratchWriter();
    Writer own;
    Writer& w = scratch ? *scratch : own;
    w.U32(0);
    w.U16(static_cast<uint16_t>(M::kKind));
    w.U16(flags);
    w.U32(id);
    PutValue(w, message);
    w.PatchU32(0, static_cast<uint32_t>(w.Size()));
    return scratch ? w.Copy() : w.Take();
}

// Decodes the payload of a packet whose header was read; the payload must be used up exactly.
template <class M>
bool DecodePayload(std::span<const uint8_t> packet, M& message)
{
    if (packet.size() < kHeaderSize) return false;
    Reader r(packet.subspan(kHeaderSize));
    return GetValue(r, message) && r.AtEnd();
}

template <class M>
std::optional<M> Decode(std::span<const uint8_t> packet)
{
    const auto header = ReadHeader(packet);
    if (!header || header->kind != static_cast<uint16_t>(M::kKind)) return std::nullopt;
    M message{};
    if (!DecodePayload(packet, message)) return std::nullopt;
    return message;
}

enum class DispatchResult {
    Handled,
    Malformed,   // bad header or payload
    Unexpected,  // a well-formed message the visitor does not take
};

// Decodes a packet and hands the message to `visitor(header, message)`, for the message types
// the visitor has an overload for. A decoding failure never reaches the visitor.
template <class Visitor>
DispatchResult Dispatch(std::span<const uint8_t> packet, Visitor&& visitor)
{
    const auto header = ReadHeader(packet);
    if (!header) return DispatchResult::Malformed;
    switch (static_cast<MessageKind>(header->kind)) {
#define OZ_RECORD(Name, fields)
#define OZ_FIELD(type, name)
#define OZ_MESSAGE(Name, number, dir, fields)                                  \
    case MessageKind::Name: {                                                  \
        Name message{};                                                        \
        if (!DecodePayload(packet, message)) return DispatchResult::Malformed; \
        if constexpr (std::is_invocable_v<Visitor, const Header&, Name&>) {    \
            visitor(*header, message);                                         \
            return DispatchResult::Handled;                                    \
        } else {                                                               \
            return DispatchResult::Unexpected;                                 \
        }                                                                      \
    }
#include "oz/unit/messages.def"
#undef OZ_MESSAGE
#undef OZ_FIELD
#undef OZ_RECORD
    }
    return DispatchResult::Malformed;
}

// One line for the protocol trace: kind, id, flags and every field; says so when malformed.
std::string Describe(std::span<const uint8_t> packet);

}  // namespace oz::unit
