// A "\Windows\" tool that the unit starts but whose work lies outside it ("capturecom.exe",
// "explorer.exe"): a screen under its name that a tap ends with exit code 0. OZ_TOOL_NAME is the
// window's name.
#include "ToolWnd.h"

namespace {

class CSimpleWnd : public CToolWnd {
public:
    CSimpleWnd() : CToolWnd(OZ_TOOL_NAME, u"화면을 누르면 끝납니다") {}

protected:
    void OnTap(CPoint) override { End(0); }
};

class CSimpleApp : public CToolApp {
protected:
    CToolWnd* MakeWindow() override { return new CSimpleWnd; }
    LPCWSTR Name() const override { return OZ_TOOL_NAME; }
};

CSimpleApp theApp;

}  // namespace
