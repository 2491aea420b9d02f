// The byte layouts of the settings requests of "TBT0:", as every program of the unit sends
// them: a 772-byte record in, a 516-byte reply (read) or one word (write) out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "oz/unit/board_protocol.h"
#include "oz/unit/wire.h"

namespace oz::unit::settings {

inline constexpr const char* kDevice = "TBT0:";
inline constexpr uint32_t kReadCode = board::kSettingRead;
inline constexpr uint32_t kWriteCode = board::kSettingWrite;

inline constexpr size_t kRecordSize = 772;
inline constexpr size_t kSectionOffset = 0;
inline constexpr size_t kNameOffset = 128;
inline constexpr size_t kNameBytes = 128;
inline constexpr size_t kTypeOffset = 256;
inline constexpr size_t kValueOffset = 260;
inline constexpr size_t kValueBytes = 512;

inline constexpr size_t kReplySize = 516;
inline constexpr size_t kFoundOffset = 512;
inline constexpr size_t kWriteAnswerSize = 4;

// Longest section or value name, and longest string, that leave room for their terminators.
inline constexpr size_t kMaxName = 63;
inline constexpr size_t kMaxText = 255;

inline constexpr uint32_t kTypeNumber = 4;  // every other type is a string
inline constexpr uint32_t kTypeString = 1;

// The settings page: `<board folder>/settings.page`, written by unitd and mapped read-only by
// every process. `generation` moves before the answer to any write that changed the store goes
// out, so a reader that sees the generation it saw last knows no value changed since; a reader
// that sees the magic sees the rest. Little-endian, naturally aligned.
inline constexpr const char* kPageFileName = "settings.page";
inline constexpr uint32_t kPageMagic = 0x53535A4F;  // "OZSS"
inline constexpr uint32_t kPageVersion = 1;
inline constexpr uint32_t kPageSize = 4096;

struct Page {
    uint32_t magic;
    uint32_t version;
    uint32_t serverPid;  // unitd; a page whose unitd is gone is stale
    uint32_t generation;
};

// A zero-filled record. Nothing when a name or the text is too long for its field.
std::optional<Bytes> BuildRecord(std::u16string_view section, std::u16string_view name, uint32_t type, uint32_t number,
                                 std::u16string_view text);

// The zero-terminated UTF-16 text at the start of a field; nothing when the field holds no
// terminator.
std::optional<std::u16string> TerminatedText(std::span<const uint8_t> field);

}  // namespace oz::unit::settings
