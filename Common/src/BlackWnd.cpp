/*
 * Paints a window's whole client area black through PaintBlack.
 */
#include "BlackWnd.h"

#include "AppDialog.h"

BEGIN_MESSAGE_MAP(CBlackWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CBlackWnd::OnPaint()
{
    CPaintDC dc(this);
    PaintBlack(*this, dc);
}
