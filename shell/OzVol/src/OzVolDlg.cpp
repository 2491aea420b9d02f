/*
 * Runs a hidden volume panel that the shell shows on request and that hides itself after two
 * seconds without a touch or request. Button presses and bar taps change the volume, mute or
 * output route in memory, and SaveRegistry writes all three settings and posts the shell one
 * update whose type the caller set in m_nUpdateType beforehand. SetSpeakerMode reloads every
 * setting from the store and refreshes the mute and output pictures, so calls made after it see
 * stored values rather than the copies in memory. Requests from the shell go the other way: they
 * take the shell's values and redraw without writing the codec.
 */
#include "OzVolDlg.h"

#include <algorithm>

#include "AppVocabulary.h"
#include "RegisteredMessages.h"
#include "ShellProcess.h"
#include "Velvix.h"
#include "common.h"

namespace {

const AfxDialogTemplates g_volTemplates{
    {IDD_OZVOL_DIALOG, WS_POPUP, 0, 0, 0, 408, 184, kVolumeWindowName, nullptr, 0, {}},
};

constexpr LPCTSTR kSkinPath = u"\\NAND Flash\\Skin\\OzVol\\OzVol.tpl";
constexpr LPCTSTR kBarPath = u"\\NAND Flash\\skin\\ozvol\\img\\vol_bar.bmp";
constexpr UINT kHideTimer = 100;
constexpr UINT kClickGuardTimer = 101;
constexpr UINT kHideAfter = 2000;
constexpr UINT kClickGuardFor = 500;
constexpr int kMaxVolume = 11;
constexpr UINT kBarId = 1;
constexpr UINT kMuteButton = 100, kUpButton = 200, kDownButton = 201, kOutputButton = 300;
constexpr DWORD kNoActivate = 0x08000000;

enum Output : DWORD { OUTPUT_SPEAKER = 0, OUTPUT_FM = 1, OUTPUT_BOTH = 2 };

struct ButtonPictures {
    LPCTSTR normal;
    LPCTSTR pressed;
};

// Indexed by earphone, then output mode.
constexpr ButtonPictures kOutputPictures[2][3] = {
    {{u"\\img\\spk_N_bt.bmp", u"\\img\\spk_A_bt.bmp"},
     {u"\\img\\fmt_N_bt.bmp", u"\\img\\fmt_A_bt.bmp"},
     {u"\\img\\spkfmt_N_bt.bmp", u"\\img\\spkfmt_A_bt.bmp"}},
    {{u"\\img\\head_N_bt.bmp", u"\\img\\head_A_bt.bmp"},
     {u"\\img\\fmt_N_bt.bmp", u"\\img\\fmt_A_bt.bmp"},
     {u"\\img\\headfmt_N_bt.bmp", u"\\img\\headfmt_A_bt.bmp"}},
};
constexpr ButtonPictures kMutedPictures{u"\\img\\muteoff_N_bt.bmp", u"\\img\\muteoff_A_bt.bmp"};
constexpr ButtonPictures kUnmutedPictures{u"\\img\\muteon_N_bt.bmp", u"\\img\\muteon_A_bt.bmp"};

DWORD ReadDword(const OzSetting& setting, DWORD fallback)
{
    DWORD value = fallback;
    // The value is preset to the fallback as well, so a failed read returns the fallback.
    return CCommon::ReadSetting(setting, 4, &value) ? value : fallback;
}

void WriteDword(const OzSetting& setting, DWORD value) { CCommon::WriteSetting(setting, 4, &value); }

void TellShell(int type, LPARAM value)
{
    // Posted rather than sent, so the panel never waits on the shell; with no shell window the
    // update is dropped.
    if (HWND shell = ::FindWindow(nullptr, AppWindowNames[APP_MAIN]))
        ::PostMessage(shell, WM_OZ_AUDIOUPDATE, static_cast<WPARAM>(type), value);
}

// Clamps before narrowing, so a shell value of 1000 becomes 11 and a negative one becomes 0.
int ClampVolume(LONG_PTR volume) { return static_cast<int>(std::clamp<LONG_PTR>(volume, 0, kMaxVolume)); }

void SetPictures(CVelvix* skin, UINT id, const ButtonPictures& pictures)
{
    // With no skin or no button of that id, the pictures are left alone.
    if (CSkinButton* button = skin ? skin->GetButton(id) : nullptr) {
        button->SetSkinBitmap(CString(pictures.normal), SKIN_BMP_NORMAL);
        button->SetSkinBitmap(CString(pictures.pressed), SKIN_BMP_PUSH);
    }
}

}  // namespace

// The command ids repeat kMuteButton, kUpButton, kDownButton and kOutputButton and must stay equal
// to them.
BEGIN_MESSAGE_MAP(COzVolDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_ACTIVATE()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_COMMAND(100, OnMute)
    ON_COMMAND(200, OnUp200)
    ON_COMMAND(201, OnDown201)
    ON_COMMAND(300, OnOutput)
    ON_REGISTERED_MESSAGE(WM_OZ_M_VOLUME_SHOW, OnVolumeShow)
    ON_REGISTERED_MESSAGE(WM_OZ_AUDIOUPDATE, OnAudioUpdate)
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnKeyDown)
END_MESSAGE_MAP()

COzVolDlg::COzVolDlg() : CDialog(IDD_OZVOL_DIALOG, nullptr) {}

COzVolDlg::~COzVolDlg() { delete m_pSkin; }

BOOL COzVolDlg::OnInitDialog()
{
    SetWindowText(kVolumeWindowName);
    ModifyStyleEx(0, kNoActivate);
    m_pSkin = new CVelvix(this);
    m_pSkin->Load(kSkinPath);
    m_bSkinLoaded = TRUE;
    const CRect paper = m_pSkin->GetRect();
    // Centres the panel on 400,240: the 408 x 184 template lands at 196,148.
    MoveWindow(400 - paper.Width() / 2, 240 - paper.Height() / 2, paper.Width(), paper.Height());
    SetWindowPos(&wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    m_BarImage.Init(m_hWnd);
    m_BarImage.LoadFile(kBarPath);
    SetSpeakerMode();
    ShowWindow(SW_HIDE);
    return TRUE;
}

void COzVolDlg::LoadRegistry()
{
    m_nOutput = ReadDword(SETTING_SETUP_OUTPUT, OUTPUT_BOTH);
    // Read as signed first, so a stored 0xFFFFFFFF clamps to 0 rather than to 11.
    m_Volume = ClampVolume(static_cast<int32_t>(ReadDword(SETTING_SETUP_VOLUME, 9)));
    m_bMute = ReadDword(SETTING_SETUP_MUTE, 0) ? TRUE : FALSE;
    m_bEarphone = ReadDword(SETTING_SETUP_EARPHONE, 0) ? TRUE : FALSE;
    m_nFmFrequency = ReadDword(SETTING_SETUP_FMT_FREQUENCY, 107900);
    m_nFmLevel = ReadDword(SETTING_SETUP_FMT_LEVEL, 1);
}

void COzVolDlg::SaveRegistry()
{
    WriteDword(SETTING_SETUP_OUTPUT, m_nOutput);
    WriteDword(SETTING_SETUP_VOLUME, static_cast<DWORD>(m_Volume));
    WriteDword(SETTING_SETUP_MUTE, m_bMute ? 1 : 0);
    // Only a 0 value is posted; the shell tells the updates apart by type alone.
    TellShell(m_nUpdateType, 0);
}

void COzVolDlg::SetSpeakerMode()
{
    LoadRegistry();
    // A stored mode outside 0-2 shows as both, which is also what the next press moves on from.
    const DWORD output = m_nOutput <= OUTPUT_BOTH ? m_nOutput : OUTPUT_BOTH;
    SetPictures(m_pSkin, kOutputButton, kOutputPictures[m_bEarphone ? 1 : 0][output]);
    SetPictures(m_pSkin, kMuteButton, m_bMute ? kMutedPictures : kUnmutedPictures);
}

BOOL COzVolDlg::ClearMute()
{
    if (!m_bMute) return FALSE;
    m_bMute = FALSE;
    // With the FM output the codec stays muted, as OnOutput set it, so ending the mute leaves it
    // alone.
    if (m_nOutput != OUTPUT_FM) CCommon::SetMute(0);
    return TRUE;
}

void COzVolDlg::NotifyMute()
{
    SetSpeakerMode();
    TellShell(AUDIO_UPDATE_MUTE, m_bMute ? 1 : 0);
}

void COzVolDlg::RestartHideTimer()
{
    KillTimer(kHideTimer);
    SetTimer(kHideTimer, kHideAfter, nullptr);
}

CRect COzVolDlg::BarRect()
{
    CSkinCustom* bar = m_pSkin ? m_pSkin->GetCustom(kBarId) : nullptr;
    return bar ? bar->GetRect() : CRect();
}

void COzVolDlg::SetVolumeFrom(int volume)
{
    m_Volume = volume;
    // The mute ends before the save, so one write stores both the new volume and the cleared mute;
    // the mute notice follows the volume update.
    const BOOL unmuted = ClearMute();
    Invalidate(FALSE);
    m_nUpdateType = AUDIO_UPDATE_VOLUME;
    SaveRegistry();
    if (unmuted) NotifyMute();
}

void COzVolDlg::StepVolume(int step)
{
    RestartHideTimer();
    const int volume = m_Volume + step;
    // Out of range only a mute is ended: at 11 and muted, up gives 12, so the mute clears, the
    // volume stays 11 and the shell hears a mute update.
    if (volume >= 0 && volume <= kMaxVolume) {
        SetVolumeFrom(volume);
    } else if (m_bMute) {
        m_bMute = FALSE;
        m_nUpdateType = AUDIO_UPDATE_MUTE;
        SaveRegistry();
        SetSpeakerMode();
        Invalidate(FALSE);
    }
}

void COzVolDlg::OnUp200() { StepVolume(1); }

void COzVolDlg::OnDown201() { StepVolume(-1); }

void COzVolDlg::OnMute()
{
    RestartHideTimer();
    m_bMute = !m_bMute;
    m_nUpdateType = AUDIO_UPDATE_MUTE;
    SaveRegistry();
    SetSpeakerMode();
    Invalidate(FALSE);
}

void COzVolDlg::OnOutput()
{
    RestartHideTimer();
    // Cycles speaker, FM, both: 0 to 1, 1 to 2, 2 to 0.
    m_nOutput = (m_nOutput + 1) % 3;
    m_nUpdateType = AUDIO_UPDATE_OUTPUT;
    SaveRegistry();
    // SetSpeakerMode runs after the save, so the FM frequency and level used below are freshly
    // read from the store.
    SetSpeakerMode();
    // A codec or transmitter that refuses leaves the stored route as it is: the shell and the
    // next change program it again.
    if (m_nOutput == OUTPUT_FM) {
        CCommon::SetMute(1);
    } else if (!m_bMute) {
        CCommon::SetVolume(CCommon::VolumeValue(m_Volume));
    }
    if (m_nOutput == OUTPUT_SPEAKER)
        CCommon::FMTransmitterOff();
    else
        CCommon::FMTransmitterOn(m_nFmFrequency, m_nFmLevel);
    Invalidate(FALSE);
}

void COzVolDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // Presses within 500 ms of the last accepted one are dropped before the skin sees them,
    // buttons included.
    if (!m_bSkinLoaded || m_bClickGuard) return;
    m_bClickGuard = TRUE;
    SetTimer(kClickGuardTimer, kClickGuardFor, nullptr);
    m_pSkin->OnLButtonDown(point);
    RestartHideTimer();
    const CRect bar = BarRect();
    if (!bar.IsRectEmpty() && bar.PtInRect(point)) {
        CCommon::PlayClickSound();
        // With the 360-pixel bar, the left edge gives 0 and the right end gives 359 * 11 / 360 =
        // 10, so 11 is reached only by the up button.
        SetVolumeFrom(ClampVolume((point.x - bar.left) * kMaxVolume / bar.Width()));
    }
    CDialog::OnLButtonDown(flags, point);
}

void COzVolDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) m_pSkin->OnLButtonUp(point);
    CDialog::OnLButtonUp(flags, point);
}

void COzVolDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) m_pSkin->OnMouseMove(point);
    CDialog::OnMouseMove(flags, point);
}

void COzVolDlg::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap surface;
    surface.CreateCompatibleBitmap(&paint, client.Width(), client.Height());
    CBitmap* old = memory.SelectObject(&surface);
    // Drawn off-screen first and copied in one blit, which is why OnEraseBkgnd skips erasing.
    if (m_bSkinLoaded) m_pSkin->Draw(&memory, nullptr);
    const CRect bar = BarRect();
    if (m_BarImage.IsLoaded() && !bar.IsRectEmpty()) {
        const ImageInfo* info = m_BarImage.GetImageInfo();
        // The bar image is cropped, not stretched: at volume 7 of a 360-wide image, the left 229
        // pixels are drawn, and at 0 nothing.
        const int width = static_cast<int>(info->Width) * m_Volume / kMaxVolume;
        const int height = static_cast<int>(info->Height);
        if (width > 0)
            m_BarImage.StretchDraw(memory.GetSafeHdc(), bar.left, bar.top, width, height, 0, 0, width, height);
    }
    paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

BOOL COzVolDlg::OnEraseBkgnd(CDC*) { return TRUE; }

LRESULT COzVolDlg::OnAudioUpdate(WPARAM wParam, LPARAM lParam)
{
    RestartHideTimer();
    switch (static_cast<int>(wParam)) {
    case AUDIO_UPDATE_VOLUME: {
        // The shell has stored the new volume already: the save that ends a mute carries it, not
        // the copy from before.
        m_Volume = ClampVolume(lParam);
        if (m_bMute) {
            m_bMute = FALSE;
            SaveRegistry();
            SetSpeakerMode();
            // SetSpeakerMode reloaded the volume from the store, so the shell's value is taken
            // again.
            m_Volume = ClampVolume(lParam);
        }
        const CRect bar = BarRect();
        InvalidateRect(&bar, FALSE);
        m_nUpdateType = AUDIO_UPDATE_VOLUME;
        break;
    }
    case AUDIO_UPDATE_MUTE:
        // The shell has switched the codec and stored the state: show it, and echo nothing back.
        SetSpeakerMode();
        // The shell's value wins over the store just reloaded, and the pictures are set again to
        // match it.
        m_bMute = lParam ? TRUE : FALSE;
        SetPictures(m_pSkin, kMuteButton, m_bMute ? kMutedPictures : kUnmutedPictures);
        Invalidate(FALSE);
        m_nUpdateType = AUDIO_UPDATE_MUTE;
        break;
    case AUDIO_UPDATE_OUTPUT:
        SetSpeakerMode();
        Invalidate(FALSE);
        break;
    default: break;
    }
    return 0;
}

LRESULT COzVolDlg::OnVolumeShow(WPARAM wParam, LPARAM)
{
    if (wParam == 1) {
        RestartHideTimer();
        // Repeated show requests only restart the timer; the window is raised once per showing.
        if (!m_bShown) {
            SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            m_bShown = TRUE;
        }
    } else {
        // The shell asks this on every program's start, and the program waits for both answers.
        m_bShown = FALSE;
        HideIfShown(*this);
    }
    return 0;
}

// Keys are accepted and ignored.
LRESULT COzVolDlg::OnKeyDown(WPARAM, LPARAM) { return 0; }

void COzVolDlg::OnTimer(UINT_PTR id)
{
    if (id == kHideTimer) {
        // The hide timer is one-shot: it is killed before hiding, and touches and requests start
        // it again.
        KillTimer(kHideTimer);
        ShowWindow(SW_HIDE);
        m_bShown = FALSE;
    } else if (id == kClickGuardTimer) {
        KillTimer(kClickGuardTimer);
        m_bClickGuard = FALSE;
    }
    CDialog::OnTimer(id);
}

void COzVolDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    // Activation starts the hide timer too, so a panel made active still hides after two seconds.
    if (state == WA_ACTIVE) SetTimer(kHideTimer, kHideAfter, nullptr);
}

void COzVolDlg::OnDestroy()
{
    CDialog::OnDestroy();
    m_BarImage.Free();
    delete m_pSkin;
    // Nulled so the destructor's delete has nothing left to free.
    m_pSkin = nullptr;
}
