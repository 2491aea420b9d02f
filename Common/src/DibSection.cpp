// The section itself: made from a bitmap handle or from a header and pixels, drawn through its
// memory DC.
#include <algorithm>
#include <cstring>

#include "DibSection.h"

IMPLEMENT_DYNAMIC(CDibSection, CGdiObject)

namespace {

// The whole display's DC for as long as a step needs it.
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

class MemoryDc {
public:
    explicit MemoryDc(HDC like) : m_dc(::CreateCompatibleDC(like)) {}
    ~MemoryDc()
    {
        if (m_dc != nullptr) ::DeleteDC(m_dc);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC get() const { return m_dc; }

private:
    HDC m_dc;
};

HPALETTE DefaultPalette() { return static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE)); }

}  // namespace

CDibSection::CDibSection() = default;

CDibSection::~CDibSection()
{
    // Before the base's destructor: the section must leave the memory DC first, or the drawing
    // layer refuses to delete a selected bitmap; the base then finds no handle left.
    DeleteObject();
}

int CDibSection::ColorsForBitCount(int bits)
{
    switch (bits) {
    case 1: return 2;
    case 2: return 4;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

int CDibSection::BytesPerLine(int width, int bits)
{
    // In 64 bits: a header read from a file may carry any width.
    const long long rowBits = static_cast<long long>(width) * bits;
    return static_cast<int>(((rowBits + 31) & ~31LL) / 8);
}

BOOL CDibSection::IsPaletteDevice(CDC* dc)
{
    if (dc == nullptr) return FALSE;
    return (dc->GetDeviceCaps(RASTERCAPS) & RC_PALETTE) != 0 ? TRUE : FALSE;
}

DWORD CDibSection::SectionBytes() const
{
    if (m_hObject == nullptr) return 0;
    const long long bytes =
        static_cast<long long>(BytesPerLine(GetWidth(), m_BitmapInfo.header.biBitCount)) * GetHeight();
    return static_cast<DWORD>(std::clamp(bytes, 0LL, 0xFFFFFFFFLL));
}

void CDibSection::DeleteObject()
{
    ReleaseMemoryDC();
    CGdiObject::DeleteObject();
    m_pBits = nullptr;
    m_Palette.DeleteObject();
    m_BitmapInfo = BitmapInfo{};
    m_nColors = 0;
}

BOOL CDibSection::SetBitmap(HBITMAP bitmap, CPalette* palette)
{
    DeleteObject();
    if (bitmap == nullptr) return FALSE;
    BITMAP bm{};
    if (::GetObject(bitmap, static_cast<int>(sizeof bm), &bm) == 0) return FALSE;

    const int width = bm.bmWidth;
    const int height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    const int bits = bm.bmBitsPixel;
    BITMAPINFOHEADER& h = m_BitmapInfo.header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(static_cast<long long>(BytesPerLine(width, bits)) * height);
    m_nColors = ColorsForBitCount(bits);

    ScreenDc screen;
    if (screen.get() == nullptr) {
        DeleteObject();
        return FALSE;
    }
    // Whatever failed, the screen DC must not keep the section's palette selected.
    const HPALETTE screenPalette = static_cast<HPALETTE>(::GetCurrentObject(screen.get(), OBJ_PAL));
    if (!CopyFrom(screen.get(), bitmap, width, height, palette)) {
        if (screenPalette != nullptr) ::SelectPalette(screen.get(), screenPalette, FALSE);
        DeleteObject();
        return FALSE;
    }
    return TRUE;
}

BOOL CDibSection::CopyFrom(HDC screen, HBITMAP bitmap, int width, int height, CPalette* palette)
{
    FillColorTable(screen, bitmap);
    if (palette != nullptr) SetPalette(palette);

    const auto sectionPalette = static_cast<HPALETTE>(m_Palette);
    HPALETTE previous = nullptr;
    if (sectionPalette != nullptr) {
        previous = ::SelectPalette(screen, sectionPalette, FALSE);
        ::RealizePalette(screen);
    }
    m_hObject = ::CreateDIBSection(screen, GetBitmapInfo(), DIB_RGB_COLORS, &m_pBits, nullptr, 0);
    if (previous != nullptr) ::SelectPalette(screen, previous, FALSE);
    if (m_hObject == nullptr) return FALSE;

    if (palette == nullptr) CreatePalette();

    MemoryDc source(screen);
    MemoryDc target(screen);
    if (source.get() == nullptr || target.get() == nullptr) return FALSE;
    // CreatePalette may have made one since.
    const auto madePalette = static_cast<HPALETTE>(m_Palette);
    if (madePalette != nullptr) {
        for (HDC dc : {source.get(), target.get()}) {
            ::SelectPalette(dc, madePalette, FALSE);
            ::RealizePalette(dc);
        }
    }
    BOOL copied = FALSE;
    // A bitmap that is selected into another DC cannot be read here: that fails the copy
    // rather than filling the section from the DC's default bitmap.
    const HGDIOBJ oldSource = ::SelectObject(source.get(), bitmap);
    if (oldSource != nullptr) {
        const HGDIOBJ oldTarget = ::SelectObject(target.get(), m_hObject);
        if (oldTarget != nullptr) {
            copied = ::BitBlt(target.get(), 0, 0, width, height, source.get(), 0, 0, SRCCOPY);
            ::SelectObject(target.get(), oldTarget);
        }
        ::SelectObject(source.get(), oldSource);
    }
    if (madePalette != nullptr) {
        for (HDC dc : {source.get(), target.get()}) ::SelectPalette(dc, DefaultPalette(), FALSE);
    }
    return copied;
}

BOOL CDibSection::SetBitmapBits(const BITMAPINFO* info, const void* bits)
{
    DeleteObject();
    if (info == nullptr || bits == nullptr) return FALSE;
    // The colour table is taken from right after a 40-byte header; a longer header would put it
    // elsewhere.
    if (info->bmiHeader.biSize != sizeof(BITMAPINFOHEADER)) return FALSE;

    m_nColors = ColorsForBitCount(info->bmiHeader.biBitCount);
    const auto* source = reinterpret_cast<const BYTE*>(info);
    std::memcpy(&m_BitmapInfo.header, source, sizeof(BITMAPINFOHEADER));
    std::memcpy(m_BitmapInfo.colours, source + sizeof(BITMAPINFOHEADER),
                static_cast<std::size_t>(m_nColors) * sizeof(RGBQUAD));

    {
        ScreenDc screen;
        if (screen.get() != nullptr)
            m_hObject = ::CreateDIBSection(screen.get(), GetBitmapInfo(), DIB_RGB_COLORS, &m_pBits, nullptr, 0);
    }
    if (m_hObject == nullptr || m_pBits == nullptr) {
        DeleteObject();
        return FALSE;
    }

    const DWORD declared = m_BitmapInfo.header.biSizeImage;
    const DWORD needed = SectionBytes();
    // The caller's block holds `declared` bytes; the section never takes more than its own size.
    std::memcpy(m_pBits, bits, declared != 0 ? std::min(declared, needed) : needed);

    if (!CreatePalette()) {
        DeleteObject();
        return FALSE;
    }
    return TRUE;
}

BOOL CDibSection::SetBitmapFromResource(UINT /*id*/)
{
    DeleteObject();
    return FALSE;
}

BOOL CDibSection::SetBitmapFromResource(LPCTSTR /*name*/)
{
    DeleteObject();
    return FALSE;
}

CDC* CDibSection::GetMemoryDC(CDC* dc, BOOL selectPalette)
{
    ReleaseMemoryDC();
    {
        ScreenDc screen;
        HDC like = dc != nullptr ? dc->GetSafeHdc() : screen.get();
        if (like == nullptr) return nullptr;
        m_MemDC.Attach(::CreateCompatibleDC(like));
    }
    if (m_MemDC.GetSafeHdc() == nullptr) return nullptr;

    m_hOldBitmap = static_cast<HBITMAP>(m_MemDC.SelectObject(m_hObject));
    if (m_hOldBitmap == nullptr) {
        m_MemDC.DeleteDC();
        return nullptr;
    }
    if (selectPalette && IsPaletteDevice(&m_MemDC)) {
        if (m_Palette.GetSafeHandle() == nullptr) CreatePalette();
        if (m_Palette.GetSafeHandle() != nullptr) {
            m_hOldPalette = ::SelectPalette(m_MemDC, m_Palette, FALSE);
            m_MemDC.RealizePalette();
        }
    }
    return &m_MemDC;
}

BOOL CDibSection::ReleaseMemoryDC()
{
    if (m_MemDC.GetSafeHdc() == nullptr) return TRUE;
    if (m_hOldBitmap != nullptr) m_MemDC.SelectObject(m_hOldBitmap);
    if (m_hOldPalette != nullptr) ::SelectPalette(m_MemDC, m_hOldPalette, FALSE);
    m_hOldBitmap = nullptr;
    m_hOldPalette = nullptr;
    return m_MemDC.DeleteDC();
}

BOOL CDibSection::Draw(CDC* dc, int x, int y, BOOL forceBackground)
{
    return Blit(dc, x, y, GetWidth(), GetHeight(), forceBackground);
}

BOOL CDibSection::Stretch(CDC* dc, int x, int y, int width, int height, BOOL forceBackground)
{
    return Blit(dc, x, y, width, height, forceBackground);
}

BOOL CDibSection::Blit(CDC* dc, int x, int y, int width, int height, BOOL forceBackground)
{
    if (m_hObject == nullptr || dc == nullptr || dc->GetSafeHdc() == nullptr) return FALSE;
    HPALETTE previous = nullptr;
    if (m_Palette.GetSafeHandle() != nullptr && IsPaletteDevice(dc)) {
        previous = ::SelectPalette(*dc, m_Palette, forceBackground);
        dc->RealizePalette();
    }
    // A memory DC the caller holds already has the section selected, and the section can be
    // selected into one DC only.
    const bool borrowed = m_MemDC.GetSafeHdc() != nullptr;
    CDC* source = borrowed ? &m_MemDC : GetMemoryDC(dc, FALSE);
    BOOL done = FALSE;
    if (source != nullptr) {
        if (width == GetWidth() && height == GetHeight())
            done = dc->BitBlt(x, y, width, height, source, 0, 0, SRCCOPY);
        else
            done = dc->StretchBlt(x, y, width, height, source, 0, 0, GetWidth(), GetHeight(), SRCCOPY);
        if (!borrowed) ReleaseMemoryDC();
    }
    if (previous != nullptr) ::SelectPalette(*dc, previous, forceBackground);
    return done;
}
