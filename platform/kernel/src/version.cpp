// Version information: the ".oz_version" block of a program file, found through libelf.
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "files_path.h"
#include "host_errors.h"
#include "oz/base/utf.h"
#include "oz/kernel/version.h"
#include "oz/kernel/version_block.h"

using namespace oz::kernel;

namespace oz::kernel::version {
namespace {

// Finds the version block of an ELF program, given as a device path, a descriptor or bytes in
// memory, and answers version queries on it in the manner of GetFileVersionInfoW and
// VerQueryValueW. BlockOf walks the sections through libelf and takes the first one named
// kSectionName, keeping it only if ParseBlock accepts it; the copy it returns is cut to the
// block's own recorded length. ParseBlock checks the little-endian layout (length, the "OZVR" tag,
// translations, then string entries) and returns views that point into the bytes it was given.
// StartLibelf runs before any libelf call in both readers, and VerQueryValueW parses the caller's
// copy again on every query.
std::uint16_t Read16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The low half comes first, so the bytes 01 02 03 04 give 0x04030201.
std::uint32_t Read32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(Read16(p)) | (static_cast<std::uint32_t>(Read16(p + 2)) << 16);
}

// The chars units at p end in a NUL and hold no other.
bool TerminatedOnce(const unsigned char* p, std::uint16_t chars)
{
    // Zero units is refused outright; otherwise the last unit must be 0. With chars 3, "ab" plus
    // NUL passes, while "a" plus two NULs passes this check but fails in the loop below.
    if (chars == 0 || Read16(p + 2u * (chars - 1u)) != 0) return false;
    // Only the units before the last are checked, so an embedded NUL anywhere earlier refuses the
    // string.
    for (std::uint16_t i = 0; i + 1u < chars; ++i)
        if (Read16(p + 2u * i) == 0) return false;
    return true;
}

// Gives a copy of the version section's block, or nothing when the handle is null, not an ELF, or
// has no acceptable section.
std::optional<std::vector<unsigned char>> BlockOf(Elf* elf)
{
    if (!elf || elf_kind(elf) != ELF_K_ELF) return std::nullopt;
    std::size_t names = 0;
    // The index of the string table holding section names, needed to turn each sh_name into text.
    if (elf_getshdrstrndx(elf, &names) != 0) return std::nullopt;
    for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
        GElf_Shdr header;
        // A header that cannot be read ends the whole search rather than skipping that section.
        if (!gelf_getshdr(scn, &header)) return std::nullopt;
        const char* name = elf_strptr(elf, names, header.sh_name);
        // The first section with the right name decides the result; a later one of the same name
        // is never tried if this one fails.
        if (!name || std::strcmp(name, kSectionName) != 0) continue;
        // Raw: the bytes as stored (the block has its own byte order); libelf checks them
        // against the file's size.
        const Elf_Data* data = elf_rawdata(scn, nullptr);
        if (!data || !data->d_buf) return std::nullopt;
        // Parsed only to validate; the views it returns are discarded.
        const auto parsed = ParseBlock(data->d_buf, data->d_size);
        if (!parsed) return std::nullopt;
        const auto* bytes = static_cast<const unsigned char*>(data->d_buf);
        // ParseBlock has checked that the recorded length lies between kHeaderSize and d_size, so
        // this copy stays inside the section; any bytes past the block's length are dropped.
        return std::vector<unsigned char>(bytes, bytes + Read32(bytes));
    }
    return std::nullopt;
}

void StartLibelf()
{
    static std::once_flag once;
    // libelf needs elf_version before any other call; call_once makes that happen once even when
    // threads read blocks at the same time.
    std::call_once(once, [] { elf_version(EV_CURRENT); });
}

}  // namespace

// The returned translations and values point into data, so data must outlive the result.
std::optional<ParsedBlock> ParseBlock(const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    // The tag check reads bytes 4 to 7, which the size check has made present.
    if (!p || size < kHeaderSize || std::memcmp(p + 4, "OZVR", 4) != 0) return std::nullopt;
    const std::size_t length = Read32(p);
    // A block claiming more bytes than it was given is refused; everything after this reads only
    // within length.
    if (length < kHeaderSize || length > size) return std::nullopt;
    ParsedBlock block;
    block.translationCount = Read16(p + 8);
    const std::uint16_t stringCount = Read16(p + 10);
    // From here at never exceeds length, since each advance is checked first, so length - at never
    // wraps.
    std::size_t at = kHeaderSize;
    // Each translation takes 4 bytes; two translations need 8 bytes after the header.
    if (length - at < 4u * block.translationCount) return std::nullopt;
    block.translations = p + at;
    at += 4u * block.translationCount;
    for (std::uint16_t i = 0; i < stringCount; ++i) {
        if (length - at < 8) return std::nullopt;
        // Each entry starts with 8 bytes: language, code page, then name and value lengths in
        // 16-bit units, each length counting its NUL.
        VersionString entry{Read16(p + at), Read16(p + at + 2), {}, nullptr, 0};
        const std::uint16_t nameChars = Read16(p + at + 4);
        entry.valueChars = Read16(p + at + 6);
        at += 8;
        // The sum is taken in std::size_t. For nameChars 3 and valueChars 2 this needs 10 bytes,
        // so the entry uses 18 bytes with its header.
        if (length - at < 2u * (std::size_t{nameChars} + entry.valueChars)) return std::nullopt;
        if (!TerminatedOnce(p + at, nameChars) || !TerminatedOnce(p + at + 2u * nameChars, entry.valueChars))
            return std::nullopt;
        // The name is copied without its NUL so it compares directly with a query part.
        for (std::uint16_t c = 0; c + 1u < nameChars; ++c)
            entry.name.push_back(static_cast<char16_t>(Read16(p + at + 2u * c)));
        at += 2u * nameChars;
        // The value stays in place, NUL included, and valueChars counts that NUL.
        entry.value = p + at;
        at += 2u * entry.valueChars;
        block.strings.push_back(std::move(entry));
    }
    // Bytes after the last entry, up to length, are not examined.
    return block;
}

std::optional<std::vector<unsigned char>> ReadBlockFromImage(const void* data, std::size_t size)
{
    StartLibelf();
    // libelf reads a private copy's memory; the caller's bytes stay untouched.
    std::vector<char> image(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    // A null result from elf_memory reaches BlockOf, which returns nothing for it.
    Elf* elf = elf_memory(image.data(), image.size());
    auto block = BlockOf(elf);
    // The returned vector is its own copy, so it remains valid after elf_end and after image is
    // destroyed.
    if (elf) elf_end(elf);
    return block;
}

// The descriptor is not closed here; the caller keeps ownership of it.
std::optional<std::vector<unsigned char>> ReadBlockFromFile(int fd)
{
    StartLibelf();
    Elf* elf = elf_begin(fd, ELF_C_READ_MMAP, nullptr);
    auto block = BlockOf(elf);
    if (elf) elf_end(elf);
    return block;
}

namespace {

// The block of a device path's file; 0 with the reason in the last error when there is none.
std::optional<std::vector<unsigned char>> BlockOfPath(LPCWSTR fileName)
{
    // A null name fails with ERROR_INVALID_PARAMETER before any path mapping.
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    const files::MappedPath mapped = files::MapPath(oz::WideView(fileName));
    if (mapped.error != ERROR_SUCCESS || !mapped.exists) {
        // A mapping error takes precedence; a path that maps but does not exist gets the error
        // files::MissingError picks for it.
        SetLastError(mapped.error != ERROR_SUCCESS ? mapped.error : files::MissingError(mapped));
        return std::nullopt;
    }
    // A link is read only as the program it names, as starting it would read it (development
    // roots and test units lay the built programs so); no other file is read through one.
    if (mapped.link && ::access(mapped.host.c_str(), X_OK) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    // O_CLOEXEC keeps the descriptor from leaking into programs started while it is open.
    const int fd = ::open(mapped.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        FailWithErrno();
        return std::nullopt;
    }
    auto block = ReadBlockFromFile(fd);
    ::close(fd);
    // Every failure to find a valid block, including a file that is not an ELF at all, reports
    // ERROR_RESOURCE_TYPE_NOT_FOUND.
    if (!block) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return block;
}

// The hex digits of a language and code page, "041204B0".
bool ParseLanguage(std::u16string_view text, std::uint16_t& language, std::uint16_t& codePage)
{
    // Exactly eight digits, in either case, are required. "041204B0" builds value 0x041204B0,
    // giving language 0x0412 and code page 0x04B0.
    if (text.size() != 8) return false;
    std::uint32_t value = 0;
    for (char16_t c : text) {
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10u;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10u;
        else
            return false;
        value = value * 16u + digit;
    }
    language = static_cast<std::uint16_t>(value >> 16);
    codePage = static_cast<std::uint16_t>(value & 0xFFFF);
    return true;
}

// Splits on backslashes and drops empty parts, so "\StringFileInfo\041204B0\ProductName" gives
// three parts, doubled or leading backslashes change nothing, and a lone "\" gives none.
std::vector<std::u16string_view> SplitQuery(std::u16string_view query)
{
    std::vector<std::u16string_view> parts;
    while (!query.empty()) {
        const std::size_t end = query.find(u'\\');
        const std::u16string_view part = query.substr(0, end);
        if (!part.empty()) parts.push_back(part);
        if (end == std::u16string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return parts;
}

// Sizes must match first; each unit is then compared after files::FoldAscii, so only the folding
// it does counts as the same.
bool SameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (files::FoldAscii(a[i]) != files::FoldAscii(b[i])) return false;
    return true;
}

}  // namespace
}  // namespace oz::kernel::version

using namespace oz::kernel::version;

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle)
{
    // The handle is always zeroed, even when the path fails.
    if (handle) *handle = 0;
    const auto block = BlockOfPath(fileName);
    // Zero means failure, with the last error set by BlockOfPath.
    return block ? static_cast<DWORD>(block->size()) : 0;
}

// The handle argument is ignored; the block is read from the file again on every call.
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD len, LPVOID data)
{
    if (!data) return Fail(ERROR_INVALID_PARAMETER);
    const auto block = BlockOfPath(fileName);
    if (!block) return FALSE;
    // A buffer too small receives nothing.
    if (len < block->size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(data, block->data(), block->size());
    return TRUE;
}

// Only two query forms are answered, VarFileInfo\Translation and StringFileInfo\<language><code
// page>\<name>, in any case; every other query fails with ERROR_RESOURCE_TYPE_NOT_FOUND.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* len)
{
    if (!block || !subBlock || !buffer || !len) return Fail(ERROR_INVALID_PARAMETER);
    const auto* bytes = static_cast<const unsigned char*>(block);
    // The block records its own length; GetFileVersionInfo wrote no more than that.
    const std::size_t length = static_cast<std::size_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16)) |
                               (static_cast<std::size_t>(bytes[3]) << 24);
    // The length read from the block serves as its size, so a block whose recorded length is below
    // kHeaderSize or whose tag is wrong is refused here.
    const auto parsed = ParseBlock(block, length);
    if (!parsed) return Fail(ERROR_RESOURCE_DATA_NOT_FOUND);
    const auto parts = SplitQuery(oz::WideView(subBlock));
    // Matched only as exactly these two parts.
    if (parts.size() == 2 && SameIgnoringCase(parts[0], u"VarFileInfo") && SameIgnoringCase(parts[1], u"Translation")) {
        if (parsed->translationCount == 0) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
        *buffer = const_cast<void*>(parsed->translations);
        *len = 4u * parsed->translationCount;
        return TRUE;
    }
    std::uint16_t language = 0, codePage = 0;
    if (parts.size() == 3 && SameIgnoringCase(parts[0], u"StringFileInfo") &&
        ParseLanguage(parts[1], language, codePage)) {
        for (const VersionString& entry : parsed->strings) {
            // The first entry matching language, code page and name wins; a later duplicate is
            // never returned.
            if (entry.language != language || entry.codePage != codePage || !SameIgnoringCase(entry.name, parts[2]))
                continue;
            *buffer = const_cast<void*>(entry.value);
            *len = entry.valueChars;
            return TRUE;
        }
    }
    return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
}
