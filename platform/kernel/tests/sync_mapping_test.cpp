// File mappings: files grown (never shrunk) to the mapped size, shared memory by name, views.
#include <sys/mount.h>
#include <sched.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ozkernel.h"
#include "sync_unit.h"

namespace {

using oz::kernel::testing::PrivateUnit;
using Handle = oz::kernel::testing::OwnedHandle;

class Mappings : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(m_unit.Root() / "NAND Flash"); }

    std::filesystem::path HostFile() const { return m_unit.Root() / "NAND Flash" / "dmb.chi"; }

    void WriteHostFile(size_t size, char fill) const
    {
        std::ofstream out(HostFile(), std::ios::binary);
        out << std::string(size, fill);
    }

    static HANDLE OpenForMapping(DWORD access = GENERIC_READ | GENERIC_WRITE)
    {
        return CreateFileForMapping(u"\\NAND Flash\\dmb.chi", access, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // Maps the file at `size` bytes, writes the last of them and unmaps.
    static void MapAndWriteLastByte(DWORD size)
    {
        Handle file(OpenForMapping());
        ASSERT_NE(file.Get(), INVALID_HANDLE_VALUE);
        Handle mapping(CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, size, nullptr));
        ASSERT_NE(mapping.Get(), nullptr) << GetLastError();
        auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size));
        ASSERT_NE(view, nullptr) << GetLastError();
        view[size - 1] = 'Z';
        EXPECT_TRUE(FlushViewOfFile(view, 0));
        EXPECT_TRUE(UnmapViewOfFile(view));
    }

    PrivateUnit m_unit;
};

TEST_F(Mappings, ShortFileGrowsToTheMappedSizeKeepingItsBytes)
{
    WriteHostFile(100, 'a');
    MapAndWriteLastByte(65536);
    const std::string bytes = oz::kernel::testing::ReadFile(HostFile());
    ASSERT_EQ(bytes.size(), 65536u);
    EXPECT_EQ(bytes.substr(0, 100), std::string(100, 'a'));
    EXPECT_EQ(bytes.substr(100, 65435), std::string(65435, '\0'));
    EXPECT_EQ(bytes.back(), 'Z');
}

// The flash a 64 KiB tmpfs with no room left, for this test's thread (a private mount
// namespace): growing the file to the mapped size would leave pages without room, which fault
// when touched; the mapping is refused instead and the file keeps its length.
TEST_F(Mappings, AShortFileOnAFullMediumIsNotGrownAndTheMappingIsRefused)
{
    const std::filesystem::path flash = m_unit.Root() / "NAND Flash";
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", flash.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no private mount namespace with a tmpfs here: " << std::strerror(errno);
    WriteHostFile(100, 'a');
    {
        std::ofstream filler(flash / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler << block << std::flush) {
        }
    }
    {
        Handle file(OpenForMapping());
        ASSERT_NE(file.Get(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 65536, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    }
    EXPECT_EQ(std::filesystem::file_size(HostFile()), 100u);
    ::umount2(flash.c_str(), MNT_DETACH);
}

TEST_F(Mappings, LongFileIsNeverShortened)
{
    WriteHostFile(100000, 'b');
    MapAndWriteLastByte(65536);
    const std::string bytes = oz::kernel::testing::ReadFile(HostFile());
    ASSERT_EQ(bytes.size(), 100000u);
    EXPECT_EQ(bytes[65535], 'Z');
    EXPECT_EQ(bytes[65536], 'b');
    EXPECT_EQ(bytes.back(), 'b');
}

TEST_F(Mappings, FileMustExistAndSizeZeroMapsItWhole)
{
    SetLastError(0);
    EXPECT_EQ(OpenForMapping(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(std::filesystem::exists(HostFile()));

    WriteHostFile(5000, 'c');
    Handle file(OpenForMapping(GENERIC_READ));
    ASSERT_NE(file.Get(), INVALID_HANDLE_VALUE);
    Handle mapping(CreateFileMapping(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    ASSERT_NE(mapping.Get(), nullptr);
    file.Reset();  // the mapping keeps the file
    auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view, 5000), std::string(5000, 'c'));
    EXPECT_TRUE(UnmapViewOfFile(view));
}

TEST_F(Mappings, ReadOnlyAccessIsKept)
{
    WriteHostFile(100, 'd');
    Handle readOnly(OpenForMapping(GENERIC_READ));
    SetLastError(0);
    EXPECT_EQ(CreateFileMapping(readOnly, nullptr, PAGE_READWRITE, 0, 100, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateFileMapping(readOnly, nullptr, PAGE_READONLY, 0, 65536, nullptr), nullptr)
        << "a read-only mapping cannot grow its file";
    EXPECT_EQ(std::filesystem::file_size(HostFile()), 100u);

    Handle mapping(CreateFileMapping(readOnly, nullptr, PAGE_READONLY, 0, 0, nullptr));
    ASSERT_NE(mapping.Get(), nullptr);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Mappings, NamedMemoryIsOneBlockWhateverHandleMapsIt)
{
    SetLastError(ERROR_ALREADY_EXISTS);
    Handle first(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"OZ:SHARE"));
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    Handle second(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, u"OZ:SHARE"));
    ASSERT_NE(second.Get(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    auto* a = static_cast<char*>(MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* b = static_cast<char*>(MapViewOfFile(second, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a[0], 0);
    std::strcpy(a, "shared");
    EXPECT_STREQ(b, "shared");
    EXPECT_EQ(MapViewOfFile(second, FILE_MAP_READ, 0, 0, 4097), nullptr) << "keeps its first size";

    // Views outlive the handles.
    first.Reset();
    second.Reset();
    EXPECT_STREQ(a, "shared");
    Handle again(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"OZ:SHARE"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "views keep the block alive";
    EXPECT_TRUE(UnmapViewOfFile(a));
    EXPECT_TRUE(UnmapViewOfFile(b));
}

TEST_F(Mappings, UnnamedMemoryIsPrivateToItsMapping)
{
    Handle one(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, nullptr));
    Handle two(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, nullptr));
    auto* a = static_cast<char*>(MapViewOfFile(one, FILE_MAP_WRITE, 0, 0, 0));
    auto* b = static_cast<char*>(MapViewOfFile(two, FILE_MAP_WRITE, 0, 0, 0));
    auto* a2 = static_cast<char*>(MapViewOfFile(one, FILE_MAP_READ, 0, 0, 100));
    a[10] = 1;
    EXPECT_EQ(b[10], 0);
    EXPECT_EQ(a2[10], 1);
    UnmapViewOfFile(a);
    UnmapViewOfFile(b);
    UnmapViewOfFile(a2);
}

TEST_F(Mappings, BadArgumentsAreRefused)
{
    struct Case {
        const char* what;
        DWORD protect;
        DWORD size;
        DWORD error;
    };
    const Case creations[] = {
        {"no size", PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
        {"copy-on-write protection", 0x08, 100, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : creations) {
        EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, c.protect, 0, c.size, nullptr), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    EXPECT_EQ(CreateFileMapping(reinterpret_cast<HANDLE>(0x40), nullptr, PAGE_READWRITE, 0, 10, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    Handle mapping(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 200000, nullptr));
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4096, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 196608, 8192), nullptr) << "beyond the end";
    auto* tail = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 196608, 0));
    EXPECT_NE(tail, nullptr) << "the rest from a granular offset";
    EXPECT_EQ(MapViewOfFile(mapping, 0, 0, 0, 0), nullptr);

    char local = 0;
    EXPECT_FALSE(UnmapViewOfFile(&local));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_FALSE(FlushViewOfFile(&local, 1));
    EXPECT_TRUE(FlushViewOfFile(tail + 10, 5)) << "anywhere inside a view";
    EXPECT_FALSE(UnmapViewOfFile(tail + 10)) << "only the view's own address";
    EXPECT_TRUE(UnmapViewOfFile(tail));
}

}  // namespace
