// The drawing interface the programs call, with the device's names and signatures.
//
// Object rules kept from the device:
// - A bitmap is selected into at most one device context at a time; selecting it into a second
//   one fails (NULL), and only memory DCs take bitmaps.
// - DeleteObject of an object that is selected into a device context fails (FALSE) and the
//   object stays usable; it can be deleted once it is deselected or its DC deleted. Stock objects
//   are never deleted (DeleteObject returns TRUE and does nothing).
// - Coordinates are logical units equal to pixels; a DC's origin is (0, 0) of its bitmap or the
//   position its window layer gave it.
#pragma once

#include "oz/base/types.h"
#include "oz/gdi/gdi_types.h"

// ---- Device contexts ------------------------------------------------------------------------
// The screen DC: a DC over the display (800 × 480, RGB565). GetDC(NULL) and CreateDC("DISPLAY")
// each give a new one; window DCs come from the window layer (see oz/gdi/surface.h).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
int GetObject(HGDIOBJ object, int size, LPVOID buffer);

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7

COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);

// ---- Bitmaps --------------------------------------------------------------------------------
// Compatible bitmaps are RGB565 whatever the DC holds.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Device bitmaps of 1 (black and white), 16 (RGB565), 24 and 32 bits; rows of `bits` are
// padded to two bytes.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// 1, 2, 4, 8, 16, 24 and 32 bits, BI_RGB (16 bits: 5-5-5) or BI_BITFIELDS (16 and 32 bits),
// bottom-up or top-down (negative height), with DIB_RGB_COLORS. The pixels are zeroed and are
// read and written directly by the caller through *bits; every drawing call sees them at once.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours);

COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);

// ---- Blits ----------------------------------------------------------------------------------
// Raster operations: SRCCOPY, and without a source PATCOPY, DSTINVERT, BLACKNESS, WHITENESS.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
// Nearest-neighbour in every stretch mode; sizes must be positive.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// Copies (and stretches) leaving out every source pixel equal to the key in the source's own
// pixel format: in an RGB565 source every colour that becomes 0xF81F is keyed when the key is
// 0xFF00FF. `source` is a DC or a bitmap.
BOOL TransparentImage(HDC dst, int x, int y, int width, int height, HANDLE source, int srcX, int srcY, int srcWidth,
                      int srcHeight, COLORREF key);
// A source rectangle of a bottom-up DIB is counted from its bottom row, as on the device.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// ---- Brushes, pens and shapes ---------------------------------------------------------------
HBRUSH CreateSolidBrush(COLORREF colour);
HPEN CreatePen(int style, int width, COLORREF colour);
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
// Width-1 lines leave out their last pixel; wider lines are drawn with round ends.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);

// ---- Regions and clipping -------------------------------------------------------------------
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// The block is checked against `size`: a header that is not {32, RDH_RECTANGLES, ...}, a size
// shorter than the header, or a count of rectangles that does not fit in the size gives NULL.
// Transformations are not supported (NULL).
HRGN ExtCreateRegion(const XFORM* transform, DWORD size, const RGNDATA* data);
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
BOOL PtInRegion(HRGN region, int x, int y);
int GetRgnBox(HRGN region, LPRECT box);
int OffsetRgn(HRGN region, int dx, int dy);
// The region is copied; NULL removes the clip region.
int SelectClipRgn(HDC dc, HRGN region);
int GetClipBox(HDC dc, LPRECT box);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);

// ---- Palettes -------------------------------------------------------------------------------
// Only version 0x300 logical palettes of 1 to 256 entries.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// 256 entries: the 16 fixed colours, the 6 × 6 × 6 cube and 24 greys.
HPALETTE CreateHalftonePalette(HDC dc);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// The display is not palette-based: nothing is mapped and the result is 0.
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);

// ---- Fonts and text -------------------------------------------------------------------------
// Faces map to the installed Nanum fonts through one table; a positive height is the cell
// height, a negative one the character height, 0 the default height (16). Weights from 600 are
// bold. A new DC holds SYSTEM_FONT: Nanum Gothic, cell height 16, regular, grey-level
// anti-aliasing. Italic, underline, strike-out, width and escapement are not drawn.
HFONT CreateFontIndirect(const LOGFONTW* font);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCWSTR face);
BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC metrics);
BOOL GetTextExtentPoint32(HDC dc, LPCWSTR text, int count, LPSIZE size);
BOOL GetTextExtentExPoint(HDC dc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT extents, LPSIZE size);
BOOL TextOut(HDC dc, int x, int y, LPCWSTR text, int count);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* spacing);
// Flags: DT_LEFT, DT_CENTER, DT_RIGHT, DT_TOP, DT_VCENTER and DT_BOTTOM (with DT_SINGLELINE),
// DT_SINGLELINE, DT_WORDBREAK, DT_NOCLIP, DT_NOPREFIX. Without DT_SINGLELINE lines end at CR,
// LF and CR LF; with DT_WORDBREAK also at the last blank that fits, and a word wider than the
// rectangle is broken before the character that does not fit. Without DT_NOPREFIX "&x" draws
// x underlined and "&&" draws "&". Returns the height of the text (with DT_VCENTER or
// DT_BOTTOM the offset from the rectangle's top to the bottom of the text), 0 on failure.
int DrawText(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);

// The ClearType contrast (SPI_GETFONTSMOOTHINGCONTRAST: *(UINT*)pvParam receives it;
// SPI_SETFONTSMOOTHINGCONTRAST: the value is uiParam, or pvParam cast to an integer when
// uiParam is 0; 1000 to 2200). Text renders the same whatever the contrast.
BOOL SystemParametersInfo(UINT action, UINT uiParam, PVOID pvParam, UINT winIni);
