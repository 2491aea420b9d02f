/*
 * Runs the settings dialog. The first paint draws a background picture and starts a one-shot load
 * timer. That timer loads the skin, builds the setting table from the system texts, reads the
 * stored values and lays out the current page. Arrow buttons move a row's shown option index with
 * PrevIndex and NextIndex. Step then writes and applies the value through SaveAndApply, using
 * CommonStore and CommonDevice as adapters over the common library, and shows the new value only
 * when the store accepted it. Page buttons cycle through the five pages, and shell messages about
 * the audio route and the brightness update the table and the shown value.
 */
#include "OzSetupDlg.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "AppVocabulary.h"
#include "OzUtil.h"
#include "RegisteredMessages.h"
#include "common.h"

namespace {

constexpr UINT kLoadTimer = 1;
constexpr UINT kServiceTimer = 2;
// Milliseconds the service counts survive. Each service press restarts the timer, and when it
// fires every count and armed flag is cleared.
constexpr UINT kServiceWindow = 3000;
constexpr int kServicePresses = 5;
constexpr UINT kPrevPage = 1000;
constexpr UINT kNextPage = 1001;
// Row arrows are five consecutive ids each: left arrows are 1007 to 1011 and right arrows are 1012
// to 1016, so row r uses kFirstLeft + r and kFirstRight + r.
constexpr UINT kFirstLeft = 1007;
constexpr UINT kFirstRight = 1012;
constexpr UINT kClose = 1017;
constexpr UINT kCapture = 1025;
constexpr UINT kServiceExit = 1026;
constexpr UINT kMode = 1027;
constexpr UINT kTitle = 20;
constexpr UINT kTemplateProgress = 21000;

LPCTSTR const kTemplate = _T("\\NAND Flash\\skin\\OzSetup\\OzSetup.TPL");
LPCTSTR const kBackground = _T("\\NAND Flash\\skin\\OzSetup\\img\\system_N_bg.jpg");

const AfxDialogTemplates g_templates{
    {IDD_OZSETUP_DIALOG, WS_POPUP, 0, 0, 0, 232, 142, u"", u"System", 8, {}},
};

using namespace ozsetup;

// The store through the common library; the store answers 0 when it kept nothing.
class CommonStore : public ISettingStore {
public:
    // A failed read leaves value as it was, so callers keep their previous number.
    bool Read(const char16_t* section, const char16_t* name, int& value) override
    {
        DWORD stored = 0;
        if (!CCommon::ReadSetting(section, name, 4, &stored)) return false;
        value = static_cast<int>(stored);
        return true;
    }
    bool Write(const char16_t* section, const char16_t* name, int value) override
    {
        // A negative value is stored as its unsigned bit pattern, and Read casts it back to the
        // same int.
        const DWORD stored = static_cast<DWORD>(value);
        return CCommon::WriteSetting(section, name, 4, &stored) != 0;
    }
};

// Forwards each device call to the common library, the skin button or CVelvix, and turns WindowRef
// back into an HWND for window lookups and messages.
class CommonDevice : public ISettingDevice {
public:
    explicit CommonDevice(CTaskBar& taskBar) : m_taskBar(taskBar) {}

    bool IsExternalPower() override { return CCommon::IsExternalPower() != FALSE; }
    void SetBacklight(unsigned value) override { CCommon::SetBacklight(value); }
    void SetDualDisplay(bool on) override { CCommon::SetDualDisplay(on ? TRUE : FALSE); }
    void FMTransmitterOn(unsigned frequency, unsigned level) override { CCommon::FMTransmitterOn(frequency, level); }
    void FMTransmitterOff() override { CCommon::FMTransmitterOff(); }
    void SetFMTransmitterLevel(unsigned level) override { CCommon::SetFMTransmitterLevel(level); }
    void SetEqualizer(unsigned first, unsigned second) override { CCommon::SetEqualizer(first, second); }
    void SetKeyRepeatTime(std::uint16_t delay, std::uint16_t interval) override
    {
        CCommon::SetKeyRepeatTime(delay, interval);
    }
    void SetAutoRepeatTime(int delay, int interval) override { CSkinButton::SetAutoRepeatTime(delay, interval); }
    void SetSoundIndex(int index) override { CVelvix::SetSoundIndex(index); }
    void PlayClickSound() override { CCommon::PlayClickSound(); }
    void ApplyAudioState() override
    {
        // The task bar may not have a window yet, and then the audio state is not pushed to it.
        if (m_taskBar.m_hWnd) m_taskBar.ApplyAudioState();
    }
    void Sleep(unsigned ms) override { ::Sleep(ms); }
    WindowRef Find(const char16_t* window) override
    {
        return reinterpret_cast<WindowRef>(::FindWindow(nullptr, window));
    }
    // The message name is registered on each call; RegisterWindowMessage returns the same id for
    // the same name, so the receiver sees a consistent message.
    void Post(WindowRef window, const char16_t* message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        ::PostMessage(reinterpret_cast<HWND>(window), ::RegisterWindowMessage(message), wParam, lParam);
    }
    void Send(WindowRef window, const char16_t* message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        ::SendMessage(reinterpret_cast<HWND>(window), ::RegisterWindowMessage(message), wParam, lParam);
    }

private:
    CTaskBar& m_taskBar;
};

// The shell's "FileVersion" in the first language its file lists; nullopt when it has none.
std::optional<std::u16string> ShellFileVersion()
{
    LPCTSTR const shell = _T("\\NAND Flash\\OzMain.exe");
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSize(shell, &handle);
    if (size == 0) return std::nullopt;
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfo(shell, handle, size, block.data())) return std::nullopt;
    LPVOID value = nullptr;
    UINT len = 0;
    // The translation entry must hold at least one language and code-page pair of two WORDs, or
    // there is nothing to build the string query from.
    if (!::VerQueryValue(block.data(), _T("\\VarFileInfo\\Translation"), &value, &len) || len < 4) return std::nullopt;
    WORD translation[2];
    std::memcpy(translation, value, sizeof translation);
    TCHAR query[64];
    ::wsprintf(query, _T("\\StringFileInfo\\%04X%04X\\%s"), translation[0], translation[1], _T("FileVersion"));
    if (!::VerQueryValue(block.data(), query, &value, &len) || len == 0) return std::nullopt;
    // VerQueryValue counts the terminating null in len, so len - 1 keeps only the characters.
    return std::u16string(static_cast<const TCHAR*>(value), len - 1);
}

SystemTexts ReadSystemTexts()
{
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    MEMORYSTATUS memory{};
    // GlobalMemoryStatus needs the structure size filled in before the call.
    memory.dwLength = sizeof memory;
    ::GlobalMemoryStatus(&memory);
    SystemTexts texts;
    texts.processor = ProcessorText(system.wProcessorArchitecture, system.dwProcessorType);
    texts.version = VersionText(ShellFileVersion());
    texts.memory = MemoryText(memory.dwAvailPhys, memory.dwAvailVirtual, memory.dwTotalPhys, memory.dwTotalVirtual);
    return texts;
}

struct ArrowLook {
    LPCTSTR normal, pushed;
    bool sound;
};
constexpr ArrowLook kLeft{u"\\img\\syslfarr_N_bt.bmp", u"\\img\\syslfarr_A_bt.bmp", true};
constexpr ArrowLook kRight{u"\\img\\sysrgarr_N_bt.bmp", u"\\img\\sysrgarr_A_bt.bmp", true};
// Disabled arrows use one picture for both states and play no sound.
constexpr ArrowLook kLeftOff{u"\\img\\setuplf_U_bt.bmp", u"\\img\\setuplf_U_bt.bmp", false};
constexpr ArrowLook kRightOff{u"\\img\\setuprg_U_bt.bmp", u"\\img\\setuprg_U_bt.bmp", false};

// The pictures and click sound of a row's two arrows.
std::pair<ArrowLook, ArrowLook> ArrowsOf(int position)
{
    // On the stylus row the right arrow is an OK button that starts touch calibration, and on the
    // version row it starts the firmware manager (see NextValue). Processor and memory rows show
    // both arrows disabled.
    switch (position) {
    case POS_STYLUS: return {kLeftOff, {u"\\img\\sysoksm_N_bt.bmp", u"\\img\\sysoksm_A_bt.bmp", true}};
    case POS_BUTTON_SOUND:
        // The row plays its own new sound; a click first would hide it.
        return {{kLeft.normal, kLeft.pushed, false}, {kRight.normal, kRight.pushed, false}};
    case POS_PROCESSOR:
    case POS_MEMORY: return {kLeftOff, kRightOff};
    case POS_VERSION: return {kLeftOff, {u"\\img\\firm_N_bt.bmp", u"\\img\\firm_A_bt.bmp", true}};
    default: return {kLeft, kRight};
    }
}

// Null buttons are skipped; otherwise the button gets its pictures, sound and auto-repeat, and is
// made visible.
void Dress(CSkinButton* button, const ArrowLook& look, bool repeat)
{
    if (!button) return;
    button->SetAutoRepeat(repeat);
    button->SetSkinBitmap(look.normal, SKIN_BMP_NORMAL);
    button->SetSkinBitmap(look.pushed, SKIN_BMP_PUSH);
    button->SetSoundEnable(look.sound);
    button->ShowWindow(SW_SHOW);
}

}  // namespace

CSkinCustom* CAppSkin::CreateCustom(UINT type)
{
    // Custom type 1 becomes a CSettingItem, which is what lets the dynamic_cast in LoadSkin
    // succeed for ids 1 to 10.
    if (type == 1) return new CSettingItem;
    return CVelvix::CreateCustom(type);
}

BEGIN_MESSAGE_MAP(COzSetupDlg, CAppDialog)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnKeyDown)
    ON_REGISTERED_MESSAGE(WM_OZ_AUDIOUPDATE, OnAudioUpdate)
    ON_REGISTERED_MESSAGE(WM_OZ_LCD_BRIGHT_UPDATE, OnLcdBrightUpdate)
END_MESSAGE_MAP()

COzSetupDlg::COzSetupDlg(CWnd* parent) : CAppDialog(IDD_OZSETUP_DIALOG, parent) {}

BOOL COzSetupDlg::OnInitDialog()
{
    CAppDialog::OnInitDialog();
    CCommon::SetAudioOutput(1);
    // A second start of the program finds the running instance by this window text.
    SetWindowText(AppWindowNames[APP_SETUP]);
    MoveWindow(0, 0, 800, 480);
    m_bFirstPaint = TRUE;
    CreateTaskBar(this);
    SendToShell(WM_OZ_APP_EXECUTE, APP_SETUP, 0);
    return TRUE;
}

void COzSetupDlg::PaintStartPicture(CDC& dc)
{
    DrawPictureFile(m_hWnd, dc, kBackground);
    m_bFirstPaint = FALSE;
    // The heavy loading waits 100 ms on a timer, so the background picture is on screen before the
    // progress dialog appears.
    SetTimer(kLoadTimer, 100, nullptr);
}

void COzSetupDlg::PaintOverSkin(CDC& dc)
{
    CSkinCustom* title = m_pSkin->GetCustom(kTitle);
    if (!title) return;
    LOGFONT description{};
    description.lfHeight = 22;
    description.lfWeight = FW_BOLD;
    // Copies the two-letter face name together with its terminating null.
    std::char_traits<char16_t>::copy(description.lfFaceName, u"굴림", 3);
    CFont font;
    font.CreateFontIndirect(&description);
    DrawWhiteText(dc, font, CString(m_Table.pages[static_cast<std::size_t>(m_nPage)].GetTitle().c_str()),
                  title->GetRect(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

bool COzSetupDlg::LoadSkin()
{
    // m_bSkinLoaded is cleared on failure, so OnCommand and the shell message handlers keep away
    // from the skin controls.
    if (!CAppSkinHost::LoadSkin(new CAppSkin(this), kTemplate)) {
        m_bSkinLoaded = FALSE;
        return false;
    }
    for (UINT id : {kServiceExit, kCapture}) {
        CSkinButton* button = m_pSkin->GetButton(id);
        if (!button) return false;
        button->SetSoundEnable(false);
    }
    // Custom ids 1 to 5 are the row labels (m_pItems 0 to 4) and ids 6 to 10 are the row values
    // (m_pItems 5 to 9). Each must exist and have a window.
    for (UINT id = 1; id <= 10; ++id) {
        m_pItems[id - 1] = dynamic_cast<CSettingItem*>(m_pSkin->GetCustom(id));
        if (!m_pItems[id - 1] || !m_pItems[id - 1]->m_hWnd) return false;
    }
    // Checks every arrow from 1007 through 1016; LayoutPage relies on this, because it does not
    // test for null in its hide branch.
    for (UINT id = kFirstLeft; id < kFirstRight + 5; ++id)
        if (!m_pSkin->GetButton(id)) return false;
    return m_pSkin->GetCustom(kTitle) != nullptr;
}

void COzSetupDlg::OnTimer(UINT_PTR id)
{
    if (id == kLoadTimer) {
        // Killed first, so the load runs only once even though SetTimer repeats.
        KillTimer(kLoadTimer);
        CProgressDlg progress(this);
        progress.Create(kTemplateProgress, this);
        const bool loaded = LoadSkin();
        progress.SetRate(40);
        if (!loaded) {
            progress.DestroyWindow();
            // Without its controls the page cannot be shown: say so and leave as the others do.
            CMessageDlg::OzMessageBox(_T("실행에 필요한 화일이 없습니다."), MSGBOX_CRITICAL, nullptr);
            EndDialog(IDCANCEL);
            return;
        }
        // The table is built only after the skin loaded, because LayoutPage needs both.
        m_Table = BuildSettingTable(ReadSystemTexts());
        progress.SetRate(60);
        CommonStore store;
        LoadValues(m_Table, store);
        progress.SetRate(70);
        LayoutPage();
        progress.SetRate(100);
        progress.DestroyWindow();
        SendToShell(WM_OZ_M_LOAD_COMPLETE, APP_SETUP, 0);
    } else if (id == kServiceTimer) {
        KillTimer(kServiceTimer);
        m_nServiceCount = {};
        m_bServiceArmed = {};
    }
    CAppDialog::OnTimer(id);
}

// Rows past the page's count have their arrows silenced and hidden and their texts hidden, so a
// page with three rows shows rows 0 to 2 only.
void COzSetupDlg::LayoutPage()
{
    const CSettingPage& page = m_Table.pages[static_cast<std::size_t>(m_nPage)];
    const int count = page.GetCount();
    for (int r = 0; r < CSettingPage::kMaxRows; ++r) {
        CSkinButton* left = m_pSkin->GetButton(kFirstLeft + static_cast<UINT>(r));
        CSkinButton* right = m_pSkin->GetButton(kFirstRight + static_cast<UINT>(r));
        CSettingItem* label = m_pItems[static_cast<std::size_t>(r)];
        CSettingItem* value = m_pItems[static_cast<std::size_t>(r + 5)];
        label->SetRowCount(count);
        value->SetRowCount(count);
        if (r < count) {
            const int position = Position(m_nPage, r);
            const auto [leftLook, rightLook] = ArrowsOf(position);
            // Only the FM frequency arrows repeat while held, since that row has many steps.
            const bool repeat = position == POS_FMT_FREQUENCY;
            Dress(left, leftLook, repeat);
            Dress(right, rightLook, repeat);
            label->SetRow(page.Row(r));
            label->ShowWindow(SW_SHOW);
            value->SetRow(page.Row(r));
            // ShownIndex maps the stored value to an option index; a value outside the row shows
            // the row's default.
            value->SetIndex(m_Table.ShownIndex(position));
            value->ShowWindow(SW_SHOW);
        } else {
            for (CSkinButton* button : {left, right}) {
                button->SetSoundEnable(false);
                button->ShowWindow(SW_HIDE);
            }
            label->ShowWindow(SW_HIDE);
            value->ShowWindow(SW_HIDE);
        }
    }
    for (CSettingItem* item : m_pItems) item->Invalidate(FALSE);
    Invalidate(FALSE);
}

void COzSetupDlg::ShowValue(int row, int index)
{
    CSettingItem* item = m_pItems[static_cast<std::size_t>(row + 5)];
    item->SetIndex(index);
    item->Invalidate(FALSE);
    // Paints at once instead of waiting for the message queue, so the new value appears before any
    // slow apply that follows.
    item->UpdateWindow();
}

void COzSetupDlg::Step(int row, int index)
{
    // The row and index are recorded even when the store then refuses the value.
    m_nRow = row;
    m_nIndex = index;
    const int position = Position(m_nPage, row);
    CommonStore store;
    CommonDevice device(m_TaskBar);
    // A value the store refused is neither shown nor applied.
    if (!SaveAndApply(m_Table, position, m_Table.pages[static_cast<std::size_t>(m_nPage)].GetValue(row, index), store,
                      device))
        return;
    ShowValue(row, index);
}

// A result of -1 means the arrow does nothing, so nothing is written or shown.
void COzSetupDlg::PrevValue(int row)
{
    const int index = PrevIndex(m_pItems[static_cast<std::size_t>(row + 5)]->GetIndex(),
                                m_Table.pages[static_cast<std::size_t>(m_nPage)].GetOptionCount(row));
    if (index >= 0) Step(row, index);
}

void COzSetupDlg::NextValue(int row)
{
    const int position = Position(m_nPage, row);
    if (position == POS_STYLUS) {
        // Touch calibration is started first; CalFlag is set to 0 only if the launch succeeded and
        // the key could be opened or created.
        if (!m_TaskBar.RunProgram(_T("\\Windows\\TClaunch.exe"), nullptr)) return;
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (::RegCreateKeyEx(HKEY_LOCAL_MACHINE, _T("\\HARDWARE\\DEVICEMAP\\TOUCH"), 0, nullptr, 0, 0, nullptr, &key,
                             &disposition) != ERROR_SUCCESS)
            return;
        const DWORD flag = 0;
        ::RegSetValueEx(key, _T("CalFlag"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag), sizeof flag);
        ::RegFlushKey(key);
        ::RegCloseKey(key);
        return;
    }
    if (position == POS_VERSION) {
        m_TaskBar.RunProgram(_T("\\Windows\\OzFWManager.exe"), nullptr);
        return;
    }
    const int index = NextIndex(m_pItems[static_cast<std::size_t>(row + 5)]->GetIndex(),
                                m_Table.pages[static_cast<std::size_t>(m_nPage)].GetOptionCount(row));
    if (index >= 0) Step(row, index);
}

void COzSetupDlg::ServicePress(int button)
{
    // Service presses count only on the system page; button 0 is capture and button 1 is service
    // exit, each with its own count.
    if (m_nPage != PAGE_SYSTEM) return;
    m_bServiceArmed[static_cast<std::size_t>(button)] = TRUE;
    SetTimer(kServiceTimer, kServiceWindow, nullptr);
    // Only the exact fifth press acts. For example, five capture presses, each within 3 s of the
    // one before, send the close-all request; a sixth press does nothing until the timer clears
    // the counts.
    if (++m_nServiceCount[static_cast<std::size_t>(button)] != kServicePresses) return;
    if (button == 0)
        SendToShell(WM_OZ_APP_EXECUTE, APP_SERVICE_CLOSE_ALL, 0);
    else
        ServiceExit();
}

void COzSetupDlg::ServiceExit()
{
    for (int app = 0; app < APP_COUNT; ++app) {
        const HWND window = ::FindWindow(nullptr, AppWindowNames[app]);
        if (!window) continue;
        // The main and video programs are closed outright, and every other open program gets a
        // back key. After a 100 ms pause the desktop shell is started.
        if (app == APP_MAIN || app == APP_VIDEO)
            ::PostMessage(window, WM_CLOSE, 0, 0);
        else
            ::PostMessage(window, WM_OZ_KEYDOWN, OZKEY_BACK, 0);
    }
    ::Sleep(100);
    m_TaskBar.RunProgram(_T("\\Windows\\explorer.exe"), nullptr);
}

BOOL COzSetupDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // Before the skin is loaded every command goes to the base class, because the skin controls
    // may not exist yet.
    if (!m_bSkinLoaded) return CAppDialog::OnCommand(wParam, lParam);
    if (id == kPrevPage || id == kNextPage) {
        // Adding kPageCount - 1 steps back by one with wrap: from page 0 the previous page is (0 +
        // 4) % 5 = 4.
        m_nPage = (m_nPage + (id == kNextPage ? 1 : kPageCount - 1)) % kPageCount;
        // The title area is erased and redrawn so PaintOverSkin writes the new page title.
        if (CSkinCustom* title = m_pSkin->GetCustom(kTitle)) InvalidateRect(&title->GetRect(), TRUE);
        LayoutPage();
        return TRUE;
    }
    if (id >= kFirstLeft && id < kFirstLeft + 5) {
        PrevValue(static_cast<int>(id - kFirstLeft));
        return TRUE;
    }
    if (id >= kFirstRight && id < kFirstRight + 5) {
        NextValue(static_cast<int>(id - kFirstRight));
        return TRUE;
    }
    if (id == kClose) {
        EndDialog(IDOK);
        return TRUE;
    }
    if (id == kCapture || id == kServiceExit) {
        ServicePress(id == kCapture ? 0 : 1);
        return TRUE;
    }
    if (id == kMode) {
        SendToShell(WM_OZ_M_ON_MODE, 0, 0);
        return TRUE;
    }
    return CAppDialog::OnCommand(wParam, lParam);
}

void COzSetupDlg::OnDestroy()
{
    CAppDialog::OnDestroy();
    DeleteSkin();
    ReportCloseToShell(APP_SETUP, -1);
}

LRESULT COzSetupDlg::OnKeyDown(WPARAM key, LPARAM)
{
    if (key == OZKEY_BACK) EndDialog(IDOK);
    return 0;
}

LRESULT COzSetupDlg::OnAudioUpdate(WPARAM wParam, LPARAM)
{
    // Another program changed the route and stored it: show what the store holds. Stepping a
    // copy here would move the route by itself at every (2, 0) the shell sends.
    if (wParam == 2 && m_bSkinLoaded) {
        CommonStore store;
        const StoredValue* route = FindStored(POS_OUTPUT);
        int output = 0;
        // A failed read keeps the old route value. FindStored is expected to know the output row,
        // so route is not tested for null.
        if (store.Read(route->section, route->name, output)) m_Table.values[POS_OUTPUT] = output;
        // The output row is row 0 of the audio page, so only that value item is refreshed.
        if (m_nPage == PAGE_AUDIO) ShowValue(0, m_Table.ShownIndex(POS_OUTPUT));
    }
    UpdateTaskBar();
    return 1;
}

LRESULT COzSetupDlg::OnLcdBrightUpdate(WPARAM wParam, LPARAM)
{
    // The shell sends -1 for a screen toggle elsewhere; only a level 0 to 4 is a brightness.
    if (wParam > 4) return 1;
    m_Table.values[POS_BRIGHTNESS] = static_cast<int>(wParam);
    // Brightness is row 0 of the screen page, and its level is used directly as the shown index.
    if (m_bSkinLoaded && m_nPage == PAGE_SCREEN) ShowValue(0, static_cast<int>(wParam));
    return 1;
}
