// The unit clock: unitd's page in the board folder, the manual clock moved by ClockAdvance, the
// clock event to waiting threads, and the kernel's clock, Sleep and waits reading the page.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "ozkernel.h"
#include "raw_window_fixture.h"

namespace oz::test {
namespace {

using namespace oz::unit;

// The page as a process of the unit maps it.
ClockPage ReadPage(const std::filesystem::path& board)
{
    ClockPage page = {};
    const UniqueFd fd(::open((board / kClockFileName).c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(fd);
    if (fd) {
        EXPECT_EQ(::pread(fd.Get(), &page, sizeof page, 0), static_cast<ssize_t>(sizeof page));
    }
    return page;
}

TEST_F(RawWindowTest, TheManualClockMovesOnlyWhenToldAndWaitingThreadsHearOfIt)
{
    RawClient control(m_unit.Socket(), 1, ClientKind::Control);
    auto waiting = Client(100);
    auto busy = Client(200);
    const ClockPage before = ReadPage(m_unit.BoardFolder());
    EXPECT_EQ(before.magic, kClockMagic);
    EXPECT_EQ(before.manual, 1u);
    EXPECT_EQ(before.serverPid, static_cast<uint32_t>(m_unit.Pid()));
    EXPECT_EQ(before.manualMs, 0u);

    waiting.Send(waiting.IdleNotice(1000));  // waits in its message loop for a timer
    waiting.Sync();                          // (unitd has taken that before the advance comes)
    const auto reply = control.Call<ClockAdvanceReply>(ClockAdvance{1000});
    EXPECT_EQ(reply.error, 0u);
    EXPECT_EQ(reply.now, 1000u);
    const ClockPage after = ReadPage(m_unit.BoardFolder());
    EXPECT_EQ(after.manualMs, 1000u);
    EXPECT_NE(after.sequence, before.sequence);
    const auto event = waiting.Take<ClockChanged>();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->now, 1000u);
    EXPECT_TRUE(busy.Drain<ClockChanged>().empty()) << "a thread that never waits for messages is left alone";
}

TEST(UnitClock, ARealClockCannotBeAdvancedAndItsPageGoesWithTheUnit)
{
    std::filesystem::path board;
    {
        oz::test::TestUnit unit{oz::test::TestUnitOptions{.manualClock = false}};
        board = unit.BoardFolder();
        EXPECT_EQ(ReadPage(board).manual, 0u);
        RawClient control(unit.Socket(), 1, ClientKind::Control);
        EXPECT_EQ(control.Call<ClockAdvanceReply>(ClockAdvance{10}).error, kErrorNotSupported);
        EXPECT_THROW(unit.Control().ClockAdvance(10), unitctl::RequestError);
        unit.Stop();
        EXPECT_FALSE(std::filesystem::exists(board / kClockFileName));
    }
}

TEST_F(RawWindowTest, TheKernelsTickCountSleepAndWaitsRunOnTheManualClock)
{
    m_unit.UseInThisProcess();
    // The kernel looks the page up again now and then; wait until it has.
    while (!kernel::UnitClock::Instance().Manual()) ::usleep(1000);
    EXPECT_EQ(GetTickCount(), 0u);
    m_unit.Control().ClockAdvance(250);
    EXPECT_EQ(GetTickCount(), 250u);

    // Each thread measures its own wait on the tick count; the clock moves on in steps until
    // both are done, whenever they started. An hour of real time would end the test first.
    std::atomic<DWORD> slept{0};
    std::atomic<bool> sleptDone{false};
    std::thread sleeper([&] {
        const DWORD before = GetTickCount();
        Sleep(3600000);
        slept = GetTickCount() - before;
        sleptDone = true;
    });
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> waited{0};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::atomic<bool> waitDone{false};
    std::thread waiter([&] {
        const DWORD before = GetTickCount();
        result = WaitForSingleObject(event, 3600000);
        waited = GetTickCount() - before;
        waitDone = true;
    });
    while (!sleptDone || !waitDone) m_unit.Control().ClockAdvance(60000);
    sleeper.join();
    waiter.join();
    EXPECT_GE(slept, 3600000u);
    EXPECT_EQ(result, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(waited, 3600000u);
    CloseHandle(event);
}

}  // namespace
}  // namespace oz::test
