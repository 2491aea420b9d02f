/*
 * Places a video program's own window over the navigation program, at one of four corners scaled
 * to 100, 80 or 60 percent, or at the fixed multi-mode area, and turns taps on that window into
 * moves, size steps, channel or volume keys and mode changes. Attach reads the owner's stored
 * corner and size, then BuildRects fills the position and hit tables that HitTest and MoveToPos
 * read. BuildRects must run again whenever the size step or the owner's mode changes. MoveToPos
 * stores each corner it reaches, and the destructor stores it again.
 */
#include "PipControl.h"

#include "AniStatic.h"
#include "AppVocabulary.h"
#include "Brodix.h"
#include "common.h"
#include "ozmedia.h"

namespace {

constexpr int kScreenWidth = 800, kScreenHeight = 480;
constexpr int kFullWidth = 400, kFullHeight = 240;
constexpr int kMultiWidth = 400, kMultiHeight = 345;

// The message is registered by name, and nothing is posted while the owner or its window is
// missing.
void PostTo(CWnd* owner, const char16_t* message, WPARAM wParam, LPARAM lParam)
{
    if (owner && owner->m_hWnd) ::PostMessage(owner->m_hWnd, ::RegisterWindowMessage(message), wParam, lParam);
}

}  // namespace

CPipControl::CPipControl() = default;

CPipControl::~CPipControl() { SavePos(&nPipPos, &ReduceStep); }

void CPipControl::Attach(CWnd* owner, int kind)
{
    m_pOwner = owner;
    m_nOwnerKind = kind;
    // The settings are loaded before BuildRects because the size step picks the scale. The last
    // corner starts at the stored one, so a first tap on that corner shrinks the window instead of
    // moving it.
    LoadPos(&nPipPos, &ReduceStep);
    m_nLastCorner = nPipPos;
    BuildRects();
}

void CPipControl::AttachDMB(CWnd* owner, CBrodix* dmb, CAniStatic* status, int kind)
{
    m_pBrodix = dmb;
    m_pAniStatic = status;
    Attach(owner, kind);
}

void CPipControl::AttachVideo(CWnd* owner, IVideoWindow* videoWindow, int kind)
{
    pVideoWnd = videoWindow;
    Attach(owner, kind);
}

void CPipControl::SetMode(int mode)
{
    m_nOwnerMode = mode;
    BuildRects();
}

// Refresh uses no wait: the multi area in mode 5, otherwise the stored corner.
void CPipControl::Refresh() { MoveToPos(Multi() ? kMultiPos : nPipPos, FALSE); }

void CPipControl::BuildRects()
{
    // At step 1 the scale is 80, so the window is 320 x 192 and corner 3 is (480,288)-(800,480).
    // The hit grid then has q=80, Q=240, r=48 and R=144, relative to the window; in multi mode it
    // is 400 x 345, with r=86 and R=258.
    const int scale = m_nScalePercent[ReduceStep];
    const int w = scale * kFullWidth / 100, h = scale * kFullHeight / 100;
    m_rtPos[0] = CRect(0, 0, w, h);
    m_rtPos[1] = CRect(kScreenWidth - w, 0, kScreenWidth, h);
    m_rtPos[2] = CRect(0, kScreenHeight - h, w, kScreenHeight);
    m_rtPos[3] = CRect(kScreenWidth - w, kScreenHeight - h, kScreenWidth, kScreenHeight);
    m_rtPos[kMultiPos] = CRect(400, 135, 400 + kMultiWidth, 135 + kMultiHeight);
    const int width = Multi() ? kMultiWidth : w, height = Multi() ? kMultiHeight : h;
    const int q = width / 4, Q = 3 * width / 4, r = height / 4, R = 3 * height / 4;
    m_rtHit[HIT_CORNER0] = CRect(0, 0, q, r);
    m_rtHit[HIT_CORNER1] = CRect(Q, 0, width, r);
    m_rtHit[HIT_CORNER2] = CRect(0, R, q, height);
    m_rtHit[HIT_CORNER3] = CRect(Q, R, width, height);
    m_rtHit[HIT_UP] = CRect(q, 0, Q, r);
    m_rtHit[HIT_DOWN] = CRect(q, R, Q, height);
    m_rtHit[HIT_LEFT] = CRect(0, r, q, R);
    m_rtHit[HIT_RIGHT] = CRect(Q, r, width, R);
}

int CPipControl::HitTest(int x, int y) const
{
    // The first rectangle in code order that holds the point wins. PtInRect leaves out the right
    // and bottom edges, so a point on them, or outside the window, counts as the centre.
    for (int code = HIT_CORNER0; code < HIT_CENTRE; ++code)
        if (m_rtHit[code].PtInRect(CPoint(x, y))) return code;
    return HIT_CENTRE;
}

void CPipControl::PressQuietly(BYTE key)
{
    ::keybd_event(key, 0, KEYEVENTF_SILENT, 0);
    ::keybd_event(key, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
}

void CPipControl::OnTouch(int x, int y)
{
    const int hit = HitTest(x, y);
    switch (hit) {
    case HIT_CORNER0:
    case HIT_CORNER1:
    case HIT_CORNER2:
    case HIT_CORNER3:
        // In multi mode the corners do nothing. A second tap on the corner already in use steps
        // the size instead of moving.
        if (Multi()) return;
        if (hit == m_nLastCorner) {
            NextReduceStep();
        } else {
            m_nLastCorner = hit;
            MoveToPos(hit, TRUE);
        }
        return;
    case HIT_UP:
    case HIT_DOWN:
        if (m_nOwnerKind == APP_DMB) {
            PostTo(m_pOwner, OZMSG_KEYDOWN, hit == HIT_UP ? OZKEY_UP : OZKEY_DOWN, 0);
        } else if (m_nOwnerKind == APP_VIDEO) {
            if (const HWND video = ::FindWindow(nullptr, AppWindowNames[APP_VIDEO]))
                ::SendMessage(video, ::RegisterWindowMessage(OZMSG_M_VIDEO_CHANGEMODE), 100, hit == HIT_UP ? 0 : 1);
        }
        return;
    case HIT_LEFT:
    case HIT_RIGHT:
        if (m_nOwnerKind == APP_VIDEOIN) CCommon::PlayClickSound();
        // The left band sends VK_END and the right band VK_HOME, the same keys the full-screen
        // volume taps use.
        PressQuietly(hit == HIT_LEFT ? VK_END : VK_HOME);
        return;
    default:
        if (m_nOwnerKind == APP_DMB) {
            PostTo(m_pOwner, OZMSG_KEYDOWN, OZKEY_DMB, 0);
        } else if (m_nOwnerKind == APP_VIDEO) {
            if (m_pOwner && m_pOwner->m_hWnd)
                ::SendMessage(m_pOwner->m_hWnd, ::RegisterWindowMessage(OZMSG_M_CHANGEMODE), 0, 0);
        } else if (m_nOwnerKind == APP_VIDEOIN) {
            CCommon::PlayClickSound();
            if (m_pOwner && m_pOwner->m_hWnd) ::SendMessage(m_pOwner->m_hWnd, NAVI_MESSAGE, NAVI_EXIT, 0);
        }
        return;
    }
}

void CPipControl::NextReduceStep()
{
    // The step cycles 0, 1, 2, 0. Rects are rebuilt before the move so the window takes its new
    // size at the same corner.
    ReduceStep = ReduceStep >= 2 ? 0 : ReduceStep + 1;
    BuildRects();
    MoveToPos(nPipPos, FALSE);
}

void CPipControl::MoveToPos(int index, BOOL wait)
{
    // Only indices 0 to 4 are placed.
    if (index < 0 || index > kMultiPos) return;
    const CRect rect = m_rtPos[index];
    const HWND navigation = ::FindWindow(nullptr, AppWindowNames[APP_NAVI]);
    if (navigation) ::SetForegroundWindow(navigation);
    if (m_nOwnerKind == APP_VIDEO && pVideoWnd) {
        pVideoWnd->SetWindowPosition(0, 0, rect.Width(), rect.Height());
    } else if (m_nOwnerKind == APP_DMB) {
        // A DMB owner resizes the receiver's video and status picture only when the navigation
        // program really became the foreground window.
        if (navigation && ::GetForegroundWindow() == navigation) {
            CPoint origin(0, 0);
            CSize size(rect.Width(), rect.Height());
            if (m_pBrodix) m_pBrodix->MoveVideoWindow(origin, size);
            if (m_pAniStatic && m_pAniStatic->m_hWnd) m_pAniStatic->Move(origin, size);
        }
    } else if (m_nOwnerKind == APP_VIDEOIN) {
        CCommon::PlayClickSound();
        if (pVideoWnd) pVideoWnd->SetWindowPosition(0, 0, rect.Width(), rect.Height());
    }
    const HWND owner = m_pOwner ? m_pOwner->m_hWnd : nullptr;
    if (owner) ::SetWindowPos(owner, HWND_NOTOPMOST, rect.left, rect.top, rect.Width(), rect.Height(), SWP_SHOWWINDOW);
    if (wait) ::Sleep(800);
    // After the optional 800 ms pause, a DMB owner in multi mode with m_bTopMost set is raised
    // topmost. None of this happens while m_bInactive is set.
    if (!m_bInactive && owner) {
        if (m_nOwnerKind == APP_DMB && Multi() && m_bTopMost)
            ::SetWindowPos(owner, HWND_TOPMOST, rect.left, rect.top, rect.Width(), rect.Height(), SWP_SHOWWINDOW);
        ::SetForegroundWindow(owner);
    }
    // Only a corner is stored; the multi area never enters nPipPos.
    if (!Multi() && index < kMultiPos) {
        nPipPos = index;
        SavePos(&nPipPos, &ReduceStep);
    }
}

void CPipControl::LoadPos(int* pos, int* step)
{
    const PipSettings* pip = PipSettingsOf(m_nOwnerKind);
    // Without a settings entry for the owner kind, the values stay as they are.
    if (!pip) return;
    // A stored value beyond the tables would index past them: it starts in corner 0 at full size.
    DWORD value = 0;
    // A failed read keeps the current value.
    if (CCommon::ReadSetting(pip->corner, REG_DWORD, &value)) *pos = value <= 3 ? static_cast<int>(value) : 0;
    if (CCommon::ReadSetting(pip->size, REG_DWORD, &value)) *step = value <= 2 ? static_cast<int>(value) : 0;
}

void CPipControl::SavePos(int* pos, int* step)
{
    const PipSettings* pip = PipSettingsOf(m_nOwnerKind);
    if (!pip) return;
    const DWORD corner = static_cast<DWORD>(*pos), size = static_cast<DWORD>(*step);
    CCommon::WriteSetting(pip->corner, REG_DWORD, &corner);
    CCommon::WriteSetting(pip->size, REG_DWORD, &size);
}

void CPipControl::Save() { SavePos(&nPipPos, &ReduceStep); }
