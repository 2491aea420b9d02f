// The library's dialog templates, registered when the library is loaded. The skins size and
// place the dialogs; the templates give them their class, style and first size.
#include "OzUtil.h"

namespace {

const AfxDialogTemplates g_templates{
    // Without WS_VISIBLE: the dialog shows itself only when its parent is on top, and a hidden
    // one must not be shown by its creation.
    {IDD_PROGRESSDLG, WS_POPUP, 0, 0, 0, 148, 41, _T(""), _T("System"), 10, {}},
    {IDD_MESSAGEDLG,
     WS_POPUP | WS_VISIBLE,
     0,
     0,
     0,
     189,
     103,
     _T(""),
     _T("System"),
     10,
     {
         {_T("BUTTON"), _T("OK"), IDC_MSG_OK, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 45, 77, 47, 14},
         {_T("BUTTON"), _T("CANCEL"), IDC_MSG_CANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 104, 77, 45, 14},
     }},
    {IDD_WAITCURSERDLG, WS_POPUP | WS_VISIBLE, 0, 0, 0, 47, 34, _T(""), _T("System"), 10, {}},
};

}  // namespace
