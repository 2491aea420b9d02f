// OzFile on a headless unit with the real shell, a manual clock and recording stand-ins for the
// viewers: start-up, walking a folder, opening through the shell, copy and move into the other
// pane, a close request during a slow move, the card coming and going, the back key.
#include <signal.h>

#include <atomic>
#include <thread>

#include "ozfile_unit.h"
#include "wait_until.h"

namespace {

using namespace ozfile::test;
using oz::test::ShellUnit;

TEST_F(OzFileUnit, WalksAFolderAndOpensFilesThroughTheShell)
{
    StartFile();
    EXPECT_EQ(Caption(5001), u"\\");
    // The storage list holds the disk alone (the shell's unit has no card): open it.
    Tap(kOpenLeft);
    EXPECT_EQ(Caption(5000), u"\\이동식디스크");
    // "[..]", "[backup]" (Temp hidden), then the files in the finder's order.
    Down(kLeftDown, 1);
    EXPECT_EQ(Caption(5002), u"Folder");
    Down(kLeftDown, 1);
    EXPECT_EQ(Caption(5002).substr(0, 11), u"PIC 4Byte 2");
    const size_t mark = m_shell->LogSize();
    Tap(kOpenLeft);
    ASSERT_TRUE(m_shell->WaitLogged("OzPhoto", "start \"\\이동식디스크\\PIC.JPG\"", mark, 1));
}

TEST_F(OzFileUnit, CopiesAndMovesIntoTheOtherPanesFolder)
{
    StartFile();
    Tap(kOpenLeft);
    Tap(kOpenRight);
    Down(kRightDown, 1);
    Tap(kOpenRight);  // the right pane shows "backup"
    ASSERT_EQ(Caption(5001), u"\\이동식디스크\\backup");
    Down(kLeftDown, 3);  // a.txt
    Tap(kCopyRight);
    ASSERT_TRUE(m_shell->WaitUntil([&] { return fs::exists(Disk() / "backup" / "a.txt"); }, 1));
    EXPECT_EQ(Read("backup/a.txt"), "some text");
    EXPECT_EQ(Read("a.txt"), "some text");

    Down(kLeftDown, 1);  // b.mp3
    Tap(kMoveRight);
    ASSERT_TRUE(m_shell->WaitUntil([&] { return !fs::exists(Disk() / "b.mp3"); }, 1));
    EXPECT_EQ(Read("backup/b.mp3"), std::string(3000, 'm'));
    for (const auto& entry : fs::recursive_directory_iterator(Disk()))
        EXPECT_EQ(entry.path().filename().string().find(".oz-copy-"), std::string::npos);
}

TEST_F(OzFileUnit, ACloseRequestDuringAMoveWaitsForItsEnd)
{
    Write("big.bin", std::string(1 << 20, 'b'));
    ::setenv("OZ_SHFILEOP_THROTTLE_MS", "20", 1);
    StartFile();
    ::unsetenv("OZ_SHFILEOP_THROTTLE_MS");
    Tap(kOpenLeft);
    Tap(kOpenRight);
    Down(kRightDown, 1);
    Tap(kOpenRight);
    Down(kLeftDown, 5);  // big.bin, after b.mp3 in the finder's order
    ASSERT_EQ(Caption(5002).substr(0, 8), u"big 1MB ");
    m_shell->Control().Tap(kMoveRight.x, kMoveRight.y);
    // Mid-copy: a sent message is answered, a posted close waits.
    ASSERT_TRUE(m_shell->WaitUntil([&] {
        for (const auto& entry : fs::directory_iterator(Disk() / "backup"))
            if (entry.path().filename().string().starts_with(".oz-copy-")) return true;
        return false;
    }));
    DWORD_PTR answer = 0;
    EXPECT_NE(::SendMessageTimeout(File(), KeyMessage(), OZKEY_BACKVIEW_OFF, 0, SMTO_NORMAL, 5000, &answer), 0);
    EXPECT_TRUE(fs::exists(Disk() / "big.bin"));
    ::PostMessage(File(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(m_shell->WaitWindow(u"OzFile", true, 1));
    EXPECT_FALSE(fs::exists(Disk() / "big.bin"));
    EXPECT_EQ(fs::file_size(Disk() / "backup" / "big.bin"), 1u << 20);
}

TEST_F(OzFileUnit, ADiskPulledMidCopyIsAFailureAndLosesNothing)
{
    Write("big.bin", std::string(1 << 20, 'b'));
    Write("backup/big.bin", "the older copy");
    ::setenv("OZ_SHFILEOP_THROTTLE_MS", "20", 1);
    StartFile();
    ::unsetenv("OZ_SHFILEOP_THROTTLE_MS");
    Tap(kOpenLeft);
    Tap(kOpenRight);
    Down(kRightDown, 1);
    Tap(kOpenRight);
    Down(kLeftDown, 5);
    ASSERT_EQ(Caption(5002).substr(0, 8), u"big 1MB ");
    m_shell->Control().ClockAdvance(600);
    m_shell->Control().Tap(kCopyRight.x, kCopyRight.y);
    ASSERT_TRUE(m_shell->WaitUntil([&] {
        for (const auto& entry : fs::directory_iterator(Disk() / "backup"))
            if (entry.path().filename().string().starts_with(".oz-copy-")) return true;
        return false;
    }));
    m_shell->Control().BoardInput(oz::unit::board::kBoardUsbDisk, false);
    // Reported as failed: OzFile's own box is up, and the back key reaches the box alone.
    ASSERT_TRUE(m_shell->WaitWindow(u"OzMessage", false, 20));
    ::PostMessage(File(), KeyMessage(), OZKEY_BACK, 0);
    ASSERT_TRUE(m_shell->WaitWindow(u"OzMessage", true, 20));
    EXPECT_NE(File(), nullptr);

    m_shell->Control().BoardInput(oz::unit::board::kBoardUsbDisk, true);
    ASSERT_TRUE(m_shell->WaitUntil([&] { return fs::exists(Disk() / "big.bin"); }, 20));
    EXPECT_EQ(Read("big.bin"), std::string(1 << 20, 'b'));
    EXPECT_EQ(Read("backup/big.bin"), "the older copy");
    for (const auto& entry : fs::recursive_directory_iterator(Disk()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".oz-copy-")) << entry.path();
}

TEST_F(OzFileUnit, ALockedCardRefusesCopyMoveAndDeleteAndKeepsEveryFile)
{
    namespace board = oz::unit::board;
    m_shell->Control().BoardInput(board::kBoardSdCard, true);
    const fs::path card = m_shell->Root() / "SDMMC Card";
    ASSERT_TRUE(m_shell->WaitUntil([&] { return fs::is_directory(card); }));
    std::ofstream(card / "c.txt", std::ios::binary) << "on the card";
    m_shell->Control().BoardInput(board::kBoardSdLock, true);
    // The shell warns of the lock in a box of its own.
    ASSERT_TRUE(m_shell->WaitWindow(u"OzMessage"));
    ::PostMessage(::FindWindow(nullptr, u"OzMessage"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(m_shell->WaitWindow(u"OzMessage", true));
    StartFile();
    // The storage list: the card, then the disk.
    Tap(kOpenLeft);
    ASSERT_EQ(Caption(5000), u"\\SDMMC Card");
    Down(kRightDown, 1);
    Tap(kOpenRight);
    ASSERT_EQ(Caption(5001), u"\\이동식디스크");

    // Each refusal is OzFile's own box; the panes stay where they were.
    const auto refused = [&](POINT button, bool asks) {
        Tap(button);
        if (asks) AnswerBox();
        AnswerBox();
    };
    Down(kLeftDown, 1);
    ASSERT_EQ(Caption(5002).substr(0, 2), u"c ");
    refused(kDeleteLeft, true);
    EXPECT_TRUE(fs::exists(card / "c.txt"));

    // From the disk onto the card: the right pane walks its list to a.txt (after "[..]",
    // "[backup]", PIC.JPG), the left pane shows the card.
    Down(kRightDown, 3);
    refused(kCopyLeft, false);
    refused(kMoveLeft, false);
    EXPECT_EQ(Read("a.txt"), "some text");
    for (const auto& entry : fs::directory_iterator(card))
        EXPECT_EQ(entry.path().filename(), "c.txt") << "nothing reaches a locked card";
}

TEST_F(OzFileUnit, TheCardComingOrGoingSendsBothPanesHomeAndKey131EmptiesThemWhileTheCardIsIn)
{
    namespace board = oz::unit::board;
    StartFile();
    const auto openBoth = [&](int diskRow) {
        Tap(kOpenLeft);
        Down(kRightDown, diskRow);
        Tap(kOpenRight);
        Down(kRightDown, 1);
        Tap(kOpenRight);
        ASSERT_NE(Caption(5000), u"\\");
        ASSERT_EQ(Caption(5001), u"\\이동식디스크\\backup");
    };
    openBoth(0);
    // The card in: the storage list is back (once the watcher has seen it), the card first.
    m_shell->Control().BoardInput(board::kBoardSdCard, true);
    OpenLeftUntil(u"\\SDMMC Card");
    Tap(kOpenLeft);  // "[..]"
    openBoth(1);

    // The card-out key while the card's folder is still there, as the shell's broadcast sends it:
    // both panes empty, nothing opens, until the watcher sees the folder go.
    DWORD_PTR answer = 0;
    ASSERT_NE(::SendMessageTimeout(File(), KeyMessage(), OZKEY_SD_OUT, 0, SMTO_NORMAL, 5000, &answer), 0);
    EXPECT_EQ(Caption(5000), u"\\");
    EXPECT_EQ(Caption(5001), u"\\");
    Tap(kOpenLeft);
    AnswerBox();
    EXPECT_EQ(Caption(5000), u"\\");
    m_shell->Control().BoardInput(board::kBoardSdCard, false);
    OpenLeftUntil(u"\\이동식디스크");
}

// A hidden window of the test's own that counts the card-out keys the shell broadcasts: once it
// has one, so has every program's queue (one broadcast reaches them all at once).
class CardOutListener {
public:
    CardOutListener()
    {
        m_thread = std::thread([this] {
            WNDCLASS windowClass{};
            windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                if (message == KeyMessage() && wParam == OZKEY_SD_OUT) ++s_heard;
                if (message == WM_DESTROY) ::PostQuitMessage(0);
                return ::DefWindowProc(window, message, wParam, lParam);
            };
            windowClass.lpszClassName = u"OzFileTestCardOut";
            ::RegisterClass(&windowClass);
            const HWND window = ::CreateWindowEx(0, u"OzFileTestCardOut", u"card out", WS_POPUP, 0, 0, 10, 10, nullptr,
                                                 nullptr, nullptr, nullptr);
            m_window = window;
            MSG msg;
            while (window && ::GetMessage(&msg, nullptr, 0, 0) > 0) ::DispatchMessage(&msg);
        });
        oz::test::WaitUntil([&] { return m_window.load() != nullptr; });
        s_heard = 0;
    }
    ~CardOutListener()
    {
        ::PostMessage(m_window, WM_CLOSE, 0, 0);
        m_thread.join();
    }
    int Heard() const { return s_heard; }

private:
    static inline std::atomic<int> s_heard{0};
    std::atomic<HWND> m_window{nullptr};
    std::thread m_thread;
};

// After a card pull both panes show the storage list, whichever reaches OzFile first: the
// watcher's refill or the shell's key 131. Each order is made certain by holding a process
// still: the shell, so that its key comes after the refill; OzFile, so that the key waits in its
// queue before the watcher can post.
TEST_F(OzFileUnit, AfterACardPullBothPanesShowTheStorageListWhicheverOfTheRefillAndKey131ComesFirst)
{
    namespace board = oz::unit::board;
    CardOutListener listener;
    for (const bool refillFirst : {true, false}) {
        SCOPED_TRACE(refillFirst ? "the refill first" : "the key first");
        m_shell->Control().BoardInput(board::kBoardSdCard, true);
        StartFile();
        // The storage list: the card, then the disk. Both panes in a folder, so that the refill
        // shows in their captions.
        Tap(kOpenLeft);
        Down(kRightDown, 1);
        Tap(kOpenRight);
        ASSERT_EQ(Caption(5000), u"\\SDMMC Card");
        ASSERT_EQ(Caption(5001), u"\\이동식디스크");

        DWORD file = 0;
        ::GetWindowThreadProcessId(File(), &file);
        const pid_t held = static_cast<pid_t>(refillFirst ? m_shell->ShellPid() : file);
        ASSERT_EQ(::kill(held, SIGSTOP), 0);
        const int heardBefore = listener.Heard();
        m_shell->Control().BoardInput(board::kBoardSdCard, false);
        const bool inOrder = refillFirst
                                 ? m_shell->WaitUntil([&] { return Caption(5000) == u"\\" && Caption(5001) == u"\\"; })
                                 : m_shell->WaitUntil([&] { return listener.Heard() > heardBefore; });
        ::kill(held, SIGCONT);
        ASSERT_TRUE(inOrder);
        ASSERT_TRUE(m_shell->WaitUntil([&] { return m_shell->Control().Idle(50); }, 20));

        // The storage list holds the disk alone, in both panes.
        OpenLeftUntil(u"\\이동식디스크");
        Tap(kOpenRight);
        EXPECT_EQ(Caption(5001), u"\\이동식디스크");
        if (::FindWindow(nullptr, u"OzMessage")) AnswerBox();
        m_shell->Reset();
    }
}

TEST_F(OzFileUnit, ASecondStartLeavesTheRunningWindowAlone)
{
    StartFile();
    Tap(kOpenLeft);
    const HWND first = File();
    const HANDLE second = m_shell->StartDirect("OzFile");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(::WaitForSingleObject(second, 20000), static_cast<DWORD>(WAIT_OBJECT_0)) << "the second one ends";
    ::CloseHandle(second);
    EXPECT_EQ(File(), first);
    EXPECT_EQ(::GetForegroundWindow(), first);
    EXPECT_EQ(Caption(5000), u"\\이동식디스크") << "the running one keeps its place";
}

TEST_F(OzFileUnit, TheBackKeyClosesAndTheShellHearsTheExit)
{
    StartFile();
    ::PostMessage(File(), KeyMessage(), OZKEY_BACK, 0);
    ASSERT_TRUE(m_shell->WaitWindow(u"OzFile", true, 1));
    ASSERT_TRUE(m_shell->WaitUntil([&] { return m_shell->AppState() == u"0;"; }, 1));
}

}  // namespace
