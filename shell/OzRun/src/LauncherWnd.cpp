/*
 * Runs the launcher bar, which shows one page of program slots, marks the programs that are
 * running, and asks the shell to start the one chosen. The stored stack feeds the pure launcher
 * rules, which decide the page start, the markers and each selection move; the bar then sets slot
 * names and pictures through its skin. Shell messages choose whether the bar and the brightness
 * popup (m_LcdDlg, which the bar owns) are shown, and whether the bar hides itself. The popup
 * calls back NotifyHidden, ReloadAppState and HideIfAutoHide. LayoutPage puts every slot back to
 * its normal picture, so ShowSelection has to run after it for the highlight to survive.
 */
#include "LauncherWnd.h"

#include "RegisteredMessages.h"
#include "Shared.h"
#include "ShellCommon.h"
#include "Velvix.h"
#include "common.h"

using namespace launcher;

namespace {

constexpr LPCTSTR kBarSkin = u"\\NAND Flash\\skin\\OzRun\\ozrun.tpl";
// Lets the programs below repaint before the chosen one starts.
constexpr DWORD kSlotSettle = 500;
// Slot buttons use skin ids 101 to 104, the same range OnSlot is mapped to, so command 103 means
// slot 2. Marker buttons start at 1002, one for each slot.
constexpr UINT kFirstSlot = 101, kFirstMarker = 1002;

// The three bitmaps of one slot. When the slot holds the selection, the selected picture takes the
// place of the normal one.
struct SlotPictures {
    LPCTSTR normal;
    LPCTSTR pressed;
    LPCTSTR selected;
};

// Indexed by program id. SetSlotPictures rejects any id outside 0 to kPrograms-1 before it reads
// this table.
constexpr SlotPictures kPictures[kPrograms] = {
    {u"\\img\\pip_home_N_bt.bmp", u"\\img\\pip_home_A_bt.bmp", u"\\img\\pip_home_O_bt.bmp"},
    {u"\\img\\pip_navi_N_bt.bmp", u"\\img\\pip_navi_A_bt.bmp", u"\\img\\pip_navi_O_bt.bmp"},
    {u"\\img\\pip_dmb_N_bt.bmp", u"\\img\\pip_dmb_A_bt.bmp", u"\\img\\pip_dmb_O_bt.bmp"},
    {u"\\img\\pip_audio_N_bt.bmp", u"\\img\\pip_audio_A_bt.bmp", u"\\img\\pip_audio_O_bt.bmp"},
    {u"\\img\\pip_video_N_bt.bmp", u"\\img\\pip_video_A_bt.bmp", u"\\img\\pip_video_O_bt.bmp"},
    {u"\\img\\pip_photo_N_bt.bmp", u"\\img\\pip_photo_A_bt.bmp", u"\\img\\pip_photo_O_bt.bmp"},
    {u"\\img\\pip_option_N_bt.bmp", u"\\img\\pip_option_A_bt.bmp", u"\\img\\pip_option_O_bt.bmp"},
    {u"\\img\\pip_input_N_bt.bmp", u"\\img\\pip_input_A_bt.bmp", u"\\img\\pip_input_O_bt.bmp"},
    {u"\\img\\pip_file_N_bt.bmp", u"\\img\\pip_file_A_bt.bmp", u"\\img\\pip_file_O_bt.bmp"},
    {u"\\img\\pip_text_N_bt.bmp", u"\\img\\pip_text_A_bt.bmp", u"\\img\\pip_text_O_bt.bmp"},
    {u"\\img\\pip_memo_N_bt.bmp", u"\\img\\pip_memo_A_bt.bmp", u"\\img\\pip_memo_O_bt.bmp"},
    {u"\\img\\pip_calcul_N_bt.bmp", u"\\img\\pip_calcul_A_bt.bmp", u"\\img\\pip_calcul_O_bt.bmp"},
};

// The stored stack, "0;" when there is none.
std::vector<int> ReadAppList()
{
    // A failed read gives the same list as an empty stack. The last character is zeroed in case
    // the setting filled the whole buffer.
    WCHAR text[1024] = {};
    if (!CCommon::ReadSetting(SETTING_MAIN_APPSTATE, 1, text)) return ReadAppStatePieces(u"0;");
    text[1023] = 0;
    return ReadAppStatePieces(text);
}

// Sends 1 when the popup opens and 0 when the bar is announced gone. A player that is not running
// gets nothing.
void TellPlayers(WPARAM state)
{
    SendByName(AppWindowNames[APP_AUDIO], OZMSG_M_RUN_STATE, state, 0);
    SendByName(AppWindowNames[APP_VIDEO], OZMSG_M_RUN_STATE, state, 0);
}

// The table's index of a window name, -1 for a name it does not hold.
AppId IndexOfWindowName(const CString& name)
{
    // A linear search over the program names, where the first match wins.
    for (AppId id = APP_MAIN; id < kPrograms; ++id)
        if (name == AppWindowNames[id]) return id;
    return -1;
}

}  // namespace

// Commands 100 and 105 turn the page, 101 to 104 are the slots, and 1006 opens the popup. The
// shell drives showing and keys through registered messages.
BEGIN_MESSAGE_MAP(CLauncherWnd, CMsgPopupWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_COMMAND(100, OnPageBack)
    ON_COMMAND(105, OnPageForward)
    ON_COMMAND_RANGE(101, 104, OnSlot)
    ON_COMMAND(1006, OnPopupButton)
    ON_REGISTERED_MESSAGE(WM_OZ_M_RUN_SHOW, OnRunShow)
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnKeyDown)
END_MESSAGE_MAP()

CLauncherWnd::CLauncherWnd() : m_LcdDlg(this) {}

// OnDestroy deletes the skin and sets it to null, so after it this delete does nothing.
CLauncherWnd::~CLauncherWnd() { delete m_pSkin; }

// The skin must be loaded before the marker buttons are looked up. m_bCreated is set before the
// paint and mouse handlers touch the skin. The popup is created and then hidden, and the bar stays
// hidden until the shell sends a show message.
int CLauncherWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CMsgPopupWnd::OnCreate(create) == -1) return -1;
    // Keeps a touch on the bar from taking the focus away from the program underneath.
    ModifyStyleEx(0, kNoActivate);
    m_pSkin = new CVelvix(this);
    m_pSkin->Load(kBarSkin);
    m_LcdDlg.Create(IDD_LCDCONTROL_DIALOG, nullptr);
    m_bCreated = TRUE;
    // A marker id that the skin lacks leaves a null pointer, and LayoutPage skips null markers.
    for (int slot = 0; slot < kSlots; ++slot)
        m_pMarkers[static_cast<size_t>(slot)] = m_pSkin->GetButton(kFirstMarker + static_cast<UINT>(slot));

    m_AppList = ReadAppList();
    m_nTop = 0;
    m_Selection = Selection{};
    ShowSelection();
    LayoutPage(PAGE_CURRENT_IN_SLOT1);
    ShowWindow(SW_HIDE);
    m_LcdDlg.ShowWindow(SW_HIDE);
    return 0;
}

// Selects the top of the stored stack and lays the page out with it in slot 1. For example, a
// stack of 0, 2, 6 and the remainder selects 6, so the page starts at 5. The layout has to come
// before ShowSelection, because it resets every slot picture.
void CLauncherWnd::ReloadAppState()
{
    m_AppList = ReadAppList();
    m_nTop = TopOfList(m_AppList);
    m_Selection.current = m_nTop;
    // Set to -1 because after a relayout there is no old highlight to clear.
    m_Selection.previous = -1;
    LayoutPage(PAGE_CURRENT_IN_SLOT1);
    ShowSelection();
}

// Leaves the slot unchanged when its button is missing or the program id is out of range. The
// pressed picture does not depend on selection.
void CLauncherWnd::SetSlotPictures(int slot, int program, bool selected)
{
    CSkinButton* button = m_pSkin->GetButton(kFirstSlot + static_cast<UINT>(slot));
    if (!button || program < 0 || program >= kPrograms) return;
    const SlotPictures& pictures = kPictures[program];
    button->SetSkinBitmap(CString(selected ? pictures.selected : pictures.normal), SKIN_BMP_NORMAL);
    button->SetSkinBitmap(CString(pictures.pressed), SKIN_BMP_PUSH);
}

// The mode chooses the page start, which is stored for SlotOf. Each slot then gets its window
// name, its normal picture and its marker. For example, with current 6 in PAGE_CURRENT_IN_SLOT1
// the start is 5, so the slots show programs 5 to 8.
void CLauncherWnd::LayoutPage(PageMode mode)
{
    const int start = LayoutStart(mode, m_Selection.current, m_Selection.start);
    m_Selection.start = start;
    const auto marked = RunningMarkers(m_AppList, start);
    for (int slot = 0; slot < kSlots; ++slot) {
        // OnSlot and the OK key read the name of the window to run from here.
        m_strSlotNames[static_cast<size_t>(slot)] = AppWindowNames[start + slot];
        SetSlotPictures(slot, start + slot, false);
        if (CSkinButton* marker = m_pMarkers[static_cast<size_t>(slot)])
            marker->ShowWindow(marked[static_cast<size_t>(slot)] ? SW_SHOW : SW_HIDE);
    }
    Invalidate(FALSE);
}

void CLauncherWnd::ShowSelection()
{
    // SlotOf returns -1 for a program off the page and for the -1 that means no previous
    // selection.
    const int current = SlotOf(m_Selection.current, m_Selection.start);
    const int previous = SlotOf(m_Selection.previous, m_Selection.start);
    if (previous >= 0 && previous != current) SetSlotPictures(previous, m_Selection.previous, false);
    if (current >= 0) SetSlotPictures(current, m_Selection.current, true);
    Invalidate(FALSE);
}

// Up or down resets the hide timer even when auto-hide is off. If the rules move the page, it is
// laid out again with the new selection at the edge it entered from. For example, from current 3
// on page 0, down gives current 4 and page 4, with 4 in slot 0.
void CLauncherWnd::MoveSelection(bool down)
{
    RestartHideTimer(true);
    const Selection moved = launcher::MoveSelection(m_Selection, down);
    const bool turned = moved.start != m_Selection.start;
    m_Selection = moved;
    if (turned) LayoutPage(down ? PAGE_CURRENT_IN_SLOT0 : PAGE_CURRENT_IN_SLOT3);
    ShowSelection();
}

// A page turn keeps the selection, which may end up off the new page. In that case the OK key does
// nothing.
void CLauncherWnd::TurnPage(PageMode mode)
{
    if (SlotOf(m_Selection.current, m_Selection.start) >= 0) ShowSelection();
    LayoutPage(mode);
    RestartHideTimer(true);
}

void CLauncherWnd::OnPageBack() { TurnPage(PAGE_BACK); }

void CLauncherWnd::OnPageForward() { TurnPage(PAGE_FORWARD); }

// Restarts only in auto-hide mode unless forced. The popup has its own timer with the same id, and
// that one is restarted only while the popup is shown.
void CLauncherWnd::RestartHideTimer(bool forced)
{
    if (!m_bAutoHide && !forced) return;
    KillTimer(kHideTimer);
    SetTimer(kHideTimer, kHideAfter, nullptr);
    // A hidden popup keeps no timer: restarting it would announce a bar that is still shown.
    if (m_LcdDlg.IsWindowVisible()) m_LcdDlg.RestartHideTimer();
}

// The shell receives the hide notice only while the navigation window exists. The players are
// always told state 0.
void CLauncherWnd::NotifyHidden()
{
    KillTimer(kHideTimer);
    if (::FindWindow(nullptr, AppWindowNames[APP_NAVI])) SendByName(AppWindowNames[APP_MAIN], OZMSG_M_RUN_HIDE, 0, 0);
    TellPlayers(0);
}

void CLauncherWnd::HideIfAutoHide()
{
    if (m_bAutoHide) ShowWindow(SW_HIDE);
}

void CLauncherWnd::HideBarAndPopup()
{
    // Every touch on the home menu asks for this, and the shell waits for the answer before the
    // tap goes on: mostly both are hidden already.
    HideIfShown(*this);
    HideIfShown(m_LcdDlg);
}

// The shell does the launching. The bar only passes on the app id that matches the window name.
void CLauncherWnd::RequestRun(const CString& windowName)
{
    SendByName(AppWindowNames[APP_MAIN], OZMSG_M_RUN_EXECUTE,
               static_cast<WPARAM>(GetAppIdByWindowName(windowName.GetString())), 0);
}

// Ignored while the bar is hidden. For example, id 102 reads slot 1's name. If CheckAppFile fails,
// nothing is sent. Choosing navigation when it is not yet running skips the hide notice.
void CLauncherWnd::OnSlot(UINT id)
{
    if (!IsWindowVisible()) return;
    HideBarAndPopup();
    ::Sleep(kSlotSettle);
    const CString name = m_strSlotNames[id - kFirstSlot];
    const AppId index = IndexOfWindowName(name);
    if (!CheckAppFile(index)) return;
    if (index != APP_NAVI || ::FindWindow(nullptr, AppWindowNames[APP_NAVI])) NotifyHidden();
    RequestRun(name);
}

// Always returns 0, whatever the key.
LRESULT CLauncherWnd::OnKeyDown(WPARAM wParam, LPARAM)
{
    switch (static_cast<int>(wParam)) {
    case OZKEY_UP: MoveSelection(false); break;
    case OZKEY_DOWN: MoveSelection(true); break;
    case OZKEY_OK: {
        // Off the shown page there is no slot to choose: asking for the shell would close
        // every program.
        const int slot = SlotOf(m_Selection.current, m_Selection.start);
        if (slot < 0) break;
        const CString name = m_strSlotNames[static_cast<size_t>(slot)];
        HideBarAndPopup();
        // The hide notice is sent only when the chosen program's window already exists.
        if (::FindWindow(nullptr, name)) NotifyHidden();
        RequestRun(name);
        break;
    }
    case OZKEY_BACK:
        // Back puts the open launcher away, and nothing else: the program below stays.
        if (!IsWindowVisible() && !m_LcdDlg.IsWindowVisible()) break;
        HideBarAndPopup();
        NotifyHidden();
        break;
    default: break;
    }
    return 0;
}

// Rereads the brightness level first, so the picture matches the stored value. The popup is placed
// topmost at x, y without resizing.
void CLauncherWnd::ShowPopup(int x, int y)
{
    m_LcdDlg.LoadSettings();
    m_LcdDlg.SetWindowPos(&wndTopMost, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    m_LcdDlg.RestartHideTimer();
}

void CLauncherWnd::ShowBar() { SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW); }

// Opening the popup from the bar's own button tells the players state 1.
void CLauncherWnd::OnPopupButton()
{
    ShowPopup(682, 0);
    TellPlayers(1);
}

// lParam selects what is shown: 0 is bar and popup, 1 hides both, 2 is the bar only, 3 is the
// popup only, and 4 is bar and popup with auto-hide. Any other mode returns 1 and leaves
// everything unchanged.
LRESULT CLauncherWnd::OnRunShow(WPARAM, LPARAM lParam)
{
    const int mode = static_cast<int>(lParam);
    switch (mode) {
    case 0:
        ShowBar();
        ShowPopup(0, 40);
        break;
    case 1: HideBarAndPopup(); break;
    case 2: ShowBar(); break;
    case 3: ShowPopup(682, 0); break;
    case 4:
        ShowBar();
        ShowPopup(682, 0);
        break;
    default: return 1;
    }
    // m_bAutoHide is set here and nowhere else, so every known mode except 4 turns auto-hide off.
    m_bAutoHide = mode == 4;
    if (mode == 0 || mode == 2 || mode == 4) {
        ReloadAppState();
        m_LcdDlg.LoadSettings();
    }
    return 1;
}

// The timer fires only once because it is killed first. It hides the bar only in auto-hide mode
// and does not send the hide notice.
void CLauncherWnd::OnTimer(UINT_PTR id)
{
    if (id == kHideTimer) {
        KillTimer(kHideTimer);
        if (m_bAutoHide) ShowWindow(SW_HIDE);
        return;
    }
    CMsgPopupWnd::OnTimer(id);
}

// The paint DC is created even before the skin exists, so the update region is still validated.
void CLauncherWnd::OnPaint()
{
    CPaintDC paint(this);
    if (m_bCreated) m_pSkin->Draw(&paint, nullptr);
}

void CLauncherWnd::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_bCreated) m_pSkin->OnLButtonDown(point);
    CMsgPopupWnd::OnLButtonDown(flags, point);
}

void CLauncherWnd::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bCreated) m_pSkin->OnLButtonUp(point);
    CMsgPopupWnd::OnLButtonUp(flags, point);
}

void CLauncherWnd::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bCreated) m_pSkin->OnMouseMove(point);
    CMsgPopupWnd::OnMouseMove(flags, point);
}

// The popup is destroyed first, because it calls back into this window. Clearing m_bCreated stops
// later paint and mouse handlers from reaching the deleted skin.
void CLauncherWnd::OnDestroy()
{
    if (m_LcdDlg.GetSafeHwnd()) m_LcdDlg.DestroyWindow();
    CMsgPopupWnd::OnDestroy();
    delete m_pSkin;
    m_pSkin = nullptr;
    m_bCreated = FALSE;
}
