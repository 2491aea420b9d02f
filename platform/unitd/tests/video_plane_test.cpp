// The video plane: a renderer's picture buffer (a sealed memfd of unitd's), its pictures scaled
// to a window's place and seen through the colour key while layer 3 is on, and what unitd does
// with bad sizes, bad rectangles, hidden or vanished windows and renderers that go away.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "oz/unit/board_protocol.h"
#include "surface_fixture.h"

namespace oz::test {
namespace {

using namespace oz::unit;

constexpr uint32_t kEnableEscape = 0xE0042934;

// A renderer's side: the buffer it was given, mapped and filled with pictures.
class Renderer {
public:
    explicit Renderer(RawClient client) : m_client(std::move(client)) {}
    ~Renderer() { Unmap(); }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    RawClient& Client() { return m_client; }

    uint32_t Open(int32_t width, int32_t height)
    {
        Unmap();
        UniqueFd fd;
        const auto reply = m_client.Call<VideoPictureOpenReply>(VideoPictureOpen{width, height}, &fd);
        if (reply.error != 0) return reply.error;
        EXPECT_TRUE(fd);
        m_size = static_cast<size_t>(reply.stride) * static_cast<size_t>(height);
        void* map = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
        EXPECT_NE(map, MAP_FAILED);
        m_pixels = map == MAP_FAILED ? nullptr : static_cast<uint8_t*>(map);
        m_fd = std::move(fd);
        m_width = width;
        m_height = height;
        m_stride = static_cast<int>(reply.stride);
        return 0;
    }
    // The left half of the picture in one colour, the right half in another.
    void Paint(uint16_t left, uint16_t right)
    {
        for (int y = 0; m_pixels && y < m_height; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(m_pixels + static_cast<size_t>(y) * static_cast<size_t>(m_stride));
            std::fill(row, row + m_width / 2, left);
            std::fill(row + m_width / 2, row + m_width, right);
        }
    }
    uint32_t Show(uint32_t hwnd, unit::Rect rect)
    {
        return m_client.Call<VideoPictureShowReply>(VideoPictureShow{hwnd, rect}).error;
    }
    void Hide() { EXPECT_EQ(m_client.Call<VideoPictureHideReply>(VideoPictureHide{}).error, 0u); }
    const UniqueFd& Fd() const { return m_fd; }

private:
    void Unmap()
    {
        if (m_pixels) ::munmap(m_pixels, m_size);
        m_pixels = nullptr;
    }

    RawClient m_client;
    UniqueFd m_fd;
    uint8_t* m_pixels = nullptr;
    size_t m_size = 0;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
};

class VideoPlaneTest : public SurfaceTest {
protected:
    void SetLayer3(bool on)
    {
        const uint32_t words[3] = {3, on ? 1u : 0u, 1};
        std::vector<uint8_t> input(sizeof words);
        std::memcpy(input.data(), words, sizeof words);
        ASSERT_TRUE(m_unit.Control().Request(board::kDisplayDevice, kEnableEscape, input, 0).ok);
    }
};

TEST_F(VideoPlaneTest, APictureIsScaledToItsWindowsPlaceAndSeenThroughTheKey)
{
    auto player = Client(100);
    uint32_t hwnd = 0;
    const auto window = Painted(player, TopLevel("VUDARU", 100, 40, 400, 300), kKey, &hwnd);
    Renderer renderer(Client(101));
    ASSERT_EQ(renderer.Open(4, 2), 0u);
    struct stat st = {};
    ASSERT_EQ(::fstat(renderer.Fd().Get(), &st), 0);
    EXPECT_EQ(st.st_size, 8 * 2) << "RGB565 rows padded to 4 bytes";
    EXPECT_EQ(::fcntl(renderer.Fd().Get(), F_GET_SEALS) & (F_SEAL_SHRINK | F_SEAL_GROW), F_SEAL_SHRINK | F_SEAL_GROW);
    renderer.Paint(kRed, kBlue);
    ASSERT_EQ(renderer.Show(hwnd, {0, 0, 400, 300}), 0u);

    auto screen = Screen({&player, &renderer.Client()});
    EXPECT_EQ(screen.At(200, 190), kBlack) << "layer 3 is off until a program switches it on";
    SetLayer3(true);
    screen = Screen({&player, &renderer.Client()});
    // Scaled 100 times with smoothing: the halves blend only where they meet.
    EXPECT_EQ(screen.At(100, 40), kRed);
    EXPECT_EQ(screen.At(240, 339), kRed);
    EXPECT_NE(screen.At(300, 190), kRed);
    EXPECT_NE(screen.At(300, 190), kBlue);
    EXPECT_EQ(screen.At(360, 40), kBlue);
    EXPECT_EQ(screen.At(499, 339), kBlue);
    EXPECT_EQ(screen.At(50, 50), kBlack) << "no window there: the bare desktop";

    // The window moves: the next picture follows it, the old place is left black.
    ASSERT_EQ(SetPos(player, hwnd, 0, kSwpNoSize | kSwpNoZOrder, 0, 0), 0u);
    renderer.Paint(kGreen, kGreen);
    ASSERT_EQ(renderer.Show(hwnd, {0, 0, 400, 300}), 0u);
    screen = Screen({&player, &renderer.Client()});
    EXPECT_EQ(screen.At(10, 10), kGreen);
    EXPECT_EQ(screen.At(390, 290), kGreen);
    EXPECT_EQ(screen.At(450, 320), kBlack);

    renderer.Hide();
    screen = Screen({&player, &renderer.Client()});
    EXPECT_EQ(screen.At(200, 150), kBlack);
}

// A picture shown at its own size, enlarged, and reduced from beyond full HD: the halves keep
// their colours to the picture's edges, and only the enlarged one blends where they meet.
TEST_F(VideoPlaneTest, EverySizeOfPictureKeepsItsColoursToItsEdges)
{
    SetLayer3(true);
    auto player = Client(100);
    uint32_t hwnd = 0;
    const auto window = Painted(player, TopLevel("VUDARU", 100, 40, 400, 300), kKey, &hwnd);
    Renderer renderer(Client(101));
    const struct {
        int32_t width, height;
        bool blends;
    } sizes[] = {{400, 300, false}, {320, 240, true}, {2000, 1200, false}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        ASSERT_EQ(renderer.Open(size.width, size.height), 0u);
        renderer.Paint(kRed, kBlue);
        ASSERT_EQ(renderer.Show(hwnd, {0, 0, 400, 300}), 0u);
        const auto screen = Screen({&player, &renderer.Client()});
        for (const int y : {40, 190, 339}) {
            EXPECT_EQ(screen.At(100, y), kRed);
            EXPECT_EQ(screen.At(290, y), kRed);
            EXPECT_EQ(screen.At(310, y), kBlue);
            EXPECT_EQ(screen.At(499, y), kBlue);
        }
        if (!size.blends) {
            EXPECT_EQ(screen.At(299, 190), kRed);
            EXPECT_EQ(screen.At(300, 190), kBlue);
        } else {
            EXPECT_NE(screen.At(300, 190), kRed);
            EXPECT_NE(screen.At(300, 190), kBlue);
        }
    }
}

TEST_F(VideoPlaneTest, APictureIsSeenOnlyWhereItsWindowIs)
{
    SetLayer3(true);
    auto player = Client(100);
    uint32_t dialog = 0;
    // A full-screen window of keys, with the renderer's window as a child reaching past its
    // parent, as the camera's picture does (-3, -4, 806 x 488) inside a smaller dialog.
    const auto all = Painted(player, TopLevel("OzVideoIn", 0, 0, 800, 480), kKey);
    const auto frame = Painted(player, TopLevel("Frame", 100, 100, 200, 100), kKey, &dialog);
    const uint32_t child = Create(player, ChildOf(dialog, 1, -3, -4, 806, 488));
    Renderer renderer(Client(101));
    ASSERT_EQ(renderer.Open(2, 2), 0u);
    renderer.Paint(kRed, kRed);
    ASSERT_EQ(renderer.Show(child, {0, 0, 806, 488}), 0u);
    auto screen = Screen({&player, &renderer.Client()});
    EXPECT_EQ(screen.At(150, 150), kRed);
    EXPECT_EQ(screen.At(299, 199), kRed);
    EXPECT_EQ(screen.At(99, 150), kBlack) << "outside the parent, though inside the child's rectangle";
    EXPECT_EQ(screen.At(300, 150), kBlack);

    // A hidden window shows nothing; one that is gone takes the picture with it.
    ASSERT_EQ(Show(player, dialog, kSwHide), 0u);
    ASSERT_EQ(renderer.Show(child, {0, 0, 806, 488}), 0u);
    ASSERT_EQ(Show(player, dialog, kSwShowNormal), 0u);
    screen = Screen({&player, &renderer.Client()});
    EXPECT_EQ(screen.At(150, 150), kBlack);
    ASSERT_EQ(renderer.Show(child, {0, 0, 806, 488}), 0u);
    EXPECT_EQ(Screen({&player, &renderer.Client()}).At(150, 150), kRed);
    player.Call<WindowDestroyedReply>(WindowDestroyed{child});
    EXPECT_EQ(Screen({&player, &renderer.Client()}).At(150, 150), kBlack);
    EXPECT_EQ(renderer.Show(child, {0, 0, 806, 488}), kErrorInvalidWindowHandle);
}

TEST_F(VideoPlaneTest, WithoutAWindowThePictureIsPlacedOnTheScreen)
{
    SetLayer3(true);
    auto player = Client(100);
    const auto keys = Painted(player, TopLevel("Keys", 0, 0, 800, 480), kKey);
    Renderer renderer(Client(101));
    ASSERT_EQ(renderer.Open(8, 8), 0u);
    renderer.Paint(kBlue, kBlue);
    ASSERT_EQ(renderer.Show(0, {-100, 400, 200, 200}), 0u);
    const auto screen = Screen({&player, &renderer.Client()});
    EXPECT_EQ(screen.At(0, 479), kBlue);
    EXPECT_EQ(screen.At(99, 400), kBlue);
    EXPECT_EQ(screen.At(100, 400), kBlack);
    EXPECT_EQ(screen.At(0, 399), kBlack);
}

TEST_F(VideoPlaneTest, ARendererThatGoesAwayLeavesBlack)
{
    SetLayer3(true);
    auto player = Client(100);
    const auto keys = Painted(player, TopLevel("Keys", 0, 0, 800, 480), kKey);
    {
        auto other = ClientOfAnotherProcess(300);
        Renderer renderer(std::move(other));
        ASSERT_EQ(renderer.Open(2, 2), 0u);
        renderer.Paint(kWhite, kWhite);
        ASSERT_EQ(renderer.Show(0, {0, 0, 800, 480}), 0u);
        EXPECT_EQ(Screen({&player, &renderer.Client()}).At(400, 240), kWhite);
    }
    EXPECT_TRUE(m_unit.Control().Idle());
    EXPECT_EQ(Screen({&player}).At(400, 240), kBlack);
}

// One program that opens the largest pictures on connection after connection runs out of its
// own share of the plane's memory; the rear camera's picture of another program is still had,
// and once the hog has gone its memory is had again.
TEST_F(VideoPlaneTest, OneProgramGetsOnlyItsShareOfThePlanesMemoryAndTheCamerasPictureIsHad)
{
    SetLayer3(true);
    auto player = Client(100);
    const auto keys = Painted(player, TopLevel("Keys", 0, 0, 800, 480), kKey);
    {
        std::vector<std::unique_ptr<Renderer>> hog;
        int had = 0;
        for (uint32_t tid = 101; tid < 105; ++tid) {
            hog.push_back(std::make_unique<Renderer>(Client(tid)));
            const uint32_t error = hog.back()->Open(board::kMaxVideoPictureSide, board::kMaxVideoPictureSide);
            if (error == 0) {
                ++had;
            } else {
                EXPECT_EQ(error, kErrorNotEnoughMemory);
            }
        }
        EXPECT_EQ(had, 1) << "a picture of the largest size, and no more";

        Renderer camera(ClientOfAnotherProcess(300));
        ASSERT_EQ(camera.Open(720, 480), 0u);
        camera.Paint(kWhite, kWhite);
        ASSERT_EQ(camera.Show(0, {0, 0, 800, 480}), 0u);
        EXPECT_EQ(Screen({&player, &camera.Client()}).At(400, 240), kWhite);
    }
    // Two programs of the largest pictures fill the plane's memory together.
    Renderer first(ClientOfAnotherProcess(400));
    Renderer second(ClientOfAnotherProcess(401));
    EXPECT_EQ(first.Open(board::kMaxVideoPictureSide, board::kMaxVideoPictureSide), 0u);
    EXPECT_EQ(second.Open(board::kMaxVideoPictureSide, board::kMaxVideoPictureSide), 0u) << "the hog's memory is free";
}

// What a client may get wrong: refused with an error, the connection kept, nothing shown.
TEST_F(VideoPlaneTest, BadSizesAndRectanglesAreRefusedAndChangeNothing)
{
    SetLayer3(true);
    auto player = Client(100);
    const auto keys = Painted(player, TopLevel("Keys", 0, 0, 800, 480), kKey);
    Renderer renderer(Client(101));
    EXPECT_EQ(renderer.Show(0, {0, 0, 10, 10}), kErrorInvalidParameter) << "no buffer yet";
    struct SizeCase {
        int32_t width, height;
    };
    for (const SizeCase c : {SizeCase{0, 10}, SizeCase{10, -1}, SizeCase{board::kMaxVideoPictureSide + 1, 1},
                             SizeCase{INT32_MIN, INT32_MIN}, SizeCase{1, INT32_MAX}}) {
        EXPECT_EQ(renderer.Open(c.width, c.height), kErrorInvalidParameter) << c.width << " x " << c.height;
    }
    ASSERT_EQ(renderer.Open(2, 2), 0u);
    renderer.Paint(kRed, kRed);
    ASSERT_EQ(renderer.Show(0, {300, 200, 100, 100}), 0u);
    for (const unit::Rect r : {unit::Rect{0, 0, 0, 10}, unit::Rect{0, 0, -5, 10}, unit::Rect{0, 0, INT32_MAX, 10},
                               unit::Rect{0, 0, 10, board::kMaxVideoTargetSide + 1}}) {
        EXPECT_EQ(renderer.Show(0, r), kErrorInvalidParameter)
            << r.x << "," << r.y << " " << r.width << " x " << r.height;
    }
    EXPECT_EQ(renderer.Show(0x7FFF0001, {0, 0, 10, 10}), kErrorInvalidWindowHandle);
    auto screen = Screen({&player, &renderer.Client()});
    EXPECT_EQ(screen.At(350, 250), kBlack) << "a show for a window that is gone hides the picture";
    // Far off the screen at either end: accepted, and nothing of it is seen.
    for (const unit::Rect r : {unit::Rect{INT32_MIN, INT32_MIN, 8192, 8192}, unit::Rect{INT32_MAX, 0, 8192, 10},
                               unit::Rect{INT32_MAX - 10, INT32_MAX - 10, 8192, 8192}}) {
        EXPECT_EQ(renderer.Show(0, r), 0u);
    }
    EXPECT_FALSE(renderer.Client().Closed(0)) << "mistakes are answered, not punished";
    ASSERT_EQ(renderer.Show(0, {0, 0, board::kMaxVideoTargetSide, board::kMaxVideoTargetSide}), 0u);
    screen = Screen({&player, &renderer.Client()});
    EXPECT_EQ(screen.At(799, 479), kRed);
}

// The stamps say whose picture is on the plane, where, and when each placement's first picture
// showed: a placement begins at a new target or window, or after the picture left the plane,
// and ends when the picture moves, is hidden, is hidden by its window, or its renderer goes.
TEST_F(VideoPlaneTest, StampsSayWhosePictureIsWhereSinceWhen)
{
    const auto realUs = [] {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    };
    const auto text = [](const unit::Rect& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
               std::to_string(r.height);
    };
    const auto showing = [&] {
        std::vector<PlaneStamp> on;
        for (const auto& p : m_unit.Control().PlaneStamps()) {
            if (p.showing) on.push_back(p);
        }
        return on;
    };
    SetLayer3(true);
    auto player = Client(100);
    uint32_t hwnd = 0;
    const auto window = Painted(player, TopLevel("VUDARU", 100, 40, 400, 300), kKey, &hwnd);
    const uint32_t child = Create(player, ChildOf(hwnd, 1, 10, 20, 200, 100));
    Renderer renderer(Client(101));
    ASSERT_EQ(renderer.Open(4, 2), 0u);
    EXPECT_TRUE(m_unit.Control().PlaneStamps().empty()) << "a buffer is no picture yet";

    const uint64_t unitFirst = m_unit.Control().ClockAdvance(1000);
    const uint64_t before = realUs();
    ASSERT_EQ(renderer.Show(child, {0, 0, 200, 100}), 0u);
    const uint64_t after = realUs();
    m_unit.Control().ClockAdvance(40);
    ASSERT_EQ(renderer.Show(child, {0, 0, 200, 100}), 0u);  // the same placement's next picture
    auto stamps = m_unit.Control().PlaneStamps();
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0].pid, static_cast<uint32_t>(::getpid()));
    EXPECT_EQ(stamps[0].program, program_invocation_short_name);
    EXPECT_EQ(stamps[0].hwnd, child);
    EXPECT_EQ(stamps[0].title, "VUDARU") << "the title of the child's top-level window";
    EXPECT_EQ(text(stamps[0].target), "110,60 200x100");
    EXPECT_EQ(text(stamps[0].shown), "110,60 200x100");
    EXPECT_EQ(stamps[0].unitMs, unitFirst) << "the first picture's time, not the last one's";
    EXPECT_GE(stamps[0].realUs, before);
    EXPECT_LE(stamps[0].realUs, after);
    EXPECT_TRUE(stamps[0].showing);

    // A second placement, on the screen itself and partly off it: the first one ends.
    const uint64_t unitSecond = m_unit.Control().ClockAdvance(500);
    ASSERT_EQ(renderer.Show(0, {700, 400, 200, 100}), 0u);
    stamps = m_unit.Control().PlaneStamps();
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_FALSE(stamps[0].showing);
    EXPECT_EQ(stamps[1].hwnd, 0u);
    EXPECT_EQ(stamps[1].title, "");
    EXPECT_EQ(text(stamps[1].target), "700,400 200x100");
    EXPECT_EQ(text(stamps[1].shown), "700,400 100x80");
    EXPECT_EQ(stamps[1].unitMs, unitSecond);
    EXPECT_GE(stamps[1].realUs, after);
    EXPECT_EQ(showing().size(), 1u);

    // Hidden, and shown again at the same place: a new first picture.
    renderer.Hide();
    EXPECT_TRUE(showing().empty());
    const uint64_t unitThird = m_unit.Control().ClockAdvance(300);
    ASSERT_EQ(renderer.Show(0, {700, 400, 200, 100}), 0u);
    ASSERT_EQ(showing().size(), 1u);
    EXPECT_EQ(showing()[0].unitMs, unitThird);

    // Behind a hidden window the picture is off the plane; shown again, it is a new placement.
    ASSERT_EQ(renderer.Show(child, {0, 0, 200, 100}), 0u);
    ASSERT_EQ(Show(player, hwnd, kSwHide), 0u);
    ASSERT_EQ(renderer.Show(child, {0, 0, 200, 100}), 0u);
    EXPECT_TRUE(showing().empty());
    ASSERT_EQ(Show(player, hwnd, kSwShowNormal), 0u);
    ASSERT_EQ(renderer.Show(child, {0, 0, 200, 100}), 0u);
    ASSERT_EQ(showing().size(), 1u);
    EXPECT_EQ(m_unit.Control().PlaneStamps().size(), 5u);

    // Two renderers at once; the one that goes leaves the list, its history stays.
    {
        Renderer other(Client(102));
        ASSERT_EQ(other.Open(2, 2), 0u);
        ASSERT_EQ(other.Show(0, {0, 0, 100, 100}), 0u);
        EXPECT_EQ(showing().size(), 2u);
    }
    Screen({&player, &renderer.Client()});  // once idle, unitd has seen the other one go
    stamps = showing();
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0].hwnd, child);
    player.Call<WindowDestroyedReply>(WindowDestroyed{child});
    EXPECT_TRUE(showing().empty()) << "its window is gone";

    // Only the newest placements are kept, and every one still on the plane, however old.
    Renderer steady(Client(103));
    ASSERT_EQ(steady.Open(2, 2), 0u);
    ASSERT_EQ(steady.Show(0, {600, 0, 100, 100}), 0u);
    for (int32_t i = 0; i < 70; ++i) ASSERT_EQ(renderer.Show(0, {i, 0, 100, 100}), 0u);
    ASSERT_EQ(steady.Show(0, {600, 0, 100, 100}), 0u);
    stamps = m_unit.Control().PlaneStamps();
    ASSERT_EQ(stamps.size(), 64u);
    EXPECT_EQ(stamps.back().target.x, 69) << "the steady one's next picture is no new placement";
    EXPECT_TRUE(stamps.back().showing);
    ASSERT_EQ(showing().size(), 2u);
    EXPECT_EQ(showing()[0].target.x, 600);
    EXPECT_EQ(stamps[1].target.x, 7);
}

}  // namespace
}  // namespace oz::test
