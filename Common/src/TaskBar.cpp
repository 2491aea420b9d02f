// The task bar's window: creation and placement, and the touch that opens the volume overlay.
#include "TaskBar.h"

#include "AppVocabulary.h"
#include "Velvix.h"
#include "common.h"

namespace {

LPCTSTR const TASKBAR_TEMPLATE = _T("\\NAND Flash\\skin\\Common\\taskbar.TPL");

// Both places are 165 x 42; the shell's bar sits one pixel further left and up.
constexpr int TASKBAR_WIDTH = 165;
constexpr int TASKBAR_HEIGHT = 42;
constexpr POINT SHELL_PLACE{634, -1};
constexpr POINT PROGRAM_PLACE{635, 0};

}  // namespace

BEGIN_MESSAGE_MAP(CTaskBar, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CTaskBar::CTaskBar() = default;

CTaskBar::~CTaskBar() = default;

BOOL CTaskBar::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= SS_NOTIFY;
    return CWnd::PreCreateWindow(cs);
}

int CTaskBar::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1) return -1;

    m_pSkin = std::make_unique<CVelvix>(this);
    m_pSkin->Load(TASKBAR_TEMPLATE);

    // The shell flag is still clear here, so this first refresh only reads the settings.
    m_bCreated = true;
    UpdateAudioState();

    CString title;
    if (CWnd* parent = GetParent()) parent->GetWindowText(title);
    m_bShell = title == AppWindowNames[APP_MAIN];
    const POINT place = m_bShell ? SHELL_PLACE : PROGRAM_PLACE;
    MoveWindow(place.x, place.y, TASKBAR_WIDTH, TASKBAR_HEIGHT, FALSE);
    return 0;
}

void CTaskBar::OnDestroy()
{
    CWnd::OnDestroy();
    m_pSkin.reset();
}

void CTaskBar::OnTimer(UINT_PTR id) { CWnd::OnTimer(id); }

void CTaskBar::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_pSkin) m_pSkin->OnLButtonDown(point);
    m_bPressed = true;
    Invalidate(FALSE);
    SetCapture();
    CWnd::OnLButtonDown(flags, point);
}

void CTaskBar::OnMouseMove(UINT flags, CPoint point)
{
    if (m_pSkin) m_pSkin->OnMouseMove(point);
    CRect client;
    GetClientRect(&client);
    // A finger that slides off gives the tap up: the release outside neither clicks nor opens.
    if (!client.PtInRect(point)) {
        m_bPressed = false;
        Invalidate(FALSE);
        ReleaseCapture();
    }
    CWnd::OnMouseMove(flags, point);
}

void CTaskBar::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_pSkin) m_pSkin->OnLButtonUp(point);
    m_bPressed = false;
    Invalidate(FALSE);
    ReleaseCapture();
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point)) {
        CCommon::PlayClickSound();
        // The overlay's id is asked for by name at each tap; without OzVol the tap only clicks.
        if (HWND volume = ::FindWindow(nullptr, kVolumeWindowName)) {
            ::SendMessage(volume, RegisterWindowMessage(OZMSG_M_VOLUME_SHOW), 1, 0);
        }
    }
    CWnd::OnLButtonUp(flags, point);
}
