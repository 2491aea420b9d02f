// Change notification: media folders appearing in the root, filters, subtrees, the signalled
// state and its reset.
#include <functional>
#include <string>
#include <thread>

#include "kernel_files_support.h"

namespace oz::kernel {
namespace {

class FilesNotify : public UnitRootTest {
protected:
    void SetUp() override
    {
        UnitRootTest::SetUp();
        MakeFile("NAND Flash/Sound/ClickSound1.wav", "RIFF");
    }
    // With the default zero timeout this only polls the present state, while passing kPatience
    // waits for a change that may arrive after the call that caused it returns; a timeout or a
    // failed wait both read as false.
    static bool Signalled(const Handle& watch, DWORD milliseconds = 0)
    {
        return WaitForSingleObject(watch.Get(), milliseconds) == WAIT_OBJECT_0;
    }
};

TEST_F(FilesNotify, MediaAppearingAndDisappearingInTheRootWakeTheShell)
{
    // A flat watch on the root that counts only folder-name changes, so only folders appearing in
    // or leaving the root itself can signal it.
    Handle watch(FindFirstChangeNotification(u"\\", FALSE, FILE_NOTIFY_CHANGE_DIR_NAME));
    ASSERT_TRUE(watch.Valid()) << GetLastError();
    // A new watch starts unsignalled, checked with a zero wait before anything has changed.
    EXPECT_FALSE(Signalled(watch));

    // A card inserted: its folder appears at the root. The handle stays signalled until reset.
    MakeFolder("SDMMC Card");
    // The first wait allows time for the host-side change to arrive; the second zero wait shows
    // that a successful wait leaves the state set instead of consuming it.
    EXPECT_TRUE(Signalled(watch, kPatience));
    EXPECT_TRUE(Signalled(watch));
    // FindNextChangeNotification rearms the watch, and the zero wait right after it shows that
    // rearming is what clears the signal.
    ASSERT_TRUE(FindNextChangeNotification(watch.Get()));
    EXPECT_FALSE(Signalled(watch));

    // Removed (or hidden away): the folder leaves the root.
    std::filesystem::rename(Host("SDMMC Card"), Host("hidden card"));
    // The watch is rearmed between the rename and the removal so that each of the two changes has
    // to raise the signal on its own.
    EXPECT_TRUE(Signalled(watch, kPatience));
    ASSERT_TRUE(FindNextChangeNotification(watch.Get()));
    std::filesystem::remove(Host("hidden card"));
    EXPECT_TRUE(Signalled(watch, kPatience));
    ASSERT_TRUE(FindNextChangeNotification(watch.Get()));

    // The board's own folder is no medium, and a change deeper down is not in the root.
    std::filesystem::create_directories(Host(".board/logs"));
    MakeFolder("NAND Flash/skin");
    // Both folders exist now, yet the watch stays unsignalled: the root's board folder does not
    // count, and skin lies one level below the root, outside a flat watch.
    EXPECT_FALSE(Signalled(watch));
}

// The storage watcher's wait: a change and a stop, each waking the one wait on both.
TEST_F(FilesNotify, AWaitOnAnEventAndAWatchWakesForEither)
{
    Handle watch(FindFirstChangeNotification(u"\\", FALSE, FILE_NOTIFY_CHANGE_DIR_NAME));
    ASSERT_TRUE(watch.Valid()) << GetLastError();
    // Manual-reset event (TRUE), created unsignalled (FALSE), so it stays set once the stopper
    // sets it.
    Handle stop(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    // The order fixes the result codes: index 0 is the stop and index 1 is the watch, so
    // WAIT_OBJECT_0 + 1 means the change woke the wait.
    const HANDLE both[] = {stop.Get(), watch.Get()};
    // With no change and no stop, a 20 ms wait on either handle times out.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), WAIT_TIMEOUT);

    std::thread inserted([&] { MakeFolder("SDMMC Card"); });
    // The main thread is blocked in this wait while the other thread makes the folder; the thread
    // is joined only after the wait returns.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, kPatience), WAIT_OBJECT_0 + 1);
    inserted.join();
    // Rearms the watch so that it is unsignalled when the stop event is tested next.
    ASSERT_TRUE(FindNextChangeNotification(watch.Get()));

    std::thread stopper([&] { SetEvent(stop.Get()); });
    // WAIT_OBJECT_0 is index 0, the stop event, set from the other thread.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, kPatience), WAIT_OBJECT_0);
    stopper.join();
}

TEST_F(FilesNotify, FiltersChooseTheChangesThatCount)
{
    // One row per filter and action: the name goes into the trace, and fires is the expected state
    // read with a zero wait right after the action.
    struct FilterCase {
        const char* name;
        DWORD filter;
        std::function<void()> change;
        bool fires;
    };
    // Opens the existing four-byte file with no sharing and writes eight bytes over it, which
    // changes its size and last write time but no name or attribute; a failing ASSERT inside a
    // lambda ends only the lambda, though the failure is still recorded.
    const auto write = [] {
        Handle file(Open(u"\\NAND Flash\\Sound\\ClickSound1.wav", GENERIC_WRITE, 0));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.Get(), "RIFFWAVE", 8, &written, nullptr));
    };
    // The temporary Handle is destroyed at the end of the statement, so new.wav exists but is not
    // held open when the watch is read.
    const auto newFile = [] { Handle(Open(u"\\NAND Flash\\Sound\\new.wav", GENERIC_WRITE, 0, CREATE_NEW)); };
    const auto newFolder = [] { ASSERT_TRUE(CreateDirectory(u"\\NAND Flash\\Sound\\more", nullptr)); };
    const auto attributes = [] {
        ASSERT_TRUE(SetFileAttributes(u"\\NAND Flash\\Sound\\ClickSound1.wav", FILE_ATTRIBUTE_HIDDEN));
    };
    const auto rename = [] {
        ASSERT_TRUE(MoveFile(u"\\NAND Flash\\Sound\\ClickSound1.wav", u"\\NAND Flash\\Sound\\c.wav"));
    };
    const auto remove = [] { ASSERT_TRUE(DeleteFile(u"\\NAND Flash\\Sound\\ClickSound1.wav")); };
    const FilterCase cases[] = {
        {"file name / new file", FILE_NOTIFY_CHANGE_FILE_NAME, newFile, true},
        {"file name / rename", FILE_NOTIFY_CHANGE_FILE_NAME, rename, true},
        {"file name / delete", FILE_NOTIFY_CHANGE_FILE_NAME, remove, true},
        {"file name / new folder", FILE_NOTIFY_CHANGE_FILE_NAME, newFolder, false},
        {"file name / write", FILE_NOTIFY_CHANGE_FILE_NAME, write, false},
        {"dir name / new folder", FILE_NOTIFY_CHANGE_DIR_NAME, newFolder, true},
        {"dir name / new file", FILE_NOTIFY_CHANGE_DIR_NAME, newFile, false},
        {"attributes / set", FILE_NOTIFY_CHANGE_ATTRIBUTES, attributes, true},
        {"attributes / write", FILE_NOTIFY_CHANGE_ATTRIBUTES, write, false},
        {"size / write", FILE_NOTIFY_CHANGE_SIZE, write, true},
        {"last write / write", FILE_NOTIFY_CHANGE_LAST_WRITE, write, true},
        {"last write / rename", FILE_NOTIFY_CHANGE_LAST_WRITE, rename, false},
    };
    // Each pass first restores the folder, recreating the sound file and removing what earlier
    // renames, new files and new folders left behind; the watch is made only after that, so the
    // restoring itself cannot signal it.
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFile("NAND Flash/Sound/ClickSound1.wav", "RIFF");
        std::filesystem::remove(Host("NAND Flash/Sound/new.wav"));
        std::filesystem::remove(Host("NAND Flash/Sound/c.wav"));
        std::filesystem::remove(Host("NAND Flash/Sound/more"));
        // The path is spelled in lower case, so the watch is resolved without regard to case.
        Handle watch(FindFirstChangeNotification(u"\\nand flash\\sound", FALSE, c.filter));
        ASSERT_TRUE(watch.Valid());
        c.change();
        // The change goes through the kernel's own calls and is read with no waiting, so the test
        // expects the signal to be set by the time the change call returns.
        EXPECT_EQ(Signalled(watch), c.fires);
    }
}

TEST_F(FilesNotify, SubtreeWatchesFollowFoldersMadeLater)
{
    // Two watches on the root differing only in the subtree flag: TRUE for tree, FALSE for flat.
    Handle tree(FindFirstChangeNotification(u"\\", TRUE, FILE_NOTIFY_CHANGE_DIR_NAME));
    Handle flat(FindFirstChangeNotification(u"\\", FALSE, FILE_NOTIFY_CHANGE_DIR_NAME));
    ASSERT_TRUE(tree.Valid());
    ASSERT_TRUE(flat.Valid());

    ASSERT_TRUE(CreateDirectory(u"\\NAND Flash\\New", nullptr));
    EXPECT_TRUE(Signalled(tree, kPatience));
    // New is one level below the root, so only the subtree watch sees it; flat is never rearmed
    // because it never signals.
    EXPECT_FALSE(Signalled(flat));
    ASSERT_TRUE(FindNextChangeNotification(tree.Get()));

    // A folder inside the one that just appeared.
    ASSERT_TRUE(CreateDirectory(u"\\NAND Flash\\New\\Deeper", nullptr));
    // Deeper is made inside a folder that did not exist when the watch was created, so the subtree
    // watch has to take in folders that appear later.
    EXPECT_TRUE(Signalled(tree, kPatience));
    ASSERT_TRUE(FindNextChangeNotification(tree.Get()));

    // Two levels made before the watcher looked: the deepest is still watched afterwards.
    ASSERT_TRUE(CreateDirectory(u"\\SDMMC Card", nullptr));
    ASSERT_TRUE(CreateDirectory(u"\\SDMMC Card\\AUDIO", nullptr));
    // Both levels were made before this wait, and one wait with one rearm covers them both.
    EXPECT_TRUE(Signalled(tree, kPatience));
    ASSERT_TRUE(FindNextChangeNotification(tree.Get()));
    // After the rearm no change from the two creations is still pending.
    EXPECT_FALSE(Signalled(tree));
    ASSERT_TRUE(CreateDirectory(u"\\SDMMC Card\\AUDIO\\Album", nullptr));
    EXPECT_TRUE(Signalled(tree, kPatience));
    ASSERT_TRUE(FindNextChangeNotification(tree.Get()));

    // A folder moved out of the tree is no longer watched.
    std::filesystem::create_directories(Host(".board/parked"));
    std::filesystem::rename(Host("SDMMC Card"), Host(".board/parked/card"));
    // Moving the card folder out of the root (into the hidden board folder) still signals, as a
    // folder leaving the root.
    EXPECT_TRUE(Signalled(tree, kPatience));
    ASSERT_TRUE(FindNextChangeNotification(tree.Get()));
    std::filesystem::create_directory(Host(".board/parked/card/AUDIO/Other"));
    // A folder made inside the moved tree no longer signals the watch.
    EXPECT_FALSE(Signalled(tree));
}

TEST_F(FilesNotify, ChangesAfterTheSignalAreKeptForTheNextWait)
{
    Handle watch(FindFirstChangeNotification(u"\\NAND Flash", FALSE, FILE_NOTIFY_CHANGE_DIR_NAME));
    ASSERT_TRUE(watch.Valid());
    ASSERT_TRUE(CreateDirectory(u"\\NAND Flash\\a", nullptr));
    EXPECT_TRUE(Signalled(watch, kPatience));
    // b is made while the watch is still signalled for a; the test expects rearming not to drop
    // that second change, so the watch is already signalled again straight after
    // FindNextChangeNotification.
    ASSERT_TRUE(CreateDirectory(u"\\NAND Flash\\b", nullptr));
    ASSERT_TRUE(FindNextChangeNotification(watch.Get()));
    EXPECT_TRUE(Signalled(watch));
}

TEST_F(FilesNotify, AWaitingThreadWakesOnAChangeMadeElsewhere)
{
    Handle watch(FindFirstChangeNotification(u"\\", FALSE, FILE_NOTIFY_CHANGE_DIR_NAME));
    ASSERT_TRUE(watch.Valid());
    DWORD result = WAIT_FAILED;
    // The result is read only after join, so the waiting thread's write to it is complete before
    // the check.
    std::thread waiter([&] { result = WaitForSingleObject(watch.Get(), kPatience); });
    MakeFolder("이동식디스크");
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
}

TEST_F(FilesNotify, RefusesWhatCannotBeWatched)
{
    struct RefusalCase {
        const char16_t* path;
        DWORD filter;
        DWORD error;
    };
    // A missing folder and a file used as a folder both give ERROR_PATH_NOT_FOUND; the root's
    // board folder gives ERROR_ACCESS_DENIED; an empty filter and a filter of 0x10000 both give
    // ERROR_INVALID_PARAMETER.
    const RefusalCase cases[] = {
        {u"\\No Card", FILE_NOTIFY_CHANGE_DIR_NAME, ERROR_PATH_NOT_FOUND},
        {u"\\NAND Flash\\Sound\\ClickSound1.wav", FILE_NOTIFY_CHANGE_DIR_NAME, ERROR_PATH_NOT_FOUND},
        {u"\\.board", FILE_NOTIFY_CHANGE_DIR_NAME, ERROR_ACCESS_DENIED},
        {u"\\", 0, ERROR_INVALID_PARAMETER},
        {u"\\", 0x10000, ERROR_INVALID_PARAMETER},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(FindFirstChangeNotification(c.path, FALSE, c.filter), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }

    // An ordinary file handle is refused by both the rearm and the close calls, so it is left open
    // and is still owned by the Handle.
    Handle file(Open(u"\\NAND Flash\\Sound\\ClickSound1.wav", GENERIC_READ, FILE_SHARE_READ));
    EXPECT_FALSE(FindNextChangeNotification(file.Get()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindCloseChangeNotification(file.Get()));
    // A raw HANDLE instead of a Handle, because the test closes it itself and then shows that a
    // wait on the closed handle returns WAIT_FAILED.
    const HANDLE watch = FindFirstChangeNotification(u"\\", FALSE, FILE_NOTIFY_CHANGE_DIR_NAME);
    ASSERT_NE(watch, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindCloseChangeNotification(watch));
    EXPECT_EQ(WaitForSingleObject(watch, 0), WAIT_FAILED);
}

}  // namespace
}  // namespace oz::kernel
