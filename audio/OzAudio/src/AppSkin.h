// OzAudio's skin object: every custom element of its templates is a plain placeholder whose only
// use is its rectangle.
#pragma once

#include "Velvix.h"

class CAppSkin : public CVelvix {
public:
    explicit CAppSkin(CWnd* host) : CVelvix(host) {}

protected:
    CSkinCustom* CreateCustom(UINT type) override { return CVelvix::CreateCustom(type); }
};
