// The shell's generated skin as the shell reads it: its home menu, extra menu and mode button
// templates load with every control the shell addresses, and every picture the shell names by
// its own path (the menu highlight, the extra items, the wallpapers) loads in the size of the
// place it is drawn in.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "SkinTestFiles.h"
#include "Velvix.h"

namespace fs = std::filesystem;

namespace {

using oz::test::Utf8;

constexpr const char16_t* kFolder = u"\\NAND Flash\\skin\\OzMain";

// A picture named as the shell names it (relative to the skin folder), its size; 0 x 0
// when it does not load.
CSize PictureSize(const char16_t* name)
{
    const HBITMAP bitmap = CVelvix::LoadDIBitmap(nullptr, CVelvix::MergePath(CString(kFolder), CString(name)));
    if (!bitmap) return CSize(0, 0);
    BITMAP info{};
    ::GetObject(bitmap, sizeof info, &info);
    ::DeleteObject(bitmap);
    return CSize(info.bmWidth, info.bmHeight);
}

// How much of the place two pictures differ in, 0 to 1.
double Difference(const char16_t* a, const char16_t* b, CSize size)
{
    oz::test::Canvas first(size.cx, size.cy, RGB(0, 0, 0)), second(size.cx, size.cy, RGB(0, 0, 0));
    for (auto [name, canvas] : {std::pair{a, &first}, std::pair{b, &second}}) {
        const HBITMAP bitmap = CVelvix::LoadDIBitmap(nullptr, CVelvix::MergePath(CString(kFolder), CString(name)));
        if (!bitmap) return 0;
        CDC source;
        source.CreateCompatibleDC(nullptr);
        const HGDIOBJ old = ::SelectObject(source.GetSafeHdc(), bitmap);
        canvas->Dc()->BitBlt(0, 0, size.cx, size.cy, &source, 0, 0, SRCCOPY);
        ::SelectObject(source.GetSafeHdc(), old);
        ::DeleteObject(bitmap);
    }
    int differ = 0;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) differ += first.At(x, y) != second.At(x, y);
    return static_cast<double>(differ) / (size.cx * size.cy);
}

class OzMainSkin : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy(OZ_SKINS_DIR, m_root.Skin(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    oz::test::TempRoot m_root;
};

struct Item {
    UINT button;
    const char16_t* normal;
    const char16_t* selected;
};

// The home menu's positions 1 to 7 with the pictures the shell switches between.
const Item kMenu[] = {
    {1003, u"\\button\\navi_ico.bmp", u"\\button\\navi_ico_O.bmp"},
    {1004, u"\\button\\dmb_ico.bmp", u"\\button\\dmb_ico_O.bmp"},
    {1002, u"\\button\\Audio_ico.bmp", u"\\button\\Audio_ico_O.bmp"},
    {1001, u"\\button\\video_ico.bmp", u"\\button\\video_ico_O.bmp"},
    {1000, u"\\button\\photo_ico.bmp", u"\\button\\photo_ico_O.bmp"},
    {1005, u"\\button\\option_ico.bmp", u"\\button\\option_ico_O.bmp"},
    {1006, u"\\button\\extra_ico.bmp", u"\\button\\extra_ico_O.bmp"},
};

// The extra menu's items 0 to 4.
const Item kExtra[] = {
    {1008, u"\\extra\\videoin_N_bt.bmp", u"\\extra\\videoin_O_bt.bmp"},
    {1009, u"\\extra\\filem_N_bt.bmp", u"\\extra\\filem_O_bt.bmp"},
    {1010, u"\\extra\\text_N_bt.bmp", u"\\extra\\text_O_bt.bmp"},
    {1011, u"\\extra\\memo_N_bt.bmp", u"\\extra\\memo_O_bt.bmp"},
    {1012, u"\\extra\\calcul_N_bt.bmp", u"\\extra\\calcul_O_bt.bmp"},
};

// Every button is there, inside the paper, apart from the others and from `keepClear`; the
// pictures the shell sets on it load in its size and the selected one stands out.
void ExpectButtons(CVelvix& skin, const std::vector<UINT>& ids, const Item* items, size_t count, const CRect& keepClear)
{
    std::vector<CRect> placed;
    for (UINT id : ids) {
        SCOPED_TRACE("button " + std::to_string(id));
        CSkinButton* button = skin.GetButton(id);
        ASSERT_NE(button, nullptr);
        const CRect r = button->GetRect();
        CRect inside;
        EXPECT_TRUE(inside.IntersectRect(&r, &skin.GetRect()) && inside == r) << "outside the paper";
        EXPECT_FALSE(inside.IntersectRect(&r, &keepClear)) << "over the task bar's place";
        for (const CRect& other : placed) EXPECT_FALSE(inside.IntersectRect(&r, &other)) << "over another button";
        EXPECT_GE(r.Height(), 41) << "a touch target a finger hits";
        placed.push_back(r);
    }
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(Utf8(items[i].normal));
        CSkinButton* button = skin.GetButton(items[i].button);
        ASSERT_NE(button, nullptr);
        const CSize size = button->GetRect().Size();
        EXPECT_EQ(PictureSize(items[i].normal), size);
        EXPECT_EQ(PictureSize(items[i].selected), size);
        EXPECT_GT(Difference(items[i].normal, items[i].selected, size), 0.3) << "the highlight must read at a glance";
    }
}

TEST_F(OzMainSkin, HomeMenuHoldsItsSevenPositionsTheModeButtonAndClearsTheTaskBar)
{
    CVelvix skin(nullptr);
    // The shell reads and writes it as "OzMain.TPL"; the file is "OzMain.tpl": one file.
    ASSERT_TRUE(skin.Load(u"\\NAND Flash\\skin\\OzMain\\OzMain.TPL"));
    EXPECT_EQ(skin.GetRect(), CRect(0, 0, 800, 480));
    // The shell's task bar lies at 634,-1 - 799,41 over the menu.
    ExpectButtons(skin, {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1016}, kMenu, std::size(kMenu),
                  CRect(634, 0, 800, 42));
}

TEST_F(OzMainSkin, ExtraMenuFillsTheShellsPanelWithFiveItemsAndClose)
{
    CVelvix skin(nullptr);
    ASSERT_TRUE(skin.Load(u"\\NAND Flash\\skin\\OzMain\\OzExtra.tpl"));
    // The shell places the menu at 211,30 - 379,394.
    EXPECT_EQ(skin.GetRect(), CRect(0, 0, 168, 364));
    ExpectButtons(skin, {1008, 1009, 1010, 1011, 1012, 1013}, kExtra, std::size(kExtra), CRect());
}

TEST_F(OzMainSkin, ModeButtonAndWallpapersLoadInTheirPlacesSizes)
{
    CVelvix mode(nullptr);
    ASSERT_TRUE(mode.Load(u"\\NAND Flash\\skin\\OzMain\\mode.TPL"));
    EXPECT_EQ(mode.GetRect(), CRect(0, 0, 68, 41));  // 109,0 - 177,41 of the navigation window
    for (const char16_t* name : {u"\\img\\Rivor_mode_N_bt.bmp", u"\\img\\Rivor_mode_A_bt.bmp"})
        EXPECT_EQ(PictureSize(name), CSize(68, 41)) << Utf8(name);

    // Wallpapers 0 to 2 are shipped; each becomes the menu's background.
    CVelvix menu(nullptr);
    ASSERT_TRUE(menu.Load(u"\\NAND Flash\\skin\\OzMain\\OzMain.tpl"));
    for (const char16_t* name : {u"\\screensaver1.bmp", u"\\screensaver2.bmp", u"\\screensaver3.bmp"}) {
        EXPECT_EQ(PictureSize(name), CSize(800, 480)) << Utf8(name);
        EXPECT_NE(menu.LoadBackBitmap(name), 0) << Utf8(name);
    }
}

}  // namespace
