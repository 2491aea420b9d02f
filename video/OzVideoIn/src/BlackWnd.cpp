/*
 * Paints its whole client area black on every paint message.
 */
#include "BlackWnd.h"

BEGIN_MESSAGE_MAP(CBlackWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CBlackWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(0, 0, 0));
}
