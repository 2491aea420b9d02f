/*
 * A skinned item that owns its own child window, a bold font and a copy of one settings row, and
 * paints that row's label or the text of its current option centred over a background picture.
 * Init creates the window, OnCreate then builds the font that OnPaint selects, and OnDestroy frees
 * it again. The item's id and row count decide whether anything is drawn.
 */
#include "SettingItem.h"

#include <string>

#include "ImageLoader.h"

BEGIN_MESSAGE_MAP(CSettingItem, CSkinCustom)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CSettingItem::~CSettingItem()
{
    // The window may already be gone when the object dies, so only a live handle is destroyed.
    if (m_hWnd) DestroyWindow();
}

void CSettingItem::Init(CVelvix* manager, CWnd* host, unsigned int id, CRect& rect)
{
    CSkinCustom::Init(manager, host, id, rect);
    CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, m_rcCustom, host, id);
}

int CSettingItem::OnCreate(LPCREATESTRUCT create)
{
    if (CSkinCustom::OnCreate(create) == -1) return -1;
    LOGFONT description{};
    description.lfHeight = 18;
    description.lfWeight = FW_BOLD;
    std::char_traits<char16_t>::copy(description.lfFaceName, u"굴림", 3);
    m_Font.CreateFontIndirect(&description);
    return 0;
}

// Nothing is erased here because OnPaint copies a full client-sized bitmap over the window, which
// keeps repaints from flashing.
BOOL CSettingItem::OnEraseBkgnd(CDC*) { return TRUE; }

void CSettingItem::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    CBitmap* oldBitmap = memory.SelectObject(&canvas);

    const int id = static_cast<int>(m_nID);
    // With a row count of 4, ids 1 to 4 draw labels and ids 6 to 9 draw values, while ids 5 and 10
    // get neither picture nor text.
    const bool label = id >= 1 && id <= m_nRowCount;
    const bool value = id >= 6 && id <= m_nRowCount + 5;
    if (label || value) {
        CImageLoader background;
        background.Init(m_hWnd);
        if (background.LoadFile(label ? u"\\NAND Flash\\skin\\OzSetup\\img\\sys_lfmenu.bmp"
                                      : u"\\NAND Flash\\skin\\OzSetup\\img\\sys_mdmenu.bmp"))
            background.Draw(memory.m_hDC, 0, 0);
        const std::u16string text = label ? m_row.Label() : m_row.GetText(m_nIndex);
        memory.SetBkMode(TRANSPARENT);
        memory.SetTextColor(RGB(255, 255, 255));
        CFont* oldFont = memory.SelectObject(&m_Font);
        memory.DrawText(CString(text.c_str()), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        memory.SelectObject(oldFont);
    }
    // The off-screen bitmap reaches the window in one copy, and the old bitmap is selected back
    // before both objects go out of scope.
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(oldBitmap);
}

void CSettingItem::OnDestroy()
{
    m_Font.DeleteObject();
    CSkinCustom::OnDestroy();
}
