// The floor of the shell's boot benchmark: a framework program whose main dialog (800 × 480,
// "EmptyDialog") holds nothing, run modally as the shell runs its own.
#include "ozafx.h"

namespace {

constexpr UINT IDD_EMPTY = 100;

const AfxDialogTemplates g_templates{
    {IDD_EMPTY, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 480, u"EmptyDialog", nullptr, 0, {}},
};

class CEmptyApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        CDialog dialog(IDD_EMPTY);
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

CEmptyApp theApp;

}  // namespace
