// A window requested as a child and created as a top-level pop-up: the text reader's main window
// and the launcher bar derive from it, so both come up the same way.
#pragma once

#include "ozafx.h"

class CMsgPopupWnd : public CWnd {
public:
    // The framework fills the structure first (FALSE when it cannot); then WS_CHILD gives way to
    // WS_POPUP.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
};
