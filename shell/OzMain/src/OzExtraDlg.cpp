/*
 * A skinned popup menu of five extra programs: arrow keys move a wrapping highlight, and a button
 * click or Enter/OK picks an item. Picking an item whose program passes CheckAppFile stores it in
 * m_nSelectApp and ends the dialog with 0, while the close button and Back end it with IDOK. The
 * skin is made in OnInitDialog and freed in OnDestroy.
 */
#include "OzExtraDlg.h"

#include "AppVocabulary.h"
#include "RegisteredMessages.h"
#include "ShellCommon.h"
#include "Velvix.h"
#include "common.h"

namespace {

// Position and size repeat those given to SetWindowPos in OnInitDialog.
const AfxDialogTemplates g_extraTemplates{
    {IDD_OZEXTRA_DIALOG, WS_POPUP | WS_VISIBLE, 0, 211, 30, 168, 364, kExtraWindowName, nullptr, 0, {}},
};

struct ExtraItem {
    AppId app;
    LPCTSTR normal;
    LPCTSTR selected;
};

// Item i is button kFirstItemButton + i (1008 to 1012), the same range the message map sends to
// OnItem.
constexpr ExtraItem kItems[5] = {
    {APP_VIDEOIN, u"\\extra\\videoin_N_bt.bmp", u"\\extra\\videoin_O_bt.bmp"},
    {APP_FILE, u"\\extra\\filem_N_bt.bmp", u"\\extra\\filem_O_bt.bmp"},
    {APP_TEXT, u"\\extra\\text_N_bt.bmp", u"\\extra\\text_O_bt.bmp"},
    {APP_DRAW, u"\\extra\\memo_N_bt.bmp", u"\\extra\\memo_O_bt.bmp"},
    {APP_CALC, u"\\extra\\calcul_N_bt.bmp", u"\\extra\\calcul_O_bt.bmp"},
};
// Must match the length of kItems, because MoveSelect wraps modulo this count.
constexpr int kItemCount = 5;
constexpr UINT kFirstItemButton = 1008;
constexpr UINT kCloseButton = 1013;

}  // namespace

COzExtraDlg::COzExtraDlg(CWnd* parent) : CSkinMenuDlg(IDD_OZEXTRA_DIALOG, parent) {}

COzExtraDlg::~COzExtraDlg() { delete m_pSkin; }

BEGIN_MESSAGE_MAP(COzExtraDlg, CSkinMenuDlg)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_COMMAND_RANGE(1008, 1012, OnItem)
    ON_COMMAND(1013, OnCloseButton)
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzMain)
END_MESSAGE_MAP()

BOOL COzExtraDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CCommon::SetAudioOutput(1);
    SetWindowText(kExtraWindowName);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 211, 30, 168, 364, SWP_SHOWWINDOW);
    m_pSkin = new CVelvix(this);
    m_pSkin->Load(u"\\NAND Flash\\skin\\OzMain\\OzExtra.tpl");
    m_bSkinLoaded = TRUE;
    SetItemPicture(m_nCurSelect, true);
    return TRUE;
}

void COzExtraDlg::SetItemPicture(int item, bool selected)
{
    // An out-of-range index is ignored, so callers need no bounds check of their own.
    if (item < 0 || item >= kItemCount) return;
    SetButtonPicture(kFirstItemButton + static_cast<UINT>(item),
                     selected ? kItems[item].selected : kItems[item].normal);
}

void COzExtraDlg::OnPaint()
{
    CPaintDC paint(this);
    if (m_pSkin && m_bSkinLoaded) m_pSkin->Draw(&paint, nullptr);
}

void COzExtraDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // Nulling the pointer makes the destructor's delete a no-op afterwards.
    delete m_pSkin;
    m_pSkin = nullptr;
    m_bSkinLoaded = FALSE;
}

void COzExtraDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // Clicks reach the skin only while it is loaded.
    if (m_bSkinLoaded) m_pSkin->OnLButtonDown(point);
    CDialog::OnLButtonDown(flags, point);
}

void COzExtraDlg::OnItem(UINT id) { RunSelect(static_cast<int>(id - kFirstItemButton)); }

void COzExtraDlg::OnCloseButton() { EndDialog(IDOK); }

// The item is highlighted even when its file check fails; only a passing check records the program
// and closes the menu.
void COzExtraDlg::RunSelect(int item)
{
    SetItemPicture(m_nCurSelect, false);
    m_nCurSelect = item;
    SetItemPicture(m_nCurSelect, true);
    Invalidate(FALSE);
    if (!CheckAppFile(kItems[item].app)) return;  // the menu stays open on that item
    m_nSelectApp = kItems[item].app;
    EndDialog(0);
}

void COzExtraDlg::MoveSelect(bool up)
{
    const int old = m_nCurSelect;
    // Up from item 0 gives (0+5-1)%5 = 4, and down from item 4 gives 0.
    m_nCurSelect = up ? (old + kItemCount - 1) % kItemCount : (old + 1) % kItemCount;
    SetItemPicture(m_nCurSelect, true);
    SetItemPicture(old, false);
    Invalidate(FALSE);
}

LRESULT COzExtraDlg::OnOzMain(WPARAM wParam, LPARAM)
{
    switch (static_cast<int>(wParam)) {
    case OZKEY_ENTER:
    case OZKEY_OK: RunSelect(m_nCurSelect); break;
    case OZKEY_UP: MoveSelect(true); break;
    case OZKEY_DOWN: MoveSelect(false); break;
    case OZKEY_BACK: EndDialog(IDOK); break;
    default: break;
    }
    return 0;
}
