// COptionDlg: colours and margins of the page view.
#include "OptionDlg.h"

#include "AppVocabulary.h"
#include "OzTextWnd.h"
#include "RegisteredMessages.h"
#include "common.h"

namespace {

constexpr UINT IDC_OPT_VMARGIN_EDIT = 1005;  // m_hMargin
constexpr UINT IDC_OPT_HMARGIN_EDIT = 1006;  // m_wMargin
constexpr UINT IDC_OPT_OK = 1023;
constexpr UINT IDC_OPT_CANCEL = 101;
constexpr UINT IDC_OPT_HSLIDER = 4001;
constexpr UINT IDC_OPT_VSLIDER = 4002;
// OnInitDialog sets auto-repeat on the range IDC_OPT_HDOWN..IDC_OPT_WUP, so these four IDs must
// stay consecutive.
constexpr UINT IDC_OPT_HDOWN = 4003, IDC_OPT_HUP = 4004, IDC_OPT_WDOWN = 4005, IDC_OPT_WUP = 4006;
// Skin areas. The two colour fields are clicked in OnLButtonUp and filled in OnPaint. DrawNumber
// paints into the two number areas, and the edits are moved over them.
constexpr UINT kTextField = 100, kBackField = 101, kVNumber = 200, kHNumber = 201;

// clang-format off
const AfxDialogTemplates g_optionTemplate{
    {IDD_TEXT_OPTION, WS_POPUP, 0, 0, 0, 320, 420, u"", nullptr, 0,
     {{u"EDIT", u"", IDC_OPT_VMARGIN_EDIT, ES_READONLY, 0, 0, 0, 10, 10},
      {u"EDIT", u"", IDC_OPT_HMARGIN_EDIT, ES_READONLY, 0, 0, 0, 10, 10}}},
};
// clang-format on

}  // namespace

BEGIN_MESSAGE_MAP(COptionDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzKeyDown)
END_MESSAGE_MAP()

COptionDlg::COptionDlg(CWnd* parent) : CDialog(IDD_TEXT_OPTION, parent) { m_pSkin = new CVelvix(this); }

COptionDlg::~COptionDlg() { delete m_pSkin; }

// Both margins are checked against 0..kMarginMax when UpdateData(TRUE) reads the edits.
void COptionDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_OPT_VMARGIN_EDIT, m_hMargin);
    DDV_MinMaxInt(dx, m_hMargin, 0, oz::text::kMarginMax);
    DDX_Text(dx, IDC_OPT_HMARGIN_EDIT, m_wMargin);
    DDV_MinMaxInt(dx, m_wMargin, 0, oz::text::kMarginMax);
}

BOOL COptionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(kTextOptionWindowName);
    m_pSkin->Load(CString(kOzTextSkinDir) + u"oztextoption.tpl");
    m_bSkinLoaded = TRUE;
    CRect client;
    GetClientRect(&client);
    // Same placement as the colour dialog: right edge of 800, centred in 480, plus 4.
    SetWindowPos(&wndTopMost, 800 - client.Width(), (480 - client.Height()) / 2 + 4, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    for (UINT id = IDC_OPT_HDOWN; id <= IDC_OPT_WUP; ++id)
        if (CSkinButton* button = m_pSkin->GetButton(id)) button->SetAutoRepeat(true);
    // The first OnPaint runs the slider handlers once, after the skin has set the sliders from the
    // margins.
    m_bFirstPaint = TRUE;
    return TRUE;
}

// Returns an empty rectangle when the skin or the area is missing, so fills and hit tests on it do
// nothing.
CRect COptionDlg::CustomRect(UINT id)
{
    CSkinCustom* custom = m_pSkin ? m_pSkin->GetCustom(id) : nullptr;
    return custom ? custom->GetRect() : CRect(0, 0, 0, 0);
}

BOOL COptionDlg::OnEraseBkgnd(CDC*) { return TRUE; }

// Draws straight to the paint DC: the skin, then the two colour swatches, then the margin rows.
void COptionDlg::OnPaint()
{
    CPaintDC dc(this);
    if (!m_pSkin) return;
    m_pSkin->Draw(&dc, nullptr);
    dc.SetBkMode(TRANSPARENT);
    const CRect text = CustomRect(kTextField), back = CustomRect(kBackField);
    dc.FillSolidRect(&text, m_crText);
    dc.FillSolidRect(&back, m_crBack);
    DrawMargins();
    // Only on the first paint: the margins are read back from the sliders through
    // MarginFromSlider, and UpdateData stores them into the members with the range check.
    if (m_bFirstPaint) {
        m_bFirstPaint = FALSE;
        OnVSliderChangePos();
        OnHSliderChangePos();
    }
}

// Paints the value in white, bold, 24 high, centred on black over the area. The font is built and
// released on every call.
void COptionDlg::DrawNumber(UINT custom, int value)
{
    CClientDC dc(this);
    LOGFONT description{};
    description.lfHeight = 24;
    description.lfWeight = FW_BOLD;
    description.lfPitchAndFamily = 0x20;
    // Copies two characters and the terminating null into the face name.
    std::char_traits<char16_t>::copy(description.lfFaceName, u"굴림", 3);
    CFont font;
    CVelvix::CreateFont(font, description);
    CFont* old = dc.SelectObject(&font);
    dc.SetTextColor(0xFFFFFF);
    dc.SetBkColor(0x000000);
    dc.SetBkMode(OPAQUE);
    CRect rect = CustomRect(custom);
    dc.FillSolidRect(&rect, 0x000000);
    dc.DrawText(FormatInt(u" %d ", value), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
}

// Each row links a slider, a number area and an edit to a margin. The IDC_OPT_HSLIDER row carries
// m_hMargin and the IDC_OPT_VSLIDER row carries m_wMargin. It also caches each slider pointer in
// its member.
void COptionDlg::DrawMargins()
{
    const struct {
        UINT slider, custom, edit;
        int value;
        CSkinSlider** member;
    } rows[] = {{IDC_OPT_HSLIDER, kVNumber, IDC_OPT_VMARGIN_EDIT, m_hMargin, &m_pHSlider},
                {IDC_OPT_VSLIDER, kHNumber, IDC_OPT_HMARGIN_EDIT, m_wMargin, &m_pVSlider}};
    for (const auto& row : rows) {
        *row.member = m_pSkin->GetSlider(row.slider);
        // The slider position is ten times the margin; for example, margin 7 sets 70.
        if (*row.member) (*row.member)->SetPos(row.value * 10);
        DrawNumber(row.custom, row.value);
        // Moved without repainting, so the edit sits over the number area that has just been
        // drawn.
        if (CWnd* edit = GetDlgItem(static_cast<int>(row.edit))) edit->MoveWindow(CustomRect(row.custom), FALSE);
    }
}

// vertical selects m_hMargin, its edit IDC_OPT_VMARGIN_EDIT, its number kVNumber and its slider
// IDC_OPT_HSLIDER, matching the rows in DrawMargins.
void COptionDlg::SetMargin(bool vertical, int value)
{
    (vertical ? m_hMargin : m_wMargin) = value;
    SetDlgItemText(static_cast<int>(vertical ? IDC_OPT_VMARGIN_EDIT : IDC_OPT_HMARGIN_EDIT), FormatInt(u"%d", value));
    DrawNumber(vertical ? kVNumber : kHNumber, value);
    if (CSkinSlider* slider = m_pSkin->GetSlider(vertical ? IDC_OPT_HSLIDER : IDC_OPT_VSLIDER))
        slider->SetPos(value * 10);
}

// The margin is not set directly. It is written into the edit, and UpdateData(TRUE) carries it
// into m_hMargin after the range check.
void COptionDlg::OnHSliderChangePos()
{
    CSkinSlider* slider = m_pSkin->GetSlider(IDC_OPT_HSLIDER);
    if (!slider) return;
    const int value = oz::text::MarginFromSlider(slider->GetPos());
    SetDlgItemText(IDC_OPT_VMARGIN_EDIT, FormatInt(u"%d", value));
    DrawNumber(kVNumber, value);
    UpdateData(TRUE);
}

// The counterpart for m_wMargin, shown in IDC_OPT_HMARGIN_EDIT and kHNumber.
void COptionDlg::OnVSliderChangePos()
{
    CSkinSlider* slider = m_pSkin->GetSlider(IDC_OPT_VSLIDER);
    if (!slider) return;
    const int value = oz::text::MarginFromSlider(slider->GetPos());
    SetDlgItemText(IDC_OPT_HMARGIN_EDIT, FormatInt(u"%d", value));
    DrawNumber(kHNumber, value);
    UpdateData(TRUE);
}

BOOL COptionDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    switch (id) {
    case IDC_OPT_OK: OnBtnOK(); return TRUE;
    case IDC_OPT_CANCEL: OnCancel(); return TRUE;
    case IDC_OPT_HDOWN: SetMargin(true, oz::text::MarginDown(m_hMargin)); return TRUE;
    case IDC_OPT_HUP: SetMargin(true, oz::text::MarginUp(m_hMargin)); return TRUE;
    case IDC_OPT_WDOWN: SetMargin(false, oz::text::MarginDown(m_wMargin)); return TRUE;
    case IDC_OPT_WUP: SetMargin(false, oz::text::MarginUp(m_wMargin)); return TRUE;
    case IDC_OPT_HSLIDER:
        // Only SKN_SLIDER_MOVE is handled; other slider notifications are swallowed.
        if (code == SKN_SLIDER_MOVE) OnHSliderChangePos();
        return TRUE;
    case IDC_OPT_VSLIDER:
        if (code == SKN_SLIDER_MOVE) OnVSliderChangePos();
        return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

void COptionDlg::OnBtnOK()
{
    // The settings are written before the dialog ends. On IDOK, OnOption then copies the same
    // values into the view.
    SaveSettings();
    CDialog::OnOK();
}

void COptionDlg::SaveSettings()
{
    // Each value is written as a 4-byte DWORD.
    const auto write = [](const OzSetting& setting, DWORD value) { CCommon::WriteSetting(setting, 4, &value); };
    write(SETTING_TEXT_TEXT_COLOR, m_crText);
    write(SETTING_TEXT_BACK_COLOR, m_crBack);
    // The view is 722 x 356 in the skin; the main window stores its own rectangle again at closing.
    write(SETTING_TEXT_LEFT, static_cast<DWORD>(m_wMargin + oz::text::kMarginInset));
    // Left and top are the margin plus kMarginInset. Right and bottom count in from 717 and 351;
    // for example, m_wMargin 10 gives a right of 707.
    write(SETTING_TEXT_TOP, static_cast<DWORD>(m_hMargin + oz::text::kMarginInset));
    write(SETTING_TEXT_RIGHT, static_cast<DWORD>(717 - m_wMargin));
    write(SETTING_TEXT_BOTTOM, static_cast<DWORD>(351 - m_hMargin));
}

LRESULT COptionDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CDialog::WindowProc(SkinHostMessage(message), wParam, lParam);
}

void COptionDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) m_pSkin->OnLButtonDown(point);
    CDialog::OnLButtonDown(flags, point);
}

void COptionDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) m_pSkin->OnMouseMove(point);
    CDialog::OnMouseMove(flags, point);
}

void COptionDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) {
        // The skin sees the release first. A release over either colour field then opens the
        // colour dialog for that colour.
        m_pSkin->OnLButtonUp(point);
        if (CustomRect(kTextField).PtInRect(point))
            PickColour(m_crText);
        else if (CustomRect(kBackField).PtInRect(point))
            PickColour(m_crBack);
    }
    CDialog::OnLButtonUp(flags, point);
}

// Passes the colour as [6] and the presets as [0..5]. On IDOK the edited presets come back, and
// the colour becomes the preset in the selected slot. Any other result leaves both as they were.
void COptionDlg::PickColour(COLORREF& colour)
{
    CCommon::PlayClickSound();
    ColorSelectDlg dialog;
    dialog.m_Color[6] = colour;
    std::copy(m_PresetColor.begin(), m_PresetColor.end(), dialog.m_Color.begin());
    if (dialog.DoModal() != IDOK) return;
    std::copy(dialog.m_Color.begin(), dialog.m_Color.begin() + 6, m_PresetColor.begin());
    // [7] is taken modulo 6; for example, slot 2 selected gives m_PresetColor[2].
    colour = m_PresetColor[dialog.m_Color[7] % 6];
    Invalidate(FALSE);
}

LRESULT COptionDlg::OnOzKeyDown(WPARAM key, LPARAM)
{
    // While the colour dialog is open, every key is posted to it and this dialog acts on none of
    // them.
    if (HWND colour = ::FindWindow(nullptr, kColorSelectWindowName)) {
        ::PostMessage(colour, WM_OZ_KEYDOWN, key, 0);
        return 1;
    }
    if (key == OZKEY_BACK)
        OnCancel();
    else if (key == OZKEY_OK)
        OnBtnOK();
    return 0;
}

void COptionDlg::OnDestroy()
{
    // Cleared here, so the mouse handlers stop forwarding, and the destructor's delete sees
    // nullptr.
    delete m_pSkin;
    m_pSkin = nullptr;
    m_bSkinLoaded = FALSE;
    CDialog::OnDestroy();
}
