// The section's palette and colour table: the halftone set, palettes taken over from callers,
// and colours read back from a section through a device context.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "DibSection.h"

namespace {

// A version 0x300 logical palette with room for every entry a palette may have.
struct LogPalette {
    // palVersion comes first, as in LOGPALETTE, and starts at the only version a logical palette
    // takes.
    WORD palVersion = LOGPALETTE_VERSION;
    // Callers set this to how many of the entries below are in use; it starts at 0.
    WORD palNumEntries = 0;
    // Fixed room for 256 entries, so callers fill them directly and only palNumEntries says how
    // many count; the unused tail stays zero.
    PALETTEENTRY entries[256]{};

    // Hands this object out as a LOGPALETTE, which holds only because the entries sit exactly
    // where palPalEntry would.
    LOGPALETTE* get() { return reinterpret_cast<LOGPALETTE*>(this); }
};
// The build fails if the entries ever move away from where LOGPALETTE keeps its first entry, which
// get() relies on.
static_assert(offsetof(LogPalette, entries) == offsetof(LOGPALETTE, palPalEntry));

// Borrows the screen's DC for one scope and gives it back on every way out, early returns
// included.
class ScreenDc {
public:
    ScreenDc() : m_dc(::GetDC(nullptr)) {}
    ~ScreenDc()
    {
        if (m_dc != nullptr) ::ReleaseDC(nullptr, m_dc);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return m_dc; }

private:
    HDC m_dc;
};

// Entry `index` (0..255) of the halftone set: 16 fixed colours, the 6 × 6 × 6 cube with red
// changing fastest, then 24 greys.
PALETTEENTRY HalftoneEntry(int index)
{
    // Indexes 0..15 are these fixed red, green and blue triples.
    static const BYTE fixed[16][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},     {0, 255, 0},
                                      {255, 255, 0}, {0, 0, 255},     {255, 0, 255},   {0, 255, 255},
                                      {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                                      {128, 0, 128}, {0, 128, 128},   {128, 128, 128}, {192, 192, 192}};
    if (index < 16) return PALETTEENTRY{fixed[index][0], fixed[index][1], fixed[index][2], 0};
    if (index < 16 + 216) {
        const int cube = index - 16;
        const auto level = [](int step) { return static_cast<BYTE>(step * 255 / 5); };
        // Red is the step modulo 6, green the next digit, blue the highest: index 17 is cube entry
        // 1, giving red 51, green 0, blue 0; index 51 is cube entry 35, giving red 255, green 255,
        // blue 0.
        return PALETTEENTRY{level(cube % 6), level(cube / 6 % 6), level(cube / 36), 0};
    }
    // Indexes 232..255 spread 24 greys from 0 to 255: 232 gives 0, 243 gives 11 × 255 / 23 = 121,
    // 255 gives 255.
    const auto grey = static_cast<BYTE>((index - 232) * 255 / 23);
    return PALETTEENTRY{grey, grey, grey, 0};
}

// Needed because the declared palPalEntry array has one element while callers' palettes hold up to
// 256.
const PALETTEENTRY* EntriesOf(const LOGPALETTE* palette)
{
    // The entries run on past the one the structure declares.
    return reinterpret_cast<const PALETTEENTRY*>(reinterpret_cast<const BYTE*>(palette) +
                                                 offsetof(LOGPALETTE, palPalEntry));
}

}  // namespace

BOOL CDibSection::CreateHalftonePalette(CPalette* palette, int count)
{
    if (palette == nullptr) return FALSE;
    // The old palette is deleted first, so a later failure leaves the object empty.
    palette->DeleteObject();
    // A count outside 1..256 means the whole 256-entry set.
    if (count < 1 || count > 256) count = 256;
    LogPalette log;
    log.palNumEntries = static_cast<WORD>(count);
    for (int i = 0; i < count; ++i) log.entries[i] = HalftoneEntry(i);
    return palette->CreatePalette(log.get());
}

BOOL CDibSection::CreatePalette()
{
    m_Palette.DeleteObject();
    if (m_hObject == nullptr) return FALSE;
    // A section without a colour table (m_nColors 0) still gets a palette: the full halftone set.
    if (m_nColors == 0) return CreateHalftonePalette(&m_Palette, 256);

    std::vector<RGBQUAD> colours;
    try {
        colours.resize(static_cast<std::size_t>(m_nColors));
    } catch (const std::bad_alloc&) {
        // Whenever the section's colours cannot be read back, the first m_nColors halftone entries
        // stand in.
        return CreateHalftonePalette(&m_Palette, m_nColors);
    }
    UINT read = 0;
    {
        ScreenDc screen;
        // Without a screen DC the palette stays deleted and FALSE is returned, with no halftone
        // fallback.
        if (screen.get() == nullptr) return FALSE;
        HDC memory = ::CreateCompatibleDC(screen.get());
        if (memory == nullptr) return CreateHalftonePalette(&m_Palette, m_nColors);
        // ReadColorTable reads through whatever bitmap the DC has selected, so the section is
        // selected into the memory DC and put back out before the DC is deleted.
        const HGDIOBJ previous = ::SelectObject(memory, m_hObject);
        if (previous != nullptr) {
            read = ReadColorTable(memory, 0, static_cast<UINT>(m_nColors), colours.data());
            ::SelectObject(memory, previous);
        }
        ::DeleteDC(memory);
    }
    if (read == 0) return CreateHalftonePalette(&m_Palette, m_nColors);

    LogPalette log;
    // All m_nColors entries are declared; if fewer were read, the rest keep the zeros LogPalette
    // started with.
    log.palNumEntries = static_cast<WORD>(m_nColors);
    for (UINT i = 0; i < read; ++i)
        log.entries[i] = PALETTEENTRY{colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
    return m_Palette.CreatePalette(log.get());
}

BOOL CDibSection::SetPalette(CPalette* palette)
{
    // The entries are read before the own palette goes: the caller may hand that one back.
    LogPalette log;
    UINT count = 0;
    // A null or empty palette leaves count 0, so the own palette is still deleted and FALSE comes
    // back without a rebuild.
    if (palette != nullptr && palette->GetSafeHandle() != nullptr) {
        // Called first with no buffer, it returns the entry count; the second call must then fill
        // exactly that many, or the palette is refused.
        count = palette->GetPaletteEntries(0, 0, nullptr);
        if (count >= 1 && count <= 256 && palette->GetPaletteEntries(0, count, log.entries) != count) count = 0;
    }
    m_Palette.DeleteObject();
    if (count < 1 || count > 256) return FALSE;
    log.palNumEntries = static_cast<WORD>(count);
    return SetLogPalette(log.get());
}

BOOL CDibSection::SetLogPalette(LOGPALETTE* logPalette)
{
    // Only 1..256 entries are taken; anything else drops to the rebuild at the end.
    if (logPalette != nullptr && logPalette->palNumEntries >= 1 && logPalette->palNumEntries <= 256) {
        m_Palette.DeleteObject();
        if (m_Palette.CreatePalette(logPalette)) {
            // A section without a colour table takes the palette alone.
            if (m_nColors == 0) return TRUE;
            const UINT count = logPalette->palNumEntries;
            const PALETTEENTRY* entries = EntriesOf(logPalette);
            // PALETTEENTRY runs red, green, blue and RGBQUAD runs blue, green, red, so each entry
            // is reordered on the way in.
            RGBQUAD colours[256];
            for (UINT i = 0; i < count; ++i)
                colours[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
            return SetColorTable(count, colours);
        }
    }
    // On every failure the palette is rebuilt from the section's own colours, or the halftone set,
    // and FALSE is returned.
    CreatePalette();
    return FALSE;
}

BOOL CDibSection::SetColorTable(UINT count, const RGBQUAD* colours)
{
    // Only a section with a colour table accepts one, and at most 256 entries.
    if (count == 0 || colours == nullptr || count > 256 || m_nColors == 0) return FALSE;
    const BITMAPINFOHEADER& h = m_BitmapInfo.header;
    const UINT shift = static_cast<UINT>(h.biBitCount) * h.biPlanes;
    // The table's slot count: colours-used when set, else 2 to the power bits × planes; with 4
    // bits, 1 plane and colours-used 0 that is 16, so a 256-entry count copies only 16.
    const UINT limit = h.biClrUsed != 0 ? h.biClrUsed : shift < 32 ? 1u << shift : 0u;
    const UINT n = std::min(count, limit);
    std::memcpy(m_BitmapInfo.colours, colours, n * sizeof(RGBQUAD));
    return TRUE;
}

int CDibSection::FillColorTable(HDC dc, HBITMAP bitmap)
{
    // Sections without a colour table have nothing to fill and report 0.
    if (m_nColors == 0) return 0;
    RGBQUAD read[256]{};
    UINT n = 0;
    const auto wanted = static_cast<UINT>(m_nColors);
    // The given DC is tried first; SelectObject returns null when that DC cannot take the bitmap.
    const HGDIOBJ previous = ::SelectObject(dc, bitmap);
    if (previous != nullptr) {
        n = ReadColorTable(dc, 0, wanted, read);
        ::SelectObject(dc, previous);
    } else if (HDC memory = ::CreateCompatibleDC(dc); memory != nullptr) {
        // A screen DC takes no bitmap: read through a memory DC like it, so that a palette
        // bitmap keeps its own colours instead of being mapped onto the halftone set.
        const HGDIOBJ old = ::SelectObject(memory, bitmap);
        if (old != nullptr) {
            n = ReadColorTable(memory, 0, wanted, read);
            ::SelectObject(memory, old);
        }
        ::DeleteDC(memory);
    }
    if (n > 0) {
        // Colours read overwrite the first n slots; any later slots keep what they held.
        std::memcpy(m_BitmapInfo.colours, read, n * sizeof(RGBQUAD));
        return static_cast<int>(n);
    }
    // Nothing could be read: the table becomes the first m_nColors halftone entries and their
    // count is returned.
    for (int i = 0; i < m_nColors; ++i) {
        const PALETTEENTRY e = HalftoneEntry(i);
        m_BitmapInfo.colours[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
    return m_nColors;
}

UINT CDibSection::ReadColorTable(HDC dc, UINT first, UINT count, RGBQUAD* out)
{
    // Works on whatever bitmap the DC has selected, so callers must select the section first.
    const HGDIOBJ selected = ::GetCurrentObject(dc, OBJ_BITMAP);
    DIBSECTION ds{};
    // Only a DIB section fills the whole DIBSECTION, so any other bitmap gives 0.
    if (selected == nullptr || out == nullptr ||
        ::GetObject(selected, static_cast<int>(sizeof ds), &ds) != static_cast<int>(sizeof ds))
        return 0;
    const UINT bits = ds.dsBmih.biBitCount;
    // Only depths up to 8 bits have a colour table, and the pixel memory is needed because colours
    // are found by writing indexes into it.
    if (bits == 0 || bits > 8 || ds.dsBm.bmBits == nullptr) return 0;

    const UINT shift = bits * std::max<UINT>(ds.dsBmih.biPlanes, 1);
    // Same slot count as SetColorTable, here with at least one plane, then capped at the number
    // asked for.
    UINT colours = ds.dsBmih.biClrUsed != 0 ? ds.dsBmih.biClrUsed : shift < 32 ? 1u << shift : 0u;
    colours = std::min(colours, count);

    // The first byte of the pixel memory holds the leftmost pixel of the row stored first: the
    // top row of a top-down section, the bottom row of a bottom-up one.
    auto* firstByte = static_cast<BYTE*>(ds.dsBm.bmBits);
    const int rows = ds.dsBmih.biHeight < 0 ? -ds.dsBmih.biHeight : ds.dsBmih.biHeight;
    const int y = ds.dsBmih.biHeight < 0 ? 0 : rows - 1;
    // The first byte is saved and written back after the loop, so the picture ends unchanged.
    const BYTE saved = *firstByte;
    const UINT low = 8 - bits;
    // The index goes into the top `bits` bits, where the leftmost pixel lives, and keep preserves
    // the other pixels' bits: with 4 bits and index 5, low is 4 and the byte becomes 0x50 | (saved
    // & 0x0F).
    const auto keep = static_cast<BYTE>((1u << low) - 1);
    for (UINT i = first; i < colours; ++i) {
        *firstByte = static_cast<BYTE>(((i << low) & 0xFF) | (saved & keep));
        // GetPixel takes device rows counted from the top, which is why y names the stored-first
        // row that way.
        const COLORREF c = ::GetPixel(dc, 0, y);
        out[i - first] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    }
    *firstByte = saved;
    // The count returned is the capped slot count, not the number of entries written after
    // `first`.
    return colours;
}
