/*
 * Makes the window a popup: base checks run first, then any child style becomes WS_POPUP.
 */
#include "MsgPopupWnd.h"

BOOL CMsgPopupWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CWnd::PreCreateWindow(cs)) return FALSE;
    cs.style = (cs.style & ~static_cast<LONG>(WS_CHILD)) | static_cast<LONG>(WS_POPUP);
    return TRUE;
}
