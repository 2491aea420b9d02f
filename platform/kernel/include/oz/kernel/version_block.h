// The version block a program file carries in its ELF section ".oz_version", and that
// GetFileVersionInfo hands out unchanged. Little-endian throughout, every field 2-byte aligned so
// that strings can be handed out in place:
//
//   u32 length            the whole block, in bytes
//   u8  magic[4]          "OZVR"
//   u16 translationCount
//   u16 stringCount
//   translationCount x { u16 language, u16 codePage }
//   stringCount x { u16 language, u16 codePage, u16 nameChars, u16 valueChars,
//                   u16 name[nameChars], u16 value[valueChars] }   (both counts include a NUL)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace oz::kernel::version {

inline constexpr char kSectionName[] = ".oz_version";
inline constexpr std::uint16_t kKorean = 0x0412;
inline constexpr std::uint16_t kUnicode = 0x04B0;
inline constexpr std::size_t kHeaderSize = 12;

namespace detail {
template <std::size_t N>
constexpr void Put16(std::array<unsigned char, N>& out, std::size_t& at, std::uint16_t value)
{
    out[at++] = static_cast<unsigned char>(value & 0xFF);
    out[at++] = static_cast<unsigned char>(value >> 8);
}
inline constexpr char16_t kFileVersion[] = u"FileVersion";
}  // namespace detail

// The block of a file whose only string is "FileVersion" (value: fileVersion) in Korean, Unicode.
template <std::size_t V>
constexpr auto MakeFileVersionBlock(const char16_t (&fileVersion)[V])
{
    constexpr std::size_t nameChars = std::size(detail::kFileVersion);
    constexpr std::size_t size = kHeaderSize + 4 + 8 + 2 * (nameChars + V);
    static_assert(size < 0x10000);
    std::array<unsigned char, size> out{};
    std::size_t at = 0;
    detail::Put16(out, at, static_cast<std::uint16_t>(size));
    detail::Put16(out, at, 0);
    for (char c : {'O', 'Z', 'V', 'R'}) out[at++] = static_cast<unsigned char>(c);
    detail::Put16(out, at, 1);
    detail::Put16(out, at, 1);
    detail::Put16(out, at, kKorean);
    detail::Put16(out, at, kUnicode);
    detail::Put16(out, at, kKorean);
    detail::Put16(out, at, kUnicode);
    detail::Put16(out, at, static_cast<std::uint16_t>(nameChars));
    detail::Put16(out, at, static_cast<std::uint16_t>(V));
    for (char16_t c : detail::kFileVersion) detail::Put16(out, at, c);
    for (char16_t c : fileVersion) detail::Put16(out, at, c);
    return out;
}

struct VersionString {
    std::uint16_t language, codePage;
    std::u16string name;       // without the NUL
    const void* value;         // in the block, NUL-terminated
    std::uint16_t valueChars;  // with the NUL
};

struct ParsedBlock {
    const void* translations = nullptr;  // in the block
    std::uint16_t translationCount = 0;
    std::vector<VersionString> strings;
};

// The block's parts, when the size bytes at data hold a whole, well-formed block (its recorded
// length within size).
std::optional<ParsedBlock> ParseBlock(const void* data, std::size_t size);

// The version block of the ELF image (size bytes at data), checked; nullopt when there is none.
std::optional<std::vector<unsigned char>> ReadBlockFromImage(const void* data, std::size_t size);
// The same from an open host file.
std::optional<std::vector<unsigned char>> ReadBlockFromFile(int fd);

}  // namespace oz::kernel::version
