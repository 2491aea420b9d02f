// ColorSelectDlg: six preset colours, each editable channel by channel.
#include "AppVocabulary.h"
#include "OptionDlg.h"
#include "OzTextWnd.h"
#include "RegisteredMessages.h"
#include "common.h"

namespace {

// The three channel edit IDs are used by the template below, by DoDataExchange and by the
// EN_CHANGE cases in OnCommand.
constexpr UINT IDC_COLOR_RED = 1005, IDC_COLOR_GREEN = 1006, IDC_COLOR_BLUE = 1007;
constexpr UINT IDC_COLOR_OK = 100, IDC_COLOR_CANCEL = 1024;
// OnCommand reads IDC_COLOR_RED_UP + k so that an even k steps a channel up and an odd k steps it
// down. k / 2 picks red, green or blue. OnInitDialog makes all six buttons auto-repeat.
constexpr UINT IDC_COLOR_RED_UP = 3001;  // 3001 .. 3006: red +/-, green +/-, blue +/-
// kFirstBox + i (i from 0 to 5) is the skin area of preset box i, used for painting and for hit
// tests. kFirstEditPlace + i is the area that edit i (red, green, blue) is moved to.
constexpr UINT kFirstBox = 100, kFirstEditPlace = 107;
// The edits are read-only, so the channels change only through the step buttons and ShowChannels.
constexpr DWORD kChannelStyle = WS_VISIBLE | WS_BORDER | ES_CENTER | ES_READONLY;

// clang-format off
const AfxDialogTemplates g_colorTemplate{
    {IDD_TEXT_COLOR, WS_POPUP, 0, 0, 0, 320, 440, u"", nullptr, 0,
     {{u"EDIT", u"", IDC_COLOR_RED, kChannelStyle, 0, 0, 0, 60, 30},
      {u"EDIT", u"", IDC_COLOR_GREEN, kChannelStyle, 0, 0, 40, 60, 30},
      {u"EDIT", u"", IDC_COLOR_BLUE, kChannelStyle, 0, 0, 80, 60, 30}}},
};
// clang-format on

}  // namespace

BEGIN_MESSAGE_MAP(ColorSelectDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzKeyDown)
END_MESSAGE_MAP()

ColorSelectDlg::ColorSelectDlg(CWnd* parent) : CDialog(IDD_TEXT_COLOR, parent) { m_pSkin = new CVelvix(this); }

// OnDestroy has already deleted and nulled m_pSkin after a normal close, so this delete then sees
// nullptr.
ColorSelectDlg::~ColorSelectDlg() { delete m_pSkin; }

// On UpdateData(TRUE), each edit's text is parsed into its channel and checked against 0..255. A
// failed check makes UpdateData return FALSE, and OnEditChange relies on that to skip the store.
void ColorSelectDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_COLOR_RED, m_nRed);
    DDV_MinMaxInt(dx, m_nRed, 0, 255);
    DDX_Text(dx, IDC_COLOR_GREEN, m_nGreen);
    DDV_MinMaxInt(dx, m_nGreen, 0, 255);
    DDX_Text(dx, IDC_COLOR_BLUE, m_nBlue);
    DDV_MinMaxInt(dx, m_nBlue, 0, 255);
}

BOOL ColorSelectDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_editRed.SubclassDlgItem(IDC_COLOR_RED, this);
    m_editGreen.SubclassDlgItem(IDC_COLOR_GREEN, this);
    m_editBlue.SubclassDlgItem(IDC_COLOR_BLUE, this);
    // COptionDlg::OnOzKeyDown and COzTextWnd::OnClose find this window by its title, to forward
    // keys to it and to close it.
    SetWindowText(kColorSelectWindowName);
    m_pSkin->Load(CString(kOzTextSkinDir) + u"oztextcolor.tpl");
    // Until this flag is set, OnCommand ignores EN_CHANGE from the edits. The mouse handlers also
    // forward to the skin only while it is set.
    m_bSkinLoaded = TRUE;
    // LoadRegistry replaces the presets that PickColour copied in with the stored ones, or with
    // the defaults when the first preset is not stored. Slot 6, the colour being edited, is left
    // as it is.
    LoadRegistry();
    CRect client;
    GetClientRect(&client);
    // Places the dialog at the right edge of an 800-pixel width and centres it vertically in 480,
    // plus 4. For example, a 320 x 440 client gives x = 480 and y = 24.
    SetWindowPos(&wndTopMost, 800 - client.Width(), (480 - client.Height()) / 2 + 4, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    for (UINT id = IDC_COLOR_RED_UP; id < IDC_COLOR_RED_UP + 6; ++id)
        if (CSkinButton* button = m_pSkin->GetButton(id)) button->SetAutoRepeat(true);
    // The font is a member, so it lives as long as the edits that use it.
    CVelvix::CreateFont(m_Font, u"Arial", 20);
    CEdit* edits[] = {&m_editRed, &m_editGreen, &m_editBlue};
    for (UINT i = 0; i < 3; ++i) {
        edits[i]->SetFont(static_cast<HFONT>(m_Font));
        // If the skin has no such area, the edit stays where the template put it.
        if (CSkinCustom* place = m_pSkin->GetCustom(kFirstEditPlace + i)) edits[i]->MoveWindow(place->GetRect());
    }
    // Only the six presets are passed to PresetSlot. Its result becomes the selected slot in [7],
    // which OnEditChange reads modulo 6 and OnPaint compares with each box.
    oz::text::Presets presets{};
    std::copy(m_Color.begin(), m_Color.begin() + 6, presets.begin());
    m_Color[7] = static_cast<uint32_t>(oz::text::PresetSlot(presets, m_Color[6]));
    // The selected slot takes the current colour: a colour that is no preset replaces slot 0.
    ShowChannels(m_Color[6]);
    // The off-screen bitmap is sized to the client once, here. OnPaint draws nothing until it has
    // a handle.
    CClientDC dc(this);
    m_Bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    return TRUE;
}

// The colour keeps red in the low byte, green in the next and blue in the third. For example,
// 0x00336699 shows red 153, green 102 and blue 51.
void ColorSelectDlg::ShowChannels(uint32_t colour)
{
    m_editRed.SetWindowText(FormatInt(u"%3d", static_cast<int>(colour & 0xFF)));
    m_editGreen.SetWindowText(FormatInt(u"%3d", static_cast<int>((colour >> 8) & 0xFF)));
    m_editBlue.SetWindowText(FormatInt(u"%3d", static_cast<int>((colour >> 16) & 0xFF)));
    // Reads the three texts back and writes them into the selected slot, so showing a colour also
    // stores it there.
    OnEditChange();
}

void ColorSelectDlg::OnEditChange()
{
    // Nothing is stored when any channel fails its 0..255 check.
    if (!UpdateData(TRUE)) return;
    // The slot is taken modulo 6, so the write always lands on a preset and never on [6] or [7].
    // For example, red 10, green 20 and blue 30 give 0x1E140A.
    m_Color[m_Color[7] % 6] =
        static_cast<uint32_t>(m_nRed) | static_cast<uint32_t>(m_nGreen) << 8 | static_cast<uint32_t>(m_nBlue) << 16;
    // FALSE skips the background erase, which OnEraseBkgnd also refuses.
    Invalidate(FALSE);
}

// Steps the member first and writes it to the edit as text. OnEditChange's UpdateData then reads
// the same value back before storing the slot.
void ColorSelectDlg::StepChannel(UINT editId, int& value, bool up)
{
    value = up ? oz::text::ChannelUp(value) : oz::text::ChannelDown(value);
    SetDlgItemText(static_cast<int>(editId), FormatInt(u"%3d", value));
    OnEditChange();
}

BOOL ColorSelectDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    switch (id) {
    case IDC_COLOR_OK:
        // Only the OK button writes the presets. The OK key in OnOzKeyDown ends with IDOK without
        // writing them.
        SaveRegistry();
        CDialog::OnOK();
        return TRUE;
    case IDC_COLOR_CANCEL: OnCancel(); return TRUE;
    case IDC_COLOR_RED_UP: StepChannel(IDC_COLOR_RED, m_nRed, true); return TRUE;
    case IDC_COLOR_RED_UP + 1: StepChannel(IDC_COLOR_RED, m_nRed, false); return TRUE;
    case IDC_COLOR_RED_UP + 2: StepChannel(IDC_COLOR_GREEN, m_nGreen, true); return TRUE;
    case IDC_COLOR_RED_UP + 3: StepChannel(IDC_COLOR_GREEN, m_nGreen, false); return TRUE;
    case IDC_COLOR_RED_UP + 4: StepChannel(IDC_COLOR_BLUE, m_nBlue, true); return TRUE;
    case IDC_COLOR_RED_UP + 5: StepChannel(IDC_COLOR_BLUE, m_nBlue, false); return TRUE;
    case IDC_COLOR_RED:
    case IDC_COLOR_GREEN:
    case IDC_COLOR_BLUE:
        // EN_CHANGE also arrives while the edits are being set up, and the m_bSkinLoaded check
        // skips those.
        if (code == EN_CHANGE && m_bSkinLoaded) OnEditChange();
        return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

// The first preset decides the source. If it cannot be read, the defaults are copied in whole.
// Otherwise each other preset starts from its current slot value, so a read that leaves it
// untouched keeps that value.
void ColorSelectDlg::LoadRegistry()
{
    DWORD value = 0;
    if (!CCommon::ReadSetting(SETTING_TEXT_PRESET_COLOR.In(SETTINGS_SECTION_TEXT_MIXED_CASE).section,
                              PresetColorName(0), 4, &value)) {
        std::copy(oz::text::kDefaultPresets.begin(), oz::text::kDefaultPresets.end(), m_Color.begin());
        return;
    }
    m_Color[0] = value;
    for (int i = 1; i < 6; ++i) {
        DWORD preset = m_Color[static_cast<size_t>(i)];
        CCommon::ReadSetting(SETTING_TEXT_PRESET_COLOR.section, PresetColorName(i), 4, &preset);
        m_Color[static_cast<size_t>(i)] = preset;
    }
}

// Writes slots 0..5 only. The current colour [6] and the selected slot [7] are not stored.
void ColorSelectDlg::SaveRegistry()
{
    for (int i = 0; i < 6; ++i) {
        DWORD preset = m_Color[static_cast<size_t>(i)];
        CCommon::WriteSetting(SETTING_TEXT_PRESET_COLOR.section, PresetColorName(i), 4, &preset);
    }
}

// Returning TRUE skips the erase, since OnPaint covers the client with one copy from the bitmap.
BOOL ColorSelectDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void ColorSelectDlg::OnPaint()
{
    CPaintDC paint(this);
    // Nothing is drawn before OnInitDialog has created the bitmap, or after OnDestroy has cleared
    // m_pSkin.
    if (!m_pSkin || !m_Bitmap.GetSafeHandle()) return;
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap* old = memory.SelectObject(&m_Bitmap);
    m_pSkin->Draw(&memory, nullptr);
    const CString folder = CString(kOzTextSkinDir) + u"img\\";
    // Both box frames are loaded on every paint and deleted again before it ends.
    HBITMAP active = CVelvix::LoadDIBitmap(this, folder + u"colorbox_A_bt.bmp");
    HBITMAP normal = CVelvix::LoadDIBitmap(this, folder + u"colorbox_N_bt.bmp");
    for (UINT i = 0; i < 6; ++i) {
        CSkinCustom* box = m_pSkin->GetCustom(kFirstBox + i);
        if (!box) continue;
        const CRect r = box->GetRect();
        // The selected slot gets the active frame. Magenta (0xFF00FF) pixels of the frame are left
        // transparent.
        if (HBITMAP picture = i == m_Color[7] ? active : normal) {
            BITMAP info{};
            ::GetObject(picture, sizeof(info), &info);
            ::TransparentImage(memory.GetSafeHdc(), r.left, r.top, info.bmWidth, info.bmHeight, picture, 0, 0,
                               info.bmWidth, info.bmHeight, 0xFF00FF);
        }
        // Fills the box inside its frame, inset 4 at the top and left, 6 at the right and 5 at the
        // bottom.
        memory.FillSolidRect(CRect(r.left + 4, r.top + 4, r.right - 6, r.bottom - 5), m_Color[i]);
    }
    if (active) ::DeleteObject(active);
    if (normal) ::DeleteObject(normal);
    // One copy to the screen after all drawing. The old bitmap is then put back, so m_Bitmap is
    // not left selected in a DC that goes away.
    paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

LRESULT ColorSelectDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every message passes through SkinHostMessage before MFC routes it.
    return CDialog::WindowProc(SkinHostMessage(message), wParam, lParam);
}

// A click on a box selects that slot. Any click then reloads [6] from the selected slot and shows
// it, so a click elsewhere just redisplays the current slot.
void ColorSelectDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) {
        m_pSkin->OnLButtonDown(point);
        for (UINT i = 0; i < 6; ++i) {
            CSkinCustom* box = m_pSkin->GetCustom(kFirstBox + i);
            if (box && box->GetRect().PtInRect(point)) {
                CCommon::PlayClickSound();
                m_Color[7] = i;
                break;
            }
        }
        // [6] follows the selection. ShowChannels then writes the same value back into that slot.
        m_Color[6] = m_Color[m_Color[7] % 6];
        ShowChannels(m_Color[6]);
    }
    CDialog::OnLButtonDown(flags, point);
}

void ColorSelectDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) m_pSkin->OnLButtonUp(point);
    CDialog::OnLButtonUp(flags, point);
}

void ColorSelectDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) m_pSkin->OnMouseMove(point);
    CDialog::OnMouseMove(flags, point);
}

LRESULT ColorSelectDlg::OnOzKeyDown(WPARAM key, LPARAM)
{
    // BACK cancels, so the presets come back to the caller unchanged.
    if (key == OZKEY_BACK) OnCancel();
    // The key ends the dialog with the edited presets for the option dialog, unstored.
    else if (key == OZKEY_OK)
        CDialog::OnOK();
    return 0;
}

void ColorSelectDlg::OnDestroy()
{
    // The skin is deleted here while the window still exists. Clearing m_bSkinLoaded stops the
    // mouse handlers from forwarding to it.
    delete m_pSkin;
    m_pSkin = nullptr;
    m_bSkinLoaded = FALSE;
    CDialog::OnDestroy();
}
