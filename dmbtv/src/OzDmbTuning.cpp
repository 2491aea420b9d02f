// Channel pages, the channel buttons and arrows, and the tuning: the shell's "TPEGSHELL" sets the
// channel (its receiver owns the tuner), this program's receiver then starts the live graph.
#include "AppVocabulary.h"
#include "DmbRules.h"
#include "DmbTimers.h"
#include "OzDmbDlg.h"
#include "RegisteredMessages.h"
#include "TpegRequest.h"
#include "common.h"
#include "oz/base/utf.h"

namespace {

constexpr int kLabelMargin = 48;

CString SkinImage(const char16_t* name) { return CString(name); }

}  // namespace

// Without a receiver the count is 0, so every page, slot and slider calculation below treats a
// missing receiver as an empty channel table.
int COzDmbDlg::Count() { return m_pDMB ? m_pDMB->GetCount() : 0; }

// Measures the label's pixel width in the channel font with a memory DC compatible with the
// window, and selects the old font back before the DC is released; ShowChannelPage passes it to
// ChannelTitle as the measuring callback.
int COzDmbDlg::FitWidth(const CString& label)
{
    CClientDC window(this);
    CDC memory;
    memory.CreateCompatibleDC(&window);
    CFont* old = memory.SelectObject(&m_ChannelFont);
    const int width = memory.GetTextExtent(label).cx;
    memory.SelectObject(old);
    return width;
}

void COzDmbDlg::SetChannelPicture(int slot, const char16_t* name, int kind)
{
    CSkinButton* button = m_pChannelButton[slot];
    if (!button) return;
    // Each slot caches the image name last given to its button: entry 1 for the pushed image,
    // entry 0 for every other kind.
    std::u16string& shown = m_ChannelPictures[slot][kind == SKIN_BMP_PUSH ? 1 : 0];
    // An unchanged name skips SetSkinBitmap, so redrawing a page reloads only the bitmaps that
    // actually change.
    if (shown == name) return;
    button->SetSkinBitmap(SkinImage(name), kind);
    shown = name;
}

void COzDmbDlg::ShowChannelPage(int page)
{
    const int count = Count();
    for (int i = 0; i < dmbtv::kChannelsPerPage; ++i) {
        CSkinButton* button = m_pChannelButton[i];
        if (!button) continue;
        // Slot i shows channel page * kChannelsPerPage + i; for example, page 2 slot 3 is channel
        // 2 * kChannelsPerPage + 3.
        const int index = page * dmbtv::kChannelsPerPage + i;
        if (index < count) {
            const std::u16string label = dmbtv::TrimRight(std::u16string(m_pDMB->GetLabel(index).GetString()));
            // Channels below GetDMBCount are DMB ones; the rest take the non-DMB image.
            const bool tv = index < m_pDMB->GetDMBCount(), tpeg = m_pDMB->GetTpegChannel(index);
            button->GetTitle() = dmbtv::ChannelTitle(
                                     label, [&](const std::u16string& text) { return FitWidth(CString(text.c_str())); },
                                     button->GetRect().Width())
                                     .c_str();
            SetChannelPicture(
                i,
                dmbtv::ChannelButtonImage(tv, tpeg,
                                          index == m_Current ? dmbtv::ButtonLook::Current : dmbtv::ButtonLook::Normal),
                SKIN_BMP_NORMAL);
            SetChannelPicture(i, dmbtv::ChannelButtonImage(tv, tpeg, dmbtv::ButtonLook::Pushed), SKIN_BMP_PUSH);
        } else {
            // A slot past the end of the table gets eight spaces as its title and the Empty look
            // for both its normal and pushed images.
            button->GetTitle() = CString(std::u16string(8, u' ').c_str());
            SetChannelPicture(i, dmbtv::ChannelButtonImage(true, false, dmbtv::ButtonLook::Empty), SKIN_BMP_NORMAL);
            SetChannelPicture(i, dmbtv::ChannelButtonImage(true, false, dmbtv::ButtonLook::Empty), SKIN_BMP_PUSH);
        }
    }
    Invalidate(FALSE);
}

void COzDmbDlg::SetButtonLook(int index, bool current)
{
    if (!m_pDMB || index < 0 || index >= Count()) return;
    // The slot is the absolute index modulo the page size, and only the normal image changes; the
    // pushed image stays as ShowChannelPage set it.
    SetChannelPicture(index % dmbtv::kChannelsPerPage,
                      dmbtv::ChannelButtonImage(index < m_pDMB->GetDMBCount(), m_pDMB->GetTpegChannel(index),
                                                current ? dmbtv::ButtonLook::Current : dmbtv::ButtonLook::Normal),
                      SKIN_BMP_NORMAL);
}

// Resets every filled slot of the current page to the Normal look, which clears the old highlight
// before the new current channel is marked.
void COzDmbDlg::UpdateChannelButtons()
{
    const int count = Count();
    for (int i = 0; i < dmbtv::kChannelsPerPage; ++i) {
        const int index = m_nPage * dmbtv::kChannelsPerPage + i;
        if (index < count) {
            SetButtonLook(index, false);
        } else {
            SetChannelPicture(i, dmbtv::ChannelButtonImage(true, false, dmbtv::ButtonLook::Empty), SKIN_BMP_NORMAL);
            SetChannelPicture(i, dmbtv::ChannelButtonImage(true, false, dmbtv::ButtonLook::Empty), SKIN_BMP_PUSH);
        }
    }
    Invalidate(FALSE);
}

void COzDmbDlg::ShowChannelInfo(int index)
{
    SetButtonLook(index, true);
    Invalidate(FALSE);
}

void COzDmbDlg::ChangeAnimation()
{
    m_AniStatic.SetAni(ANI_CHANGE);
    if (!m_bScanning && m_pDMB) {
        CString label = m_pDMB->GetLabel(m_Current);
        m_AniStatic.SetTitle2(label);
    }
    // Paints the animation at once instead of waiting for the next WM_PAINT.
    m_AniStatic.UpdateWindow();
}

void COzDmbDlg::LockButtons()
{
    // Restarting the timer makes the 700 ms count from the latest tap; while m_bDelay is set,
    // OnChannelButton ignores taps.
    KillTimer(kTimerUnlock);
    SetTimer(kTimerUnlock, 700, nullptr);
    m_bDelay = true;
    for (CSkinButton* button : m_pChannelButton)
        if (button) button->SetSoundEnable(false);
}

void COzDmbDlg::EndScanForChannel()
{
    // Without a channel table there is nothing to tune: the scan, the first start's above all,
    // goes on, or the start would never complete.
    if (!m_bScanning || Count() == 0) return;
    // Ends the receiver's scan and stops the progress polling before any channel is selected.
    m_pDMB->ScanEnd();
    KillTimer(kTimerScanPoll);
    m_bScanning = false;
}

void COzDmbDlg::SelectChannel(int index)
{
    // The tuning itself is deferred to kTimerTune, so it runs 10 ms later from the message loop.
    // Killing the save and watchdog timers keeps the previous channel's save or retune from acting
    // on the new selection.
    m_Current = index;
    // m_bDMB is true only for channels below GetDMBCount; OnTuned arms the watchdog only for
    // those.
    m_bDMB = m_pDMB && index < m_pDMB->GetDMBCount();
    m_bConfigLoaded = true;
    m_bSignalLow = false;
    m_bTunePending = true;
    for (UINT timer : {kTimerTune, kTimerSave, kTimerWatchdog}) KillTimer(timer);
    SetTimer(kTimerTune, 10, nullptr);
}

void COzDmbDlg::ChannelUp() { StepChannel(-1); }

void COzDmbDlg::ChannelDn() { StepChannel(1); }

void COzDmbDlg::StepChannel(int step)
{
    if (!m_pDMB) return;
    EndScanForChannel();
    // During a first scan with no table, the scan is left running and nothing is selected.
    if (Count() == 0) return;
    // Both steps wrap around: up from channel 0 goes to the last channel, and down from the last
    // goes to 0.
    SelectChannel(step < 0 ? dmbtv::ChannelUp(m_Current, Count()) : dmbtv::ChannelDown(m_Current, Count()));
    // The page follows the new channel so that its button is visible and highlighted.
    m_nPage = m_Current / dmbtv::kChannelsPerPage;
    ShowChannelPage(m_nPage);
    ShowChannelInfo(m_Current);
}

void COzDmbDlg::OnChannelButton(int k)
{
    if (!m_pDMB) return;
    EndScanForChannel();
    if (m_bDelay) return;
    LockButtons();
    const int index = m_nPage * dmbtv::kChannelsPerPage + k;
    // A tap on an empty slot still arms the lock but tunes nothing.
    if (index >= Count()) return;
    UpdateChannelButtons();
    m_Current = index;
    ChangeAnimation();
    // The slider is a percentage of the table; for example, channel 5 of 20 gives 25. The Count()
    // > 0 check guards the division.
    if (m_pSlider && Count() > 0) m_pSlider->SetPos(m_Current * 100 / Count());
    SelectChannel(m_Current);
    SetButtonLook(m_Current, true);
    Invalidate(FALSE);
}

void COzDmbDlg::OnPage(int step)
{
    // Audio is off while the page is redrawn and back on afterwards, even when the page does not
    // change.
    CCommon::SetAudioOutput(0);
    const int page = m_nPage + step;
    // The page must lie within 0 .. LastPage(Count()) and differ from the one shown; otherwise
    // nothing is redrawn.
    if (page >= 0 && page <= dmbtv::LastPage(Count()) && page != m_nPage) {
        m_nPage = page;
        if (m_pSlider) m_pSlider->SetPos(dmbtv::SliderForPage(m_nPage, Count()));
        ShowChannelPage(m_nPage);
    }
    CCommon::SetAudioOutput(1);
}

void COzDmbDlg::OnSliderChange()
{
    if (!m_pSlider) return;
    const int page = dmbtv::PageForSlider(m_pSlider->GetPos(), Count());
    if (page == m_nPage) return;
    m_nPage = page;
    ShowChannelPage(m_nPage);
}

void COzDmbDlg::OnTune()
{
    KillTimer(kTimerTune);
    m_bTunePending = false;
    m_bTimer300 = true;
    m_bDMBRun = false;
    // During the rear view, a scan, or before the receiver exists, nothing is tuned, and the
    // timers that would retry are killed.
    if (m_bBackView || m_bScanning || !m_pDMB) {
        for (UINT timer : {kTimerScanAsk, kTimerTune, kTimerWatchdog}) KillTimer(timer);
    } else {
        if (IsDualDisplay()) SecondDisplay(false);
        // The live graph stops before the shell retunes.
        m_pDMB->StopDMBControl();
        m_bMoveVideo = true;
        const HWND shell = ::FindWindow(nullptr, kTpegShellName);
        // SendMessage blocks until the shell answers. A missing shell window counts as a failed
        // tuning (0).
        const LRESULT tuned = shell ? ::SendMessage(shell, WM_OZ_M_TPEG_COMMAND, TPEG_COMMAND_SETCH, m_Current) : 0;
        // Logs "tune <index> <answer>", for example "tune 1 0" for a failure on channel 1.
        DmbLog(CString(oz::ToUtf16("tune " + std::to_string(m_Current) + " " + std::to_string(tuned)).c_str()));
        if (tuned) {
            KillTimer(kTimerRescan);
            m_bSignalLow = false;
            m_pDMB->StartDMBControl();
            // OnTuned runs a second later to save the channel.
            SetTimer(kTimerSave, 1000, nullptr);
        } else {
            m_AniStatic.SetAni(ANI_WEAK_BLACK);
            ArmRescan();
            // A failed tuning shows the weak animation and retries every 10 s until one succeeds.
            SetTimer(kTimerTune, 10000, nullptr);
        }
    }
    m_bTimer300 = false;
    CCommon::SetAudioOutput(1);
}

void COzDmbDlg::OnTuned()
{
    KillTimer(kTimerSave);
    if (m_bBackView) {
        for (UINT timer : {kTimerScanAsk, kTimerTune, kTimerWatchdog}) KillTimer(timer);
        return;
    }
    m_pDMB->SaveConfig(m_bDMB ? 1 : 0, static_cast<unsigned long>(m_Current));
    // Timeline for a DMB channel: tuned at 0 s, saved at 1 s, watchdog at 11 s, and if the graph
    // never ran, retuned at 18 s. Non-DMB channels get no watchdog.
    if (m_bDMB) SetTimer(kTimerWatchdog, 10000, nullptr);
}

void COzDmbDlg::OnWatchdog()
{
    KillTimer(kTimerWatchdog);
    // The retune happens only if m_bDMBRun is still false and no rear view is showing.
    if (!m_bDMBRun && !m_bBackView && m_bDMB) SetTimer(kTimerTune, 7000, nullptr);
}

BOOL COzDmbDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The eight channel button ids map to slots 0..7 of the shown page.
    for (int k = 0; k < 8; ++k)
        if (id == kChannelButtonIds[k]) {
            OnChannelButton(k);
            return TRUE;
        }
    switch (id) {
    // The shell takes silent VK_HOME and VK_END as its quiet volume keys.
    case 1000: CPipControl::PressQuietly(VK_HOME); return TRUE;
    case 1001: CPipControl::PressQuietly(VK_END); return TRUE;
    // The mode button is the shell's mode key, as in every program's top bar.
    case 1017: SendToShell(WM_OZ_M_ON_MODE, 0, 0); return TRUE;
    case 1005: OnPage(-1); return TRUE;
    case 1006: OnPage(1); return TRUE;
    case 1013:
        // Other slider notifications are consumed without changing the page.
        if (HIWORD(wParam) == SKN_SLIDER_MOVE) OnSliderChange();
        return TRUE;
    case 1002: On1002(); return TRUE;
    case 1004:
        // The exit button, once the buttons are unlocked; during the first scan too, which keeps
        // them locked until the start completes at its end.
        if (m_bDelay && !FirstScanRunning()) return TRUE;
        m_bDelay = true;
        EndDialog(0);
        return TRUE;
    case 1200: On1200(); return TRUE;
    // These ids are consumed with no action.
    case 1003:
    case 2000: return TRUE;
    default: break;
    }
    return CAppDialog::OnCommand(wParam, lParam);
}

LRESULT COzDmbDlg::OnOzMain(WPARAM key, LPARAM)
{
    // The rear view comes at any time, during the start-up too.
    if (key == OZKEY_BACKVIEW_ON || key == OZKEY_BACKVIEW_OFF) {
        RearView(key == OZKEY_BACKVIEW_ON);
        return 0;
    }
    // Keys before the receiver exists have nothing to tune.
    if (!m_pDMB) return 0;
    if (key == OZKEY_BACK) {
        // Exit code 1 marks a close by the back key; the exit button leaves m_nExitCode as it was.
        m_nExitCode = 1;
        EndDialog(0);
    } else if (key == OZKEY_UP || key == OZKEY_DOWN) {
        // The same channel change as a tap on its button: the old station's picture and label
        // give way to the change animation with the new label, and the slider follows.
        CCommon::SetAudioOutput(0);
        if (key == OZKEY_UP)
            ChannelUp();
        else
            ChannelDn();
        ChangeAnimation();
        // Same percentage as a channel-button tap, with the same guard against an empty table.
        if (m_pSlider && Count() > 0) m_pSlider->SetPos(m_Current * 100 / Count());
        CCommon::SetAudioOutput(1);
    } else if (key == OZKEY_DMB)
        OnModeKey();
    else if (key == OZKEY_SCAN)
        DoScan();
    return 0;
}
