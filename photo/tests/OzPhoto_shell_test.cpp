// OzPhoto started by the real shell on a headless unit with a manual clock: the wallpaper it
// stores (from the page or from the full view) shows on the shell's home menu, and the shell's
// menu key ends its slide show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppVocabulary.h"
#include "shell_unit.h"

namespace fs = std::filesystem;

namespace {

using oz::test::kMenuButton;
using oz::test::ShellUnit;

const fs::path kPictures = OZ_PHOTO_PICTURES;
// The photo button's place on the home menu, the page's first thumbnail and its buttons, the full
// view's wallpaper button.
constexpr POINT kPhotoButton = kMenuButton[5];
constexpr POINT kFirstThumbnail{22 + 100, 78 + 70}, kSlideButton{494, 452}, kPageWallpaper{612, 452},
    kViewWallpaper{645, 460};
// The hardware keys the shell takes: OK, and the menu key's event.
constexpr uint32_t kVkOk = 0x7E, kMenuKey = 0x2000;
// The empty slot's fill and the accent of the selection ring, in RGB565.
constexpr uint16_t kNoImageFill = 0x0041, kAccent = 0x2C7F;

class OzPhotoWithTheShell : public ::testing::Test {
protected:
    // The viewer and the shell's wallpaper file as shipped, these test pictures on the card.
    void Lay(std::initializer_list<std::pair<const char*, const char*>> pictures)
    {
        m_shell.LayAt("\\NAND Flash\\OzPhoto.exe", OZ_PHOTO_PROGRAM);
        fs::copy_file(kPictures / "custom.bmk", m_shell.Root() / "NAND Flash" / "skin" / "OzMain" / "custom.bmk",
                      fs::copy_options::overwrite_existing);
        const fs::path photos = m_shell.Root() / "SDMMC Card" / "PHOTO";
        fs::create_directories(photos);
        for (const auto& [name, source] : pictures) fs::copy_file(kPictures / "test" / source, photos / name);
        m_shell.StartShell();
    }

    oz::unitctl::UnitControl& Control() { return m_shell.Control(); }
    void Settle() { ASSERT_TRUE(Control().Idle()); }
    // A tap the unit's clock keeps apart from the last one (within 500 ms it would be a double
    // click).
    void Tap(POINT at)
    {
        Control().ClockAdvance(501);
        Settle();
        Control().Tap(at.x, at.y);
        Settle();
    }
    void Key(uint32_t vk)
    {
        Control().Key(vk);
        Settle();
    }

    // The photo button, then the page with its first picture decoded and selected.
    void OpenPhoto()
    {
        Tap(kPhotoButton);
        ASSERT_TRUE(m_shell.WaitWindow(u"OzPhoto", false, 10));
        ASSERT_TRUE(m_shell.WaitUntil(
            [&] {
                const auto screen = Control().Screenshot();
                return screen.At(22 - 1, 78 + 40) == kAccent && screen.At(22 + 30, 78 + 30) != kNoImageFill;
            },
            10));
    }

    // Back keys until the viewer has ended (the full view first, then the page): a viewer left
    // running would outlive the unit. The shell may still wait on its clock meanwhile (after the
    // menu key it looks for its launcher bar), so the clock moves while the viewer closes.
    void CloseViewer()
    {
        for (int i = 0; i < 3; ++i) {
            const HWND photo = ::FindWindow(nullptr, u"OzPhoto");
            if (!photo) break;
            ::PostMessage(photo, ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN"), OZKEY_BACK, 0);
            m_shell.WaitUntil([] { return !::IsWindowVisible(::FindWindow(nullptr, u"fullview")); }, 10);
            Control().ClockAdvance(501);
        }
        ASSERT_TRUE(m_shell.WaitWindow(u"OzPhoto", true, 10));
    }

    ShellUnit m_shell{oz::test::kNoPrograms};
};

// ---- The wallpaper on the home menu ----------------------------------------------------------

struct WallpaperWay {
    const char* name;
    bool fromFullView;
};

void PrintTo(const WallpaperWay& way, std::ostream* out) { *out << way.name; }

class OzPhotoWallpaperWithTheShell : public OzPhotoWithTheShell, public ::testing::WithParamInterface<WallpaperWay> {};

// Whether the home menu shows the lossless pattern (400 × 240, 24-bit, bottom-up) stretched to the
// screen, where the menu's buttons leave the wallpaper to be seen. The file holds it in 5-5-5: red
// and blue match to the bit, green to its upper five.
bool MenuShowsPattern(const oz::unitctl::ScreenPixels& screen, std::string& why)
{
    std::ifstream in(kPictures / "test" / "wallpaper" / "pattern.bmp", std::ios::binary);
    const std::vector<uint8_t> source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const POINT p : {POINT{4, 60}, POINT{400, 240}, POINT{16, 470}, POINT{790, 250}, POINT{300, 236}}) {
        const uint8_t* bgr = &source[54 + static_cast<size_t>(239 - p.y / 2) * 1200 + static_cast<size_t>(p.x / 2) * 3];
        const uint16_t shown = screen.At(p.x, p.y);
        const bool same =
            (shown >> 11) == (bgr[2] >> 3) && ((shown >> 6) & 0x1F) == (bgr[1] >> 3) && (shown & 0x1F) == (bgr[0] >> 3);
        if (!same) {
            why =
                "at " + std::to_string(p.x) + "," + std::to_string(p.y) + " the screen shows " + std::to_string(shown);
            return false;
        }
    }
    return true;
}

TEST_P(OzPhotoWallpaperWithTheShell, TheStoredWallpaperShowsOnTheHomeMenu)
{
    Lay({{"w.bmp", "wallpaper/pattern.bmp"}});
    std::string why;
    ASSERT_FALSE(MenuShowsPattern(Control().Screenshot(), why));
    OpenPhoto();
    if (GetParam().fromFullView) {
        Tap(kFirstThumbnail);
        ASSERT_TRUE(m_shell.WaitUntil([] { return ::IsWindowVisible(::FindWindow(nullptr, u"fullview")); }, 10));
    }
    Tap(GetParam().fromFullView ? kViewWallpaper : kPageWallpaper);
    ASSERT_TRUE(m_shell.WaitWindow(u"OzMessage", false, 10));
    const HWND question = ::FindWindow(nullptr, u"OzMessage");
    // The shell hands the OK key to the box.
    Key(kVkOk);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return !::IsWindow(question); }));
    // The notice closes itself on the unit's clock, then the picture is stored and the shell told.
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Control().GetNumber(u"OzSetup", u"ScreenSaver") == 3u; }, 100));

    CloseViewer();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return m_shell.Visible(u"OzMain"); }, 10));
    EXPECT_TRUE(m_shell.WaitUntil([&] { return MenuShowsPattern(Control().Screenshot(), why); }, 10)) << why;
}

INSTANTIATE_TEST_SUITE_P(Ways, OzPhotoWallpaperWithTheShell,
                         ::testing::Values(WallpaperWay{"Page", false}, WallpaperWay{"FullView", true}),
                         [](const auto& way) { return std::string(way.param.name); });

// ---- The slide show ---------------------------------------------------------------------------

TEST_F(OzPhotoWithTheShell, TheMenuKeyEndsTheSlideShow)
{
    Lay({{"a.jpg", "sizes/j1600x1200.jpg"}, {"b.jpg", "sizes/j1200x1600.jpg"}});
    OpenPhoto();
    Tap(kSlideButton);
    ASSERT_TRUE(m_shell.WaitWindow(u"SlideDlg", false, 10));
    Settle();
    Control().Event(kMenuKey, 0);
    EXPECT_TRUE(m_shell.WaitWindow(u"SlideDlg", true, 10));
    EXPECT_TRUE(::FindWindow(nullptr, u"OzPhoto"));
    CloseViewer();
}

}  // namespace
