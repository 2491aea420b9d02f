/*
 * Maps a named object's kind and name to a file path in the board folder's objects directory.
 * Bytes other than letters, digits, '.', '_' and '-' become %XX, so 0xE9 becomes "%E9", and a long
 * encoding is cut to a prefix plus a hash of the full name.
 */
#include "sync_names.h"

#include <cstdint>
#include <string>
#include <system_error>

#include "oz/kernel/unit.h"

namespace oz::kernel::sync {

namespace {

// Host file names end at 255 bytes; this leaves room for the kind and the hash.
constexpr size_t kLongestKept = 150;

uint64_t Fnv1a(std::string_view text)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::filesystem::path NamedObjectPath(std::string_view kind, std::string_view utf8Name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : utf8Name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '.' || byte == '_' || byte == '-';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    // For example, a 200-character encoding keeps 150 characters, then '~' and 16 hex digits, 167
    // in all. Hashing the raw name keeps apart names that share a prefix.
    if (encoded.size() > kLongestKept) {
        encoded.resize(kLongestKept);
        encoded += '~';
        const uint64_t hash = Fnv1a(utf8Name);
        for (int shift = 60; shift >= 0; shift -= 4) encoded += kHex[(hash >> shift) & 15];
    }
    const auto folder = BoardFolder() / "objects";
    std::error_code ec;
    // A failure is left in ec, and the path is returned either way.
    std::filesystem::create_directories(folder, ec);
    return folder / (std::string(kind) + "." + encoded);
}

}  // namespace oz::kernel::sync
