// A window that only paints itself black: it covers a program's screen while a picture path is
// being built (the video input's as a child of its dialog, the video window's as a pop-up).
#pragma once

#include "ozafx.h"

class CBlackWnd : public CWnd {
protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};
