/*
 * Runs the equaliser screen for one preset. OnInitDialog sets a timer; TIMER_START loads the skin,
 * labels and stored values, and TIMER_PLACE then lays the labels over their placeholders once the
 * skinned face is painted. Each button or slider changes one value through a Set method that
 * redraws its picture, button or label. Apply then writes the changed values under the preset's
 * setting names and asks the codec for the preset. RESET writes the factory row and locks input
 * for 500 ms.
 */
#include "OzEqualizerDlg.h"

#include "EqTables.h"
#include "PlayerDisplays.h"
#include "RegisteredMessages.h"
#include "Velvix.h"
#include "common.h"

using namespace oz::audio;

namespace {

// One popup of 800 by 480 with no controls: everything shown comes from the skin and the labels
// this dialog creates.
const AfxDialogTemplates g_equalizerTemplates{
    {IDD_OZEQUALIZER_DIALOG, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 480, u"OzEqualizer", nullptr, 0, {}},
};

LPCTSTR const kTemplate = _T("\\NAND Flash\\skin\\OzAudio\\OzEqualizer.TPL");
LPCTSTR const kImageFolder = _T("\\NAND Flash\\skin\\OzAudio\\img\\");
LPCTSTR const kBackground = _T("\\NAND Flash\\skin\\OzAudio\\img\\EQ_setup_N.jpg");
constexpr CPoint kTitleAt(342, 5);

// TIMER_START defers loading until after the first paint, TIMER_PLACE defers label placement until
// after the skinned paint, and TIMER_UNLOCK ends the lock Reset sets.
enum : UINT {
    TIMER_START = 1,
    TIMER_PLACE = 2,
    TIMER_UNLOCK = 3,
};

// Band b's frequency buttons are ID_FREQUENCY_FIRST + 2b (down) and + 2b + 1 (up), so band 4 uses
// 2026 and 2027.
enum : UINT {
    ID_CLOSE = 2009,
    ID_FREQUENCY_FIRST = 2018,  // down and up of band 1, then band 2, ...
    ID_FREQUENCY_LAST = 2027,
    ID_SLIDER_FIRST = 2028,
    ID_SLIDER_LAST = 2032,
    ID_WIDE_FIRST = 2034,
    ID_WIDE_LAST = 2036,
    ID_3D_DOWN = 2038,
    ID_3D_UP = 2039,
    ID_RESET = 2040,
    ID_MODE = 2044,
    ID_BAND_PICTURE = 2201,
    ID_GAIN_LABEL = 2206,
    ID_3D_LABEL = 2211,
    // ID_WIDE_BUTTON + 1 equals ID_WIDE_FIRST, so the button that sends a toggle is the one whose
    // pictures SetWideBand swaps.
    ID_WIDE_BUTTON = 2033,  // + band 1..3
};

// A slider's command code: 0 when released, 1 while dragged.
constexpr WORD kSliderReleased = 0;

CString Picture(const char16_t* name) { return CString(kImageFolder) + name; }

// Each value is a four-byte DWORD named by EqValueName. Nothing comes back when the store lacks
// the name, and the caller then falls back.
std::optional<DWORD> Read(const std::u16string& prefix, int preset)
{
    DWORD value = 0;
    if (!CCommon::ReadSetting(SETTINGS_SECTION_EQUALIZER, EqValueName(prefix.c_str(), preset).c_str(), 4, &value))
        return std::nullopt;
    return value;
}

void Write(const std::u16string& prefix, int preset, DWORD value)
{
    CCommon::WriteSetting(SETTINGS_SECTION_EQUALIZER, EqValueName(prefix.c_str(), preset).c_str(), 4, &value);
}

}  // namespace

BEGIN_MESSAGE_MAP(COzEqualizerDlg, CAppDialog)
    ON_WM_TIMER()
    ON_WM_MEASUREITEM()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_CLOSE()
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzMain)
    ON_REGISTERED_MESSAGE(WM_OZ_OPTIONUPDATE, OnOptionUpdate)
END_MESSAGE_MAP()

COzEqualizerDlg::COzEqualizerDlg(CWnd* parent) : CAppDialog(IDD_OZEQUALIZER_DIALOG, parent) {}

COzEqualizerDlg::~COzEqualizerDlg() { FreeControls(); }

void COzEqualizerDlg::DoDataExchange(CDataExchange* dx) { CAppDialog::DoDataExchange(dx); }

BOOL COzEqualizerDlg::DestroyWindow() { return CAppDialog::DestroyWindow(); }

BOOL COzEqualizerDlg::OnInitDialog()
{
    CAppDialog::OnInitDialog();
    SetWindowText(_T("OzEqualizer"));
    MoveWindow(0, 0, 800, 480);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    CCommon::SetAudioOutput(1);
    // A paint is handled before a timer, so the start picture is up before TIMER_START loads the
    // skin.
    m_bFirstPaint = TRUE;
    SetTimer(TIMER_START, 1, nullptr);
    return TRUE;
}

// ---- Values ----

void COzEqualizerDlg::SetBandFrequency(int band, int index)
{
    // The index is kept even when it is out of range or no skin exists yet. The old picture is
    // freed first, so such a band shows no picture until a valid index is set with a skin.
    if (band < 0 || band >= kEqBands) return;
    m_nFrequency[static_cast<size_t>(band)] = index;
    CImageLoader& picture = m_BandImages[static_cast<size_t>(band)];
    picture.Free();
    if (index < 0 || index >= kEqFrequencies || !m_pSkin) return;
    picture.LoadFile(Picture(EqFrequencyTable[static_cast<size_t>(band)][static_cast<size_t>(index)].picture));
    if (CSkinCustom* place = m_pSkin->GetCustom(ID_BAND_PICTURE + static_cast<UINT>(band))) {
        // Drawn at once on a client DC so the change shows without waiting for a paint;
        // PaintOverSkin draws the same picture at later paints.
        CClientDC dc(this);
        picture.Draw(dc.GetSafeHdc(), place->GetRect().left, place->GetRect().top);
    }
}

void COzEqualizerDlg::SetBandGain(int band, int index)
{
    // An index above kEqMaxGain is ignored and the old gain kept; the slider is not moved here, so
    // callers follow with PlaceSlider.
    if (band < 0 || band >= kEqBands || index > kEqMaxGain) return;
    m_nGain[static_cast<size_t>(band)] = index;
    if (CScrollLabel* label = m_pGainLabels[static_cast<size_t>(band)]) label->SetTitle(EqGainText(index).c_str());
}

void COzEqualizerDlg::SetWideBand(int band, int flag)
{
    // Wide bands are numbered 1..kEqWideBands and stored at band - 1; any nonzero flag picks the
    // "on" pictures.
    if (band < 1 || band > kEqWideBands) return;
    m_nWide[static_cast<size_t>(band - 1)] = flag;
    CSkinButton* button = m_pSkin ? m_pSkin->GetButton(ID_WIDE_BUTTON + static_cast<UINT>(band)) : nullptr;
    if (!button) return;
    button->SetSkinBitmap(flag ? _T("\\img\\EQcekon_N_bt.bmp") : _T("\\img\\EQceknon_N_bt.bmp"), 0);
    button->SetSkinBitmap(flag ? _T("\\img\\EQcekon_A_bt.bmp") : _T("\\img\\EQceknon_N_bt.bmp"), 1);
}

void COzEqualizerDlg::Set3DDepth(int depth)
{
    // Kept unchecked; a depth outside Eq3DTable shows as 0% on the label.
    m_n3DDepth = depth;
    if (m_p3DLabel) m_p3DLabel->SetTitle(Eq3DText(depth).c_str());
}

int COzEqualizerDlg::GetBandFrequency(int band) const
{
    // -1 marks a band outside 0..kEqBands-1, while GetWideBand gives 0 for such a band, which
    // reads as off.
    return band >= 0 && band < kEqBands ? m_nFrequency[static_cast<size_t>(band)] : -1;
}

int COzEqualizerDlg::GetBandGain(int band) const
{
    return band >= 0 && band < kEqBands ? m_nGain[static_cast<size_t>(band)] : -1;
}

int COzEqualizerDlg::GetWideBand(int band) const
{
    return band >= 1 && band <= kEqWideBands ? m_nWide[static_cast<size_t>(band - 1)] : 0;
}

void COzEqualizerDlg::PlaceSlider(int band)
{
    // band must be 0..kEqBands-1; before InitControls or after FreeControls there is no slider to
    // move.
    if (CSkinSlider* slider = m_pSliders[static_cast<size_t>(band)])
        slider->SetPos(SliderFromGain(m_nGain[static_cast<size_t>(band)]));
}

BOOL COzEqualizerDlg::LoadPreset()
{
    // A value the store lacks, or holds outside what the dialog can show, the board plays from
    // the preset's factory row: the dialog shows that row too.
    const EqFactoryRow* factory =
        m_nPreset >= 0 && m_nPreset < kEqPresets ? &EqFactoryTable[static_cast<size_t>(m_nPreset)] : nullptr;
    for (int b = 0; b < kEqBands; ++b) {
        const auto stored = Read(EqFrequencyPrefix(b), m_nPreset);
        // A stored index outside the table falls back to the factory row, just like a missing one.
        if (const auto index = stored ? EqStoredFrequency(*stored) : std::nullopt)
            SetBandFrequency(b, *index);
        else if (factory)
            SetBandFrequency(b, factory->frequency[static_cast<size_t>(b)]);
    }
    for (int b = 0; b < kEqBands; ++b) {
        const auto stored = Read(EqGainPrefix(b), m_nPreset);
        const auto value = stored ? EqStoredGain(*stored) : std::nullopt;
        // With a preset outside the factory table and nothing stored, the band keeps the 0
        // InitControls gave it.
        if (!value && !factory) continue;
        // The store holds the gain inverted (kEqMaxGain minus the dialog's index), as SaveValues
        // writes it, while the factory row holds the dialog's index directly. A stored 0 therefore
        // shows as kEqMaxGain.
        SetBandGain(b, value ? kEqMaxGain - *value : factory->gain[static_cast<size_t>(b)]);
        PlaceSlider(b);
    }
    for (int w = 0; w < kEqWideBands; ++w) {
        // Wide flags and the 3D depth are taken as stored, without a range check.
        if (const auto stored = Read(EqWidePrefix(w), m_nPreset))
            SetWideBand(w + 1, static_cast<int>(*stored));
        else if (factory)
            SetWideBand(w + 1, factory->wide[static_cast<size_t>(w)]);
    }
    if (const auto stored = Read(kEq3DPrefix, m_nPreset))
        Set3DDepth(static_cast<int>(*stored));
    else if (factory)
        Set3DDepth(factory->depth);
    return TRUE;
}

BOOL COzEqualizerDlg::SaveValues(UINT mask)
{
    for (int b = 0; b < kEqBands; ++b) {
        // One mask bit per value (band b's frequency is kSaveFrequency1 << b, its gain kSaveGain1
        // << b), so a command stores only what it changed.
        if (mask & (kSaveFrequency1 << b))
            Write(EqFrequencyPrefix(b), m_nPreset, static_cast<DWORD>(m_nFrequency[static_cast<size_t>(b)]));
        if (mask & (kSaveGain1 << b))
            Write(EqGainPrefix(b), m_nPreset, static_cast<DWORD>(kEqMaxGain - m_nGain[static_cast<size_t>(b)]));
    }
    for (int w = 0; w < kEqWideBands; ++w) {
        if (mask & (kSaveWide2 << w))
            Write(EqWidePrefix(w), m_nPreset, static_cast<DWORD>(m_nWide[static_cast<size_t>(w)]));
    }
    if (mask & kSave3D) Write(kEq3DPrefix, m_nPreset, static_cast<DWORD>(m_n3DDepth));
    return TRUE;
}

void COzEqualizerDlg::Apply(UINT mask)
{
    SaveValues(mask);
    // The request names only the preset: the board reads the values just stored.
    CCommon::SetEqualizer(0, static_cast<DWORD>(m_nPreset));
}

// ---- Controls ----

CScrollLabel* COzEqualizerDlg::CreateLabel(UINT id)
{
    // A label starts with an empty rectangle until TIMER_PLACE captures its background and moves
    // it. A failed Create deletes the object and gives nullptr.
    auto* label = new CScrollLabel;
    if (!label->Create(WS_VISIBLE, CRect(0, 0, 0, 0), this, id)) {
        delete label;
        return nullptr;
    }
    return label;
}

BOOL COzEqualizerDlg::InitControls()
{
    // A rerun after OPTIONUPDATE keeps the skin and labels it made the first time.
    if (!m_pSkin && !CAppSkinHost::LoadSkin(new CVelvix(this), kTemplate)) {
        // Half a skin is no skin: touches keep away from it.
        m_bSkinLoaded = FALSE;
        return FALSE;
    }
    m_bSkinLoaded = TRUE;
    for (int b = 0; b < kEqBands; ++b) {
        const auto i = static_cast<size_t>(b);
        // Slider pointers are fetched again on every run; they belong to the skin, which is why
        // FreeControls only clears them.
        m_pSliders[i] = m_pSkin->GetSlider(ID_SLIDER_FIRST + static_cast<UINT>(b));
        // Labels are created once and kept across reruns; a failed creation stops here with the
        // skin already loaded.
        if (!m_pGainLabels[i]) {
            m_pGainLabels[i] = CreateLabel(ID_GAIN_LABEL + static_cast<UINT>(b));
            if (!m_pGainLabels[i]) return FALSE;
        }
        m_pGainLabels[i]->SetTextColor(0xFFFFFF);
        m_pGainLabels[i]->SetFontHeight(21);
        for (const UINT id :
             {ID_FREQUENCY_FIRST + 2 * static_cast<UINT>(b), ID_FREQUENCY_FIRST + 2 * static_cast<UINT>(b) + 1}) {
            if (CSkinButton* button = m_pSkin->GetButton(id)) button->SetAutoRepeat(true);
        }
        // Values return to 0 before LoadPreset, so one that is neither stored nor in a factory row
        // shows as 0, not as the previous preset left it.
        m_nFrequency[i] = m_nGain[i] = 0;
        if (b >= 1 && b <= kEqWideBands) m_nWide[i - 1] = 0;
    }
    if (!m_p3DLabel) {
        m_p3DLabel = CreateLabel(ID_3D_LABEL);
        if (!m_p3DLabel) return FALSE;
    }
    m_p3DLabel->SetFontHeight(18);
    m_p3DLabel->EnableScroll(FALSE);
    if (!m_TaskBar.GetSafeHwnd()) CreateTaskBar(this);
    m_p3DLabel->SetTextColor(0xFFFFFF);
    for (const UINT id : {UINT{ID_3D_DOWN}, UINT{ID_3D_UP}}) {
        if (CSkinButton* button = m_pSkin->GetButton(id)) button->SetAutoRepeat(true);
    }
    m_n3DDepth = 0;
    // Runs with sliders and labels in place, so its Set calls update them as well.
    LoadPreset();
    return TRUE;
}

void COzEqualizerDlg::FreeControls()
{
    // The skin goes first; the labels are this dialog's own, so each is destroyed and deleted.
    // Clearing every pointer makes a second call, as from the destructor after OnClose, do nothing
    // more.
    DeleteSkin();
    for (CScrollLabel*& label : m_pGainLabels) {
        if (label && label->GetSafeHwnd()) label->DestroyWindow();
        delete label;
        label = nullptr;
    }
    if (m_p3DLabel && m_p3DLabel->GetSafeHwnd()) m_p3DLabel->DestroyWindow();
    delete m_p3DLabel;
    m_p3DLabel = nullptr;
    m_pSliders.fill(nullptr);
    if (m_TaskBar.GetSafeHwnd()) m_TaskBar.DestroyWindow();
}

void COzEqualizerDlg::RefreshTaskBar() { UpdateTaskBar(); }

// ---- Commands ----

void COzEqualizerDlg::Reset()
{
    // While locked, a second RESET is dropped, as are mouse messages; TIMER_UNLOCK ends the lock
    // 500 ms later.
    if (m_bInputLock) return;
    SetTimer(TIMER_UNLOCK, 500, nullptr);
    m_bInputLock = TRUE;
    // A preset outside the factory table changes no value, though input is still locked and the
    // window redrawn.
    if (m_nPreset >= 0 && m_nPreset < kEqPresets) {
        const EqFactoryRow& row = EqFactoryTable[static_cast<size_t>(m_nPreset)];
        for (int b = 0; b < kEqBands; ++b) SetBandFrequency(b, row.frequency[static_cast<size_t>(b)]);
        for (int b = 0; b < kEqBands; ++b) {
            SetBandGain(b, row.gain[static_cast<size_t>(b)]);
            PlaceSlider(b);
        }
        for (int w = 0; w < kEqWideBands; ++w) SetWideBand(w + 1, row.wide[static_cast<size_t>(w)]);
        Set3DDepth(row.depth);
        Apply(kSaveAll);
    }
    RedrawWindow(nullptr, nullptr, 0);
}

BOOL COzEqualizerDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id >= ID_FREQUENCY_FIRST && id <= ID_FREQUENCY_LAST) {
        // The offset from ID_FREQUENCY_FIRST halved gives the band, and an odd offset means up: id
        // 2021 is offset 3, band 1, up.
        const int band = static_cast<int>(id - ID_FREQUENCY_FIRST) / 2;
        const int now = m_nFrequency[static_cast<size_t>(band)];
        const bool up = (id - ID_FREQUENCY_FIRST) % 2 == 1;
        // The index wraps both ways: up from kEqFrequencies - 1 gives 0, and down from 0 gives
        // kEqFrequencies - 1.
        SetBandFrequency(band, up ? (now + 1) % kEqFrequencies : (now <= 0 ? kEqFrequencies - 1 : now - 1));
        Apply(kSaveFrequency1 << band);
        return TRUE;
    }
    if (id >= ID_SLIDER_FIRST && id <= ID_SLIDER_LAST) {
        const int band = static_cast<int>(id - ID_SLIDER_FIRST);
        CSkinSlider* slider = m_pSliders[static_cast<size_t>(band)];
        if (!slider) return TRUE;
        // The label follows the slider's position on every notification, drags included.
        SetBandGain(band, GainFromSlider(slider->GetPos()));
        // A drag only moves the label; the release stores and is heard.
        if (code == kSliderReleased) {
            // On release the slider is set to SliderFromGain of the gain just taken.
            PlaceSlider(band);
            Apply(kSaveGain1 << band);
        }
        return TRUE;
    }
    if (id >= ID_WIDE_FIRST && id <= ID_WIDE_LAST) {
        // ID_WIDE_FIRST is band 1, whose mask bit is kSaveWide2 << 0.
        const int band = static_cast<int>(id - ID_WIDE_FIRST) + 1;
        SetWideBand(band, GetWideBand(band) ? 0 : 1);
        Apply(kSaveWide2 << (band - 1));
        return TRUE;
    }
    switch (id) {
    case ID_3D_DOWN:
        // Depth wraps within 0..kEqMaxDepth: down from 0 gives kEqMaxDepth, and up from
        // kEqMaxDepth gives 0.
        Set3DDepth(m_n3DDepth <= 0 ? kEqMaxDepth : m_n3DDepth - 1);
        Apply(kSave3D);
        return TRUE;
    case ID_3D_UP:
        Set3DDepth((m_n3DDepth + 1) % (kEqMaxDepth + 1));
        Apply(kSave3D);
        return TRUE;
    case ID_RESET: Reset(); return TRUE;
    // Posted, so OnClose, which deletes the skin, runs only after this command has returned.
    case ID_CLOSE: PostMessage(WM_CLOSE, 0, 0); return TRUE;
    case ID_MODE: SendToShell(WM_OZ_M_ON_MODE, 0, 0); return TRUE;
    default: break;
    }
    return CAppDialog::OnCommand(wParam, lParam);
}

// ---- Messages ----

void COzEqualizerDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case TIMER_START:
        KillTimer(TIMER_START);
        // A preset outside the title table leaves no title picture.
        for (CImageLoader& picture : m_BandImages) picture.Init(m_hWnd);
        m_TitleImage.Init(m_hWnd);
        m_TitleImage.Free();
        if (const char16_t* title = EqPresetTitle(m_nPreset)) m_TitleImage.LoadFile(Picture(title));
        // When InitControls fails, no placement follows and the labels stay unplaced.
        if (InitControls()) {
            // The first paint came before the skin existed: the face is drawn again with its keys.
            Invalidate(FALSE);
            SetTimer(TIMER_PLACE, 1, nullptr);
        }
        break;
    case TIMER_PLACE: {
        KillTimer(TIMER_PLACE);
        CClientDC dc(this);
        // The pass after the last band handles the 3D label; a missing label or placeholder is
        // skipped.
        for (int i = 0; i <= kEqBands; ++i) {
            CScrollLabel* label = i < kEqBands ? m_pGainLabels[static_cast<size_t>(i)] : m_p3DLabel;
            const UINT placeholder = i < kEqBands ? ID_GAIN_LABEL + static_cast<UINT>(i) : UINT{ID_3D_LABEL};
            CSkinCustom* place = m_pSkin ? m_pSkin->GetCustom(placeholder) : nullptr;
            if (!label || !place) continue;
            // Captured before the move, from what the skinned paint left on screen. A timer
            // message comes only when no paint is pending, so the Invalidate made at TIMER_START
            // has been painted by now.
            label->CaptureBackground(&dc, place->GetRect());
            label->MoveWindow(&place->GetRect(), TRUE);
        }
        break;
    }
    case TIMER_UNLOCK:
        KillTimer(TIMER_UNLOCK);
        m_bInputLock = FALSE;
        break;
    default: break;
    }
    // Every timer id is passed on to CAppDialog, this dialog's own included.
    CAppDialog::OnTimer(id);
}

void COzEqualizerDlg::PaintStartPicture(CDC& dc)
{
    // Clearing the flag makes ShowsStartPicture false from now on.
    m_bFirstPaint = FALSE;
    DrawPictureFile(m_hWnd, dc, kBackground);
}

void COzEqualizerDlg::PaintOverSkin(CDC& dc)
{
    // Band pictures and the preset title are drawn again at each paint over the skin, since the
    // skin repaints the whole face.
    for (int b = 0; b < kEqBands; ++b) {
        if (CSkinCustom* place = m_pSkin->GetCustom(ID_BAND_PICTURE + static_cast<UINT>(b)))
            m_BandImages[static_cast<size_t>(b)].Draw(dc.GetSafeHdc(), place->GetRect().left, place->GetRect().top);
    }
    if (m_TitleImage.IsLoaded()) m_TitleImage.Draw(dc.GetSafeHdc(), kTitleAt.x, kTitleAt.y);
}

void COzEqualizerDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (m_pSkin) m_pSkin->MeasureItem(id, item);
    CAppDialog::OnMeasureItem(id, item);
}

void COzEqualizerDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // Mouse input is dropped for the 500 ms after RESET.
    if (!m_bInputLock) CAppDialog::OnLButtonDown(flags, point);
}

void COzEqualizerDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (!m_bInputLock) CAppDialog::OnLButtonUp(flags, point);
}

void COzEqualizerDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_bInputLock) CAppDialog::OnMouseMove(flags, point);
}

void COzEqualizerDlg::OnClose()
{
    // The controls are freed before the base closes the window, while their windows still exist.
    FreeControls();
    CAppDialog::OnClose();
}

LRESULT COzEqualizerDlg::OnOzMain(WPARAM wParam, LPARAM)
{
    // Only wParam 128 acts, closing the same way the CLOSE button does; the message is reported
    // handled in every case.
    if (wParam == 128) SendMessage(WM_COMMAND, ID_CLOSE, 0);
    return 1;
}

LRESULT COzEqualizerDlg::OnOptionUpdate(WPARAM, LPARAM)
{
    // A zero timer reruns TIMER_START, which keeps the skin and labels, clears the values and
    // loads them again; LoadPreset here shows the stored values before that.
    SetTimer(TIMER_START, 0, nullptr);
    LoadPreset();
    RedrawWindow(nullptr, nullptr, 0);
    return 1;
}
