// The section itself: made from a bitmap handle or from a header and pixels, drawn through its
// memory DC.
#include <algorithm>
#include <cstring>

#include "DibSection.h"

IMPLEMENT_DYNAMIC(CDibSection, CObject)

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

HPALETTE DefaultPalette()
{
    return static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE));
}

}  // namespace

CDibSection::CDibSection() = default;

CDibSection::~CDibSection()
{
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

BOOL CDibSection::IsPaletteDevice(HDC dc)
{
    return (::GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0 ? TRUE : FALSE;
}

DWORD CDibSection::SectionBytes() const
{
    if (m_hObject == nullptr) return 0;
    const long long bytes = static_cast<long long>(BytesPerLine(GetWidth(), m_BitmapInfo.header.biBitCount)) * GetHeight();
    return static_cast<DWORD>(std::clamp(bytes, 0LL, 0xFFFFFFFFLL));
}

void CDibSection::DeleteObject()
{
    ReleaseMemoryDC();
    if (m_hObject != nullptr) ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    m_pBits = nullptr;
    DeletePalette();
    m_BitmapInfo = BitmapInfo{};
    m_nColors = 0;
}

BOOL CDibSection::SetBitmap(HBITMAP bitmap, HPALETTE palette)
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

BOOL CDibSection::CopyFrom(HDC screen, HBITMAP bitmap, int width, int height, HPALETTE palette)
{
    FillColorTable(screen, bitmap);
    if (palette != nullptr) SetPalette(palette);

    HPALETTE previous = nullptr;
    if (m_Palette != nullptr) {
        previous = ::SelectPalette(screen, m_Palette, FALSE);
        ::RealizePalette(screen);
    }
    m_hObject = ::CreateDIBSection(screen, GetBitmapInfo(), DIB_RGB_COLORS, &m_pBits, nullptr, 0);
    if (previous != nullptr) ::SelectPalette(screen, previous, FALSE);
    if (m_hObject == nullptr) return FALSE;

    if (palette == nullptr) CreatePalette();

    MemoryDc source(screen);
    MemoryDc target(screen);
    if (source.get() == nullptr || target.get() == nullptr) return FALSE;
    if (m_Palette != nullptr) {
        for (HDC dc : {source.get(), target.get()}) {
            ::SelectPalette(dc, m_Palette, FALSE);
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
    if (m_Palette != nullptr) {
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

HDC CDibSection::GetMemoryDC(HDC dc, BOOL selectPalette)
{
    ReleaseMemoryDC();
    {
        ScreenDc screen;
        HDC like = dc != nullptr ? dc : screen.get();
        if (like == nullptr) return nullptr;
        m_MemDC = ::CreateCompatibleDC(like);
    }
    if (m_MemDC == nullptr) return nullptr;

    m_hOldBitmap = static_cast<HBITMAP>(::SelectObject(m_MemDC, m_hObject));
    if (m_hOldBitmap == nullptr) {
        ::DeleteDC(m_MemDC);
        m_MemDC = nullptr;
        return nullptr;
    }
    if (selectPalette && IsPaletteDevice(m_MemDC)) {
        if (m_Palette == nullptr) CreatePalette();
        if (m_Palette != nullptr) {
            m_hOldPalette = ::SelectPalette(m_MemDC, m_Palette, FALSE);
            ::RealizePalette(m_MemDC);
        }
    }
    return m_MemDC;
}

BOOL CDibSection::ReleaseMemoryDC()
{
    if (m_MemDC == nullptr) return TRUE;
    if (m_hOldBitmap != nullptr) ::SelectObject(m_MemDC, m_hOldBitmap);
    if (m_hOldPalette != nullptr) ::SelectPalette(m_MemDC, m_hOldPalette, FALSE);
    m_hOldBitmap = nullptr;
    m_hOldPalette = nullptr;
    const BOOL deleted = ::DeleteDC(m_MemDC);
    m_MemDC = nullptr;
    return deleted;
}

BOOL CDibSection::Draw(HDC dc, int x, int y, BOOL forceBackground)
{
    return Blit(dc, x, y, GetWidth(), GetHeight(), forceBackground);
}

BOOL CDibSection::Stretch(HDC dc, int x, int y, int width, int height, BOOL forceBackground)
{
    return Blit(dc, x, y, width, height, forceBackground);
}

BOOL CDibSection::Blit(HDC dc, int x, int y, int width, int height, BOOL forceBackground)
{
    if (m_hObject == nullptr || dc == nullptr) return FALSE;
    HPALETTE previous = nullptr;
    if (m_Palette != nullptr && IsPaletteDevice(dc)) {
        previous = ::SelectPalette(dc, m_Palette, forceBackground);
        ::RealizePalette(dc);
    }
    // A memory DC the caller holds already has the section selected, and the section can be
    // selected into one DC only.
    const bool borrowed = m_MemDC != nullptr;
    HDC source = borrowed ? m_MemDC : GetMemoryDC(dc, FALSE);
    BOOL done = FALSE;
    if (source != nullptr) {
        if (width == GetWidth() && height == GetHeight())
            done = ::BitBlt(dc, x, y, width, height, source, 0, 0, SRCCOPY);
        else
            done = ::StretchBlt(dc, x, y, width, height, source, 0, 0, GetWidth(), GetHeight(), SRCCOPY);
        if (!borrowed) ReleaseMemoryDC();
    }
    if (previous != nullptr) ::SelectPalette(dc, previous, forceBackground);
    return done;
}
