// OzFile interrupted: the process killed in the middle of a folder move, the source medium pulled
// in the middle of a copy or a move, a source another program holds open, a target medium that
// fills up in the middle of a folder. The only copy of a file is never lost, no file under its
// real name at the target is partial, and nothing unfinished is reported as done. Deletes that
// fail say why, and a read-only file's does not fail. A link on the card is deleted as itself.
#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "ozfile_unit.h"
#include "standin_unit.h"

namespace {

using namespace ozfile::test;
namespace board = oz::unit::board;

// Many small files: the removal of the source takes long enough to be caught in its middle.
constexpr int kAlbumFiles = 300;
constexpr size_t kAlbumFileSize = 4 * 1024;

std::string Content(int i) { return std::string(kAlbumFileSize, static_cast<char>('a' + i % 26)); }

std::string ReadHost(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(OzFileUnit, AFolderMoveKilledMidwayLeavesEveryFileWholeInSourceOrTarget)
{
    struct Case {
        const char* what;
        // When to kill, given the source and the target folder on the host.
        std::function<bool(const fs::path&, const fs::path&)> when;
    };
    const auto files = [](const fs::path& folder) {
        std::error_code ec;
        int count = 0;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (!entry.path().filename().string().starts_with(".oz-copy-")) ++count;
        return count;
    };
    const Case cases[] = {
        {"in the copy",
         [&](const fs::path&, const fs::path& target) { return HoldsTemporary(target) && files(target) >= 5; }},
        // The source's first file gone (or the whole move over): the removal has begun.
        {"in the removal",
         [&](const fs::path& source, const fs::path&) { return !fs::exists(source) || files(source) < kAlbumFiles; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path source = Disk() / "album";
        const fs::path target = Disk() / "backup" / "album";
        fs::remove_all(source);
        fs::remove_all(target);
        fs::create_directories(source);
        for (int i = 0; i < kAlbumFiles; ++i) Write("album/t" + std::to_string(1000 + i) + ".mp3", Content(i));
        // Slow for the copy, so that the kill lands in it; at full speed for the removal.
        if (c.what == cases[0].what) ::setenv("OZ_SHFILEOP_THROTTLE_MS", "20", 1);
        StartFile();
        ::unsetenv("OZ_SHFILEOP_THROTTLE_MS");
        Tap(kOpenLeft);
        Tap(kOpenRight);
        Down(kRightDown, 2);  // "[backup]", after "[album]"
        Tap(kOpenRight);
        ASSERT_EQ(Caption(5001), u"\\이동식디스크\\backup");
        Down(kLeftDown, 1);
        ASSERT_EQ(Caption(5002), u"Folder");
        m_shell->Control().ClockAdvance(600);
        m_shell->Control().Tap(kMoveRight.x, kMoveRight.y);
        ASSERT_TRUE(m_shell->WaitUntil([&] { return c.when(source, target); }));
        ASSERT_TRUE(::TerminateProcess(m_file, 9));
        ASSERT_EQ(::WaitForSingleObject(m_file, 20000), static_cast<DWORD>(WAIT_OBJECT_0));

        // Each file whole in the source, the target or both; none partial under its name.
        for (int i = 0; i < kAlbumFiles; ++i) {
            const std::string name = "t" + std::to_string(1000 + i) + ".mp3";
            const bool inSource = fs::exists(source / name);
            const bool inTarget = fs::exists(target / name);
            EXPECT_TRUE(inSource || inTarget) << name;
            if (inSource) {
                EXPECT_EQ(ReadHost(source / name), Content(i)) << name;
            }
            if (inTarget) {
                EXPECT_EQ(ReadHost(target / name), Content(i)) << name;
            }
        }
        // The disk coming back in clears what the kill left half made.
        m_shell->Control().BoardInput(board::kBoardUsbDisk, false);
        ASSERT_TRUE(m_shell->WaitUntil([&] { return !fs::exists(Disk()); }, 20));
        m_shell->Control().BoardInput(board::kBoardUsbDisk, true);
        ASSERT_TRUE(m_shell->WaitUntil([&] { return fs::exists(Disk() / "backup"); }, 20));
        ASSERT_TRUE(m_shell->Control().Idle());
        EXPECT_FALSE(HoldsTemporary(target));
        m_shell->Reset();
    }
}

// The copy ends at the removal: read on to the end, at the throttle's pace the file would keep it
// a minute, past any wait for the box.
TEST_F(OzFileUnit, TheSourceCardPulledMidCopyOrMoveIsAFailureAndLosesNothing)
{
    m_shell->Control().BoardInput(board::kBoardSdCard, true);
    const fs::path card = m_shell->Root() / "SDMMC Card";
    ASSERT_TRUE(m_shell->WaitUntil([&] { return fs::is_directory(card); }));
    const std::string big(16 << 20, 'c');
    std::ofstream(card / "big.bin", std::ios::binary) << big;
    Write("backup/big.bin", "the older copy");
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        ::setenv("OZ_SHFILEOP_THROTTLE_MS", "250", 1);
        StartFile();
        ::unsetenv("OZ_SHFILEOP_THROTTLE_MS");
        // Left: the card; right: the disk's backup folder (the storage list: the card, then the disk).
        Tap(kOpenLeft);
        ASSERT_EQ(Caption(5000), u"\\SDMMC Card");
        Down(kRightDown, 1);
        Tap(kOpenRight);
        Down(kRightDown, 1);
        Tap(kOpenRight);
        ASSERT_EQ(Caption(5001), u"\\이동식디스크\\backup");
        Down(kLeftDown, 1);
        ASSERT_EQ(Caption(5002).substr(0, 9), u"big 16MB ");
        m_shell->Control().ClockAdvance(600);
        const POINT button = move ? kMoveRight : kCopyRight;
        m_shell->Control().Tap(button.x, button.y);
        ASSERT_TRUE(m_shell->WaitUntil([&] { return HoldsTemporary(Disk() / "backup"); }));
        m_shell->Control().BoardInput(board::kBoardSdCard, false);
        // Reported as failed in OzFile's own box, with the removal as its cause.
        ASSERT_TRUE(m_shell->WaitWindow(u"OzMessage", false, 20));
        ASSERT_TRUE(m_shell->Control().Idle());
        EXPECT_TRUE(oz::test::ScreenMatches(m_shell->Control(), OZFILE_GOLDEN_DIR,
                                            move ? "move_medium_removed" : "copy_medium_removed", {.area = kBox}));
        AnswerBox();
        EXPECT_NE(File(), nullptr);
        EXPECT_EQ(ReadHost(Disk() / "backup" / "big.bin"), "the older copy");
        EXPECT_FALSE(HoldsTemporary(Disk() / "backup"));

        m_shell->Control().BoardInput(board::kBoardSdCard, true);
        ASSERT_TRUE(m_shell->WaitUntil([&] { return fs::exists(card / "big.bin"); }, 20));
        EXPECT_EQ(ReadHost(card / "big.bin"), big);
        m_shell->Reset();
    }
}

// A moved file that another program holds open cannot be removed: the copy stays beside it,
// and the box says the move failed (its picture compared with the reference's box alone).
TEST_F(OzFileUnit, AMoveWhoseSourceAnotherProgramHoldsOpenKeepsBothCopiesAndShowsTheMoveError)
{
    struct Case {
        const char* what;
        int row;            // in the disk's listing: "[..]", "[backup]", "[zalbum]", PIC.JPG, a.txt
        const char* moved;  // below the disk
        const char* held;   // the file held open, below the disk
    };
    const Case cases[] = {
        {"a file", 4, "a.txt", "a.txt"},
        {"a folder", 2, "zalbum", "zalbum/t2.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Disk() / "backup");
        fs::create_directories(Disk() / "backup");
        fs::create_directories(Disk() / "zalbum");
        for (int i = 1; i <= 3; ++i) Write("zalbum/t" + std::to_string(i) + ".txt", Content(i));
        const std::string heldContent = ReadHost(Disk() / c.held);
        std::u16string device = u"\\이동식디스크\\" + oz::ToUtf16(c.held);
        std::replace(device.begin(), device.end(), u'/', u'\\');
        const HANDLE held =
            ::CreateFile(device.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        StartFile();
        Tap(kOpenLeft);
        Tap(kOpenRight);
        Down(kRightDown, 1);
        Tap(kOpenRight);
        ASSERT_EQ(Caption(5001), u"\\이동식디스크\\backup");
        Down(kLeftDown, c.row);
        m_shell->Control().ClockAdvance(600);
        m_shell->Control().Tap(kMoveRight.x, kMoveRight.y);
        ASSERT_TRUE(m_shell->WaitWindow(u"OzMessage", false, 20));
        ASSERT_TRUE(m_shell->Control().Idle());
        EXPECT_TRUE(oz::test::ScreenMatches(m_shell->Control(), OZFILE_GOLDEN_DIR, "move_error", {.area = kBox}));
        AnswerBox();
        ::CloseHandle(held);

        EXPECT_EQ(ReadHost(Disk() / c.held), heldContent) << "the held source stays";
        const fs::path target = Disk() / "backup" / c.moved;
        if (fs::is_directory(target)) {
            for (int i = 1; i <= 3; ++i)
                EXPECT_EQ(ReadHost(target / ("t" + std::to_string(i) + ".txt")), Content(i)) << i;
        } else {
            EXPECT_EQ(ReadHost(target), heldContent);
        }
        EXPECT_FALSE(HoldsTemporary(Disk() / "backup"));
        m_shell->Reset();
    }
}

// A delete the user confirmed removes a read-only file, as the device's file operation without
// confirmation does. One that truly fails says why: a file another program holds open, a locked
// card (each box's picture compared with the reference's box alone).
TEST_F(OzFileUnit, AConfirmedDeleteRemovesAReadOnlyFileAndAFailedOneSaysWhy)
{
    m_shell->Control().BoardInput(board::kBoardSdCard, true);
    const fs::path card = m_shell->Root() / "SDMMC Card";
    ASSERT_TRUE(m_shell->WaitUntil([&] { return fs::is_directory(card); }));
    for (const char* name : {"ro.txt", "held.txt", "c.txt"}) std::ofstream(card / name, std::ios::binary) << name;
    ASSERT_TRUE(::SetFileAttributes(u"\\SDMMC Card\\ro.txt", FILE_ATTRIBUTE_READONLY));
    const HANDLE held =
        ::CreateFile(u"\\SDMMC Card\\held.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    StartFile();
    Tap(kOpenLeft);  // the storage list: the card, then the disk
    ASSERT_EQ(Caption(5000), u"\\SDMMC Card");
    // The left pane's row of a file, by its title in the detail caption, in whatever order the
    // finder lists the card; then its delete, confirmed.
    const auto deleteFile = [&](const std::u16string& title) {
        for (int i = 0; i < 4; ++i) Tap(kLeftUp);
        for (int i = 0; i < 4 && Caption(5002).substr(0, title.size() + 1) != title + u" "; ++i) Tap(kLeftDown);
        ASSERT_EQ(Caption(5002).substr(0, title.size() + 1), title + u" ");
        Tap(kDeleteLeft);
        AnswerBox();
        ASSERT_TRUE(m_shell->WaitUntil([&] { return m_shell->Control().Idle(50); }, 20));
    };
    const auto saysWhy = [&](const char* reference) {
        ASSERT_NE(::FindWindow(nullptr, u"OzMessage"), nullptr) << reference;
        EXPECT_TRUE(oz::test::ScreenMatches(m_shell->Control(), OZFILE_GOLDEN_DIR, reference, {.area = kBox}));
        AnswerBox();
    };

    deleteFile(u"ro");
    EXPECT_EQ(::FindWindow(nullptr, u"OzMessage"), nullptr) << "no failure to report";
    EXPECT_FALSE(fs::exists(card / "ro.txt"));

    deleteFile(u"held");
    saysWhy("delete_in_use");
    ::CloseHandle(held);
    EXPECT_TRUE(fs::exists(card / "held.txt"));

    // The shell warns of the lock in a box of its own.
    m_shell->Control().BoardInput(board::kBoardSdLock, true);
    ASSERT_TRUE(m_shell->WaitWindow(u"OzMessage"));
    ::PostMessage(::FindWindow(nullptr, u"OzMessage"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(m_shell->WaitWindow(u"OzMessage", true));
    deleteFile(u"c");
    saysWhy("delete_locked");
    EXPECT_EQ(ReadHost(card / "c.txt"), "c.txt");
}

// The card a 100 KiB tmpfs, seen by this test's thread and the OzFile it starts (a private
// mount namespace; the unit's other processes keep the plain folder): a folder of three 40 KiB
// files fills it at its third file. Copy and move fail with their texts, the source stays whole,
// what reached the card under a real name is whole, no temporary is left.
TEST_F(OzFileUnit, AFolderThatFillsTheTargetMediumMidwayFailsAndLosesNothing)
{
    m_shell->Control().BoardInput(board::kBoardSdCard, true);
    const fs::path card = m_shell->Root() / "SDMMC Card";
    ASSERT_TRUE(m_shell->WaitUntil([&] { return fs::is_directory(card); }));
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", card.c_str(), "tmpfs", 0, "size=100k") != 0)
        GTEST_SKIP() << "no private mount namespace with a tmpfs here (unshare or mount refused: "
                     << std::strerror(errno) << ")";
    const std::string names[] = {"one.bin", "three.bin", "two.bin"};  // the finder's order
    const auto content = [](const std::string& name) { return std::string(40 * 1024, name[1]); };
    fs::create_directories(Disk() / "album");
    for (const std::string& name : names) Write("album/" + name, content(name));

    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        fs::remove_all(card / "album");
        StartFile();
        // Left: the disk ("[..]", "[album]"); right: the card (the storage list's first row).
        Down(kLeftDown, 1);
        Tap(kOpenLeft);
        ASSERT_EQ(Caption(5000), u"\\이동식디스크");
        Down(kLeftDown, 1);
        ASSERT_EQ(Caption(5002), u"Folder");
        Tap(kOpenRight);
        ASSERT_EQ(Caption(5001), u"\\SDMMC Card");
        m_shell->Control().ClockAdvance(600);
        const POINT button = move ? kMoveRight : kCopyRight;
        m_shell->Control().Tap(button.x, button.y);
        ASSERT_TRUE(m_shell->WaitWindow(u"OzMessage", false, 20));
        ASSERT_TRUE(m_shell->Control().Idle());
        EXPECT_TRUE(oz::test::ScreenMatches(m_shell->Control(), OZFILE_GOLDEN_DIR, move ? "move_error" : "copy_error",
                                            {.area = kBox}));
        AnswerBox();

        int copied = 0;
        for (const std::string& name : names) {
            EXPECT_EQ(ReadHost(Disk() / "album" / name), content(name)) << name << " in the source";
            if (fs::exists(card / "album" / name)) {
                ++copied;
                EXPECT_EQ(ReadHost(card / "album" / name), content(name)) << name << " on the card";
            }
        }
        EXPECT_LT(copied, 3) << "the card holds less than the folder";
        EXPECT_FALSE(HoldsTemporary(card / "album"));
        m_shell->Reset();
    }
    ::umount2(card.c_str(), MNT_DETACH);
}

// A link laid on the card from the host side (the device has none) naming a host folder outside
// the unit: OzFile lists it as a plain entry, and the confirmed delete of that row removes the
// link alone, with no failure to report; the folder it names keeps every file.
TEST_F(OzFileUnit, DeletingALinkOnTheCardLeavesWhatItNamesWhole)
{
    m_shell->Control().BoardInput(board::kBoardSdCard, true);
    const fs::path card = m_shell->Root() / "SDMMC Card";
    ASSERT_TRUE(m_shell->WaitUntil([&] { return fs::is_directory(card); }));
    struct Outside {
        fs::path path;
        ~Outside()
        {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } outside{m_shell->Root().string() + "-outside"};
    fs::create_directories(outside.path / "album");
    std::ofstream(outside.path / "keep.txt", std::ios::binary) << "outside";
    std::ofstream(outside.path / "album" / "deep.txt", std::ios::binary) << "deep";
    fs::create_directory_symlink(outside.path, card / "linked");

    StartFile();
    Tap(kOpenLeft);  // the storage list's first row, the card: "[..]", then the link
    ASSERT_EQ(Caption(5000), u"\\SDMMC Card");
    Down(kLeftDown, 1);
    Tap(kDeleteLeft);
    AnswerBox();
    ASSERT_TRUE(m_shell->WaitUntil([&] { return m_shell->Control().Idle(50); }, 20));
    EXPECT_EQ(::FindWindow(nullptr, u"OzMessage"), nullptr) << "no failure to report";

    EXPECT_FALSE(fs::exists(fs::symlink_status(card / "linked")));
    EXPECT_EQ(ReadHost(outside.path / "keep.txt"), "outside");
    EXPECT_EQ(ReadHost(outside.path / "album" / "deep.txt"), "deep");
}

}  // namespace
