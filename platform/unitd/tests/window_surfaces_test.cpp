// Surfaces and the picture: sealed memfds handed to owners, new ones on resizes from anywhere,
// flushed rectangles composed in z-order with regions, owned pop-ups, children of other
// processes and the colour key, as a headless screenshot shows them.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "surface_fixture.h"

namespace oz::test {
namespace {

using namespace oz::unit;

TEST_F(SurfaceTest, SurfacesAreSealedMemfdsOfTheWindowsSizeAndANewOneComesWithEveryResize)
{
    auto owner = Client(100);
    auto other = Client(200);
    UniqueFd fd;
    const auto created = owner.Call<WindowCreateReply>(TopLevel("OzCalc", 10, 10, 101, 50), &fd);
    ASSERT_TRUE(fd);
    EXPECT_EQ(created.state.surfaceWidth, 101);
    EXPECT_EQ(created.state.surfaceHeight, 50);
    EXPECT_EQ(created.state.surfaceStride, 204) << "RGB565 rows padded to 4 bytes";
    struct stat st = {};
    ASSERT_EQ(::fstat(fd.Get(), &st), 0);
    EXPECT_EQ(st.st_size, 204 * 50);
    const int seals = ::fcntl(fd.Get(), F_GET_SEALS);
    EXPECT_EQ(seals & (F_SEAL_SHRINK | F_SEAL_GROW), F_SEAL_SHRINK | F_SEAL_GROW);
    EXPECT_NE(::ftruncate(fd.Get(), 10), 0) << "the owner cannot shrink it under unitd";

    // Resized by another process: the owner gets the new surface with the news.
    const uint32_t w = created.state.hwnd;
    ASSERT_EQ(SetPos(other, w, 0, kSwpNoMove | kSwpNoZOrder | kSwpNoActivate, 0, 0, 300, 200), 0u);
    UniqueFd resized;
    const auto changed = owner.TakeWithFd<WindowChanged>(resized);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(changed->changes & kChangedSurface);
    EXPECT_EQ(changed->state.surfaceWidth, 300);
    ASSERT_TRUE(resized);
    ASSERT_EQ(::fstat(resized.Get(), &st), 0);
    EXPECT_EQ(st.st_size, 600 * 200);
    // Resized by itself: the reply brings it.
    UniqueFd own;
    const auto reply = owner.Call<WindowSetPosReply>(WindowSetPos{w, 0, 0, 0, 40, 30, kSwpNoMove | kSwpNoZOrder}, &own);
    EXPECT_EQ(reply.state.surfaceWidth, 40);
    EXPECT_TRUE(own);

    // No surface for an empty window, nor for a child of the same process; one for a child of
    // another process's window.
    UniqueFd none;
    EXPECT_EQ(owner.Call<WindowCreateReply>(TopLevel("TPEGSHELL", 0, 0, 0, 0, 0), &none).state.surfaceStride, 0);
    EXPECT_FALSE(none);
    EXPECT_EQ(owner.Call<WindowCreateReply>(ChildOf(w, 1, 0, 0, 10, 10), &none).state.surfaceStride, 0);
    EXPECT_FALSE(none);
    auto foreign = ClientOfAnotherProcess(300);
    EXPECT_EQ(foreign.Call<WindowCreateReply>(ChildOf(w, 2, 0, 0, 10, 10), &none).state.surfaceStride, 20);
    EXPECT_TRUE(none);
}

TEST_F(SurfaceTest, OneProcessThatAsksForHugeSurfacesRunsOutAloneAndTheOthersStillGetTheirs)
{
    auto hog = ClientOfAnotherProcess(100);
    auto shell = ClientOfAnotherProcess(200);
    // Hidden windows of the largest size, until one comes without a surface.
    int withSurface = 0;
    for (int i = 0; i < 17; ++i) {
        UniqueFd fd;
        const auto created = hog.Call<WindowCreateReply>(TopLevel("hog", 0, 0, 4096, 4096, 0), &fd);
        ASSERT_EQ(created.error, 0u);
        if (!fd) break;
        ++withSurface;
    }
    EXPECT_GE(withSurface, 1) << "a program may still have a window far larger than the screen";
    EXPECT_LT(withSurface, 16);
    for (int i = 0; i < 4; ++i) {
        UniqueFd fd;
        shell.Call<WindowCreateReply>(TopLevel("OzMain", 0, 0, 800, 480), &fd);
        EXPECT_TRUE(fd) << "window " << i << " of another program";
    }
    EXPECT_NE(m_unit.LogText().find("gets no surface"), std::string::npos);
}

// Any process may size any window, but the process that asks pays for the surface: another
// program that enlarges the shell's hidden windows runs out of its own share and is refused,
// and the shell's menu still gets its surface. A window left without one (its own program's
// share used up) is not drawn and takes no touch: the touch goes to what is seen there.
TEST_F(SurfaceTest, TheProcessThatSizesAWindowPaysForItsSurfaceAndAWindowWithoutOneTakesNoTouch)
{
    auto shell = ClientOfAnotherProcess(100);
    auto hostile = ClientOfAnotherProcess(200);
    uint32_t menu = 0;
    const auto home = Painted(shell, TopLevel("OzMain", 0, 0, 800, 480), kBlue, &menu);
    std::vector<uint32_t> hidden;
    for (int i = 0; i < 16; ++i) hidden.push_back(Create(shell, TopLevel("hidden", 0, 0, 10, 10, 0)));

    // Bent on it, the other program takes what it can: window after window, the largest size
    // that still comes with a surface.
    constexpr uint32_t kSizeOnly = kSwpNoMove | kSwpNoZOrder | kSwpNoActivate;
    for (const uint32_t h : hidden) {
        for (int height = 4096; height >= 1; height /= 2) {
            const auto reply = hostile.Call<WindowSetPosReply>(WindowSetPos{h, 0, 0, 0, 4096, height, kSizeOnly});
            if (reply.error == 0 && reply.state.surfaceHeight == height) break;
        }
    }
    const uint32_t last = Create(shell, TopLevel("hidden", 0, 0, 10, 10, 0));
    EXPECT_EQ(SetPos(hostile, last, 0, kSizeOnly, 0, 0, 4096, 4096), kErrorNotEnoughMemory)
        << "its own share is used up";
    const auto kept = Info(hostile, last).state;
    EXPECT_EQ(kept.cx, 10) << "a refused size changes nothing";
    EXPECT_EQ(kept.surfaceWidth, 10);

    uint32_t extra = 0;
    const auto extraMenu =
        Painted(shell, TopLevel("extra", 211, 30, 168, 364, kStyleVisible, kExStyleTopmost), kGreen, &extra);
    EXPECT_EQ(Screen({&shell}).At(295, 147), kGreen) << "the shell's menu is drawn";
    EXPECT_EQ(At(shell, 295, 147), extra);

    // The shell enlarges its own windows: it pays itself, and a window it makes then is left
    // without a surface, neither drawn nor touched.
    for (const uint32_t h : hidden) SetPos(shell, h, 0, kSizeOnly, 0, 0, 4096, 4096);
    UniqueFd none;
    const auto late =
        shell.Call<WindowCreateReply>(TopLevel("late", 400, 300, 4096, 4096, kStyleVisible, kExStyleTopmost), &none);
    ASSERT_EQ(late.error, 0u);
    ASSERT_FALSE(none) << "the shell's own share is used up";
    EXPECT_EQ(Screen({&shell}).At(500, 400), kBlue);
    EXPECT_EQ(At(shell, 500, 400), menu);
    shell.DropEvents();
    m_unit.Control().Tap(500, 400);
    const auto down = shell.Take<InputEvent>();
    ASSERT_TRUE(down);
    EXPECT_EQ(down->hwnd, menu);
}

TEST_F(SurfaceTest, FlushedPixelsShowInZOrderWithRegionsAndTheColourKey)
{
    auto back = Client(100);
    auto front = Client(200);
    auto stranger = ClientOfAnotherProcess(300);
    const auto below = Painted(back, TopLevel("Below", 0, 0, 800, 480), kBlue);
    uint32_t upper = 0;
    const auto above = Painted(front, TopLevel("Above", 100, 100, 200, 200), kRed, &upper);
    auto screen = Screen({&back, &front});
    EXPECT_EQ(screen.At(10, 10), kBlue);
    EXPECT_EQ(screen.At(150, 150), kRed);

    // A hole in the region shows what lies below.
    ASSERT_EQ(front.Call<WindowSetRegionReply>(WindowSetRegion{upper, 1, {{0, 0, 200, 50}}}).error, 0u);
    screen = Screen({&front});
    EXPECT_EQ(screen.At(150, 120), kRed);
    EXPECT_EQ(screen.At(150, 200), kBlue);
    ASSERT_EQ(front.Call<WindowSetRegionReply>(WindowSetRegion{upper, 0, {}}).error, 0u);

    // The colour key is a hole to the video plane, black while it is off.
    above->FillAndFlush(front, kKey);
    EXPECT_EQ(Screen({&front}).At(150, 150), kBlack);

    // Only the window's process flushes it; and only flushed pixels show.
    above->Fill(kWhite);
    stranger.Send(SurfaceFlush{upper, {{0, 0, 200, 200}}});
    EXPECT_EQ(Screen({&front}).At(150, 150), kBlack);
    front.Send(SurfaceFlush{upper, {{0, 0, 10, 10}}});
    screen = Screen({&front});
    EXPECT_EQ(screen.At(105, 105), kWhite);
    EXPECT_EQ(screen.At(150, 150), kBlack);
}

TEST_F(SurfaceTest, ZOrderChangedByAnotherProcessAndAnOwnedPopupOverItsHiddenOwnerShowInThePixels)
{
    auto video = Client(100);
    auto player = ClientOfAnotherProcess(200);
    auto shell = ClientOfAnotherProcess(300);
    uint32_t owner = 0;
    const auto ownerPaint = Painted(video, TopLevel("OzVideo", 0, 0, 800, 480), kBlue, &owner);
    uint32_t popup = 0;
    const auto popupPaint =
        Painted(player, TopLevel("VUDARU", 200, 100, 400, 300, kStyleVisible, 0, owner), kGreen, &popup);
    const auto mainPaint = Painted(shell, TopLevel("OzMain", 0, 0, 800, 480), kRed);
    auto screen = Screen({&video, &player, &shell});
    EXPECT_EQ(screen.At(400, 240), kRed);

    ASSERT_EQ(SetPos(shell, owner, kInsertTop, kSwpNoMove | kSwpNoSize | kSwpNoActivate), 0u);
    screen = Screen({&video, &player, &shell});
    EXPECT_EQ(screen.At(400, 240), kGreen) << "the popup comes up with its owner";
    EXPECT_EQ(screen.At(10, 10), kBlue);
    ASSERT_EQ(Show(shell, owner, kSwHide), 0u);
    screen = Screen({&video, &player, &shell});
    EXPECT_EQ(screen.At(400, 240), kGreen) << "and stays when the owner hides";
    EXPECT_EQ(screen.At(10, 10), kRed);
    EXPECT_EQ(At(shell, 400, 240), popup);
}

TEST_F(SurfaceTest, AChildOfAnotherProcessIsClippedToItsParentAndRaisedWithTopmostOverItsSibling)
{
    auto nav = Client(100);
    auto shell = ClientOfAnotherProcess(200);
    uint32_t rivor = 0;
    uint32_t first = 0;
    uint32_t second = 0;
    const auto parent = Painted(nav, TopLevel("Rivor", 100, 100, 400, 200), kBlue, &rivor);
    const auto a = Painted(shell, ChildOf(rivor, 1, 300, 50, 200, 100), kRed, &first);      // reaches past the parent
    const auto b = Painted(shell, ChildOf(rivor, 2, 350, 100, 100, 100), kGreen, &second);  // under the first
    auto screen = Screen({&nav, &shell});
    EXPECT_EQ(screen.At(450, 200), kRed);
    EXPECT_EQ(screen.At(450, 210), kRed);
    EXPECT_EQ(screen.At(550, 200), kBlack) << "nothing outside the parent";
    EXPECT_EQ(screen.At(460, 290), kGreen);

    ASSERT_EQ(SetPos(nav, second, kInsertTopmost, kSwpNoMove | kSwpNoSize), 0u);
    screen = Screen({&nav, &shell});
    EXPECT_EQ(screen.At(460, 210), kGreen);
    EXPECT_EQ(At(nav, 460, 210), second);
    EXPECT_EQ(At(nav, 420, 160), first);
}

TEST_F(SurfaceTest, TheIdleBarrierWaitsForEveryBusyThreadAndTheScreen)
{
    auto ui = Client(100);
    auto worker = Client(101);  // never says it is idle: counts as idle while it reads
    RawClient control(m_unit.Socket(), 1, ClientKind::Control);
    const uint32_t w = Create(ui, TopLevel("OzPhoto", 0, 0, 100, 100));
    ui.Send(ui.IdleNotice());
    ASSERT_TRUE(m_unit.Control().Idle());

    // Something for the thread: busy until it says so again.
    worker.Call<MessagePostReply>(MessagePost{w, 0, 0x400, 0, 0});
    control.Send(IdleWait{kNoTimeout});
    EXPECT_TRUE(control.Drain<IdleWaitReply>().empty());
    ASSERT_TRUE(ui.Take<MessagePosted>());
    ui.Send(ui.IdleNotice());
    const auto answered = control.Take<IdleWaitReply>();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->error, 0u);

    // A send waiting for its answer keeps the unit busy; a time-out ends the wait.
    worker.Send(MessageSend{w, 0x8001, 0, 0, {}, 0, kNoTimeout});
    EXPECT_EQ(control.Call<IdleWaitReply>(IdleWait{0}).error, kErrorTimeout);
    const auto incoming = ui.Take<MessageIncoming>();
    ASSERT_TRUE(incoming);
    ui.Send(MessageReply{incoming->sendId, 0, {}});
    ui.Send(ui.IdleNotice());
    ASSERT_TRUE(worker.Take<MessageSendResult>());
    EXPECT_TRUE(m_unit.Control().Idle());
}

// A thread tells unitd it waits for messages only when unitd wants to know: when it first
// waits, and when someone waits for the unit's idle while the thread may be busy.
TEST_F(SurfaceTest, TheIdleBarrierAsksBusyThreadsForTheirNotice)
{
    auto ui = Client(100);
    auto worker = Client(101);
    RawClient control(m_unit.Socket(), 1, ClientKind::Control);
    const uint32_t w = Create(ui, TopLevel("OzPhoto", 0, 0, 100, 100));
    ui.Send(ui.IdleNotice());
    ASSERT_TRUE(m_unit.Control().Idle());

    // Busy, and nobody waits: nothing is asked.
    worker.Call<MessagePostReply>(MessagePost{w, 0, 0x400, 0, 0});
    ASSERT_TRUE(ui.Take<MessagePosted>());
    EXPECT_TRUE(ui.Drain<IdleQuery>().empty());

    // A wait asks the busy thread, once; its notice (the question not counted among what it
    // read) ends the wait.
    control.Send(IdleWait{kNoTimeout});
    ASSERT_TRUE(ui.Take<IdleQuery>());
    control.Sync();
    EXPECT_TRUE(control.Drain<IdleWaitReply>().empty());
    EXPECT_TRUE(ui.Drain<IdleQuery>().empty()) << "asked again before it answered";
    ui.Send(ui.IdleNotice());
    const auto answered = control.Take<IdleWaitReply>();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->error, 0u);

    // A thread already idle is not asked.
    EXPECT_TRUE(m_unit.Control().Idle());
    EXPECT_TRUE(ui.Drain<IdleQuery>().empty());
}

}  // namespace
}  // namespace oz::test
