/*
 * Runs the brightness and mute panel, built from an in-memory template whose push buttons stay
 * hidden while the skin draws the panel. The level runs from 0 to kMaxLevel, is read from settings
 * and shown as one of five pictures. Each change is sent to the shell and to the setup window.
 * Mute, screen off, the hide timer and losing activation all hide the panel and report back to the
 * owning launcher bar. It shares the hide timer id and duration with the bar.
 */
#include "LcdControlDlg.h"

#include <algorithm>

#include "AppVocabulary.h"
#include "ImageLoader.h"
#include "LauncherWnd.h"
#include "Shared.h"
#include "Velvix.h"
#include "common.h"

using namespace launcher;

namespace {

// The resource's push buttons stay hidden: the skin draws the panel and sends the same commands.
// clang-format off
const AfxDialogTemplates g_lcdTemplates{
    {IDD_LCDCONTROL_DIALOG, WS_POPUP, 0, 682, 40, 118, 340, kLcdControlWindowName, nullptr, 0,
     {{u"BUTTON", u"Mute", 100, 0, 0, 8, 38, 102, 52},
      {u"BUTTON", u"+", 101, 0, 0, 8, 98, 102, 52},
      {u"BUTTON", u"-", 102, 0, 0, 8, 200, 102, 52},
      {u"BUTTON", u"LCD OFF", 103, 0, 0, 8, 280, 102, 52}}},
};
// clang-format on

constexpr LPCTSTR kPopupSkin = u"\\NAND Flash\\skin\\OzRun\\LCDContol.TPL";
// Indexed by m_nLevel, which is clamped to 0 to kMaxLevel, so the index always names one of these
// five paths.
constexpr LPCTSTR kLevelPictures[] = {
    u"\\NAND Flash\\skin\\OzRun\\img\\lcd_level_1.bmp", u"\\NAND Flash\\skin\\OzRun\\img\\lcd_level_2.bmp",
    u"\\NAND Flash\\skin\\OzRun\\img\\lcd_level_3.bmp", u"\\NAND Flash\\skin\\OzRun\\img\\lcd_level_4.bmp",
    u"\\NAND Flash\\skin\\OzRun\\img\\lcd_level_5.bmp"};
constexpr int kMaxLevel = 4;
// The id of the skin element whose rectangle places the level picture.
constexpr UINT kLevelId = 1;

}  // namespace

BEGIN_MESSAGE_MAP(CLcdControlDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_SHOWWINDOW()
    ON_WM_ACTIVATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_COMMAND(100, OnMute)
    ON_COMMAND(101, OnBrighter)
    ON_COMMAND(102, OnDarker)
    ON_COMMAND(103, OnScreenOff)
END_MESSAGE_MAP()

CLcdControlDlg::CLcdControlDlg(CLauncherWnd* launcher) : CDialog(IDD_LCDCONTROL_DIALOG, nullptr), m_pLauncher(launcher)
{}

CLcdControlDlg::~CLcdControlDlg() { delete m_pSkin; }

// The window text lets other programs find the panel with FindWindow. The skin is loaded and
// m_bCreated is set before LoadSettings invalidates the window for a paint.
BOOL CLcdControlDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(kLcdControlWindowName);
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ModifyStyleEx(0, kNoActivate);
    MoveWindow(682, 40, 118, 340, TRUE);
    m_pSkin = new CVelvix(this);
    m_pSkin->Load(kPopupSkin);
    m_bCreated = TRUE;
    LoadSettings();
    return TRUE;
}

// Starts at kMaxLevel, so the level stays 4 if the read does not write the value. The signed cast
// makes a stored 0xFFFFFFFF read as -1, which clamps to 0. A stored 7 clamps to 4.
void CLcdControlDlg::LoadSettings()
{
    DWORD level = kMaxLevel;
    CCommon::ReadSetting(SETTING_SETUP_BRIGHTNESS_OUT, 4, &level);
    // A level from an older or damaged store still names one of the five pictures.
    m_nLevel = std::clamp(static_cast<int>(static_cast<int32_t>(level)), 0, kMaxLevel);
    Invalidate(FALSE);
}

void CLcdControlDlg::RestartHideTimer()
{
    KillTimer(kHideTimer);
    SetTimer(kHideTimer, kHideAfter, nullptr);
}

// Returns an empty rectangle when there is no skin or no such element. The picture is then drawn
// at 0, 0.
CRect CLcdControlDlg::LevelRect()
{
    CSkinCustom* level = m_pSkin ? m_pSkin->GetCustom(kLevelId) : nullptr;
    return level ? level->GetRect() : CRect();
}

// The level picture is loaded from its file on every paint and drawn over the skin.
void CLcdControlDlg::OnPaint()
{
    CPaintDC paint(this);
    if (!m_bCreated) return;
    m_pSkin->Draw(&paint, nullptr);
    CImageLoader picture;
    picture.Init(m_hWnd);
    const CRect place = LevelRect();
    if (picture.LoadFile(kLevelPictures[m_nLevel])) picture.Draw(paint.GetSafeHdc(), place.left, place.top);
}

void CLcdControlDlg::OnMute()
{
    SendByName(AppWindowNames[APP_MAIN], OZMSG_MUTE, 0, 0);
    Leave();
}

// However the panel goes, the players hear that the bar is gone: one that the mode key paused
// plays on only then.
void CLcdControlDlg::Leave()
{
    // The timer is killed first so it cannot call Leave again. ReloadAppState means the bar next
    // shows the top of the stack.
    KillTimer(kHideTimer);
    m_pLauncher->NotifyHidden();
    m_pLauncher->HideIfAutoHide();
    ShowWindow(SW_HIDE);
    m_pLauncher->ReloadAppState();
}

// The timer restarts even when the step is refused. From level 4, brighter would give 5, so
// nothing is sent. From level 2, darker sends 1 to the shell and, with lParam 0, to the setup
// window, which gets lParam 1 for brighter. Only the picture area is repainted.
void CLcdControlDlg::StepLevel(int step)
{
    RestartHideTimer();
    const int level = m_nLevel + step;
    if (level < 0 || level > kMaxLevel) return;
    m_nLevel = level;
    SendByName(AppWindowNames[APP_MAIN], OZMSG_LCD_BRIGHT_UPDATE, static_cast<WPARAM>(level), 0);
    SendByName(AppWindowNames[APP_SETUP], OZMSG_LCD_BRIGHT_UPDATE, static_cast<WPARAM>(level), step > 0 ? 1 : 0);
    const CRect place = LevelRect();
    InvalidateRect(&place, FALSE);
}

void CLcdControlDlg::OnBrighter() { StepLevel(1); }

void CLcdControlDlg::OnDarker() { StepLevel(-1); }

// Sends -1 to the shell as the level and leaves m_nLevel unchanged.
void CLcdControlDlg::OnScreenOff()
{
    SendByName(AppWindowNames[APP_MAIN], OZMSG_LCD_BRIGHT_UPDATE, static_cast<WPARAM>(-1), 0);
    Leave();
}

// The timer follows visibility: showing the panel restarts it and hiding the panel kills it.
void CLcdControlDlg::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (show)
        RestartHideTimer();
    else
        KillTimer(kHideTimer);
}

// When the timer expires, the panel leaves the same way as after mute or screen off.
void CLcdControlDlg::OnTimer(UINT_PTR id)
{
    if (id == kHideTimer) {
        Leave();
        return;
    }
    CDialog::OnTimer(id);
}

// Reacts only when the panel loses activation to a window other than the bar. Unlike Leave, it
// does not hide an auto-hide bar.
void CLcdControlDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    if (state != WA_INACTIVE || (other && other->GetSafeHwnd() == m_pLauncher->GetSafeHwnd())) return;
    // Hidden it has nothing to give up: the activation it lost at its creation says nothing of
    // the bar.
    if (!IsWindowVisible()) return;
    KillTimer(kHideTimer);
    ShowWindow(SW_HIDE);
    m_pLauncher->ReloadAppState();
    m_pLauncher->NotifyHidden();
}

void CLcdControlDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_bCreated) m_pSkin->OnLButtonDown(point);
    CDialog::OnLButtonDown(flags, point);
}

void CLcdControlDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bCreated) m_pSkin->OnLButtonUp(point);
    CDialog::OnLButtonUp(flags, point);
}

void CLcdControlDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bCreated) m_pSkin->OnMouseMove(point);
    CDialog::OnMouseMove(flags, point);
}

// Clears the skin pointer so the destructor's delete does nothing, and clears m_bCreated so paint
// and mouse handlers skip the skin.
void CLcdControlDlg::OnDestroy()
{
    CDialog::OnDestroy();
    delete m_pSkin;
    m_pSkin = nullptr;
    m_bCreated = FALSE;
}
