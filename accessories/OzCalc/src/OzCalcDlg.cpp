/*
 * A full-screen dialog that hosts the calculator: hidden push buttons drawn by a loaded skin turn
 * into keypad presses, and two display windows show the keypad's text. OnInitDialog only starts a
 * one-shot timer; the timer loads the skin and creates the displays. When PaintOverSkin runs next,
 * it places each display over its skin slot after capturing the pixels beneath it. Each key
 * command goes through CCalcKeypad::Press, then ShowKeypad copies the changed texts into the
 * displays. Hardware number keys arrive as the same commands, and the close is reported to the
 * shell once.
 */
#include "OzCalcDlg.h"

#include "AppVocabulary.h"
#include "RegisteredMessages.h"
#include "common.h"

namespace {

constexpr UINT kLoadTimer = 1;
constexpr UINT kMainDisplay = 5000;
constexpr UINT kMemoryMark = 5001;
constexpr UINT kCloseKey = 1000;
constexpr UINT kModeKey = 1025;
constexpr UINT kFirstKey = 1001;
constexpr UINT kLastKey = 1024;

LPCTSTR const kTemplate = _T("\\NAND Flash\\skin\\OzCalc\\OzCalc.TPL");
LPCTSTR const kBackground = _T("\\NAND Flash\\skin\\OzCalc\\img\\calcul_N_bg.jpg");

// The 26 hidden buttons whose captions the handlers read; the skin draws the keys.
AFX_DLGITEM Key(UINT id, LPCTSTR caption) { return {u"BUTTON", caption, id, BS_PUSHBUTTON, 0, 0, 0, 10, 10}; }

// clang-format off
const AfxDialogTemplates g_templates{
    {IDD_OZCALC_DIALOG, WS_POPUP, 0, 0, 0, 232, 142, u"", u"System", 8,
     {Key(1000, u"Close"), Key(1001, u"1"), Key(1002, u"2"), Key(1003, u"3"), Key(1004, u"4"),
      Key(1005, u"5"), Key(1006, u"6"), Key(1007, u"7"), Key(1008, u"8"), Key(1009, u"9"),
      Key(1010, u"."), Key(1011, u"0"), Key(1012, u"="), Key(1013, u"/"), Key(1014, u"*"),
      Key(1015, u"-"), Key(1016, u"+"), Key(1017, u"DEL"), Key(1018, u"AC"), Key(1019, u"CE/C"),
      Key(1020, u"MC"), Key(1021, u"MR"), Key(1022, u"MS"), Key(1023, u"M+"), Key(1024, u"00"),
      Key(1025, u"MODE")}},
};
// clang-format on

const AfxIcons g_icons{IDR_MAINFRAME};

// Widens byte by byte, so only ASCII text keeps its meaning; the keypad's texts are digits, signs
// and short English messages.
CString Wide(const std::string& text) { return CString(std::u16string(text.begin(), text.end()).c_str()); }

}  // namespace

BEGIN_MESSAGE_MAP(COzCalcDlg, CAppDialog)
    ON_WM_TIMER()
    ON_WM_MEASUREITEM()
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzMain)
END_MESSAGE_MAP()

COzCalcDlg::COzCalcDlg(CWnd* parent) : CAppDialog(IDD_OZCALC_DIALOG, parent)
{
    if (CWinApp* app = AfxGetApp()) m_hIcon = app->LoadIcon(IDR_MAINFRAME);
}

COzCalcDlg::~COzCalcDlg() { DeleteControls(); }

BOOL COzCalcDlg::OnInitDialog()
{
    SetWindowText(AppWindowNames[APP_CALC]);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    MoveWindow(0, 0, 800, 480);
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    CCommon::SetAudioOutput(1);
    // A 1 ms timer defers the skin load to the message loop, after the window has been shown.
    SetTimer(kLoadTimer, 1, nullptr);
    return TRUE;
}

BOOL COzCalcDlg::LoadSkin()
{
    BOOL result = TRUE;
    CAppSkinHost::LoadSkin(new CVelvix(this), kTemplate);
    // A failed Create leaves a null pointer, which every later use checks for.
    for (auto [display, id] : {std::pair{&m_pDisplay, kMainDisplay}, std::pair{&m_pMemoryMark, kMemoryMark}}) {
        *display = new CCalcDisplay;
        if (!(*display)->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 0, 0), this, id)) {
            delete *display;
            *display = nullptr;
            result = FALSE;
        }
    }
    CreateTaskBar(this);
    // Keys 1001 to 1011 except the point (1010), which are the digits, repeat while held, and so
    // does DEL below.
    for (UINT id = 1001; id <= 1011; ++id) {
        if (id == 1010) continue;
        if (CSkinButton* key = m_pSkin->GetButton(id)) key->SetAutoRepeat(true);
    }
    if (CSkinButton* del = m_pSkin->GetButton(1017)) del->SetAutoRepeat(true);
    // Tells the next PaintOverSkin to capture the skin under the displays and place them.
    m_bPlaceDisplays = TRUE;
    m_Keypad.m_bMemory = false;
    return result;
}

void COzCalcDlg::OnTimer(UINT_PTR id)
{
    if (id == kLoadTimer) {
        KillTimer(kLoadTimer);
        const BOOL loaded = LoadSkin();
        // The skin replaces the start picture: paint it, which also places the displays.
        Invalidate(FALSE);
        // On failure the shell is never told that loading completed.
        if (!loaded) return;
        m_Keypad.ResetState();
        SendToShell(WM_OZ_M_LOAD_COMPLETE, APP_CALC, 0);
    }
    CAppDialog::OnTimer(id);
}

// The capture comes before the move: the display still has its empty rectangle, so the skin pixels
// under rect are copied before the child covers them.
void COzCalcDlg::PlaceDisplay(CCalcDisplay* display, UINT id, CDC* dc)
{
    if (!display || !display->m_hWnd) return;
    CSkinCustom* place = m_pSkin->GetCustom(id);
    if (!place) return;
    const CRect rect = place->GetRect();
    display->CaptureBackground(dc, rect);
    display->MoveWindow(rect);
}

void COzCalcDlg::PaintStartPicture(CDC& dc)
{
    DrawPictureFile(m_hWnd, dc, kBackground);
    SendToShell(WM_OZ_APP_EXECUTE, APP_CALC, 0);
}

void COzCalcDlg::PaintOverSkin(CDC& dc)
{
    if (m_bPlaceDisplays) {
        m_bPlaceDisplays = FALSE;
        PlaceDisplay(m_pDisplay, kMainDisplay, &dc);
        PlaceDisplay(m_pMemoryMark, kMemoryMark, &dc);
        // The memory mark gets a smaller font than the 40 that each display starts with.
        if (m_pMemoryMark && m_pMemoryMark->m_hWnd) m_pMemoryMark->SetFontHeight(32);
    }
}

void COzCalcDlg::ShowKeypad()
{
    // Text is set only when it changed, so an unchanged value causes no repaint.
    if (m_pDisplay && m_pDisplay->GetText() != Wide(m_Keypad.Display())) m_pDisplay->SetText(Wide(m_Keypad.Display()));
    if (m_pMemoryMark && m_pMemoryMark->GetText() != Wide(m_Keypad.MemoryMark()))
        m_pMemoryMark->SetText(Wide(m_Keypad.MemoryMark()));
}

BOOL COzCalcDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == kCloseKey) {
        OnCancel();
        return TRUE;
    }
    if (id == kModeKey) {
        SendToShell(WM_OZ_M_ON_MODE, 0, 0);
        return TRUE;
    }
    if (id >= kFirstKey && id <= kLastKey) {
        // The DEL that removed the operator takes the first operand's last character in a
        // second, posted step.
        if (m_Keypad.Press(static_cast<int>(id))) PostMessage(WM_COMMAND, id, 0);
        ShowKeypad();
        return TRUE;
    }
    return CAppDialog::OnCommand(wParam, lParam);
}

void COzCalcDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (m_pSkin) m_pSkin->MeasureItem(id, item);
    CAppDialog::OnMeasureItem(id, item);
}

LRESULT COzCalcDlg::OnOzMain(WPARAM key, LPARAM)
{
    // Digit 0 maps to 1011 and digits 1 to 9 map to 1001 to 1009; for example, NUM0+5 sends 1005.
    // Back closes, and other keys are ignored.
    if (key == OZKEY_NUM0)
        SendMessage(WM_COMMAND, 1011, 0);
    else if (key >= OZKEY_NUM0 + 1 && key <= OZKEY_NUM0 + 9)
        SendMessage(WM_COMMAND, 1000 + (key - OZKEY_NUM0), 0);
    else if (key == OZKEY_BACK)
        SendMessage(WM_COMMAND, kCloseKey, 0);
    return 1;
}

void COzCalcDlg::DeleteControls()
{
    DeleteSkin();
    // Each display pointer is cleared after deletion, so the later call from the destructor finds
    // no displays left.
    for (CCalcDisplay** display : {&m_pDisplay, &m_pMemoryMark}) {
        if (*display && (*display)->m_hWnd) (*display)->DestroyWindow();
        delete *display;
        *display = nullptr;
    }
}

BOOL COzCalcDlg::DestroyWindow()
{
    DeleteControls();
    // One report of the close: a second completion would move the shell's close sequence on.
    if (!m_bClosingReported) {
        m_bClosingReported = true;
        ReportCloseToShell(APP_CALC, -1);
    }
    return CAppDialog::DestroyWindow();
}
