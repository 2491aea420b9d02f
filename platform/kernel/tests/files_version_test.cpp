// Version information of program files: the block every program built here carries, and files
// that have none or lie about it.
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "kernel_files_support.h"
#include "oz/kernel/version_block.h"

namespace oz::kernel {
namespace {

using Bytes = std::string;

// A missing or unreadable file gives an empty string.
Bytes ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Reads a T at any byte offset, aligned or not, in host byte order. Nothing is bounds-checked, so
// callers must keep at + sizeof(T) within the bytes.
template <class T>
T Get(const Bytes& b, std::size_t at)
{
    T value{};
    std::memcpy(&value, b.data() + at, sizeof value);
    return value;
}

template <class T>
void Put(Bytes& b, std::size_t at, T value)
{
    std::memcpy(b.data() + at, &value, sizeof value);
}

// Where the ".oz_version" section header of a 64-bit ELF image starts.
std::size_t VersionSectionHeader(const Bytes& elf)
{
    // These are the ELF64 header fields e_shoff, e_shentsize, e_shnum and e_shstrndx.
    const auto shoff = Get<std::uint64_t>(elf, 0x28);
    const auto shentsize = Get<std::uint16_t>(elf, 0x3A);
    const auto shnum = Get<std::uint16_t>(elf, 0x3C);
    const auto shstrndx = Get<std::uint16_t>(elf, 0x3E);
    // The sh_offset of the section-name string table, where every section's name is found.
    const auto names = Get<std::uint64_t>(elf, shoff + shstrndx * shentsize + 0x18);
    for (std::uint16_t i = 0; i < shnum; ++i) {
        const std::size_t header = shoff + i * shentsize;
        // Each header starts with sh_name, an offset into that table.
        if (std::strcmp(elf.c_str() + names + Get<std::uint32_t>(elf, header), ".oz_version") == 0) return header;
    }
    // Zero means "not found". A real section header cannot start at 0, because the ELF header is
    // there.
    return 0;
}

class FileVersionTest : public UnitRootTest {
protected:
    Bytes Program() const { return ReadWhole(OZ_FILES_HOLDER); }

    // The block of "\NAND Flash\x.exe" holding content, or the error why there is none.
    std::pair<std::vector<unsigned char>, DWORD> BlockOf(const Bytes& content) const
    {
        MakeFile("NAND Flash/x.exe", content);
        // Starts at 7 so that the check below proves the call wrote 0.
        DWORD handle = 7;
        const DWORD size = GetFileVersionInfoSize(u"\\NAND Flash\\x.exe", &handle);
        EXPECT_EQ(handle, 0u);
        // Size 0 means no block. The error is read at once, before any other call can change it.
        if (size == 0) return {{}, GetLastError()};
        std::vector<unsigned char> block(size);
        EXPECT_TRUE(GetFileVersionInfo(u"\\NAND Flash\\x.exe", handle, size, block.data()));
        return {block, ERROR_SUCCESS};
    }
};

TEST_F(FileVersionTest, AProgramBuiltHereAnswersItsTranslationAndFileVersion)
{
    const auto [block, error] = BlockOf(Program());
    ASSERT_EQ(error, ERROR_SUCCESS);

    LPVOID value = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", &value, &len));
    ASSERT_EQ(len, 4u);
    // The two 16-bit halves form the "041204B0" key used by the string queries below.
    EXPECT_EQ(Get<std::uint16_t>(Bytes(static_cast<const char*>(value), 4), 0), 0x0412);
    EXPECT_EQ(Get<std::uint16_t>(Bytes(static_cast<const char*>(value), 4), 2), 0x04B0);

    // Queries match without regard to case, as the device's do.
    for (LPCWSTR query : {u"\\StringFileInfo\\041204B0\\FileVersion", u"\\stringfileinfo\\041204b0\\FILEVERSION"}) {
        ASSERT_TRUE(VerQueryValue(block.data(), query, &value, &len));
        EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), u"" OZ_FILE_VERSION);
        // The length counts UTF-16 units including the terminator, just as std::size counts the
        // literal.
        EXPECT_EQ(len, std::size(u"" OZ_FILE_VERSION));
    }
    // Refused: another code page, a string the block lacks, a non-hex key, and bare root or
    // VarFileInfo paths.
    for (LPCWSTR query : {u"\\StringFileInfo\\04120000\\FileVersion", u"\\StringFileInfo\\041204B0\\ProductName",
                          u"\\StringFileInfo\\0412G4B0\\FileVersion", u"\\", u"\\VarFileInfo"}) {
        EXPECT_FALSE(VerQueryValue(block.data(), query, &value, &len)) << oz::ToUtf8(query);
    }

    // One byte short of the reported size must be refused, not filled in part.
    std::vector<unsigned char> small(block.size() - 1);
    EXPECT_FALSE(GetFileVersionInfo(u"\\NAND Flash\\x.exe", 0, static_cast<DWORD>(small.size()), small.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(FileVersionTest, FilesWithoutAWholeBlockHaveNoVersionInformation)
{
    const Bytes program = Program();
    const std::size_t header = VersionSectionHeader(program);
    ASSERT_NE(header, 0u);
    // The section's sh_offset, which is where the block starts in the file. The edits below are
    // made relative to it.
    const auto sectionOffset = Get<std::uint64_t>(program, header + 0x18);

    auto patched = [&](auto edit) {
        Bytes copy = program;
        edit(copy);
        return copy;
    };
    // Every kind of damage must give the same answer as a file with no block: no size and
    // ERROR_RESOURCE_TYPE_NOT_FOUND.
    const struct {
        const char* name;
        Bytes content;
    } cases[] = {
        {"empty", ""},
        {"text", "1, 0, 0, 1\n"},
        {"an ELF without the section", ReadWhole("/proc/self/exe")},
        {"cut in the middle", program.substr(0, program.size() / 2)},
        {"cut before the section table's end", program.substr(0, program.size() - 8)},
        {"section table past the end", patched([](Bytes& b) { Put<std::uint64_t>(b, 0x28, b.size() + 64); })},
        {"section past the end", patched([&](Bytes& b) { Put<std::uint64_t>(b, header + 0x18, b.size() - 4); })},
        {"section size past the end", patched([&](Bytes& b) { Put<std::uint64_t>(b, header + 0x20, ~0ull / 2); })},
        {"block longer than its section", patched([&](Bytes& b) { Put<std::uint32_t>(b, sectionOffset, 0xFFFF); })},
        {"block not ours", patched([&](Bytes& b) { b[sectionOffset + 4] = 'X'; })},
        {"string counted past the block",
         patched([&](Bytes& b) { Put<std::uint16_t>(b, sectionOffset + 0x16, 0xFF); })},
    };
    for (const auto& c : cases) {
        const auto [block, error] = BlockOf(c.content);
        EXPECT_TRUE(block.empty()) << c.name;
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND)) << c.name;
        std::vector<unsigned char> buffer(4096);
        // Even given a large buffer without asking for the size first, reading the block still
        // fails.
        EXPECT_FALSE(GetFileVersionInfo(u"\\NAND Flash\\x.exe", 0, 4096, buffer.data())) << c.name;
    }

    DWORD handle = 0;
    // A missing file is told apart from a file without a block by its error code.
    EXPECT_EQ(GetFileVersionInfoSize(u"\\NAND Flash\\none.exe", &handle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(VersionBlockTest, EveryCountIsCheckedAgainstTheLength)
{
    constexpr auto good = version::MakeFileVersionBlock(u"2, 1, 3, 0");
    const std::vector<unsigned char> whole(good.begin(), good.end());
    ASSERT_TRUE(version::ParseBlock(whole.data(), whole.size()));
    // Any shorter length, recorded or given, leaves part of a string outside.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(version::ParseBlock(cut.data(), cut.size())) << size;
        std::vector<unsigned char> lying = whole;
        // The recorded length becomes size modulo 256, which is always below the real length,
        // while the buffer stays whole.
        lying[0] = static_cast<unsigned char>(size);
        lying[1] = 0;
        EXPECT_FALSE(version::ParseBlock(lying.data(), lying.size())) << size;
        LPVOID value = nullptr;
        UINT len = 0;
        // Queries must reject the same lying length that ParseBlock does.
        EXPECT_FALSE(VerQueryValue(lying.data(), u"\\VarFileInfo\\Translation", &value, &len)) << size;
    }
    std::vector<unsigned char> manyStrings = whole;
    // Raising byte 10 to 2 must also make the block fail to parse.
    manyStrings[10] = 2;
    EXPECT_FALSE(version::ParseBlock(manyStrings.data(), manyStrings.size()));
}

}  // namespace
}  // namespace oz::kernel
