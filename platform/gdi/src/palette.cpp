// Logical palettes. The display is not palette-based, so palettes only carry their entries for
// the programs that read them back.
#include <cstddef>

#include "dc_internal.h"
#include "oz/gdi/gdi.h"

using namespace oz::gdi;

// Rejects a null structure, a wrong version and counts outside 1 to 256, then copies the entries
// into a vector the palette owns, so the caller's structure need not outlive this call.
HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (palette == nullptr || palette->palVersion != LOGPALETTE_VERSION) return nullptr;
    if (palette->palNumEntries < 1 || palette->palNumEntries > 256) return nullptr;
    // The entries run on past the one the structure declares.
    const auto* first = reinterpret_cast<const PALETTEENTRY*>(reinterpret_cast<const BYTE*>(palette) +
                                                              offsetof(LOGPALETTE, palPalEntry));
    std::vector<PALETTEENTRY> entries(first, first + palette->palNumEntries);
    return AddHandleAs<HPALETTE>(std::make_shared<Palette>(std::move(entries)));
}

// The DC is unused: 16 fixed colours, a 6×6×6 cube and 24 greys make 256 entries, matching the
// reserve.
HPALETTE CreateHalftonePalette(HDC /*dc*/)
{
    static const BYTE fixed[16][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},     {0, 255, 0},
                                      {255, 255, 0}, {0, 0, 255},     {255, 0, 255},   {0, 255, 255},
                                      {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                                      {128, 0, 128}, {0, 128, 128},   {128, 128, 128}, {192, 192, 192}};
    std::vector<PALETTEENTRY> entries;
    entries.reserve(256);
    for (const auto& c : fixed) entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
    // Red varies fastest, so cube colour (r, g, b) is entry 16 + r + 6g + 36b; level 3 is 3 × 255
    // / 5 = 153.
    for (int b = 0; b < 6; ++b)
        for (int g = 0; g < 6; ++g)
            for (int r = 0; r < 6; ++r)
                entries.push_back(PALETTEENTRY{static_cast<BYTE>(r * 255 / 5), static_cast<BYTE>(g * 255 / 5),
                                               static_cast<BYTE>(b * 255 / 5), 0});
    for (int n = 0; n < 24; ++n) {
        const auto grey = static_cast<BYTE>(n * 255 / 23);
        entries.push_back(PALETTEENTRY{grey, grey, grey, 0});
    }
    return AddHandleAs<HPALETTE>(std::make_shared<Palette>(std::move(entries)));
}

// Takes the DC lock before SelectionLock. Reselecting the current palette leaves its count
// unchanged, as the decrement and increment cancel; with no earlier palette the result is null, as
// on failure.
HPALETTE SelectPalette(HDC handle, HPALETTE paletteHandle, BOOL /*forceBackground*/)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    std::shared_ptr<Palette> palette = Find<Palette>(paletteHandle);
    if (!dc || !palette) return nullptr;
    DcLock lock(*dc);
    std::lock_guard guard(SelectionLock());
    HPALETTE previous = dc->paletteHandle;
    if (dc->palette) --dc->palette->selections;
    ++palette->selections;
    dc->palette = std::move(palette);
    dc->paletteHandle = paletteHandle;
    return previous;
}

// Zero for any existing DC: nothing is mapped to the display.
UINT RealizePalette(HDC handle) { return Find<Dc>(handle) ? 0 : GDI_ERROR; }

// A null buffer returns the entry count; otherwise copying stops at count or the table's end, so
// 256 entries, start 250, count 10 gives 6.
UINT GetPaletteEntries(HPALETTE handle, UINT start, UINT count, LPPALETTEENTRY entries)
{
    std::shared_ptr<Palette> palette = Find<Palette>(handle);
    if (!palette) return 0;
    const std::size_t size = palette->entries.size();
    if (entries == nullptr) return static_cast<UINT>(size);
    UINT n = 0;
    for (std::size_t i = start; i < size && n < count; ++i, ++n) entries[n] = palette->entries[i];
    return n;
}
