// File mappings: files grown (never shrunk) to the mapped size, shared memory by name, views.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "oz/kernel/unit_section.h"
#include "ozkernel.h"
#include "small_medium.h"
#include "sync_unit.h"

namespace {

using oz::test::Handle;
using oz::test::PrivateUnit;
using oz::test::SmallMedium;

// Each test gets a private unit root holding an empty "NAND Flash" directory. The device path
// "\NAND Flash\dmb.chi" used by OpenForMapping names the host file at HostFile(), so tests write
// and read that file directly on the host.
class Mappings : public ::testing::Test {
protected:
    // Only the directory is made, not the file, so FileMustExistAndSizeZeroMapsItWhole starts with
    // no dmb.chi.
    void SetUp() override { std::filesystem::create_directories(m_unit.Root() / "NAND Flash"); }

    std::filesystem::path HostFile() const { return m_unit.Root() / "NAND Flash" / "dmb.chi"; }

    void WriteHostFile(size_t size, char fill) const
    {
        std::ofstream out(HostFile(), std::ios::binary);
        out << std::string(size, fill);
    }

    // OPEN_EXISTING with no sharing: a missing file gives INVALID_HANDLE_VALUE and is never
    // created. Read and write access is the default because a writable mapping needs both.
    static HANDLE OpenForMapping(DWORD access = GENERIC_READ | GENERIC_WRITE)
    {
        return CreateFileForMapping(u"\\NAND Flash\\dmb.chi", access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    }

    // Maps the file at `size` bytes, writes the last of them and unmaps.
    static void MapAndWriteLastByte(DWORD size)
    {
        // The ASSERTs here return only from this helper, so callers go on to read the file even
        // after a failure here.
        Handle file(OpenForMapping());
        ASSERT_NE(file.Get(), INVALID_HANDLE_VALUE);
        Handle mapping(CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, size, nullptr));
        ASSERT_NE(mapping.Get(), nullptr) << GetLastError();
        auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size));
        ASSERT_NE(view, nullptr) << GetLastError();
        // For a size of 65536 this writes index 65535, the mapping's last byte, which lies past
        // the end of any shorter file.
        view[size - 1] = 'Z';
        EXPECT_TRUE(FlushViewOfFile(view, 0));
        EXPECT_TRUE(UnmapViewOfFile(view));
    }

    PrivateUnit m_unit;
};

// A 100-byte file mapped at 65536 becomes 65536 bytes long: bytes 0-99 stay 'a', the 65435 bytes
// from 100 to 65534 are zero, and byte 65535 is the 'Z' written through the view.
TEST_F(Mappings, ShortFileGrowsToTheMappedSizeKeepingItsBytes)
{
    WriteHostFile(100, 'a');
    MapAndWriteLastByte(65536);
    const std::string bytes = oz::test::ReadFile(HostFile());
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
    const SmallMedium flash(m_unit.Root() / "NAND Flash", "size=64k");
    // Tests that need a private tmpfs are skipped where none can be mounted, rather than failing.
    if (!flash.Mounted()) GTEST_SKIP() << "no private mount namespace with a tmpfs here: " << flash.Why();
    WriteHostFile(100, 'a');
    flash.Fill();
    {
        Handle file(OpenForMapping());
        ASSERT_NE(file.Get(), INVALID_HANDLE_VALUE);
        // Mapping 65536 bytes of a 100-byte file would have to grow it, and the full medium has no
        // room for that growth.
        EXPECT_EQ(CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 65536, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    }
    EXPECT_EQ(std::filesystem::file_size(HostFile()), 100u);
}

// The whole unit root a small tmpfs with no room left: a named object or a writable mapping
// whose blocks cannot be had is refused, for the caller's fallback, rather than faulting when
// first written; an object made while there was room is had again, since it keeps its blocks;
// once there is room every one is made.
TEST_F(Mappings, OnAFullMediumNamedObjectsAndMappingsAreRefusedNotFaulted)
{
    const SmallMedium root(m_unit.Root(), "size=256k");
    if (!root.Mounted()) GTEST_SKIP() << "no private mount namespace with a tmpfs here: " << root.Why();
    std::filesystem::create_directories(m_unit.Root() / "NAND Flash");
    // The lambda returns true only when the mutex is made, taken at once without waiting, and
    // released again.
    const auto mutex = [](const char16_t* name) {
        Handle held(CreateMutex(nullptr, FALSE, name));
        return held.Get() != nullptr && WaitForSingleObject(held, 0) == WAIT_OBJECT_0 && ReleaseMutex(held);
    };
    // This mutex is made while there is still room, then dropped, so it can be had again once the
    // medium is full.
    ASSERT_TRUE(mutex(u"OZ:MUTEX:KEPT"));  // made, then let go by its last holder
    WriteHostFile(0, 0);
    // The file is given a length of 65536 with no data blocks, so mapping it at its length still
    // needs room.
    ASSERT_EQ(::truncate(HostFile().c_str(), 65536), 0);  // its length, no blocks
    // The filler's path is kept so that room can be freed later in the test.
    const auto filler = root.Fill();

    struct Case {
        const char* what;
        std::function<bool()> use;
        // The expected result while the medium is full: only the mutex made before the fill
        // succeeds.
        bool withoutRoom;
    };
    const Case cases[] = {
        {"a new named mutex", [&] { return mutex(u"OZ:MUTEX:NEW"); }, false},
        {"a named mutex made before", [&] { return mutex(u"OZ:MUTEX:KEPT"); }, true},
        {"a library section",
         [] {
             auto* bytes = static_cast<char*>(oz::kernel::AttachSharedSection("Full", 8192));
             if (!bytes) return false;
             // Writing the last of the 8192 bytes touches a page whose block the medium cannot
             // supply.
             bytes[8191] = 1;
             return oz::kernel::DetachSharedSection(bytes);
         },
         false},
        {"named memory",
         [] {
             Handle memory(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, u"OZ:FULL"));
             auto* view = memory.Get() ? static_cast<char*>(MapViewOfFile(memory, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
             if (!view) return false;
             view[8191] = 1;
             return UnmapViewOfFile(view) != FALSE;
         },
         false},
        {"a file with holes mapped at its length",
         [] {
             Handle file(OpenForMapping());
             // A size of 0 maps the file at its current length, here 65536.
             Handle mapping(CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 0, nullptr));
             auto* view = mapping.Get() ? static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
             if (!view) return false;
             view[65535] = 'Z';
             return UnmapViewOfFile(view) != FALSE;
         },
         false},
    };
    for (const Case& c : cases) {
        // The error is cleared before each case so that a stale ERROR_DISK_FULL from an earlier
        // case cannot satisfy the check.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.use(), c.withoutRoom) << c.what;
        if (!c.withoutRoom) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL)) << c.what;
        }
    }
    // With the filler gone, every case must succeed, the new names included.
    std::filesystem::remove(filler);
    for (const Case& c : cases) EXPECT_TRUE(c.use()) << c.what << ", once there is room";
}

TEST_F(Mappings, LongFileIsNeverShortened)
{
    // A file of 100000 bytes mapped at 65536 keeps its length. The 'Z' lands at 65535 and byte
    // 65536 still holds 'b'.
    WriteHostFile(100000, 'b');
    MapAndWriteLastByte(65536);
    const std::string bytes = oz::test::ReadFile(HostFile());
    ASSERT_EQ(bytes.size(), 100000u);
    EXPECT_EQ(bytes[65535], 'Z');
    EXPECT_EQ(bytes[65536], 'b');
    EXPECT_EQ(bytes.back(), 'b');
}

TEST_F(Mappings, FileMustExistAndSizeZeroMapsItWhole)
{
    // The error is zeroed first so the check that follows reflects only the failed open.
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
    // A mapping size of 0 took the file's whole 5000 bytes.
    EXPECT_EQ(std::string(view, 5000), std::string(5000, 'c'));
    EXPECT_TRUE(UnmapViewOfFile(view));
}

TEST_F(Mappings, ReadOnlyAccessIsKept)
{
    WriteHostFile(100, 'd');
    Handle readOnly(OpenForMapping(GENERIC_READ));
    SetLastError(0);
    // Writable protection on a handle opened for reading only is refused with ERROR_ACCESS_DENIED.
    EXPECT_EQ(CreateFileMapping(readOnly, nullptr, PAGE_READWRITE, 0, 100, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // 65536 is larger than the file's 100 bytes, so even a read-only mapping would have to grow
    // the file.
    EXPECT_EQ(CreateFileMapping(readOnly, nullptr, PAGE_READONLY, 0, 65536, nullptr), nullptr)
        << "a read-only mapping cannot grow its file";
    EXPECT_EQ(std::filesystem::file_size(HostFile()), 100u);

    Handle mapping(CreateFileMapping(readOnly, nullptr, PAGE_READONLY, 0, 0, nullptr));
    ASSERT_NE(mapping.Get(), nullptr);
    // A read-only mapping refuses a writable view.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Mappings, NamedMemoryIsOneBlockWhateverHandleMapsIt)
{
    // The error is preset so that a first creation must reset it to ERROR_SUCCESS.
    SetLastError(ERROR_ALREADY_EXISTS);
    Handle first(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"OZ:SHARE"));
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // The second creation asks for 8192 bytes but opens the existing 4096-byte block.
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
    // 4097 is one byte past the first creation's 4096, so the view is refused.
    EXPECT_EQ(MapViewOfFile(second, FILE_MAP_READ, 0, 0, 4097), nullptr) << "keeps its first size";

    // Views outlive the handles.
    first.Reset();
    second.Reset();
    EXPECT_STREQ(a, "shared");
    // With both handles closed, the block still exists because views a and b are still mapped.
    Handle again(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"OZ:SHARE"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "views keep the block alive";
    EXPECT_TRUE(UnmapViewOfFile(a));
    EXPECT_TRUE(UnmapViewOfFile(b));
}

TEST_F(Mappings, UnnamedMemoryIsPrivateToItsMapping)
{
    // Each unnamed creation gets its own block. Views of the same mapping, such as a and a2, share
    // bytes.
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
    // 0x40 is not a handle that CreateFileMapping accepts, so the call fails with
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(CreateFileMapping(reinterpret_cast<HANDLE>(0x40), nullptr, PAGE_READWRITE, 0, 10, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    Handle mapping(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 200000, nullptr));
    // 4096 is not a multiple of the 65536 allocation granularity, so the view fails with
    // ERROR_MAPPED_ALIGNMENT.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4096, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
    // 196608 is 3 × 65536. Adding 8192 gives 204800, which runs past the 200000-byte end.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 196608, 8192), nullptr) << "beyond the end";
    // A size of 0 maps the remaining 200000 − 196608 = 3392 bytes.
    auto* tail = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 196608, 0));
    EXPECT_NE(tail, nullptr) << "the rest from a granular offset";
    // An access of 0 is refused.
    EXPECT_EQ(MapViewOfFile(mapping, 0, 0, 0, 0), nullptr);

    char local = 0;
    // An address that is not inside any view fails with ERROR_INVALID_ADDRESS.
    EXPECT_FALSE(UnmapViewOfFile(&local));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_FALSE(FlushViewOfFile(&local, 1));
    EXPECT_TRUE(FlushViewOfFile(tail + 10, 5)) << "anywhere inside a view";
    // Unmapping takes only the address a view begins at, while flushing accepts any address inside
    // the view.
    EXPECT_FALSE(UnmapViewOfFile(tail + 10)) << "only the view's own address";
    EXPECT_TRUE(UnmapViewOfFile(tail));
}

}  // namespace
