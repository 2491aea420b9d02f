// Device contexts: CDC over a drawing-layer DC, and the window DCs that get and release theirs.
#pragma once

#include "oz/afx/gdi_objects.h"
#include "oz/afx/string.h"
#include "ozuser.h"

// A forward declaration is enough because the window DCs below only take a CWnd pointer.
class CWnd;

class CDC : public CObject {
    DECLARE_DYNCREATE(CDC)
public:
    CDC() = default;
    ~CDC() override;

    // Null until Attach or CreateCompatibleDC succeeds. Every inline wrapper below passes it
    // straight to the drawing layer without a null check.
    HDC m_hDC = nullptr;
    // Lets a CDC be handed to any drawing call that expects an HDC.
    operator HDC() const { return m_hDC; }  // NOLINT: implicit, as in the framework
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL Attach(HDC dc);
    HDC Detach();
    // A temporary object for a DC it does not own.
    static CDC* FromHandle(HDC dc);
    // A temporary object borrows its DC and never deletes it.
    bool m_bBorrowed = false;

    // A null dc makes the new memory DC compatible with the screen. A failed creation hands a null
    // handle to Attach, whose result becomes the return value.
    BOOL CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }
    BOOL DeleteDC();
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    // ---- Objects ----
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* object);
    // A region is copied into the clip region; returns the region kind.
    int SelectObject(CRgn* region);
    // Returns the previous raw handle without wrapping it, so the caller must keep it to select it
    // back before the object is deleted.
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    CGdiObject* SelectStockObject(int index);
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }
    CFont* GetCurrentFont() const;

    // ---- Attributes ----
    COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF colour) { return ::SetBkColor(m_hDC, colour); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }

    // ---- Clipping ----
    int SelectClipRgn(CRgn* region);
    int IntersectClipRect(int left, int top, int right, int bottom)
    {
        return ::IntersectClipRect(m_hDC, left, top, right, bottom);
    }
    // Dereferences rect, so it must not be null.
    int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
    int GetClipBox(LPRECT box) const { return ::GetClipBox(m_hDC, box); }

    // ---- Pixels, blits ----
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }
    COLORREF SetPixel(int x, int y, COLORREF colour) { return ::SetPixel(m_hDC, x, y, colour); }
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop)
    {
        // A null src sends a null source DC, which suits only raster operations that ignore the
        // source, such as PATCOPY.
        return ::BitBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, rop);
    }
    // Scales the srcWidth by srcHeight area into width by height; for example, 100×50 into 200×100
    // doubles each pixel in both directions. The mode set by SetStretchBltMode decides how pixels
    // are merged when shrinking.
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth, int srcHeight,
                    DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, srcWidth, srcHeight,
                            rop);
    }
    // Paints with the brush currently selected into the DC; there is no source.
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop) { return ::PatBlt(m_hDC, x, y, width, height, rop); }

    // ---- Shapes ----
    void FillRect(LPCRECT rect, CBrush* brush)
    {
        ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr);
    }
    void FillSolidRect(LPCRECT rect, COLORREF colour);
    void FillSolidRect(int x, int y, int width, int height, COLORREF colour);
    // Draws a one-unit border with the brush, unlike FillRect, which paints the interior.
    void FrameRect(LPCRECT rect, CBrush* brush)
    {
        ::FrameRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr);
    }
    void InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
    // Outlines with the selected pen and fills with the selected brush; the right and bottom edges
    // are excluded.
    BOOL Rectangle(int left, int top, int right, int bottom) { return ::Rectangle(m_hDC, left, top, right, bottom); }
    BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }

    // ---- Text ----
    BOOL TextOut(int x, int y, LPCTSTR text, int count) { return ::TextOut(m_hDC, x, y, text, count); }
    // The count comes from GetLength, so the string need not be the only text up to its
    // terminator.
    BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, const INT* spacing)
    {
        return ::ExtTextOut(m_hDC, x, y, options, rect, text, count, spacing);
    }
    // A count of -1 means the text is null-terminated. With DT_CALCRECT, rect is rewritten to the
    // needed size and nothing is drawn.
    int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format)
    {
        return ::DrawText(m_hDC, text, count, rect, format);
    }
    int DrawText(const CString& text, LPRECT rect, UINT format)
    {
        return DrawText(text, text.GetLength(), rect, format);
    }
    // Measured with the font currently selected into this DC, so select the font before measuring.
    CSize GetTextExtent(LPCTSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRIC metrics) const { return ::GetTextMetrics(m_hDC, metrics); }
};

// BeginPaint/EndPaint around the object's life.
class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
    // Value-initialised to zeros. Its rcPaint gives the area that needs repainting.
    PAINTSTRUCT m_ps{};

protected:
    // Holds the window so the destructor can end painting on the same window it began on.
    HWND m_hWnd;
};

// GetDC/ReleaseDC of the client area around the object's life.
class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* window);
    ~CClientDC() override;

protected:
    // Holds the window so the destructor can release the DC to the window that gave it.
    HWND m_hWnd;
};

// GetWindowDC/ReleaseDC around the object's life.
class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* window);
    ~CWindowDC() override;

protected:
    // Holds the window so the destructor can return the whole-window DC to the window that gave
    // it.
    HWND m_hWnd;
};
