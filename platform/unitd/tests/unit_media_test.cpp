// The media page: a removed medium's handles fail for good, a locked card refuses every write
// from every process, and the disk is never locked.
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "oz/unit/board_protocol.h"
#include "ozkernel.h"
#include "oztestunit.h"

namespace oz::unitd {
namespace {

constexpr const char16_t* kCard = u"\\SDMMC Card";
constexpr const char16_t* kDisk = u"\\\uC774\uB3D9\uC2DD\uB514\uC2A4\uD06C";  // 이동식디스크

class MediaTest : public ::testing::Test {
protected:
    MediaTest() { m_unit.UseInThisProcess(); }

    // Runs "unitctl storage <medium> <state>" and fails the test, showing stderr, unless it exits
    // with 0.
    void Storage(const std::string& medium, const std::string& state)
    {
        const auto result = m_unit.Unitctl({"storage", medium, state});
        ASSERT_EQ(result.status, 0) << result.err;
    }

    static std::u16string On(const char16_t* medium, const char16_t* name)
    {
        return std::u16string(medium) + u"\\" + name;
    }

    // Both share flags are set so a held handle doesn't stop a second open of the same file, as
    // Read does while a writer is still open.
    static HANDLE Open(const std::u16string& path, DWORD access, DWORD disposition)
    {
        return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // Turns a BOOL result into 0 on success or the last error. It must run straight after the call
    // whose error it reports.
    static DWORD ErrorOf(BOOL result) { return result ? 0 : GetLastError(); }

    // Counts as written only if the call succeeds and every byte was written.
    static bool Write(HANDLE file, const std::string& text)
    {
        DWORD done = 0;
        return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size();
    }

    // Reads at most 64 bytes through a new handle. A failed open returns "<error number>" so a
    // mismatch shows the error; a failed read leaves done at 0 and returns an empty string.
    static std::string Read(const std::u16string& path)
    {
        HANDLE file = Open(path, GENERIC_READ, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE) return "<" + std::to_string(GetLastError()) + ">";
        char buffer[64] = {};
        DWORD done = 0;
        ReadFile(file, buffer, sizeof buffer, &done, nullptr);
        CloseHandle(file);
        return std::string(buffer, done);
    }

    oz::test::TestUnit m_unit;
};

TEST_F(MediaTest, AHandleOnARemovedMediumFailsEvenOnceTheMediumIsBack)
{
    // Covers both media, the card as "sd" and the disk as "usb", with the same steps.
    for (const auto& [name, medium] : {std::pair{"sd", kCard}, std::pair{"usb", kDisk}}) {
        SCOPED_TRACE(name);
        const std::u16string path = On(medium, u"held.txt");
        HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(Write(file, "before"));

        Storage(name, "out");
        EXPECT_FALSE(Write(file, "after"));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
        char buffer[8];
        DWORD done = 0;
        // The handle is rewound so that a read on a working handle would have had data; the
        // failure then comes from the removal, not from the end of the file.
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        EXPECT_EQ(ErrorOf(ReadFile(file, buffer, sizeof buffer, &done, nullptr)),
                  static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
        EXPECT_EQ(ErrorOf(FlushFileBuffers(file)), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));

        // Putting the medium back does not revive the handle; only a newly opened one works.
        Storage(name, "in");
        EXPECT_FALSE(Write(file, "after"));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED)) << "the old handle stays dead";
        CloseHandle(file);
        EXPECT_EQ(Read(path), "before") << "a new handle finds what was written while the medium was in";
    }
}

// A removal whose folder cannot move (the board's place for it taken) is reported as failed and
// leaves the medium in, its handles working and the card's detect line as it was.
TEST_F(MediaTest, AMediumThatCannotMoveIsRefusedAndChangesNothing)
{
    // The third element is the medium's folder name under the board's "removed media" folder.
    for (const auto& [name, medium, folder] :
         {std::tuple{"sd", kCard, "SDMMC Card"}, std::tuple{"usb", kDisk, "\uC774\uB3D9\uC2DD\uB514\uC2A4\uD06C"}}) {
        SCOPED_TRACE(name);
        const std::u16string path = On(medium, u"held.txt");
        HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // A folder already at the place the medium would move to on removal makes the move fail.
        const auto inTheWay = m_unit.Root() / ".board" / "removed media" / std::filesystem::u8path(folder);
        std::filesystem::create_directories(inTheWay);

        const auto result = m_unit.Unitctl({"storage", name, "out"});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("could not"), std::string::npos) << result.err;
        EXPECT_TRUE(Write(file, "still in"));
        EXPECT_EQ(m_unit.Unitctl({"line", "45"}).out, "0\n") << "the card reads as inserted";
        CloseHandle(file);
        EXPECT_EQ(Read(path), "still in");
        // Removed so the next medium's loop and any later removal are not blocked.
        std::filesystem::remove_all(inTheWay);
    }
}

TEST_F(MediaTest, ALockedCardRefusesEveryWriteAndReadsOn)
{
    const std::u16string kept = On(kCard, u"kept.txt");
    const std::u16string folder = On(kCard, u"FOLDER");
    // Opened for writing before the lock, to show that the lock also stops handles that already
    // exist.
    HANDLE early = Open(kept, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(early, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Write(early, "kept"));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // other.txt on the disk is the source for moves and copies onto the card. read.txt on the card
    // is the source for the copy off it.
    for (const auto& path : {On(kDisk, u"other.txt"), On(kCard, u"read.txt")}) {
        HANDLE file = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }

    Storage("sd", "lock");
    struct Case {
        const char* what;
        std::function<BOOL()> run;
    };
    // Every case must fail with ERROR_WRITE_PROTECT. Moving off the card counts as a write because
    // it removes the file from the card.
    const std::vector<Case> writes = {
        {"create", [&] { return Open(On(kCard, u"new.txt"), GENERIC_WRITE, CREATE_NEW) != INVALID_HANDLE_VALUE; }},
        {"open for writing", [&] { return Open(kept, GENERIC_WRITE, OPEN_EXISTING) != INVALID_HANDLE_VALUE; }},
        {"write through an earlier handle", [&] { return static_cast<BOOL>(Write(early, "more")); }},
        {"cut through an earlier handle", [&] { return SetEndOfFile(early); }},
        {"delete", [&] { return DeleteFileW(kept.c_str()); }},
        {"rename", [&] { return MoveFileW(kept.c_str(), On(kCard, u"renamed.txt").c_str()); }},
        {"move onto the card", [&] { return MoveFileW(On(kDisk, u"other.txt").c_str(), On(kCard, u"o.txt").c_str()); }},
        {"move off the card", [&] { return MoveFileW(kept.c_str(), On(kDisk, u"moved.txt").c_str()); }},
        {"copy onto the card",
         [&] { return CopyFileW(On(kDisk, u"other.txt").c_str(), On(kCard, u"c.txt").c_str(), FALSE); }},
        {"make a folder", [&] { return CreateDirectoryW(On(kCard, u"NEW").c_str(), nullptr); }},
        {"remove a folder", [&] { return RemoveDirectoryW(folder.c_str()); }},
        {"set attributes", [&] { return SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_READONLY); }},
    };
    for (const Case& c : writes) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf(c.run()), static_cast<DWORD>(ERROR_WRITE_PROTECT));
    }
    // None of the refused writes changed anything: the content, the folder, the disk's file, and
    // no moved copy on the disk.
    EXPECT_EQ(Read(kept), "kept");
    EXPECT_EQ(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_NE(GetFileAttributesW(On(kDisk, u"other.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(On(kDisk, u"moved.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    // Copying off a locked card only reads the card and writes the disk, so it succeeds.
    EXPECT_TRUE(CopyFileW(On(kCard, u"read.txt").c_str(), On(kDisk, u"copy.txt").c_str(), FALSE))
        << "the disk is never locked";

    Storage("sd", "unlock");
    // After unlocking, the early handle writes again, unlike a handle on a removed medium. The
    // refused write and cut left the length and file position at 4, so "+" lands after "kept".
    EXPECT_TRUE(Write(early, "+"));
    // Removes what this test made on the disk and the card.
    EXPECT_TRUE(DeleteFileW(On(kDisk, u"copy.txt").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
    CloseHandle(early);
    EXPECT_EQ(Read(kept), "kept+");
}

}  // namespace
}  // namespace oz::unitd
