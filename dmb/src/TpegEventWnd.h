// The hidden window at which the TPEG decoder's events arrive, forwarded to the navigation
// program from there.
#pragma once

#include "ozafx.h"

inline constexpr UINT WM_TPEG_EVENT = WM_USER + 5301;
inline constexpr UINT WM_TPEG_LOG = WM_USER + 5302;

class CTpegEventWnd : public CWnd {
public:
    HWND m_hOwner = nullptr;
};
