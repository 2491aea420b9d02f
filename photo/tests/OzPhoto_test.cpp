// OzPhoto on a headless unit with a manual clock and a recording "OzMain" stand-in: its life with
// the shell, the pages that decode on a worker, the storage keys and the wallpaper.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

#include "AppVocabulary.h"
#include "oz/unit/board_protocol.h"
#include "ozkernel.h"
#include "oztestunit.h"
#include "ozuser.h"
#include "standin_support.h"
#include "standin_unit.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace {

const fs::path kPictures = OZ_PHOTO_PICTURES;
const fs::path kGolden = OZ_PHOTO_GOLDEN_DIR;
constexpr int kThumbX[3] = {22, 297, 572};
constexpr int kThumbY[2] = {78, 256};
// The empty slot's fill and the accent of the selection ring, in RGB565.
constexpr uint16_t kNoImageFill = 0x0041;
constexpr uint16_t kAccent = 0x2C7F;

enum class Slot { Picture, NoImage, BigImage };

class OzPhotoTest : public oz::test::StandInUnit {
protected:
    // Lays the unit with `photos` (a folder of the test pictures) as "\SDMMC Card\PHOTO".
    void Boot(const fs::path& photos)
    {
        StartUnit({OZ_SKINS_DIR, {{"\\NAND Flash\\OzPhoto.exe", OZ_PHOTO_PROGRAM}}, [photos](const fs::path& root) {
                       fs::copy_file(kPictures / "custom.bmk", root / "NAND Flash" / "skin" / "OzMain" / "custom.bmk",
                                     fs::copy_options::overwrite_existing);
                       oz::test::Lay(root, "OzMessage");
                       fs::create_directories(root / "SDMMC Card" / "PHOTO");
                       if (!photos.empty())
                           fs::copy(photos, root / "SDMMC Card" / "PHOTO",
                                    fs::copy_options::recursive | fs::copy_options::overwrite_existing);
                   }});
    }

    void TearDown() override
    {
        ::unsetenv("OZ_PHOTO_HOLD");
        ::unsetenv("OZ_PHOTO_HOLD_SCAN");
        StandInUnit::TearDown();
    }

    // Starts the viewer and steps the clock until it told the shell it has loaded.
    HWND StartPhoto(const std::u16string& argument = u"")
    {
        const size_t loads = Count("msg OZ:MSG:M_LOAD_COMPLETE 5 0");
        Start(u"\\NAND Flash\\OzPhoto.exe", argument);
        WaitLoaded(APP_PHOTO, loads + 1);
        return FindWindow(nullptr, u"OzPhoto");
    }

    std::vector<std::string> Log(std::string_view window = "OzMain")
    {
        std::vector<std::string> lines;
        for (const auto& entry : oz::test::ReadLog(Root(), window)) lines.push_back(entry.what);
        return lines;
    }
    using StandInUnit::Count;
    size_t Count(const std::string& what, std::string_view window)
    {
        const auto lines = Log(window);
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), what));
    }

    void Key(HWND window, WPARAM key)
    {
        PostMessage(window, RegisterWindowMessage(OZMSG_KEYDOWN), key, 0);
        Settle();
    }

    Slot SlotShows(int slot) { return SlotShows(Control().Screenshot(), slot); }
    static Slot SlotShows(const oz::unitctl::ScreenPixels& screen, int slot)
    {
        const int x = kThumbX[slot % 3], y = kThumbY[slot / 3];
        if (screen.At(x + 30, y + 30) != kNoImageFill) return Slot::Picture;
        return (screen.At(x, y + 70) >> 11) > 20 ? Slot::BigImage : Slot::NoImage;
    }
    bool Selected(int slot)
    {
        const auto screen = Control().Screenshot();
        return screen.At(kThumbX[slot % 3] - 1, kThumbY[slot / 3] + 40) == kAccent;
    }

    template <class Condition>
    bool WaitFor(bool moveClock, Condition condition)
    {
        // Bounded by time, not by rounds: a screenshot costs far more in the sanitizer build.
        if (moveClock) return oz::test::WaitUntil(Control(), 10, condition);
        return oz::test::WaitUntil(condition, {.between = [this] { Settle(); }});
    }
    template <class Condition>
    bool WaitFor(Condition condition)
    {
        return WaitFor(false, condition);
    }
    // The wait dialog over a scan animates on the unit's clock, and its end waits for its thread:
    // the clock moves while the page is awaited.
    bool PageShows(std::vector<Slot> expected, bool moveClock = false)
    {
        const bool shown = WaitFor(moveClock, [&] {
            const auto screen = Control().Screenshot();
            for (int i = 0; i < 6; ++i)
                if (SlotShows(screen, i) != expected[static_cast<size_t>(i)]) return false;
            return true;
        });
        if (!shown) {
            const auto screen = Control().Screenshot();
            for (int i = 0; i < 6; ++i)
                ADD_FAILURE() << "slot " << i << " centre " << std::hex
                              << screen.At(kThumbX[i % 3] + 30, kThumbY[i / 3] + 30) << " edge "
                              << screen.At(kThumbX[i % 3], kThumbY[i / 3] + 70);
        }
        return shown;
    }
};

constexpr Slot P = Slot::Picture, N = Slot::NoImage, B = Slot::BigImage;

TEST_F(OzPhotoTest, FirstStartStoresTheDefaultFolderShowsAPageAndTellsTheShellItsExit)
{
    Boot(kPictures / "test" / "thirteen");
    ASSERT_FALSE(Control().GetString(u"OzPhoto", u"SubDirectory"));
    // Until the first load runs (the clock stands still) the window shows its start picture.
    Start(u"\\NAND Flash\\OzPhoto.exe");
    Control().WaitWindow("OzPhoto");
    Settle();
    EXPECT_TRUE(ScreenMatches(kGolden, "start"));
    WaitLoaded(APP_PHOTO, 1);
    const HWND photo = FindWindow(nullptr, u"OzPhoto");
    ASSERT_TRUE(photo);
    EXPECT_EQ(Control().GetString(u"OzPhoto", u"SubDirectory"), u"\\SDMMC Card\\PHOTO\\*.*");
    EXPECT_EQ(Count("msg OZ:MSG:APP_EXECUTE 5 0"), 1u);
    EXPECT_TRUE(PageShows({P, P, P, P, P, P}));
    EXPECT_TRUE(Selected(0));
    EXPECT_TRUE(ScreenMatches(kGolden, "page"));

    // Down to slot 5, then over the page's edge.
    for (int i = 0; i < 5; ++i) Key(photo, OZKEY_DOWN);
    EXPECT_TRUE(Selected(5));
    Key(photo, OZKEY_DOWN);
    EXPECT_TRUE(PageShows({P, P, P, P, P, P}));
    EXPECT_TRUE(Selected(0));
    // Next page: one picture and five empty slots.
    Control().Tap(366 + 32, 428 + 24);
    Settle();
    EXPECT_TRUE(PageShows({P, N, N, N, N, N}));

    Key(photo, OZKEY_BACK);
    Control().WaitWindow("OzPhoto", true);
    const auto lines = Log();
    const auto exit = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.starts_with("msg OZ:MSG:APP_EXIT 5 "); });
    const auto closed = std::find(lines.begin(), lines.end(), "msg OZ:MSG:M_CLOSE_COMPLETE 5 0");
    ASSERT_NE(exit, lines.end());
    ASSERT_NE(closed, lines.end());
    EXPECT_LT(exit, closed);
}

// Two taps on a thumbnail open the full view whether they come a second apart or quick enough to
// be a double click: the first selects the slot, the second opens its picture.
TEST_F(OzPhotoTest, TwoTapsOnAThumbnailOpenTheFullViewHoweverQuickTheSecondComes)
{
    Boot(kPictures / "test" / "thirteen");
    const HWND photo = StartPhoto();
    ASSERT_TRUE(PageShows({P, P, P, P, P, P}));
    const HWND view = FindWindow(nullptr, u"fullview");
    ASSERT_TRUE(view);
    const POINT slot1{kThumbX[1] + 102, kThumbY[0] + 70};
    for (const uint32_t gap : {1000u, 350u, 200u}) {
        SCOPED_TRACE(std::to_string(gap) + " ms apart");
        Advance(1000);
        Control().Tap(slot1.x, slot1.y);
        Settle();
        ASSERT_TRUE(Selected(1));
        ASSERT_FALSE(IsWindowVisible(view));
        Advance(gap);
        Control().Tap(slot1.x, slot1.y);
        Settle();
        // (Without it the back key below would end the viewer.)
        ASSERT_TRUE(IsWindowVisible(view));
        // Back on the page, slot 0 selected again.
        Key(photo, OZKEY_BACK);
        ASSERT_FALSE(IsWindowVisible(view));
        ASSERT_TRUE(PageShows({P, P, P, P, P, P}));
        Advance(1000);
        Control().Tap(kThumbX[0] + 102, kThumbY[0] + 70);
        Settle();
        ASSERT_TRUE(Selected(0));
    }
}

// The page and the full view each carry a task bar, and an audio update reaches each once,
// whether the shell sends it to the page or broadcasts it: without an earphone a bar's reading
// turns the earphone line off, one request a bar.
TEST_F(OzPhotoTest, AnAudioUpdateReachesBothTaskBarsOnce)
{
    constexpr uint32_t kGpioOff = 0xE200242C;
    Boot(kPictures / "test" / "thirteen");
    const HWND photo = StartPhoto();
    ASSERT_TRUE(photo);
    ASSERT_TRUE(FindWindow(nullptr, u"fullview"));
    Settle();
    for (const HWND to : {photo, HWND_BROADCAST}) {
        SCOPED_TRACE(to == photo ? "to the page" : "broadcast");
        const uint64_t mark = Control().LastLogSequence();
        PostMessage(to, RegisterWindowMessage(OZMSG_AUDIOUPDATE), AUDIO_UPDATE_OUTPUT, 0);
        Settle();
        size_t linesOff = 0;
        for (const auto& entry : Control().Log("TBT0:", mark)) linesOff += entry.code == kGpioOff ? 1 : 0;
        EXPECT_EQ(linesOff, 2u);
    }
}

// The captions' and the info line's backgrounds are read at their first paint and kept: a
// picture file changed later does not reach a caption that is drawn again.
TEST_F(OzPhotoTest, CaptionBackgroundsAreReadAtTheFirstPaintAndKept)
{
    Boot(kPictures / "test" / "thirteen");
    const HWND photo = StartPhoto();
    ASSERT_TRUE(photo);
    Settle();
    ASSERT_TRUE(Selected(0));
    // The right ends of the first two captions (skin rectangles 60-227 and 335-502, rows 52-76)
    // and of the info line (120-680, rows 398-424), where no text reaches.
    constexpr POINT kLit{225, 54}, kPlain{500, 54}, kInfo{678, 400};
    const auto before = Control().Screenshot();
    // Pure red pictures in place of the three backgrounds.
    const auto red = [](int width, int height) {
        const auto put = [](std::string& to, uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) to.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
        };
        const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
        std::string bytes = "BM";
        for (uint32_t v : {54 + stride * static_cast<uint32_t>(height), 0u, 54u, 40u, static_cast<uint32_t>(width),
                           static_cast<uint32_t>(height)})
            put(bytes, v, 4);
        put(bytes, 1, 2);
        put(bytes, 24, 2);
        for (int i = 0; i < 6; ++i) put(bytes, 0, 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) put(bytes, 0xFF0000, 3);
            bytes.resize(bytes.size() + (stride - static_cast<uint32_t>(width) * 3), '\0');
        }
        return bytes;
    };
    const fs::path pictures = Root() / "NAND Flash" / "skin" / "OzPhoto" / "img";
    for (const char* name : {"filename_N.bmp", "filename_A.bmp", "background1.bmp"})
        std::ofstream(pictures / name, std::ios::binary | std::ios::trunc) << red(800, 60);
    // The selection moves on: both captions and the info line are drawn again.
    Key(photo, OZKEY_DOWN);
    ASSERT_TRUE(Selected(1));
    const auto after = Control().Screenshot();
    constexpr uint16_t kRed565 = 0xF800;
    EXPECT_EQ(after.At(kLit.x, kLit.y), before.At(kPlain.x, kPlain.y)) << "the first caption, now plain";
    EXPECT_EQ(after.At(kPlain.x, kPlain.y), before.At(kLit.x, kLit.y)) << "the second caption, now lit";
    EXPECT_EQ(after.At(kInfo.x, kInfo.y), before.At(kInfo.x, kInfo.y)) << "the info line";
    for (const POINT p : {kLit, kPlain, kInfo}) EXPECT_NE(after.At(p.x, p.y), kRed565);
}

TEST_F(OzPhotoTest, AStartWithAPictureOpensItWithoutTouchingTheStoredFolder)
{
    Boot(kPictures / "test" / "thirteen");
    ASSERT_TRUE(Control().SetString(u"OzPhoto", u"SubDirectory", u"\\SDMMC Card\\ELSEWHERE\\*.*"));
    StartPhoto(u"\\SDMMC Card\\PHOTO\\p08.jpg");
    Control().WaitWindow("fullview");
    EXPECT_TRUE(IsWindowVisible(FindWindow(nullptr, u"fullview")));
    EXPECT_EQ(Control().GetString(u"OzPhoto", u"SubDirectory"), u"\\SDMMC Card\\ELSEWHERE\\*.*");

    // A second start without argument raises it and tells the shell the picture does not cover
    // the screen (the full view is not in full-screen mode).
    Start(u"\\NAND Flash\\OzPhoto.exe", u"");
    EXPECT_TRUE(WaitFor([&] { return Count("msg OZ:MSG:ACTIVE 5 0") == 1; }));
    EXPECT_EQ(Count("msg OZ:MSG:ACTIVE 5 1"), 0u);
}

TEST_F(OzPhotoTest, AStartWithAPictureDuringTheFirstScanEndsTheFirstInstanceWithItsWindow)
{
    ::setenv("OZ_PHOTO_HOLD_SCAN", "\\NAND Flash\\hold", 1);
    Boot(kPictures / "test" / "thirteen");
    std::ofstream(Root() / "NAND Flash" / "hold") << "held\n";
    const HANDLE first = Start(u"\\NAND Flash\\OzPhoto.exe");
    const uint32_t firstWindow = Control().WaitWindow("OzPhoto");
    Settle();
    Control().ClockAdvance(1);  // the first load's scan begins, and is held
    Settle();

    Start(u"\\NAND Flash\\OzPhoto.exe", u"\\SDMMC Card\\PHOTO\\p08.jpg");
    ASSERT_TRUE(WaitFor([&] {
        const HWND now = FindWindow(nullptr, u"OzPhoto");
        return now && reinterpret_cast<uintptr_t>(now) != firstWindow;
    }));
    // Its window gone, the first instance ends without waiting for its scan.
    EXPECT_EQ(WaitForSingleObject(first, 10000), WAIT_OBJECT_0);
    fs::remove(Root() / "NAND Flash" / "hold");
    WaitLoaded(APP_PHOTO, 1);
    Control().WaitWindow("fullview");
    Settle();
    std::vector<uint32_t> views;
    for (const auto& window : Control().Windows())
        if (window.title == "fullview") views.push_back(window.pid);
    EXPECT_EQ(views.size(), 1u);
}

TEST_F(OzPhotoTest, AHeldDecodeBlocksNeitherSentMessagesNorKeysAndTheNewestPageWins)
{
    ::setenv("OZ_PHOTO_HOLD", "\\NAND Flash\\hold", 1);
    Boot(kPictures / "test" / "thirteen");
    std::ofstream(Root() / "NAND Flash" / "hold") << "held\n";
    const HWND photo = StartPhoto();
    ASSERT_TRUE(photo);
    EXPECT_TRUE(PageShows({N, N, N, N, N, N}));

    // Another process's sent message is answered at once, and a key moves the selection.
    DWORD_PTR answer = 1;
    EXPECT_TRUE(SendMessageTimeout(photo, RegisterWindowMessage(u"OZ:MSG:PAUSE"), 0, 0, SMTO_NORMAL, 5000, &answer));
    EXPECT_EQ(answer, 0u);
    Key(photo, OZKEY_DOWN);
    EXPECT_TRUE(Selected(1));

    // Two page changes while the first picture is still held (the clock moves between the taps,
    // or the second would be a double click): only the last page lands.
    Control().Tap(366 + 32, 428 + 24);
    Advance(1000);
    Control().Tap(366 + 32, 428 + 24);
    Settle();
    fs::remove(Root() / "NAND Flash" / "hold");
    EXPECT_TRUE(PageShows({P, N, N, N, N, N}));
}

TEST_F(OzPhotoTest, CorruptOversizedAndRefusedPicturesShowTheBigImagePicture)
{
    Boot({});
    const fs::path photos = Root() / "SDMMC Card" / "PHOTO";
    for (const char* bad : {"empty.jpg", "huge.jpg", "lying.bmp", "text.jpg", "truncated.jpg"})
        fs::copy_file(kPictures / "test" / "bad" / bad, photos / bad);
    fs::copy_file(kPictures / "test" / "sizes" / "j4000x3000.jpg", photos / "z4000.jpg");
    StartPhoto();
    EXPECT_TRUE(PageShows({B, B, B, B, B, B}));
}

TEST_F(OzPhotoTest, StorageKeysEmptyAndRefillThePageAndAnswerOnlyItsOwnBox)
{
    Boot(kPictures / "test" / "thirteen");
    const HWND photo = StartPhoto();
    EXPECT_TRUE(PageShows({P, P, P, P, P, P}));

    Key(photo, OZKEY_SD_OUT);
    EXPECT_TRUE(PageShows({N, N, N, N, N, N}));
    // The card comes back: the folder is scanned anew 1.5 s later, on the unit's clock.
    Key(photo, OZKEY_SD_IN);
    Advance(1499);
    EXPECT_EQ(SlotShows(0), Slot::NoImage);
    Control().ClockAdvance(1);
    EXPECT_TRUE(PageShows({P, P, P, P, P, P}, true));
    Settle();
    EXPECT_TRUE(Selected(0));
    // The other medium's keys change nothing.
    Key(photo, OZKEY_USB_OUT);
    EXPECT_EQ(SlotShows(0), Slot::Picture);

    // Another program's question (the file manager's delete) stays unanswered: the keys reach
    // every program.
    Start(u"\\NAND Flash\\OzMessage.exe", u"");
    Control().WaitWindow("OzMessage");
    Key(photo, OZKEY_SD_OUT);
    Key(photo, OZKEY_USB_IN);
    EXPECT_EQ(Count("msg OZ:MSG:KEYDOWN 126 0", "OzMessage"), 0u);
}

TEST_F(OzPhotoTest, WithoutTheCardNoSystemPictureIsListedAndTheCardBringsBackItsFolder)
{
    Boot({});
    fs::copy_file(kPictures / "test" / "sizes" / "j640x480.jpg", Root() / "SDMMC Card" / "PHOTO" / "one.jpg");
    ASSERT_TRUE(Control().SetString(u"OzPhoto", u"SubDirectory", u"\\SDMMC Card\\PHOTO\\*.*"));
    Control().BoardInput(oz::unit::board::kBoardSdCard, false);
    // The root holds the skins' pictures in "NAND Flash" and a picture in "Windows": neither is
    // a photo.
    fs::create_directories(Root() / "Windows");
    fs::copy_file(kPictures / "test" / "sizes" / "j640x480.jpg", Root() / "Windows" / "system.jpg");
    const HWND photo = StartPhoto();
    EXPECT_TRUE(PageShows({N, N, N, N, N, N}));
    EXPECT_TRUE(ScreenMatches(kGolden, "no-card"));

    Control().BoardInput(oz::unit::board::kBoardSdCard, true);
    Key(photo, OZKEY_SD_IN);
    Advance(1500);
    EXPECT_TRUE(PageShows({P, N, N, N, N, N}, true));
    EXPECT_EQ(Control().GetString(u"OzPhoto", u"SubDirectory"), u"\\SDMMC Card\\PHOTO\\*.*");
}

// ---- The full view, the slide show and the wallpaper ------------------------------------------

constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kBlack = 0x0000;
// The full view's picture control: (0, 43) 800 × 396; its middle row and column on the screen.
constexpr int kViewTop = 43;
constexpr int kViewRow = kViewTop + 198;
constexpr int kViewColumn = 400;

struct Span {
    int first = -1, last = -1;
    bool operator==(const Span&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Span& s) { return out << '[' << s.first << ", " << s.last << ']'; }

// The columns of row y (or, across, the rows of column x inside [from, to)) that are not the
// background: where the picture lies.
Span RowSpan(const oz::unitctl::ScreenPixels& screen, int y, uint16_t background)
{
    Span span;
    for (int x = 0; x < screen.width; ++x)
        if (screen.At(x, y) != background) {
            if (span.first < 0) span.first = x;
            span.last = x;
        }
    return span;
}
Span ColumnSpan(const oz::unitctl::ScreenPixels& screen, int x, int from, int to, uint16_t background)
{
    Span span;
    for (int y = from; y < to; ++y)
        if (screen.At(x, y) != background) {
            if (span.first < 0) span.first = y;
            span.last = y;
        }
    return span;
}
std::vector<uint16_t> Row(const oz::unitctl::ScreenPixels& screen, int y)
{
    return {screen.pixels.begin() + y * screen.width, screen.pixels.begin() + (y + 1) * screen.width};
}
// The full view's picture area alone (the path and the zoom text above it move on their own).
std::vector<uint16_t> ViewArea(const oz::unitctl::ScreenPixels& screen)
{
    return {screen.pixels.begin() + kViewTop * screen.width, screen.pixels.begin() + (kViewTop + 396) * screen.width};
}

class OzPhotoViewTest : public OzPhotoTest {
protected:
    // The card's photo folder with these test pictures under new names.
    void Lay(std::initializer_list<std::pair<const char*, const char*>> pictures)
    {
        const fs::path photos = Root() / "SDMMC Card" / "PHOTO";
        for (const auto& [name, source] : pictures) {
            fs::create_directories((photos / fs::u8path(name)).parent_path());
            fs::copy_file(kPictures / "test" / source, photos / fs::u8path(name), fs::copy_options::overwrite_existing);
        }
    }
    // A tap or a drag the unit's clock keeps apart from the last one (a press within 500 ms of
    // it would be a double click).
    void Tap(int x, int y)
    {
        Advance(501);
        Control().Tap(x, y);
        Settle();
    }
    void Drag(int x, int y, int dx, int dy)
    {
        Advance(501);
        Control().Press(x, y);
        Settle();  // the picture takes the finger (and holds it) before it moves
        Control().Move(x + dx, y + dy);
        Control().Release(x + dx, y + dy);
        Settle();
    }
    Span ViewRowSpan(uint16_t background = kWhite) { return RowSpan(Control().Screenshot(), kViewRow, background); }
    Span ViewColumnSpan() { return ColumnSpan(Control().Screenshot(), kViewColumn, kViewTop, kViewTop + 396, kWhite); }
    size_t Active(int flag) { return Count("msg OZ:MSG:ACTIVE 5 " + std::to_string(flag)); }

public:
    // What the wallpaper helper needs of the fixture.
    using OzPhotoTest::Control;
    using OzPhotoTest::Key;
    using OzPhotoTest::Settle;
    using OzPhotoTest::WaitFor;
    void TapAt(int x, int y) { Tap(x, y); }
    size_t CountLine(const std::string& what) { return Count(what); }
};

// The full view's buttons (centres).
constexpr POINT kZoomIn{249, 460}, kZoomOut{348, 460}, kRotate{447, 460}, kFullScreen{546, 460}, kPrev{51, 460},
    kNext{150, 460}, kSetWallpaper{645, 460};

TEST_F(OzPhotoViewTest, FullViewFitsZoomsPansTurnsStepsAndScrollsItsPath)
{
    Boot({});
    Lay({{"a.jpg", "sizes/j1600x1200.jpg"},
         {"b.jpg", "sizes/j1200x1600.jpg"},
         {"zz a folder whose name is far too long for the path line/d.jpg", "sizes/j640x480.jpg"}});
    StartPhoto(u"\\SDMMC Card\\PHOTO\\a.jpg");
    Control().WaitWindow("fullview");
    Settle();
    // 1600 × 1200 in 800 × 396: 528 × 396 at (136, 0) on a white ground.
    EXPECT_EQ(ViewRowSpan(), (Span{136, 663}));
    EXPECT_EQ(ViewColumnSpan(), (Span{43, 438}));
    EXPECT_TRUE(ScreenMatches(kGolden, "fullview"));

    // Seven steps out: six shrink by 0.8 about the middle, the seventh does nothing.
    for (int i = 0; i < 7; ++i) Tap(kZoomOut.x, kZoomOut.y);
    EXPECT_EQ(ViewRowSpan(), (Span{332, 468}));
    EXPECT_EQ(ViewColumnSpan(), (Span{kViewTop + 147, kViewTop + 147 + 101}));

    // Stepping on and back fits the picture anew; one step in is × 1.2, three are wider than the
    // view on both axes.
    Tap(kNext.x, kNext.y);
    Tap(kPrev.x, kPrev.y);
    EXPECT_EQ(ViewRowSpan(), (Span{136, 663}));
    Tap(kZoomIn.x, kZoomIn.y);
    EXPECT_EQ(ViewRowSpan(), (Span{84, 716}));
    Tap(kZoomIn.x, kZoomIn.y);
    Tap(kZoomIn.x, kZoomIn.y);
    EXPECT_EQ(ViewRowSpan(), (Span{0, 799}));
    EXPECT_EQ(ViewColumnSpan(), (Span{43, 438}));

    // A drag moves the picture (910 wide at x -55) with the finger, but never so far that an edge
    // comes inside the view.
    const auto before = Row(Control().Screenshot(), kViewRow);
    const auto shifted = [&](int by) {
        const auto now = Row(Control().Screenshot(), kViewRow);
        for (int x = std::max(0, by); x < std::min(800, 800 + by); ++x)
            if (now[static_cast<size_t>(x)] != before[static_cast<size_t>(x - by)]) return false;
        return true;
    };
    Drag(400, 240, 30, 0);
    EXPECT_TRUE(shifted(30));
    Drag(400, 240, 100, 0);
    EXPECT_TRUE(shifted(55));
    EXPECT_EQ(ViewRowSpan(), (Span{0, 799}));
    Drag(400, 240, -500, 0);
    EXPECT_TRUE(shifted(-55));
    EXPECT_EQ(ViewRowSpan(), (Span{0, 799}));

    // Full screen: the picture fitted to 800 × 480 on black, the shell told both ways; a tap in the
    // middle band comes back.
    const size_t covering = Active(1), uncovered = Active(0);
    Tap(kFullScreen.x, kFullScreen.y);
    EXPECT_EQ(RowSpan(Control().Screenshot(), 240, kBlack), (Span{80, 719}));
    EXPECT_EQ(ColumnSpan(Control().Screenshot(), 400, 0, 480, kBlack), (Span{0, 479}));
    EXPECT_TRUE(ScreenMatches(kGolden, "fullscreen"));
    EXPECT_TRUE(WaitFor([&] { return Active(1) == covering + 1; }));
    Tap(400, 240);
    EXPECT_EQ(ViewRowSpan(), (Span{136, 663}));
    EXPECT_TRUE(WaitFor([&] { return Active(0) == uncovered + 1; }));

    // The quarter turn swaps the size about the middle: 396 × 528.
    Tap(kRotate.x, kRotate.y);
    EXPECT_EQ(ViewRowSpan(), (Span{202, 597}));
    EXPECT_EQ(ViewColumnSpan(), (Span{43, 438}));

    // Stepping stops at both ends of the list.
    const auto first = ViewArea(Control().Screenshot());
    Tap(kPrev.x, kPrev.y);
    EXPECT_EQ(ViewArea(Control().Screenshot()), first);
    Tap(kNext.x, kNext.y);
    // 1200 × 1600: 297 × 396 at x 251.
    EXPECT_EQ(ViewRowSpan(), (Span{251, 547}));
    Tap(kNext.x, kNext.y);
    const auto last = ViewArea(Control().Screenshot());
    Tap(kNext.x, kNext.y);
    EXPECT_EQ(ViewArea(Control().Screenshot()), last);

    // The path line: a long path scrolls 5 px left every 200 ms; a short one stays.
    const auto pathLine = [&] {
        const auto screen = Control().Screenshot();
        std::vector<uint16_t> line;
        for (int y = 4; y < 38; ++y)
            for (int x = 88; x < 508; ++x) line.push_back(screen.At(x, y));
        return line;
    };
    const auto longPath = pathLine();
    EXPECT_GT(std::count(longPath.begin(), longPath.end(), kWhite), 20);
    Advance(200);
    const auto scrolled = pathLine();
    EXPECT_NE(scrolled, longPath);
    bool byFive = true;
    for (size_t row = 0; row < 34; ++row)
        for (size_t x = 0; x + 5 < 420; ++x) byFive = byFive && scrolled[row * 420 + x] == longPath[row * 420 + x + 5];
    EXPECT_TRUE(byFive);
    Tap(kPrev.x, kPrev.y);
    Tap(kPrev.x, kPrev.y);
    const auto shortPath = pathLine();
    EXPECT_GT(std::count(shortPath.begin(), shortPath.end(), kWhite), 20);
    Advance(400);
    EXPECT_EQ(pathLine(), shortPath);
}

TEST_F(OzPhotoViewTest, ATurnedPictureKeepsItsShapeWhenFittedAgain)
{
    Boot({});
    Lay({{"a.jpg", "sizes/j1600x1200.jpg"}});
    StartPhoto(u"\\SDMMC Card\\PHOTO\\a.jpg");
    Control().WaitWindow("fullview");
    Settle();
    Tap(kRotate.x, kRotate.y);
    EXPECT_EQ(ViewRowSpan(), (Span{202, 597}));

    // Turned, the picture is 1200 × 1600: 360 × 480 from x 220 over the whole screen, 297 × 396
    // from x 251 in the view; the zoom line follows.
    Tap(kFullScreen.x, kFullScreen.y);
    EXPECT_EQ(RowSpan(Control().Screenshot(), 240, kBlack), (Span{220, 579}));
    EXPECT_EQ(ColumnSpan(Control().Screenshot(), 400, 0, 480, kBlack), (Span{0, 479}));
    EXPECT_TRUE(ScreenMatches(kGolden, "turned-fullscreen"));
    Tap(400, 240);
    EXPECT_EQ(ViewRowSpan(), (Span{251, 547}));
    EXPECT_EQ(ViewColumnSpan(), (Span{43, 438}));
    EXPECT_TRUE(ScreenMatches(kGolden, "turned-fullview"));
}

// Counts the reads of a host file: each opening of it that read anything.
class ReadCounter {
public:
    explicit ReadCounter(const fs::path& file) : m_fd(inotify_init1(IN_NONBLOCK))
    {
        inotify_add_watch(m_fd, file.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE);
    }
    ~ReadCounter() { close(m_fd); }
    ReadCounter(const ReadCounter&) = delete;
    ReadCounter& operator=(const ReadCounter&) = delete;

    // The openings that read, since the last call.
    int Take()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN) m_bRead = false;
                if ((event->mask & IN_ACCESS) && !m_bRead) {
                    m_bRead = true;
                    ++m_nReads;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return std::exchange(m_nReads, 0);
    }

private:
    int m_fd;
    bool m_bRead = false;
    int m_nReads = 0;
};

TEST_F(OzPhotoViewTest, EachFullViewPictureIsDecodedOnce)
{
    Boot({});
    Lay({{"a.jpg", "sizes/j1600x1200.jpg"}, {"b.jpg", "sizes/j1200x1600.jpg"}});
    const HWND photo = StartPhoto();
    ASSERT_TRUE(PageShows({P, P, N, N, N, N}));
    const fs::path folder = Root() / "SDMMC Card" / "PHOTO";
    ReadCounter a(folder / "a.jpg"), b(folder / "b.jpg");

    // A load reads the file twice (its header, then the whole file); a step probes the picture at
    // 10 × 10 first, with one read more.
    Key(photo, OZKEY_OK);
    Control().WaitWindow("fullview");
    Settle();
    EXPECT_EQ(a.Take(), 2);
    Key(photo, OZKEY_DOWN);
    EXPECT_EQ(b.Take(), 3);
    EXPECT_EQ(ViewRowSpan(), (Span{251, 547}));
}

// The empty slot's picture is decoded and scaled once for the program's run, not again for
// each slot at every page build: the first page shows it in five slots, and the card's removal
// in all six.
TEST_F(OzPhotoViewTest, TheEmptySlotsPictureIsReadOnce)
{
    Boot({});
    Lay({{"a.jpg", "sizes/j1600x1200.jpg"}});
    ReadCounter noImage(Root() / "NAND Flash" / "skin" / "OzPhoto" / "img" / "noimage.bmp");
    const HWND photo = StartPhoto();
    ASSERT_TRUE(PageShows({P, N, N, N, N, N}));
    Key(photo, OZKEY_SD_OUT);
    ASSERT_TRUE(PageShows({N, N, N, N, N, N}));
    EXPECT_EQ(noImage.Take(), 1);
}

// The slide show's pictures told apart on the screen by the column 150 of the middle row: a 4 : 3
// picture (640 × 480 from 80) covers it, a 3 : 4 one (360 × 480 from 220) does not.
enum class Slide { Landscape, Portrait };
Slide SlideShows(const oz::unitctl::ScreenPixels& screen)
{
    return screen.At(150, 240) != kBlack ? Slide::Landscape : Slide::Portrait;
}
constexpr POINT kSlideButton{494, 452};

TEST_F(OzPhotoViewTest, SlideShowStepsOnItsIntervalWrapsAndEndsByKeysAndTaps)
{
    Boot({});
    Lay({{"a.jpg", "sizes/j1600x1200.jpg"},
         {"b.jpg", "sizes/j1200x1600.jpg"},
         {"c.gif", "sizes/g320x240.gif"},
         {"d.jpg", "sizes/j1200x1600.jpg"}});
    const HWND photo = StartPhoto();
    ASSERT_TRUE(PageShows({P, P, P, P, N, N}));
    const auto slide = [&] { return SlideShows(Control().Screenshot()); };

    // "SlideTime" missing: a picture a second, in list order, from the selected one and round.
    Tap(kSlideButton.x, kSlideButton.y);
    Control().WaitWindow("SlideDlg");
    Settle();
    EXPECT_EQ(Active(1), 1u);
    EXPECT_EQ(slide(), Slide::Landscape);
    EXPECT_TRUE(ScreenMatches(kGolden, "slide"));
    Advance(999);
    EXPECT_EQ(slide(), Slide::Landscape);
    Advance(1);
    EXPECT_EQ(slide(), Slide::Portrait);
    Advance(1000);
    EXPECT_EQ(slide(), Slide::Landscape);
    Advance(1000);
    EXPECT_EQ(slide(), Slide::Portrait);
    Advance(1000);
    EXPECT_EQ(slide(), Slide::Landscape);
    // Keys 38 and 40 change nothing.
    Key(photo, OZKEY_UP);
    Key(photo, OZKEY_DOWN);
    EXPECT_EQ(slide(), Slide::Landscape);
    ASSERT_TRUE(FindWindow(nullptr, u"SlideDlg"));

    // A changed interval takes effect at once: the picture shown stays the whole new interval.
    ASSERT_TRUE(Control().SetNumber(u"OzPhoto", u"SlideTime", 3));
    Advance(500);
    PostMessage(photo, RegisterWindowMessage(OZMSG_OPTIONUPDATE), 0, 0);
    Settle();
    Advance(2999);
    EXPECT_EQ(slide(), Slide::Landscape);
    Advance(1);
    EXPECT_EQ(slide(), Slide::Portrait);

    // Every way out ends it and tells the shell; "SlideTime" 0 counts as a second.
    ASSERT_TRUE(Control().SetNumber(u"OzPhoto", u"SlideTime", 0));
    const std::pair<const char*, std::function<void()>> ends[] = {
        {"OK", [&] { Key(photo, OZKEY_OK); }},
        {"back", [&] { Key(photo, OZKEY_BACK); }},
        {"card out", [&] { Key(photo, OZKEY_SD_OUT); }},
        {"tap", [&] { Tap(400, 240); }},
    };
    size_t shown = Active(1);
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        if (FindWindow(nullptr, u"SlideDlg")) {
            end();
            Control().WaitWindow("SlideDlg", true);
            EXPECT_TRUE(WaitFor([&] { return Active(0) == shown; }));
        }
        // The next command more than 400 ms after the last.
        Advance(500);
        if (std::string_view(name) == "tap") break;
        Tap(kSlideButton.x, kSlideButton.y);
        Control().WaitWindow("SlideDlg");
        Settle();
        EXPECT_EQ(Active(1), ++shown);
        const Slide at = slide();
        Advance(1000);
        EXPECT_NE(slide(), at);
    }
}

TEST_F(OzPhotoViewTest, TwoSlideCommandsWithin400MsRunOnce)
{
    Boot({});
    Lay({{"a.jpg", "sizes/j1600x1200.jpg"}});
    const HWND photo = StartPhoto();
    ASSERT_TRUE(PageShows({P, N, N, N, N, N}));
    Advance(500);
    PostMessage(photo, WM_COMMAND, 1009, 0);
    PostMessage(photo, WM_COMMAND, 1009, 0);
    Control().WaitWindow("SlideDlg");
    Settle();
    EXPECT_EQ(Active(1), 1u);
    // One picture: it comes again each interval, and the show goes on.
    Advance(1000);
    EXPECT_EQ(SlideShows(Control().Screenshot()), Slide::Landscape);
    Key(photo, OZKEY_OK);
    Control().WaitWindow("SlideDlg", true);
    Settle();
    EXPECT_FALSE(FindWindow(nullptr, u"SlideDlg"));
    EXPECT_EQ(Active(1), 1u);
}

// The stand-in logs "OZ:MSG:SCREENSAVER_UPDATE" (3, 0) by its number.
std::string ScreensaverUpdate()
{
    char line[40];
    std::snprintf(line, sizeof line, "msg 0x%04X 3 0", RegisterWindowMessage(OZMSG_SCREENSAVER_UPDATE));
    return line;
}

// The wallpaper command from the page, on the selected picture: the question answered with `key`,
// then (accepted) the notice that closes itself a second later and, on a failed store, the
// critical box, which is closed. Returns whether that critical box came.
bool StoreWallpaperFromPage(OzPhotoViewTest& t, HWND photo, WPARAM key)
{
    t.TapAt(612, 452);
    t.Control().WaitWindow("OzMessage");
    const HWND question = FindWindow(nullptr, u"OzMessage");
    t.Key(photo, key);
    EXPECT_TRUE(t.WaitFor([&] { return !IsWindow(question); }));
    if (key != OZKEY_OK) return false;
    // The notice, then either the end of the command or the critical box.
    HWND notice = nullptr, critical = nullptr;
    const size_t updates = t.CountLine(ScreensaverUpdate());
    EXPECT_TRUE(t.WaitFor(true, [&] {
        const HWND box = FindWindow(nullptr, u"OzMessage");
        if (box && !notice) notice = box;
        if (box && notice && box != notice) critical = box;
        return critical || (notice && !box && t.CountLine(ScreensaverUpdate()) > updates);
    }));
    if (!critical) return false;
    t.Settle();
    t.Key(photo, OZKEY_OK);
    EXPECT_TRUE(t.WaitFor([&] { return !IsWindow(critical); }));
    return true;
}

std::vector<uint8_t> ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(OzPhotoViewTest, WallpaperIsStoredByteExactOrLeavesEverythingAsItWas)
{
    Boot({});
    Lay({{"w.bmp", "wallpaper/pattern.bmp"}, {"x.jpg", "bad/text.jpg"}});
    const fs::path wallpaper = Root() / "NAND Flash" / "skin" / "OzMain" / "custom.bmk";
    ASSERT_TRUE(SetFileAttributes(u"\\SDMMC Card\\PHOTO\\w.bmp", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    const DWORD attributes = GetFileAttributes(u"\\SDMMC Card\\PHOTO\\w.bmp");
    ASSERT_TRUE(Control().SetNumber(u"OzSetup", u"ScreenSaver", 1));
    const HWND photo = StartPhoto();
    ASSERT_TRUE(PageShows({P, B, N, N, N, N}));
    const auto shipped = ReadBytes(wallpaper);

    // Refused: nothing changes.
    EXPECT_FALSE(StoreWallpaperFromPage(*this, photo, OZKEY_BACK));
    EXPECT_EQ(ReadBytes(wallpaper), shipped);
    EXPECT_EQ(Control().GetNumber(u"OzSetup", u"ScreenSaver"), 1u);
    EXPECT_EQ(CountLine(ScreensaverUpdate()), 0u);

    // Accepted: the pattern stretched to 800 × 480, top row first, in 5-5-5, behind a 58-byte header.
    EXPECT_FALSE(StoreWallpaperFromPage(*this, photo, OZKEY_OK));
    const auto stored = ReadBytes(wallpaper);
    const auto source = ReadBytes(kPictures / "test" / "wallpaper" / "pattern.bmp");
    std::vector<uint8_t> expected(768058);
    const auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) expected[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    };
    expected[0] = 'B';
    expected[1] = 'M';
    put(2, 768058, 4);
    put(10, 58, 4);
    put(14, 40, 4);
    put(18, 800, 4);
    put(22, static_cast<uint32_t>(-480), 4);
    put(26, 1, 2);
    put(28, 16, 2);
    put(34, 768000, 4);
    for (size_t y = 0; y < 480; ++y)
        for (size_t x = 0; x < 800; ++x) {
            // The 400 × 240 source is a 24-bit BMP stored bottom-up.
            const uint8_t* p = &source[54 + (239 - y / 2) * 1200 + (x / 2) * 3];
            put(58 + y * 1600 + x * 2, static_cast<uint32_t>((p[2] >> 3) << 10 | (p[1] >> 3) << 5 | (p[0] >> 3)), 2);
        }
    ASSERT_EQ(stored.size(), expected.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + 58, expected.begin()));
    size_t wrong = 0;
    for (size_t i = 58; i < stored.size(); ++i) wrong += stored[i] != expected[i];
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(Control().GetNumber(u"OzSetup", u"ScreenSaver"), 3u);
    EXPECT_EQ(CountLine(ScreensaverUpdate()), 1u);
    // The user's picture keeps its attributes.
    EXPECT_EQ(GetFileAttributes(u"\\SDMMC Card\\PHOTO\\w.bmp"), attributes);

    // Failures show the critical box and leave the file, the setting and the shell as they were:
    // a source that does not decode, then a wallpaper file that cannot be written.
    ASSERT_TRUE(Control().SetNumber(u"OzSetup", u"ScreenSaver", 1));
    Key(photo, OZKEY_DOWN);
    EXPECT_TRUE(StoreWallpaperFromPage(*this, photo, OZKEY_OK));
    Key(photo, OZKEY_UP);
    fs::permissions(wallpaper, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_TRUE(StoreWallpaperFromPage(*this, photo, OZKEY_OK));
    EXPECT_EQ(ReadBytes(wallpaper), stored);
    EXPECT_EQ(Control().GetNumber(u"OzSetup", u"ScreenSaver"), 1u);
    EXPECT_EQ(CountLine(ScreensaverUpdate()), 1u);
}

}  // namespace
