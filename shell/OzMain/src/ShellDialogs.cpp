/*
 * Runs the shell's three dialogs, laid out by the templates below. Shutdown works in timer steps.
 * It first asks every program to close in reverse order, navigation through its close key and the
 * others with WM_CLOSE. A second WM_CLOSE pass follows 100 ms later, then a poll every 10 ms for
 * up to 3 s until no program window remains. It then fades the backlight, ends with IDOK, and
 * drops the output lines in OnDestroy. The screen-off overlay starts hidden and hides itself on a
 * tap, asking the shell window to update brightness. The mode button draws its skin and its
 * pressed or normal picture, and on release calls the shell's OnModeKey.
 */
#include "ShellDialogs.h"

#include "OzMainDlg.h"
#include "RegisteredMessages.h"
#include "ShellLink.h"
#include "ShellRules.h"
#include "Velvix.h"
#include "common.h"

using namespace ozmain;

namespace {

// Shutdown and screen-off are full 800x480 popups, and only shutdown starts visible. The mode
// button is a 68x41 child at x 109, the same rectangle that its OnInitDialog sets again.
const AfxDialogTemplates g_shellDialogTemplates{
    {IDD_SHUTDOWN_DIALOG, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 480, u"exit", nullptr, 0, {}},
    {IDD_SCREENOFF_DIALOG, WS_POPUP, 0, 0, 0, 800, 480, u"", nullptr, 0, {}},
    {IDD_MODEBUTTON_DIALOG, WS_CHILD | WS_VISIBLE, 0, 109, 0, 68, 41, u"mode", nullptr, 0, {}},
};

constexpr UINT_PTR kShutdownTimer = 1;
constexpr UINT_PTR kSecondPassTimer = 2;
constexpr UINT_PTR kCloseWaitTimer = 3;
constexpr UINT kPassGapMs = 100;
constexpr UINT kCloseCheckMs = 10;
constexpr DWORD kCloseWaitMs = 3000;
constexpr DWORD kFadeStepMs = 50;
constexpr int kFadeStep = 10;
constexpr int kFadeUnit = 63;

bool AnyProgramWindow()
{
    // This scans the program ids from APP_NAVI to APP_CALC by window title.
    for (AppId id = APP_NAVI; id <= APP_CALC; ++id)
        if (FindAppWindow(id)) return true;
    return false;
}

}  // namespace

// ---- Shutdown -----------------------------------------------------------------------------------

CShutdownDlg::CShutdownDlg(CWnd* parent) : CDialog(IDD_SHUTDOWN_DIALOG, parent) {}

BEGIN_MESSAGE_MAP(CShutdownDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CShutdownDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(u"exit");
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 800, 480, SWP_SHOWWINDOW);
    m_Picture.Init(m_hWnd);
    m_Picture.LoadFile(u"\\NAND Flash\\skin\\OzMain\\img\\shutdown.jpg");
    SetTimer(kShutdownTimer, 100);
    return TRUE;
}

void CShutdownDlg::OnPaint()
{
    CPaintDC paint(this);
    if (m_Picture.IsLoaded()) m_Picture.Draw(paint.GetSafeHdc(), 0, 0);
}

// The sequence runs in timer steps rather than in sleeps: a closing program tells the shell of
// its exit with a send, which must be answered before its window can go.
void CShutdownDlg::OnTimer(UINT_PTR id)
{
    // Each timer is one-shot: it is killed on arrival and the next step sets its own.
    KillTimer(id);
    switch (id) {
    case kShutdownTimer:
        // The first pass runs from APP_CALC down to navigation, so navigation is asked last.
        for (AppId app = APP_CALC; app >= APP_NAVI; --app) {
            const HWND window = FindAppWindow(app);
            if (!window) continue;
            if (app == APP_NAVI)
                SendNaviKey(NAVIKEYCODE_CLOSE);
            else
                ::PostMessage(window, WM_CLOSE, 0, 0);
        }
        SetTimer(kSecondPassTimer, kPassGapMs);
        break;
    case kSecondPassTimer:
        for (AppId app = APP_NAVI; app <= APP_CALC; ++app)
            if (const HWND window = FindAppWindow(app)) ::PostMessage(window, WM_CLOSE, 0, 0);
        m_dwClosesAsked = ::GetTickCount();
        SetTimer(kCloseWaitTimer, kCloseCheckMs);
        break;
    case kCloseWaitTimer:
        // The lines go off only once the programs have let go of the screen and the sound, or
        // when they keep us waiting too long.
        if (AnyProgramWindow() && ::GetTickCount() - m_dwClosesAsked < kCloseWaitMs) {
            SetTimer(kCloseWaitTimer, kCloseCheckMs);
            break;
        }
        Fade();
        EndDialog(IDOK);
        break;
    default: break;
    }
}

void CShutdownDlg::Fade()
{
    DWORD level = kDefaultBrightnessLevel;
    CCommon::ReadSetting(SETTING_SETUP_BRIGHTNESS, 4, &level);
    // A stored value that is not a valid level falls back to the default level.
    if (!IsBrightnessLevel(level)) level = kDefaultBrightnessLevel;
    // The fade starts one step below the current level and goes down by 10 every 50 ms while the
    // value stays at or above 0. Level 2 gives 116, 106, …, 6: twelve steps of about 600 ms.
    for (int value = static_cast<int>(level) * kFadeUnit - kFadeStep; value >= 0; value -= kFadeStep) {
        CCommon::SetBacklight(static_cast<DWORD>(value));
        ::Sleep(kFadeStepMs);
    }
}

void CShutdownDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // The board lines go off only here, after the window is destroyed, so they follow the fade and
    // the end of the dialog.
    CCommon::SetGPIO(88, 0);
    CCommon::SetOutputEnable(0);
    CCommon::SetAudioLines(FALSE);
}

// ---- Screen off ---------------------------------------------------------------------------------

CScreenOffDlg::CScreenOffDlg() : CDialog(IDD_SCREENOFF_DIALOG) {}

BEGIN_MESSAGE_MAP(CScreenOffDlg, CDialog)
    ON_WM_LBUTTONDOWN()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CScreenOffDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowWindow(SW_HIDE);
    return TRUE;
}

void CScreenOffDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // The overlay hides itself before the send, so the tap that woke the screen is not covered
    // again by the same window.
    ShowWindow(SW_HIDE);
    if (const HWND shell = FindNamedWindow(AppWindowNames[APP_MAIN]))
        ::SendMessage(shell, WM_OZ_LCD_BRIGHT_UPDATE, static_cast<WPARAM>(-1), 0);
    CDialog::OnLButtonDown(flags, point);
}

BOOL CScreenOffDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CScreenOffDlg::OnPaint() { CPaintDC paint(this); }

// ---- Mode button --------------------------------------------------------------------------------

CModeButtonDlg::CModeButtonDlg() : CDialog(IDD_MODEBUTTON_DIALOG) {}

// OnDestroy deletes the skin and sets the pointer to null, so this delete acts only when the
// window was never destroyed.
CModeButtonDlg::~CModeButtonDlg() { delete m_pSkin; }

BEGIN_MESSAGE_MAP(CModeButtonDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CModeButtonDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(u"mode");
    MoveWindow(109, 0, 177 - 109, 41, FALSE);
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, ::GetWindowLong(m_hWnd, GWL_EXSTYLE) | WS_EX_NOACTIVATE);
    m_pSkin = new CVelvix(this);
    m_pSkin->Load(u"\\NAND Flash\\skin\\OzMain\\mode.TPL");
    m_bSkinLoaded = TRUE;
    m_Normal.Init(m_hWnd);
    m_Normal.LoadFile(u"\\NAND Flash\\skin\\OzMain\\img\\Rivor_mode_N_bt.bmp");
    m_Pressed.Init(m_hWnd);
    m_Pressed.LoadFile(u"\\NAND Flash\\skin\\OzMain\\img\\Rivor_mode_A_bt.bmp");
    return TRUE;
}

// Painted at once: the button has its own surface over the navigation screen, so nothing needs
// the navigation program to have drawn first.
void CModeButtonDlg::OnPaint()
{
    CPaintDC paint(this);
    if (m_pSkin && m_bSkinLoaded) m_pSkin->Draw(&paint, nullptr);
    CImageLoader& picture = m_bPressed ? m_Pressed : m_Normal;
    if (picture.IsLoaded()) picture.Draw(paint.GetSafeHdc(), 0, 0);
}

void CModeButtonDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) {
        m_pSkin->OnLButtonDown(point);
        // The pressed picture is painted at once and a click is played. Capture makes sure the
        // release reaches this button even when it happens outside it.
        m_bPressed = TRUE;
        InvalidateRect(nullptr, FALSE);
        UpdateWindow();
        CCommon::PlayClickSound();
        SetCapture();
    }
    CDialog::OnLButtonDown(flags, point);
}

void CModeButtonDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) {
        m_pSkin->OnLButtonUp(point);
        m_bPressed = FALSE;
        InvalidateRect(nullptr, TRUE);
        UpdateWindow();
        // The mode key runs on every release that follows a press handled here, wherever the
        // finger was lifted.
        if (COzMainDlg* shell = ShellDialog()) shell->OnModeKey();
        ::ReleaseCapture();
    }
    CDialog::OnLButtonUp(flags, point);
}

void CModeButtonDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) m_pSkin->OnMouseMove(point);
    CDialog::OnMouseMove(flags, point);
}

void CModeButtonDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // The pointer is set to null after the delete so that the destructor does not delete it again.
    delete m_pSkin;
    m_pSkin = nullptr;
    m_bSkinLoaded = FALSE;
}
