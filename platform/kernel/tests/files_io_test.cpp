// Opening files with the device's dispositions, reading, writing, file pointers, sizes and the
// end of file, times, and what a handle of another kind gets.
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "file_fd.h"
#include "files_stream.h"
#include "kernel_files_support.h"
#include "object.h"

namespace oz::kernel {
namespace {

// SetUp leaves "hello" in NAND Flash/old.txt for each test.
class FilesIo : public UnitRootTest {
protected:
    void SetUp() override
    {
        UnitRootTest::SetUp();
        MakeFile("NAND Flash/old.txt", "hello");
    }

    // ReadAll makes one read of up to size bytes and trims the string to the count returned. A
    // short read therefore shows as a shorter string, and end of file as an empty one.
    static std::string ReadAll(HANDLE file, DWORD size)
    {
        std::string data(size, '\0');
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(file, data.data(), size, &read, nullptr));
        data.resize(read);
        return data;
    }
    // WriteAll fails the test unless one call writes the whole buffer.
    static void WriteAll(HANDLE file, const std::string& data)
    {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr));
        ASSERT_EQ(written, data.size());
    }
};

TEST_F(FilesIo, DispositionsCreateOpenAndTruncateAsTheDeviceDoes)
{
    struct DispositionCase {
        const char16_t* path;
        DWORD disposition;
        DWORD access;
        bool opens;
        DWORD lastError;
        const char* contentAfter;  // null: the file must not exist afterwards
    };
    const DWORD rw = GENERIC_READ | GENERIC_WRITE;
    // ERROR_ALREADY_EXISTS comes with a success for CREATE_ALWAYS and OPEN_ALWAYS on an existing
    // file. TRUNCATE_EXISTING without write access fails. 0 and 6 are not valid dispositions. A
    // trailing "\" or a "/" in a name is ERROR_INVALID_NAME.
    const DispositionCase cases[] = {
        {u"\\NAND Flash\\old.txt", CREATE_NEW, rw, false, ERROR_FILE_EXISTS, "hello"},
        {u"\\NAND Flash\\new.txt", CREATE_NEW, rw, true, ERROR_SUCCESS, ""},
        {u"\\NAND Flash\\old.txt", CREATE_ALWAYS, rw, true, ERROR_ALREADY_EXISTS, ""},
        {u"\\NAND Flash\\new.txt", CREATE_ALWAYS, rw, true, ERROR_SUCCESS, ""},
        {u"\\NAND Flash\\old.txt", OPEN_EXISTING, rw, true, ERROR_SUCCESS, "hello"},
        {u"\\NAND Flash\\new.txt", OPEN_EXISTING, rw, false, ERROR_FILE_NOT_FOUND, nullptr},
        {u"\\NAND Flash\\old.txt", OPEN_ALWAYS, rw, true, ERROR_ALREADY_EXISTS, "hello"},
        {u"\\NAND Flash\\new.txt", OPEN_ALWAYS, rw, true, ERROR_SUCCESS, ""},
        {u"\\NAND Flash\\old.txt", TRUNCATE_EXISTING, rw, true, ERROR_SUCCESS, ""},
        {u"\\NAND Flash\\old.txt", TRUNCATE_EXISTING, GENERIC_READ, false, ERROR_INVALID_PARAMETER, "hello"},
        {u"\\NAND Flash\\new.txt", TRUNCATE_EXISTING, rw, false, ERROR_FILE_NOT_FOUND, nullptr},
        {u"\\NAND Flash\\old.txt", 0, rw, false, ERROR_INVALID_PARAMETER, "hello"},
        {u"\\NAND Flash\\old.txt", 6, rw, false, ERROR_INVALID_PARAMETER, "hello"},
        {u"\\No Folder\\new.txt", CREATE_ALWAYS, rw, false, ERROR_PATH_NOT_FOUND, nullptr},
        {u"\\NAND Flash", OPEN_EXISTING, GENERIC_READ, false, ERROR_ACCESS_DENIED, nullptr},
        {u"\\", OPEN_EXISTING, GENERIC_READ, false, ERROR_ACCESS_DENIED, nullptr},
        {u"\\NAND Flash\\new.txt\\", CREATE_ALWAYS, rw, false, ERROR_INVALID_NAME, nullptr},
        {u"\\NAND Flash\\a/b.txt", CREATE_ALWAYS, rw, false, ERROR_INVALID_NAME, nullptr},
    };
    // Each case first restores old.txt to "hello" and removes new.txt, so no case depends on what
    // an earlier one left behind.
    for (const DispositionCase& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path) + " disposition " + std::to_string(c.disposition));
        MakeFile("NAND Flash/old.txt", "hello");
        std::filesystem::remove(Host("NAND Flash/new.txt"));
        // No case expects 12345. A success that left the last error untouched would therefore fail
        // the comparison with ERROR_SUCCESS.
        SetLastError(12345);
        Handle file(Open(c.path, c.access, 0, c.disposition));
        EXPECT_EQ(file.Valid(), c.opens);
        EXPECT_EQ(GetLastError(), c.lastError);
        // The handle is closed before the host file is read.
        file.Reset();
        // The file to check comes from the path: any path containing "old" checks old.txt, and
        // every other path checks new.txt.
        const std::string leaf =
            ToUtf8(c.path).find("old") != std::string::npos ? "NAND Flash/old.txt" : "NAND Flash/new.txt";
        if (c.contentAfter) {
            EXPECT_EQ(ReadHost(leaf), c.contentAfter);
        } else if (ToUtf8(c.path).find("new.txt") != std::string::npos) {
            EXPECT_FALSE(Exists("NAND Flash/new.txt"));
        }
    }
}

TEST_F(FilesIo, ReadsWritesAndSeeksRelativeToEveryOrigin)
{
    Handle file(Open(u"\\NAND Flash\\rec.ts", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
    ASSERT_TRUE(file.Valid());
    WriteAll(file.Get(), "0123456789");

    // After the 10-byte write the pointer is at 10, so moving -3 from the current position gives
    // 7.
    EXPECT_EQ(SetFilePointer(file.Get(), -3, nullptr, FILE_CURRENT), 7u);
    // A short read is reported by its count; at the end of the file the count is 0 and the call succeeds.
    EXPECT_EQ(ReadAll(file.Get(), 5), "789");
    EXPECT_EQ(ReadAll(file.Get(), 5), "");
    EXPECT_EQ(SetFilePointer(file.Get(), 2, nullptr, FILE_BEGIN), 2u);
    EXPECT_EQ(ReadAll(file.Get(), 3), "234");
    // -4 from the end of 10 bytes is 6. A 10-byte read then returns only the 4 bytes left.
    EXPECT_EQ(SetFilePointer(file.Get(), -4, nullptr, FILE_END), 6u);
    EXPECT_EQ(ReadAll(file.Get(), 10), "6789");

    // A move before the start fails and leaves the pointer where it was.
    SetLastError(0);
    // -11 from the end of 10 bytes would be -1.
    EXPECT_EQ(SetFilePointer(file.Get(), -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // The pointer is still at 10, where the last read left it.
    EXPECT_EQ(SetFilePointer(file.Get(), 0, nullptr, FILE_CURRENT), 10u);
    // 3 is not FILE_BEGIN, FILE_CURRENT or FILE_END.
    EXPECT_EQ(SetFilePointer(file.Get(), 0, nullptr, 3), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Writing past the end fills the gap with zeros.
    EXPECT_EQ(SetFilePointer(file.Get(), 2, nullptr, FILE_END), 12u);
    WriteAll(file.Get(), "X");
    EXPECT_EQ(ReadHost("NAND Flash/rec.ts"), std::string("0123456789\0\0X", 13));
}

TEST_F(FilesIo, SeeksFromTheEndOfALargerFile)
{
    // The file has 200 + 3 + 125 = 328 bytes. 328 - 128 = 200, which is where "TAG" starts.
    MakeFile("NAND Flash/song.mp3", std::string(200, 'a') + "TAG" + std::string(125, 'b'));
    Handle file(Open(u"\\NAND Flash\\song.mp3", GENERIC_READ, FILE_SHARE_READ));
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(SetFilePointer(file.Get(), -128, nullptr, FILE_END), 200u);
    EXPECT_EQ(ReadAll(file.Get(), 3), "TAG");
}

TEST_F(FilesIo, PositionsAndSizesBeyondFourGigabytesUseTheHighWord)
{
    Handle file(Open(u"\\NAND Flash\\big.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
    ASSERT_TRUE(file.Valid());
    LONG high = 1;
    // high = 1 with low 10 is the position 2^32 + 10. The call returns the low word and leaves 1
    // in high.
    EXPECT_EQ(SetFilePointer(file.Get(), 10, &high, FILE_BEGIN), 10u);
    EXPECT_EQ(high, 1);
    ASSERT_TRUE(SetEndOfFile(file.Get()));  // sparse on the host
    DWORD sizeHigh = 0;
    // GetFileSize returns the low word of 2^32 + 10 and puts 1 in sizeHigh.
    EXPECT_EQ(GetFileSize(file.Get(), &sizeHigh), 10u);
    EXPECT_EQ(sizeHigh, 1u);

    // A negative 64-bit move, and a position that one word cannot carry.
    high = -1;
    // high = -1 with low -20 forms a 64-bit move of -20. From the end at 2^32 + 10 that gives 2^32
    // - 10: low 0xFFFFFFF6, high 0.
    EXPECT_EQ(SetFilePointer(file.Get(), -20, &high, FILE_END), 0xFFFFFFF6u);
    EXPECT_EQ(high, 0);
    // The move to the end is 2^32 + 10, which one word cannot report without a high word, so the
    // call fails and the pointer is not reported.
    EXPECT_EQ(SetFilePointer(file.Get(), 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A position whose low word equals the failure value is told apart by the last error.
    high = 0;
    SetLastError(99);
    // high 0 with low -1 is position 0xFFFFFFFF, whose low word equals INVALID_SET_FILE_POINTER.
    // The call must succeed and clear the 99 set before it to NO_ERROR.
    EXPECT_EQ(SetFilePointer(file.Get(), -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(high, 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
}

TEST_F(FilesIo, SetEndOfFileCutsAtThePointer)
{
    Handle file(Open(u"\\NAND Flash\\old.txt", GENERIC_READ | GENERIC_WRITE, 0));
    ASSERT_TRUE(file.Valid());
    ASSERT_EQ(SetFilePointer(file.Get(), 2, nullptr, FILE_BEGIN), 2u);
    // Cutting at the pointer, 2, leaves "he" of "hello". The flush comes before the host file is
    // read back.
    ASSERT_TRUE(SetEndOfFile(file.Get()));
    EXPECT_EQ(GetFileSize(file.Get(), nullptr), 2u);
    EXPECT_TRUE(FlushFileBuffers(file.Get()));
    EXPECT_EQ(ReadHost("NAND Flash/old.txt"), "he");
}

TEST_F(FilesIo, AccessRightsBindTheHandle)
{
    // Both handles share read and write, so they can both open the same file; the test is then
    // about what each handle's own access allows.
    Handle reader(Open(u"\\NAND Flash\\old.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
    Handle writer(Open(u"\\NAND Flash\\old.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));
    ASSERT_TRUE(reader.Valid());
    ASSERT_TRUE(writer.Valid());
    char buffer[8];
    DWORD count = 7;
    // count starts at 7, so the check below shows that a refused write also sets the count to 0.
    EXPECT_FALSE(WriteFile(reader.Get(), "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(SetEndOfFile(reader.Get()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(ReadFile(writer.Get(), buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // None of the refused calls changed the file.
    EXPECT_EQ(ReadHost("NAND Flash/old.txt"), "hello");
}

TEST_F(FilesIo, ReadOnlyFilesRefuseWritersEvenWhereTheHostWouldAllow)
{
    // The attribute is set through the API. Every disposition with write access, including
    // CREATE_ALWAYS and TRUNCATE_EXISTING, must then fail with ERROR_ACCESS_DENIED, while a reader
    // still opens and the content stays.
    ASSERT_TRUE(SetFileAttributes(u"\\NAND Flash\\old.txt", FILE_ATTRIBUTE_READONLY));
    for (const DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
        SCOPED_TRACE(disposition);
        Handle file(Open(u"\\NAND Flash\\old.txt", GENERIC_WRITE, 0, disposition));
        EXPECT_FALSE(file.Valid());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    Handle reader(Open(u"\\NAND Flash\\old.txt", GENERIC_READ, 0));
    EXPECT_TRUE(reader.Valid());
    EXPECT_EQ(ReadHost("NAND Flash/old.txt"), "hello");
}

TEST_F(FilesIo, GivesTheHostTimesAndDescriptor)
{
    Handle file(Open(u"\\NAND Flash\\old.txt", GENERIC_READ, FILE_SHARE_READ));
    ASSERT_TRUE(file.Valid());
    FILETIME created{}, accessed{}, written{};
    ASSERT_TRUE(GetFileTime(file.Get(), &created, &accessed, &written));
    struct stat st;
    ASSERT_EQ(::stat(Host("NAND Flash/old.txt").c_str(), &st), 0);
    const auto ticks = [](const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    // The last-write time must equal the host's mtime, converted to 100 ns ticks since 1601 as in
    // the search test.
    EXPECT_EQ(ticks(written), (static_cast<uint64_t>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
                                  static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100);
    EXPECT_LE(ticks(created), ticks(written));
    // GetFileTime accepts null for the times it is not asked for.
    EXPECT_TRUE(GetFileTime(file.Get(), nullptr, nullptr, &written));

    // The mapping code works on the same host file as the handle.
    const int fd = detail::FileDescriptorOf(file.Get());
    ASSERT_GE(fd, 0);
    struct stat byFd;
    ASSERT_EQ(::fstat(fd, &byFd), 0);
    EXPECT_EQ(byFd.st_ino, st.st_ino);
    // The handle value is kept past Reset so the test can show that a closed handle maps to
    // descriptor -1.
    const HANDLE closed = file.Get();
    file.Reset();
    EXPECT_EQ(detail::FileDescriptorOf(closed), -1);
}

TEST_F(FilesIo, HandlesOfOtherKindsAndClosedHandlesAreRefused)
{
    WIN32_FIND_DATA data;
    Handle search(FindFirstFile(u"\\*.*", &data));
    ASSERT_TRUE(search.Valid());
    Handle file(Open(u"\\NAND Flash\\old.txt", GENERIC_READ | GENERIC_WRITE, 0));
    const HANDLE closed = file.Get();
    file.Reset();
    // Each of these — a search handle, a closed file handle, INVALID_HANDLE_VALUE and a null
    // handle — must get ERROR_INVALID_HANDLE from every file call and no descriptor.
    for (const HANDLE handle : {search.Get(), closed, INVALID_HANDLE_VALUE, HANDLE{}}) {
        char buffer[4];
        DWORD count = 0;
        EXPECT_FALSE(ReadFile(handle, buffer, sizeof buffer, &count, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(WriteFile(handle, buffer, sizeof buffer, &count, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(SetFilePointer(handle, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GetFileSize(handle, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(detail::FileDescriptorOf(handle), -1);
    }
}

TEST_F(FilesIo, DeviceNamesNeverBecomeFiles)
{
    // Whatever the board answers, "TBT0:" is a device: no file of that name appears.
    Handle device(Open(u"TBT0:", GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS));
    // Only the absence of a host entry is checked, not whether the open worked.
    device.Reset();
    std::error_code ec;
    // The error_code form makes a failed listing end the loop instead of throwing. Only the top
    // level of the root is checked for a name holding ':'.
    for (const auto& entry : std::filesystem::directory_iterator(Root(), ec))
        EXPECT_EQ(entry.path().filename().string().find(':'), std::string::npos) << entry.path();
}

// A stand-in for a board device that moves data as a stream.
class FakeStream final : public detail::StreamObject {
public:
    BOOL Read(void* buffer, DWORD size, DWORD& done) override
    {
        // Each Read gives at most the 3 bytes "abc", however many bytes are asked for.
        done = size < 3 ? size : 3;
        std::memcpy(buffer, "abc", done);
        return TRUE;
    }
    BOOL Write(const void*, DWORD size, DWORD& done) override
    {
        // written adds up every size passed in, so the test can see how many bytes reached the
        // stream.
        written += size;
        done = size;
        return TRUE;
    }
    DWORD written = 0;
};

TEST_F(FilesIo, ReadFileAndWriteFileReachStreamDevices)
{
    auto stream = std::make_shared<FakeStream>();
    Handle handle(RegisterObject(stream));
    ASSERT_TRUE(handle.Valid());
    char buffer[3008];
    DWORD count = 0;
    // The 3008-byte buffer is far more than Read gives, so the count of 3 shows that ReadFile
    // reports what the stream delivered.
    ASSERT_TRUE(ReadFile(handle.Get(), buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(count, 3u);
    ASSERT_TRUE(WriteFile(handle.Get(), buffer, 752, &count, nullptr));
    EXPECT_EQ(count, 752u);
    // The 752 bytes arrive in a single call to Write.
    EXPECT_EQ(stream->written, 752u);
    // A stream is not a file: no size, no pointer.
    EXPECT_EQ(GetFileSize(handle.Get(), nullptr), INVALID_FILE_SIZE);
}

}  // namespace
}  // namespace oz::kernel
