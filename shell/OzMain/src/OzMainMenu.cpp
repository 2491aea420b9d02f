// The home menu: seven draggable buttons, one per position, the selection and the tap-to-start
// path, the painting and the mouse.
#include "OzMainDlg.h"
#include "RegisteredMessages.h"
#include "ShellLink.h"
#include "ShellRules.h"
#include "Velvix.h"
#include "common.h"

using namespace ozmain;

namespace {

// A menu position's button id, with its normal and selected bitmaps.
struct MenuPosition {
    UINT button;
    LPCTSTR normal;
    LPCTSTR selected;
};

// Indexed by position 1..7 (entry 0 unused).
constexpr MenuPosition kPositions[kMenuPositionExtra + 1] = {
    {kMenuButtonPhoto, u"\\button\\photo_ico.bmp", u"\\button\\photo_ico_O.bmp"},
    {kMenuButtonNavi, u"\\button\\navi_ico.bmp", u"\\button\\navi_ico_O.bmp"},
    {kMenuButtonDmb, u"\\button\\dmb_ico.bmp", u"\\button\\dmb_ico_O.bmp"},
    {kMenuButtonAudio, u"\\button\\Audio_ico.bmp", u"\\button\\Audio_ico_O.bmp"},
    {kMenuButtonVideo, u"\\button\\video_ico.bmp", u"\\button\\video_ico_O.bmp"},
    {kMenuButtonPhoto, u"\\button\\photo_ico.bmp", u"\\button\\photo_ico_O.bmp"},
    {kMenuButtonSetup, u"\\button\\option_ico.bmp", u"\\button\\option_ico_O.bmp"},
    {kMenuButtonExtra, u"\\button\\extra_ico.bmp", u"\\button\\extra_ico_O.bmp"},
};

// The position of a menu button (kExtraMenuTapped: the extra button, drawn on position 7).
int PositionOfButton(UINT button)
{
    // Every button not listed, the extra button included, maps to kExtraMenuTapped.
    switch (button) {
    case kMenuButtonPhoto: return 5;
    case kMenuButtonVideo: return 4;
    case kMenuButtonAudio: return 3;
    case kMenuButtonNavi: return 1;
    case kMenuButtonDmb: return 2;
    case kMenuButtonSetup: return 6;
    default: return kExtraMenuTapped;
    }
}

int FoldExtra(int position)
{
    // Values from APP_VIDEOIN to APP_CALC, and the tapped marker, all fold onto the extra
    // position; anything else passes through unchanged.
    return (position >= APP_VIDEOIN && position <= APP_CALC) || position == kExtraMenuTapped ? kMenuPositionExtra
                                                                                             : position;
}

}  // namespace

void COzMainDlg::SetMenuPicture(int position, bool selected, bool disabledToo)
{
    // A tapped extra is drawn on position 7. Values outside 1..7, such as 0, draw nothing.
    if (position == kExtraMenuTapped) position = kMenuPositionExtra;
    if (position < kFirstMenuPosition || position > kMenuPositionExtra) return;
    SetButtonPicture(kPositions[position].button,
                     selected ? kPositions[position].selected : kPositions[position].normal, disabledToo);
}

void COzMainDlg::OnExeApp(UINT id)
{
    m_OldSel = m_CurrentSel;
    m_CurrentSel = PositionOfButton(id);
    // The loop changes only the old and new positions. kExtraMenuTapped lies outside 1..7, so it
    // is handled separately below.
    for (int position = kFirstMenuPosition; position <= kMenuPositionExtra; ++position) {
        if (position == m_OldSel)
            SetMenuPicture(position, false);
        else if (position == m_CurrentSel)
            SetMenuPicture(position, true);
    }
    if (m_OldSel == kExtraMenuTapped)
        SetMenuPicture(kMenuPositionExtra, false);
    else if (m_CurrentSel == kExtraMenuTapped)
        SetMenuPicture(kMenuPositionExtra, true);
    // The tap's drawing completes before the start.
    PostMessage(WM_RUN_MENU_APP, id, 0);
}

LRESULT COzMainDlg::OnRunMenuApp(WPARAM wParam, LPARAM)
{
    const int position = PositionOfButton(static_cast<UINT>(wParam));
    // The app is checked before anything else; a missing program file leaves the menu as it was.
    const AppId app = AppOfMenuPosition(position == kExtraMenuTapped ? kMenuPositionExtra : position);
    if (!CheckAppFile(app)) return 0;
    CCommon::SetAudioOutput(0);
    // The extra menu opens over the home menu, which stays on screen under it.
    if (position != kExtraMenuTapped) ShowWindow(SW_HIDE);
    RunMenuPosition();
    return 0;
}

void COzMainDlg::RunMenuPosition()
{
    // The current highlight and the old plain picture are redrawn with disabledToo set. The extra
    // button passes kExtraMenuTapped itself to ExecuteApp rather than an app.
    for (int position = kFirstMenuPosition; position <= kMenuPositionExtra; ++position)
        if (position == m_CurrentSel) SetMenuPicture(position, true, true);
    for (int position = kFirstMenuPosition; position <= kMenuPositionExtra; ++position)
        if (position == m_OldSel) SetMenuPicture(position, false, true);
    ExecuteApp(m_CurrentSel == kExtraMenuTapped ? kExtraMenuTapped : AppOfMenuPosition(m_CurrentSel), CString());
}

void COzMainDlg::RestoreMenuHighlight()
{
    // Both selections fold, so that a selection held as an extra program id or as the tapped
    // marker is highlighted on the extra button.
    m_OldSel = FoldExtra(m_OldSel);
    m_CurrentSel = FoldExtra(m_CurrentSel);
    SetMenuPicture(m_OldSel, false);
    SetMenuPicture(m_CurrentSel, true);
}

void COzMainDlg::ShowMenuAfterExit(int id)
{
    ShowWindow(SW_SHOW);
    // Every position is cleared, then the exiting program's position is highlighted and becomes
    // the current selection.
    for (int position = kFirstMenuPosition; position <= kMenuPositionExtra; ++position) SetMenuPicture(position, false);
    if (m_pSkin) m_pSkin->ShowAllButton();
    m_OldSel = m_CurrentSel;
    m_CurrentSel = MenuPositionOfApp(id);
    SetMenuPicture(m_CurrentSel, true);
}

void COzMainDlg::ShowMenuAfterExtra()
{
    if (m_pSkin) m_pSkin->ShowAllButton();
    // Only a real position 1..7 is re-highlighted; the tapped marker is left alone.
    if (m_CurrentSel >= kFirstMenuPosition && m_CurrentSel <= kMenuPositionExtra) SetMenuPicture(m_CurrentSel, true);
    Invalidate(FALSE);
}

void COzMainDlg::OnPaint()
{
    CPaintDC paint(this);
    if (!m_pSkin) return;
    CDC memory;
    // The skin is drawn into an off-screen 800x480 bitmap and copied in one blit. OnEraseBkgnd
    // skips the erase because this paint covers the whole window.
    memory.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&paint, 800, 480);
    CBitmap* old = memory.SelectObject(&bitmap);
    m_pSkin->Draw(&memory, nullptr);
    paint.BitBlt(0, 0, 800, 480, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

BOOL COzMainDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void COzMainDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) {
        m_pSkin->OnLButtonDown(point);
        // Any touch on the menu puts the launcher bar away, or brings it back when it died.
        if (const HWND run = FindAppWindow(APP_RUN)) {
            BoundedSend(run, WM_OZ_M_RUN_SHOW, 0, 1);
        } else {
            const std::u16string path = AppExePath(APP_RUN);
            if (Execute(path.c_str(), u"")) ::Sleep(500);
        }
    }
    CDialog::OnLButtonDown(flags, point);
}
