// Stock objects and the objects every new DC starts with.
#include <array>
#include <cstring>

#include "dc_internal.h"

namespace oz::gdi {

namespace {

struct Stock {
    // Indexed by the stock constants up to DEFAULT_PALETTE. Slots that are never filled stay
    // nullptr, so StockObject returns nullptr for them.
    std::array<HGDIOBJ, DEFAULT_PALETTE + 1> objects{};
    HBITMAP bitmap = nullptr;
};

HGDIOBJ AddStock(std::shared_ptr<GdiObject> o)
{
    // The stock flag is set before the handle is published.
    o->stock = true;
    return AddHandle(std::move(o));
}

const Stock& TheStock()
{
    // A function-local static is built once, on first use, and C++ makes that initialisation
    // thread-safe. Every later call returns the same handles.
    static const Stock stock = [] {
        Stock s;
        s.objects[WHITE_BRUSH] = AddStock(std::make_shared<Brush>(false, RGB(255, 255, 255)));
        s.objects[LTGRAY_BRUSH] = AddStock(std::make_shared<Brush>(false, RGB(192, 192, 192)));
        s.objects[GRAY_BRUSH] = AddStock(std::make_shared<Brush>(false, RGB(128, 128, 128)));
        s.objects[DKGRAY_BRUSH] = AddStock(std::make_shared<Brush>(false, RGB(64, 64, 64)));
        s.objects[BLACK_BRUSH] = AddStock(std::make_shared<Brush>(false, RGB(0, 0, 0)));
        s.objects[NULL_BRUSH] = AddStock(std::make_shared<Brush>(true, 0));
        s.objects[WHITE_PEN] = AddStock(std::make_shared<Pen>(PS_SOLID, 1, RGB(255, 255, 255)));
        s.objects[BLACK_PEN] = AddStock(std::make_shared<Pen>(PS_SOLID, 1, RGB(0, 0, 0)));
        s.objects[NULL_PEN] = AddStock(std::make_shared<Pen>(PS_NULL, 1, 0));

        // The default font of every new DC: fixed, so that text measured with it is the same on
        // every unit.
        LOGFONTW lf{};
        lf.lfHeight = 16;
        lf.lfWeight = FW_NORMAL;
        const char16_t face[] = u"System";
        // sizeof(face) includes the terminating zero, so the face name is copied terminated.
        std::memcpy(lf.lfFaceName, face, sizeof(face));
        s.objects[SYSTEM_FONT] = AddStock(std::make_shared<Font>(lf));

        // The 16 fixed colours that open the halftone palette.
        static const BYTE fixed[16][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},     {0, 255, 0},
                                          {255, 255, 0}, {0, 0, 255},     {255, 0, 255},   {0, 255, 255},
                                          {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                                          {128, 0, 128}, {0, 128, 128},   {128, 128, 128}, {192, 192, 192}};
        std::vector<PALETTEENTRY> entries;
        for (const auto& c : fixed) entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
        s.objects[DEFAULT_PALETTE] = AddStock(std::make_shared<Palette>(std::move(entries)));

        // The 1 × 1 black-and-white bitmap a new memory DC holds.
        auto bitmap = std::make_shared<Bitmap>();
        bitmap->width = 1;
        bitmap->height = 1;
        bitmap->format = Format::Indexed(1);
        bitmap->palette = {0x000000, 0xFFFFFF};
        // The one-pixel 1-bit row is given a 2-byte stride, and the storage holds exactly one such
        // row.
        bitmap->stride = 2;
        bitmap->storage = NewPixelStorage(2);
        s.bitmap = static_cast<HBITMAP>(AddStock(bitmap));
        return s;
    }();
    return stock;
}

}  // namespace

HGDIOBJ StockObject(int index)
{
    // Indices outside 0 to DEFAULT_PALETTE return nullptr rather than reading past the array.
    if (index < 0 || index > DEFAULT_PALETTE) return nullptr;
    return TheStock().objects[static_cast<std::size_t>(index)];
}

HBITMAP StockBitmap() { return TheStock().bitmap; }

void InitDcDefaults(Dc& dc)
{
    // SelectionLock is held so that each handle and its resolved object are set together. Only
    // memory DCs receive the stock bitmap.
    std::lock_guard guard(SelectionLock());
    dc.penHandle = static_cast<HPEN>(StockObject(BLACK_PEN));
    dc.pen = Find<Pen>(dc.penHandle);
    dc.brushHandle = static_cast<HBRUSH>(StockObject(WHITE_BRUSH));
    dc.brush = Find<Brush>(dc.brushHandle);
    dc.fontHandle = static_cast<HFONT>(StockObject(SYSTEM_FONT));
    dc.font = Find<Font>(dc.fontHandle);
    dc.paletteHandle = static_cast<HPALETTE>(StockObject(DEFAULT_PALETTE));
    dc.palette = Find<Palette>(dc.paletteHandle);
    if (dc.type == Dc::Type::Memory) {
        dc.bitmapHandle = StockBitmap();
        dc.bitmap = Find<Bitmap>(dc.bitmapHandle);
    }
}

HDC AddDc(std::shared_ptr<Dc> dc)
{
    // Defaults are set before the handle is registered, so no one can look up the DC without its
    // pen, brush, font and palette.
    InitDcDefaults(*dc);
    return AddHandleAs<HDC>(std::move(dc));
}

}  // namespace oz::gdi
