// Device contexts: capabilities, the screen, surfaces of the window layer and the ownership
// rules of selected objects.
#include <gtest/gtest.h>

#include <vector>

#include "support.h"

using namespace gdi_test;

namespace {

// The screen DC and a memory DC made from it are expected to report the same device: 16 bits, one
// plane, 800 × 480, no palette capability and a nonzero physical width. A null DC reports 0 for
// BITSPIXEL.
TEST(GdiDeviceCaps, DescribeTheSixteenBitDisplayWithoutPalette)
{
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    for (HDC dc : {screen, memory}) {
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
        EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 480);
        // RASTERCAPS is masked with RC_PALETTE, so other capability bits may be set. Only the
        // palette bit has to be clear.
        EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
        EXPECT_GT(GetDeviceCaps(dc, HORZSIZE), 0);
    }
    EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 0);
    EXPECT_TRUE(DeleteDC(memory));
    // The first release of the screen DC returns 1 and a second release returns 0, so one GetDC is
    // matched by exactly one successful ReleaseDC.
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
}

TEST(GdiScreenDc, DrawsIntoTheScreenAndLeavesDamage)
{
    const auto screen = oz::gdi::ScreenTarget();
    // Draining the damage first drops rectangles left by earlier drawing, so the check below sees
    // only this fill.
    screen->TakeDamage();
    HDC dc = GetDC(nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 255));
    const RECT r{10, 20, 30, 25};
    ASSERT_TRUE(FillRect(dc, &r, brush));
    const oz::gdi::Surface s = screen->Get();
    // Pixel (15, 22) lies inside the filled rectangle (10, 20)-(30, 25). Its row is found by
    // stepping 22 strides in bytes, then 15 two-byte pixels across.
    const auto* pixel = reinterpret_cast<const uint16_t*>(s.pixels + 22 * s.stride) + 15;
    // RGB(255, 0, 255) in 5-6-5 is red 31 << 11 = 0xF800 plus blue 31 = 0x1F, with green 0.
    EXPECT_EQ(*pixel, 0xF81F);
    // The fill leaves a single damage rectangle with the same edges as the RECT passed to
    // FillRect.
    const std::vector<RECT> damage = screen->TakeDamage();
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0].left, 10);
    EXPECT_EQ(damage[0].top, 20);
    EXPECT_EQ(damage[0].right, 30);
    EXPECT_EQ(damage[0].bottom, 25);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    DeleteObject(brush);

    // A DC created by name for the display is not counted as a GetDC DC. ReleaseDC refuses it with
    // 0, and it is freed through DeleteDC.
    HDC display = CreateDC(u"display", nullptr, nullptr, nullptr);
    EXPECT_NE(display, nullptr);
    EXPECT_EQ(ReleaseDC(nullptr, display), 0) << "only GetDC's DCs are released";
    EXPECT_TRUE(DeleteDC(display));
    // The printer device name yields no DC.
    EXPECT_EQ(CreateDC(u"PRINTER", nullptr, nullptr, nullptr), nullptr);
}

TEST(GdiSelection, ABitmapLivesInOneDcAtATime)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
    HDC first = CreateCompatibleDC(screen);
    HDC second = CreateCompatibleDC(screen);
    // The first selection returns the memory DC's previous bitmap. It is kept so it can be
    // selected back later, which releases this bitmap from the DC.
    HGDIOBJ original = SelectObject(first, bitmap);
    ASSERT_NE(original, nullptr);
    // While the first DC holds the bitmap, selecting it elsewhere returns null. The screen DC
    // refuses it as well.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    EXPECT_EQ(SelectObject(screen, bitmap), nullptr) << "only memory DCs take bitmaps";

    // Deleting a selected bitmap fails and leaves it working.
    EXPECT_FALSE(DeleteObject(bitmap));
    // After the refused delete, the bitmap is still drawable through the first DC.
    EXPECT_NE(SetPixel(first, 1, 1, RGB(255, 255, 255)), CLR_INVALID);
    EXPECT_EQ(GetPixel(first, 1, 1), RGB(255, 255, 255));

    // Selecting the original bitmap back returns this bitmap and frees it for the second DC.
    EXPECT_EQ(SelectObject(first, original), bitmap);
    EXPECT_NE(SelectObject(second, bitmap), nullptr);
    // The white pixel written through the first DC is read through the second, so the pixels
    // belong to the bitmap, not to the DC.
    EXPECT_EQ(GetPixel(second, 1, 1), RGB(255, 255, 255));
    // Deleting the DC lets the bitmap go.
    EXPECT_TRUE(DeleteDC(second));
    // The bitmap was never deselected from the second DC, yet the delete succeeds once that DC is
    // gone.
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap)) << "a deleted handle is not found again";
    EXPECT_TRUE(DeleteDC(first));
    ReleaseDC(nullptr, screen);
}

TEST(GdiSelection, SelectedPensBrushesFontsAndPalettesAreNotDeleted)
{
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HFONT font = CreateFont(20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, CLEARTYPE_QUALITY, FF_SWISS, u"굴림");
    HPALETTE palette = CreateHalftonePalette(a);

    // Each first selection returns the DC's stock default: black pen, white brush, system font and
    // default palette. These are the values selected back below.
    EXPECT_EQ(SelectObject(a, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(a, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(a, font), GetStockObject(SYSTEM_FONT));
    // Unlike a bitmap, one font may be selected into two DCs at once. The second selection returns
    // that DC's own default.
    EXPECT_EQ(SelectObject(b, font), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectPalette(a, palette, FALSE), GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(GetCurrentObject(a, OBJ_PEN), pen);
    // While selected, none of the four objects can be deleted.
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(font),
                      static_cast<HGDIOBJ>(palette)})
        EXPECT_FALSE(DeleteObject(o));

    // Selecting the stock objects back frees the pen, brush and font from a. The palette stays
    // selected in a until a is deleted.
    SelectObject(a, GetStockObject(BLACK_PEN));
    SelectObject(a, GetStockObject(WHITE_BRUSH));
    SelectObject(a, GetStockObject(SYSTEM_FONT));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(font)) << "still selected in the second DC";
    DeleteDC(b);
    // Deleting b drops its hold on the font, so the delete now succeeds.
    EXPECT_TRUE(DeleteObject(font));
    DeleteDC(a);
    // The palette is only freed by DeleteDC(a), because no SelectPalette ever put the default
    // back.
    EXPECT_TRUE(DeleteObject(palette));

    // Stock objects survive a delete.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    // Although deleting the stock brush returned TRUE, the brush still paints. A 2 × 1 fill with
    // it turns pixel (1, 0) to 0xFFFF, full white in 5-6-5.
    Canvas canvas(2, 1);
    const RECT r{0, 0, 2, 1};
    EXPECT_TRUE(FillRect(canvas.dc(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    EXPECT_EQ(canvas.At(1, 0), 0xFFFF);
}

TEST(GdiHandles, WrongAndStaleHandlesAreRefused)
{
    Canvas canvas(2, 2);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    // The deleted brush handle is kept on purpose, so the calls below are made with a stale
    // handle.
    DeleteObject(brush);
    const RECT r{0, 0, 2, 2};
    // FillRect with the stale brush returns 0 and leaves the canvas at its initial 0.
    EXPECT_EQ(FillRect(canvas.dc(), &r, brush), 0);
    EXPECT_EQ(canvas.At(0, 0), 0);

    HRGN region = CreateRectRgn(0, 0, 1, 1);
    // A region handle passed where a DC is expected is refused by its kind: GetPixel returns
    // CLR_INVALID and DeleteDC returns FALSE.
    EXPECT_EQ(GetPixel(reinterpret_cast<HDC>(region), 0, 0), CLR_INVALID);
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(region)));
    EXPECT_FALSE(DeleteObject(canvas.dc())) << "DCs go through DeleteDC";
    // A value that no create call returned is not taken as an object.
    EXPECT_EQ(SelectObject(canvas.dc(), reinterpret_cast<HGDIOBJ>(0x12345)), nullptr);
    // GetObject on the stale brush returns 0.
    EXPECT_EQ(GetObject(brush, 0, nullptr), 0);
    DeleteObject(region);
}

TEST(GdiSurfaceDc, DrawsAtItsOriginInsideItsClipAndMoves)
{
    // A 40 × 30 surface whose rows are 96 bytes apart, owned by the test as a window surface
    // would be.
    constexpr int kStride = 96;
    // Rows are 96 bytes apart, but 40 two-byte pixels need only 80. Any code that steps rows by
    // width × 2 instead of the stride would land in the wrong place.
    std::vector<std::byte> memory(kStride * 30);
    const oz::gdi::Surface surface{memory.data(), 40, 30, kStride};
    auto target = std::make_shared<oz::gdi::SurfaceTarget>(surface);
    // at reads pixel (x, y) straight from the memory through the stride, bypassing the DC.
    auto at = [&](int x, int y) { return *reinterpret_cast<const uint16_t*>(memory.data() + y * kStride + 2 * x); };

    // The window's visible part: (5, 5)-(25, 20) without a hole at (10, 10)-(15, 15).
    HRGN visible = CreateRectRgn(5, 5, 25, 20);
    HRGN hole = CreateRectRgn(10, 10, 15, 15);
    // RGN_DIFF leaves the rectangle minus the hole, a region that is not a rectangle.
    CombineRgn(visible, visible, hole, RGN_DIFF);
    // The clip region is given in surface coordinates, and the origin (5, 5) is where logical (0,
    // 0) lands.
    HDC dc = oz::gdi::CreateSurfaceDC(target, POINT{5, 5}, visible);
    ASSERT_NE(dc, nullptr);

    RECT box;
    // The hole makes the clip COMPLEXREGION. Its box is returned in logical units: surface (5,
    // 5)-(25, 20) shifted by −5 gives (0, 0)-(20, 15).
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 15);

    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    // The rectangle reaches far past the surface, so only the clip bounds what is filled.
    const RECT all{-100, -100, 100, 100};
    FillRect(dc, &all, brush);
    // Pixels (5, 5) and (24, 19) are the inner corners of the visible area. Pixels (4, 5), (25,
    // 19) and (5, 20) lie just outside it.
    EXPECT_EQ(at(5, 5), 0xFFFF);
    EXPECT_EQ(at(24, 19), 0xFFFF);
    EXPECT_EQ(at(4, 5), 0);
    EXPECT_EQ(at(25, 19), 0);
    EXPECT_EQ(at(12, 12), 0) << "the hole stays untouched";
    EXPECT_EQ(at(5, 20), 0);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255)) << "logical (0, 0) is the origin";

    // The first damage rectangle is the visible area's bounding box in surface coordinates. A
    // second TakeDamage comes back empty, so taking the damage clears it.
    std::vector<RECT> damage = target->TakeDamage();
    ASSERT_FALSE(damage.empty());
    EXPECT_EQ(damage[0].left, 5);
    EXPECT_EQ(damage[0].top, 5);
    EXPECT_EQ(damage[0].right, 25);
    EXPECT_EQ(damage[0].bottom, 20);
    EXPECT_TRUE(target->TakeDamage().empty());

    // The window moves: the same DC now draws at the new place.
    std::fill(memory.begin(), memory.end(), std::byte{0});
    // The new origin is (30, 0) with a null region, so logical (0, 0) now lands at surface (30,
    // 0).
    ASSERT_TRUE(oz::gdi::SetSurfaceDCView(dc, POINT{30, 0}, nullptr));
    SetPixel(dc, 0, 0, RGB(255, 255, 255));
    EXPECT_EQ(at(30, 0), 0xFFFF);
    // Logical x 10 maps to surface x 40, one past the 40-pixel width, so the write is refused.
    EXPECT_EQ(SetPixel(dc, 10, 0, RGB(255, 255, 255)), CLR_INVALID) << "outside the surface";

    // The surface is replaced (a resize): the DCs over the target follow it.
    std::vector<std::byte> bigger(60 * 2 * 40);
    // Retargeting swaps in a 60 × 40 surface with 120-byte rows. The existing DC draws into it
    // without being recreated.
    target->Retarget(oz::gdi::Surface{bigger.data(), 60, 40, 120});
    // With the origin still (30, 0), logical (20, 1) lands at surface (50, 1), which is byte 1 ×
    // 120 + 2 × 50.
    SetPixel(dc, 20, 1, RGB(255, 0, 255));
    EXPECT_EQ(*reinterpret_cast<const uint16_t*>(bigger.data() + 1 * 120 + 2 * 50), 0xF81F);

    // A DC that CreateSurfaceDC did not make is refused by SetSurfaceDCView.
    EXPECT_FALSE(oz::gdi::SetSurfaceDCView(CreateCompatibleDC(nullptr), POINT{0, 0}, nullptr));
    DeleteDC(dc);
    DeleteObject(brush);
    DeleteObject(visible);
    DeleteObject(hole);
}

// The fake records the window it was asked for and hands out one fixed DC. It accepts a release
// only for that same window and DC, returning 1, and otherwise returns 0.
class FakeWindowLayer final : public oz::gdi::WindowDcProvider {
public:
    HDC GetWindowDc(HWND window) override
    {
        asked = window;
        return dc;
    }
    int ReleaseWindowDc(HWND window, HDC released) override { return window == asked && released == dc ? 1 : 0; }
    HWND asked = nullptr;
    HDC dc = nullptr;
};

TEST(GdiWindowDc, ComesFromTheWindowLayer)
{
    auto window = reinterpret_cast<HWND>(0x10001);
    // Without a provider, GetDC for a window returns null and ReleaseDC returns 0. After
    // SetWindowDcProvider, both calls go to the provider.
    EXPECT_EQ(GetDC(window), nullptr);
    EXPECT_EQ(ReleaseDC(window, nullptr), 0);
    FakeWindowLayer layer;
    layer.dc = CreateCompatibleDC(nullptr);
    oz::gdi::SetWindowDcProvider(&layer);
    EXPECT_EQ(GetDC(window), layer.dc);
    EXPECT_EQ(layer.asked, window);
    EXPECT_EQ(ReleaseDC(window, layer.dc), 1);
    // The provider is cleared before the local layer is destroyed, since GetDC reached it through
    // the pointer it was given.
    oz::gdi::SetWindowDcProvider(nullptr);
    DeleteDC(layer.dc);
}

TEST(GdiDcAttributes, KeepAndReturnThePreviousValue)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // Each setter returns the previous value, starting from the defaults: black text, white
    // background, OPAQUE, left-top alignment and BLACKONWHITE.
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(dc, RGB(4, 5, 6)), RGB(255, 255, 255));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    // The unknown mode 7 is refused with 0 and leaves the mode TRANSPARENT, as GetBkMode confirms.
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(SetTextAlign(dc, TA_RIGHT | TA_BASELINE), TA_LEFT | TA_TOP);
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
    EXPECT_EQ(GetStretchBltMode(dc), COLORONCOLOR);
    DeleteDC(dc);
}

}  // namespace
