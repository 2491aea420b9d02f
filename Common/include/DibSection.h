// CDibSection: one device-independent bitmap whose pixels the program addresses directly, with
// the header and colour table that describe it, a palette for palette-based displays and a
// memory DC for drawing it; read from and written to .bmp files.
//
// The section is a drawing object like any other: m_hObject is its HBITMAP, so it can be
// selected and passed wherever the framework takes a CGdiObject. Its own DeleteObject empties
// the whole section (memory DC, bitmap, palette, header); call that one, not the base's.
#pragma once

#include "ozafx.h"
#include "ozgdi.h"

class CDibSection : public CGdiObject {
    DECLARE_DYNAMIC(CDibSection)

public:
    CDibSection();
    ~CDibSection() override;
    CDibSection(const CDibSection&) = delete;
    CDibSection& operator=(const CDibSection&) = delete;

    // 1 → 2, 2 → 4, 4 → 16, 8 → 256, anything else → 0.
    static int ColorsForBitCount(int bits);
    // A row's length in bytes, rounded up to a multiple of 4.
    static int BytesPerLine(int width, int bits);
    // Fills *palette anew with the halftone palette of `count` entries (256 when count is outside
    // 1..256): the 16 fixed colours, the 6 × 6 × 6 cube, 24 greys, cut at the count.
    static BOOL CreateHalftonePalette(CPalette* palette, int count);
    static BOOL IsPaletteDevice(CDC* dc);

    // Empties the section: memory DC, bitmap, palette, header and colour table.
    void DeleteObject();
    // A top-down copy of any bitmap at its own depth. FALSE (and empty) on any failure.
    BOOL SetBitmap(HBITMAP bitmap, CPalette* palette);
    // A section made from a header with its colour table and the pixels it describes.
    BOOL SetBitmapBits(const BITMAPINFO* info, const void* bits);
    // The unit's programs carry no bitmap resources: these always fail and leave the section
    // empty.
    BOOL SetBitmapFromResource(UINT id);
    BOOL SetBitmapFromResource(LPCTSTR name);
    BOOL Load(LPCTSTR path);
    // Raises CFileException when a write fails.
    BOOL Save(LPCTSTR path);

    LPVOID GetBits() const { return m_pBits; }
    // The header, directly followed by the colour table.
    BITMAPINFO* GetBitmapInfo() { return reinterpret_cast<BITMAPINFO*>(&m_BitmapInfo); }
    CSize GetSize() const { return CSize(GetWidth(), GetHeight()); }
    int GetWidth() const { return m_BitmapInfo.header.biWidth; }
    // Rows, for top-down and bottom-up sections alike.
    int GetHeight() const
    {
        const LONG h = m_BitmapInfo.header.biHeight;
        return h < 0 ? -h : h;
    }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }  // NOLINT: implicit, as the framework's

    BOOL Draw(CDC* dc, int x, int y, BOOL forceBackground);
    BOOL Stretch(CDC* dc, int x, int y, int width, int height, BOOL forceBackground);
    // The memory DC with the section selected (compatible with `dc`, or with the screen when
    // `dc` is NULL); NULL on failure. It stays valid until ReleaseMemoryDC or the next call.
    CDC* GetMemoryDC(CDC* dc, BOOL selectPalette);
    BOOL ReleaseMemoryDC();

    BOOL CreatePalette();
    BOOL SetPalette(CPalette* palette);
    BOOL SetLogPalette(LOGPALETTE* logPalette);
    // Changes the stored table (what Save writes), not the colours of the section already made.
    BOOL SetColorTable(UINT count, const RGBQUAD* colours);
    int FillColorTable(HDC dc, HBITMAP bitmap);
    // The colours of the DIB section selected in `dc` (at most 8 bits per pixel), read back
    // pixel by pixel; 0 for anything else.
    UINT ReadColorTable(HDC dc, UINT first, UINT count, RGBQUAD* out);

protected:
    struct BitmapInfo {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    };

    BitmapInfo m_BitmapInfo{};
    LPVOID m_pBits = nullptr;
    int m_nColors = 0;
    CDC m_MemDC;
    CPalette m_Palette;
    HPALETTE m_hOldPalette = nullptr;
    HBITMAP m_hOldBitmap = nullptr;

private:
    // The pixel bytes of the section as made (rows × row length).
    DWORD SectionBytes() const;
    BOOL CopyFrom(HDC screen, HBITMAP bitmap, int width, int height, CPalette* palette);
    BOOL Blit(CDC* dc, int x, int y, int width, int height, BOOL forceBackground);
};
