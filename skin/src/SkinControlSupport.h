// What the skinned list and slider share: their pictures, their double-buffered painting and
// their notifications to the host. Internal to the library.
#pragma once

#include "ozafx.h"

namespace velvix {

// Frees the picture, then loads folder + name into it; the size is noted when it loaded.
bool LoadSkinPicture(CWnd* window, const CString& folder, const CString& name, CBitmap& picture, int& width,
                     int& height);

// The whole picture stretched over the target rectangle.
void StretchSkinPicture(CDC& dc, const CRect& target, CBitmap& picture, int width, int height);

// WM_COMMAND, sent at once to the control's parent: the window's own id with the code, and the
// control's window in lParam.
void NotifySkinHost(const CWnd& control, WORD code);

// Invalidates the control without erasing and paints it before returning.
void RedrawSkinControl(CWnd& control);

// A memory DC holding a bitmap compatible with the target, of the given size; the picture is
// composed there and copied to the target in one block.
class SkinBackBuffer {
public:
    SkinBackBuffer(CDC& target, int width, int height);
    ~SkinBackBuffer();
    SkinBackBuffer(const SkinBackBuffer&) = delete;
    SkinBackBuffer& operator=(const SkinBackBuffer&) = delete;

    bool Ready() const { return m_bReady; }
    CDC& DC() { return m_dc; }
    void CopyTo(CDC& target, int x, int y);

private:
    int m_nWidth;
    int m_nHeight;
    CDC m_dc;
    CBitmap m_bitmap;
    HGDIOBJ m_previous = nullptr;
    bool m_bReady = false;
};

}  // namespace velvix
