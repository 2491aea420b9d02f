// A child window that only paints itself black: it covers its parent while a picture path is
// being built.
#pragma once

#include "ozafx.h"

class CBlackWnd : public CWnd {
protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};
