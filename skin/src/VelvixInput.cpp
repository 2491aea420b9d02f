#include <atomic>
#include <cstdint>
#include <span>

#include "Velvix.h"
#include "oz/kernel/unit_section.h"

namespace {

// Moves of a dragged button, for every skin of the process: a dragged button follows the finger
// on every third one. Never reset; unsigned, so that it wraps instead of overflowing.
uint32_t g_dragMoves = 0;

int32_t Read(int32_t& word) { return std::atomic_ref<int32_t>(word).load(std::memory_order_relaxed); }
void Write(int32_t& word, int32_t value) { std::atomic_ref<int32_t>(word).store(value, std::memory_order_relaxed); }

// The shared times are signed words; a negative one reaches the timer as a very long time.
UINT TimerMs(int32_t ms) { return static_cast<UINT>(ms); }

void PlayClickSound()
{
    const int32_t index = Read(SkinShared().nSoundIndex);
    if (index < 1 || index > 9) return;
    CString path;
    path.Format(u"\\NAND FLASH\\Sound\\ClickSound%d.WAV", static_cast<int>(index));
    sndPlaySound(path, SND_ASYNC | SND_NODEFAULT);
}

}  // namespace

SkinSharedData& SkinShared()
{
    static constexpr SkinSharedData kImage{0, 1000, 100};
    // Asked for at every use: the section is the unit's, and a process may move to another unit.
    if (void* section =
            oz::kernel::UnitSharedSection("Velvix", sizeof(SkinSharedData), std::as_bytes(std::span(&kImage, 1))))
        return *static_cast<SkinSharedData*>(section);
    // Without the unit's section the settings still work, for this process alone.
    static SkinSharedData local = [] {
        OutputDebugString(u"[VELVIX]Shared settings are private to this process\r\n");
        return kImage;
    }();
    return local;
}

void CVelvix::SetSoundIndex(int index) { Write(SkinShared().nSoundIndex, index); }

void CSkinButton::SetAutoRepeatTime(int delay, int interval)
{
    SkinSharedData& shared = SkinShared();
    Write(shared.nRepeatDelay, delay);
    Write(shared.nRepeatInterval, interval);
}

// ---- The hidden window's timers ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSkinTimerWnd, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

void CSkinTimerWnd::OnTimer(UINT_PTR id)
{
    CVelvix* manager = m_pManager;
    const bool pressTimer = id == SKIN_TIMER_REPEAT_DELAY || id == SKIN_TIMER_REPEAT || id == SKIN_TIMER_LONG_PRESS;
    // A box opened by the button's own command disables the host and takes the finger away:
    // nothing repeats behind the box.
    if (pressTimer && manager->m_pPressed && !manager->HostHoldsCapture()) {
        manager->DropPress();
        Default();
        return;
    }
    switch (id) {
    case SKIN_TIMER_REPEAT_DELAY:
        KillTimer(SKIN_TIMER_REPEAT_DELAY);
        SetTimer(SKIN_TIMER_REPEAT, TimerMs(Read(SkinShared().nRepeatInterval)));
        break;
    case SKIN_TIMER_REPEAT:
        // Repeats while the finger is on the button; the timer itself runs until the release.
        if (CSkinButton* button = manager->m_pPressed) {
            CPoint cursor;
            ::GetCursorPos(&cursor);
            ScreenToClient(&cursor);
            if (button->PtInButton(cursor)) {
                const std::shared_ptr<bool> alive = manager->m_pAlive;
                manager->SendButtonCommand(button, reinterpret_cast<LPARAM>(m_hWnd));
                // The host may have deleted the skin, and this window with it.
                if (!*alive) return;
            }
        }
        break;
    case SKIN_TIMER_LONG_PRESS:
        KillTimer(SKIN_TIMER_LONG_PRESS);
        if (CSkinButton* button = manager->m_pPressed) manager->StartDrag(button);
        break;
    default: break;
    }
    Default();
}

void CVelvix::StartDrag(CSkinButton* button)
{
    if (!button->m_bDraggable) return;
    button->m_nDragMode = 1;
    CString move = button->m_strMove;
    button->SetSkinBitmap(move, SKIN_BMP_MOVE);
    // On top of the others: drawn last and hit first.
    for (int i = 0; i < m_arrControls.GetSize(); ++i) {
        if (m_arrControls[i] == button) {
            m_arrControls.RemoveAt(i);
            break;
        }
    }
    m_arrControls.InsertAt(0, button);
    RedrawButtonArea(button);
}

// ---- Mouse messages of the host ----------------------------------------------------------------

bool CVelvix::HostHoldsCapture() const
{
    // Without a window there is no capture to lose.
    return !HasHostWindow() || ::GetCapture() == m_pHost->GetSafeHwnd();
}

void CVelvix::StopPressTimers()
{
    if (!m_pTimerWnd->GetSafeHwnd()) return;
    m_pTimerWnd->KillTimer(SKIN_TIMER_REPEAT_DELAY);
    m_pTimerWnd->KillTimer(SKIN_TIMER_REPEAT);
    m_pTimerWnd->KillTimer(SKIN_TIMER_LONG_PRESS);
}

void CVelvix::EndPress(CSkinButton* button)
{
    button->m_bPressed = false;
    if (button->m_bDraggable && button->m_nDragMode == 1) {
        CString normal = button->m_strNormal;
        button->SetSkinBitmap(normal, SKIN_BMP_NORMAL);
        button->m_nDragMode = 0;
        m_bModified = true;
    }
    RedrawButtonArea(button);
    m_pPressed = nullptr;
}

void CVelvix::DropPress()
{
    StopPressTimers();
    if (m_pPressed) EndPress(m_pPressed);
}

void CVelvix::RedrawButtonArea(CSkinButton* button)
{
    if (!HasHostWindow()) return;
    CClientDC dc(m_pHost);
    CRect rect = button->GetRect();
    Draw(&dc, &rect);
}

void CVelvix::SendButtonCommand(CSkinButton* button, LPARAM lParam)
{
    const UINT id = button->GetID();
    // An id beyond 16 bits would spill into the notification code and reach the host as another
    // command: such a button sends nothing.
    if (id > 0xFFFF) {
        CString message;
        message.Format(u"[VELVIX]Button id %u is too large for a command\r\n", id);
        OutputDebugString(message);
        return;
    }
    if (HasHostWindow()) m_pHost->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), SKN_BUTTON_CLICK), lParam);
}

void CVelvix::OnLButtonDown(CPoint& point)
{
    CSkinButton* hit = nullptr;
    for (int i = 0; i < m_arrControls.GetSize() && !hit; ++i) {
        CObject* control = m_arrControls[i];
        if (control->IsKindOf(RUNTIME_CLASS(CSkinButton)) && static_cast<CSkinButton*>(control)->PtInButton(point))
            hit = static_cast<CSkinButton*>(control);
    }
    // A press whose release never came (the host lost the finger) is over.
    if (m_pPressed) DropPress();
    if (!hit) return;
    if (HasHostWindow()) m_pHost->SetCapture();
    m_pPressed = hit;
    hit->m_bPressed = true;
    RedrawButtonArea(hit);
    if (!m_pTimerWnd->GetSafeHwnd()) return;
    if (hit->m_bAutoRepeat)
        m_pTimerWnd->SetTimer(SKIN_TIMER_REPEAT_DELAY, TimerMs(Read(SkinShared().nRepeatDelay)));
    else
        m_pTimerWnd->SetTimer(SKIN_TIMER_LONG_PRESS, 1000);
}

void CVelvix::OnMouseMove(CPoint& point)
{
    CSkinButton* button = m_pPressed;
    if (!button) return;
    if (!HostHoldsCapture()) return DropPress();
    if (button->m_nDragMode == 1 && ++g_dragMoves % 3 == 0 && HasHostWindow()) {
        CPoint cursor;
        ::GetCursorPos(&cursor);
        m_pHost->ScreenToClient(&cursor);
        CRect client;
        m_pHost->GetClientRect(&client);
        CRect& rect = button->GetRect();
        const int width = rect.Width();
        const int height = rect.Height();
        int x = cursor.x - width / 2;
        int y = cursor.y - height / 2;
        if (x < 0) x = 0;
        if (y < 0) y = 0;
        if (x + width > client.Width()) x = client.Width() - width;
        if (y + height > client.Height()) y = client.Height() - height;
        rect = CRect(x, y, x + width, y + height);
        point = CPoint(x, y);
        CClientDC dc(m_pHost);
        Draw(&dc, nullptr);
        // That drew the whole host over its child windows too (the shell's task bar): they
        // paint themselves again on top, as after the host's own paint.
        for (HWND child = ::GetWindow(m_pHost->GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            ::InvalidateRect(child, nullptr, FALSE);
    }
    const bool inside = button->PtInButton(point);
    if (button->m_bPressed && !inside) {
        button->m_bPressed = false;
        RedrawButtonArea(button);
        // Off the button the long press is over; auto-repeat only pauses.
        if (m_pTimerWnd->GetSafeHwnd()) m_pTimerWnd->KillTimer(SKIN_TIMER_LONG_PRESS);
    } else if (!button->m_bPressed && inside) {
        button->m_bPressed = true;
        RedrawButtonArea(button);
    }
}

void CVelvix::OnLButtonUp(CPoint&)
{
    StopPressTimers();
    CSkinButton* button = m_pPressed;
    if (!button) return;
    // The capture went elsewhere meanwhile: the finger that comes up is not this press's, and the
    // capture is not ours to let go.
    if (!HostHoldsCapture()) return EndPress(button);
    if (button->m_bPressed && button->m_nDragMode != 1) {
        if (button->m_bSoundEnable) PlayClickSound();
        const std::shared_ptr<bool> alive = m_pAlive;
        SendButtonCommand(button, 0);
        if (!*alive) {
            // Gone with its skin: only the capture it took is left to let go.
            ::ReleaseCapture();
            return;
        }
    }
    EndPress(button);
    ::ReleaseCapture();
}
