/*
 * The pad window. A multimedia timer calls Sample every 5 ms, and that callback shares the
 * Recorder, the live DC and m_bInk with the UI thread under m_lock. OnPaint replays the whole memo
 * through DcCanvas inside the writing region. Reads and saves show a wait dialog, disable the
 * window and run from one-shot timers. OnTimer stops stylus sampling around each piece of work and
 * restarts it only when no wait dialog or message box is up. Startup runs in order: OnCreate, then
 * the start timer, then OnStart, which loads the skin and creates the live DC that Sample needs.
 */
#include "OzDrawWnd.h"

#include <vector>

#include "AppVocabulary.h"
#include "OzChooser.h"
#include "RegisteredMessages.h"
#include "common.h"
#include "ozkernel.h"

namespace {

constexpr UINT IDC_DRAW_WIDTH = 100, IDC_DRAW_OPEN = 101, IDC_DRAW_SAVE = 102, IDC_DRAW_NEW = 103, IDC_DRAW_UP = 104,
               IDC_DRAW_DOWN = 105, IDC_DRAW_CLOSE = 110, IDC_DRAW_MODE = 1014;
constexpr UINT IDC_DRAW_TITLE = 400;
// Each window timer fires once, because OnTimer kills it before acting.
constexpr UINT_PTR kStartTimer = 1, kReadTimer = 100, kWriteTimer = 200;
constexpr UINT kSampleMs = 5;
constexpr COLORREF kInk = RGB(255, 255, 255);

// Numbered with %d; OnSaveMemo probes numbers from 0 upward.
const char16_t kCardMemo[] = u"\\SDMMC Card\\memo%d.emf";
const char16_t kWriteError[] = u"파일 쓰기 오류입니다.\nSD Card Lock이나 용량이 충분한지\n확인해주십시오.";
const char16_t kNotAMemo[] = u"지원하지 않는 파일입니다.";

void TellShell(UINT message, LPARAM lParam) { SendToShell(message, APP_DRAW, lParam); }

// The whole file, or false when it cannot be read or is past the reader's bound (then `tooLarge`).
bool ReadWhole(const CString& path, std::vector<uint8_t>& bytes, bool& tooLarge)
{
    // tooLarge lets the caller tell an oversized file apart from an unreadable one. An empty file
    // succeeds without calling ReadFile.
    tooLarge = false;
    const HANDLE file = ::CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD size = ::GetFileSize(file, nullptr);
    bool ok = size != INVALID_FILE_SIZE;
    if (ok && size > memo::kMaxFileSize) {
        tooLarge = true;
        ok = false;
    }
    if (ok) {
        bytes.resize(size);
        DWORD read = 0;
        ok = size == 0 || (::ReadFile(file, bytes.data(), size, &read, nullptr) && read == size);
    }
    ::CloseHandle(file);
    return ok;
}

// CREATE_ALWAYS truncates an existing file. The result is false if the write is short or the close
// fails. An empty vector creates an empty file, which OnSaveMemo uses as a probe.
bool WriteWhole(const CString& path, const std::vector<uint8_t>& bytes)
{
    const HANDLE file = ::CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    return ::CloseHandle(file) && ok;
}

// The file name with its extension, as ParsePath's name already holds it.
CString NamePart(const CString& path)
{
    CString folder, name, extension;
    CVelvix::ParsePath(path, folder, name, extension);
    return name;
}

// Example: kind 'N' and width 3 give img\line_N_3bt.bmp, one of the files checked at startup.
CString WidthPicture(char kind, int width)
{
    CString name;
    name.Format(u"img\\line_%c_%dbt.bmp", kind, width);
    return name;
}

// Draws a replay on a DC with a pen of each width in turn.
class DcCanvas final : public memo::Canvas {
public:
    explicit DcCanvas(CDC& dc) : m_dc(dc) {}
    ~DcCanvas() override
    {
        if (m_old) m_dc.SelectObject(m_old);
    }
    void Pen(int width) override
    {
        auto pen = std::make_unique<CPen>();
        pen->CreatePen(PS_SOLID, width, kInk);
        CPen* previous = m_dc.SelectObject(pen.get());
        if (!m_old) m_old = previous;
        m_pen = std::move(pen);
    }
    void MoveTo(int x, int y) override { m_dc.MoveTo(x, y); }
    void LineTo(int x, int y) override { m_dc.LineTo(x, y); }

private:
    CDC& m_dc;
    std::unique_ptr<CPen> m_pen;
    CPen* m_old = nullptr;
};

}  // namespace

BEGIN_MESSAGE_MAP(COzDrawWnd, CMsgPopupWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzKeyDown)
    ON_REGISTERED_MESSAGE(WM_OZ_AUDIOUPDATE, OnAudioUpdate)
END_MESSAGE_MAP()

COzDrawWnd::COzDrawWnd() = default;

COzDrawWnd::~COzDrawWnd()
{
    // The periodic callback holds a raw this, so it must stop before the object goes away.
    StopStylusTimer();
    EndWait();
}

int COzDrawWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CMsgPopupWnd::OnCreate(create) == -1) return -1;
    SetWindowText(AppWindowNames[APP_DRAW]);
    // Fixed at 800 by 480, the screen size the Device defaults and the writing area assume.
    MoveWindow(0, 0, 800, 480, FALSE);
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    CCommon::SetAudioOutput(1);
    // A 1 ms timer defers OnStart until creation has returned.
    SetTimer(kStartTimer, 1, nullptr);
    return 0;
}

void COzDrawWnd::OnStart()
{
    // A template that is there but does not load is as good as missing: nothing to draw with.
    if (!LoadSkin(new CVelvix(this), CString(kOzDrawSkinDir) + u"ozdraw.tpl") || !m_pSkin->GetButton(IDC_DRAW_WIDTH)) {
        m_bSkinLoaded = FALSE;
        Message(u"실행에 필요한 화일이 없습니다.", MSGBOX_CRITICAL);
        ReportClosed();
        ::PostQuitMessage(0);
        return;
    }
    // The live DC is what Sample draws into on the timer thread. Until it exists, Sample returns
    // at once.
    m_pLiveDC = std::make_unique<CClientDC>(this);
    m_LivePen.CreatePen(PS_SOLID, m_Recorder.chosenWidth, kInk);
    // CreateRectRgn excludes its right and bottom edges, so the clip stops one pixel short of
    // kAreaRight and kAreaBottom.
    m_DrawRegion.CreateRectRgn(memo::kAreaLeft, memo::kAreaTop, memo::kAreaRight, memo::kAreaBottom);
    m_TitleFont.CreateFont(20, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0x20, u"굴림");
    SetPenPictures();
    for (UINT id : {IDC_DRAW_UP, IDC_DRAW_DOWN})
        if (CSkinButton* button = m_pSkin->GetButton(id)) button->SetAutoRepeat(true);
    // A file named at startup is read only if it can be opened.
    if (!m_strStartPath.IsEmpty() && CanReadFile(m_strStartPath)) BeginRead(m_strStartPath);
    CreateTaskBar(this);
    Invalidate();
    TellShell(WM_OZ_M_LOAD_COMPLETE, 0);
}

void COzDrawWnd::SetPenPictures()
{
    if (CSkinButton* button = m_pSkin->GetButton(IDC_DRAW_WIDTH)) {
        button->SetSkinBitmap(WidthPicture('N', m_Recorder.chosenWidth), 0);
        button->SetSkinBitmap(WidthPicture('A', m_Recorder.chosenWidth), 1);
        button->RedrawWindow();
    }
}

// ---- Sampling ---------------------------------------------------------------------------------

void COzDrawWnd::StylusTimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    reinterpret_cast<COzDrawWnd*>(user)->Sample();
}

void COzDrawWnd::Sample()
{
    // Any bit of the low word counts as down: the current-state bit or the pressed-since-last-call
    // bit.
    const bool down = (::GetAsyncKeyState(VK_LBUTTON) & 0xFFFF) != 0;
    POINT screen{};
    // With the button up, client stays at (0, 0), so inArea is false.
    if (down) ::GetCursorPos(&screen);
    POINT client = screen;
    if (down) ::ScreenToClient(m_hWnd, &client);
    const bool inArea = client.x >= memo::kAreaLeft && client.x <= memo::kAreaRight && client.y >= memo::kAreaTop &&
                        client.y <= memo::kAreaBottom;
    // Asked only when a stroke could start, as the window under the stylus costs a round trip.
    std::lock_guard lock(m_lock);
    // Once OnDestroy has released the DC, late callbacks stop here.
    if (!m_pLiveDC) return;
    const bool onPad = down && inArea && !m_Recorder.penDown && ::WindowFromPoint(screen) == m_hWnd;
    switch (m_Recorder.Sample(down, client.x, client.y, onPad)) {
    case memo::Recorder::Ink::Start:
        // The live pen is selected at each stroke start, so a width change takes effect from the
        // next stroke.
        m_pLiveDC->MoveTo(client.x, client.y);
        m_pLiveDC->SelectObject(&m_LivePen);
        break;
    case memo::Recorder::Ink::Line:
        m_pLiveDC->LineTo(client.x, client.y);
        // Set as soon as a line is drawn, so the down button works before the next repaint.
        m_bInk = true;
        break;
    case memo::Recorder::Ink::None: break;
    }
}

void COzDrawWnd::StartStylusTimer()
{
    // Stops any running timer first, so at most one exists. No timer is started without a skin or
    // after close.
    StopStylusTimer();
    if (!m_bSkinLoaded || m_bClosed) return;
    m_nStylusTimer =
        ::timeSetEvent(kSampleMs, kSampleMs, StylusTimerProc, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
}

void COzDrawWnd::StopStylusTimer()
{
    if (m_nStylusTimer) ::timeKillEvent(m_nStylusTimer);
    m_nStylusTimer = 0;
}

// ---- Painting ---------------------------------------------------------------------------------

void COzDrawWnd::OnPaint()
{
    CPaintDC dc(this);
    // Without a skin, only the background picture is drawn. If the skin object does not exist yet,
    // the shell is told.
    if (!m_bSkinLoaded) {
        DrawPictureFile(m_hWnd, dc, CString(kOzDrawSkinDir) + u"img\\memo_N_bg.jpg");
        if (!m_pSkin) TellShell(WM_OZ_APP_EXECUTE, 0);
        return;
    }
    m_pSkin->Draw(&dc, nullptr);
    if (CSkinCustom* title = m_pSkin->GetCustom(IDC_DRAW_TITLE))
        DrawWhiteText(dc, m_TitleFont, m_strTitle, title->GetRect(), DT_CENTER | DT_VCENTER);
    // Taken before the replay, because the timer thread appends points to the same memo.
    std::lock_guard lock(m_lock);
    dc.SelectClipRgn(&m_DrawRegion);
    {
        // The scope makes the canvas restore the DC's original pen before the clip region is
        // removed.
        DcCanvas canvas(dc);
        // Every repaint resets m_bInk to whether the visible band shows ink.
        m_bInk = memo::Replay(m_Recorder.memo, m_Recorder.scroll, canvas);
    }
    dc.SelectClipRgn(nullptr);
}

// Erasing is skipped; OnPaint draws the whole skin over the window.
BOOL COzDrawWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- Timers -----------------------------------------------------------------------------------

void COzDrawWnd::OnTimer(UINT_PTR id)
{
    KillTimer(id);
    // Sampling stays off while the started work runs.
    StopStylusTimer();
    switch (id) {
    case kStartTimer: OnStart(); break;
    case kReadTimer: ReadMemo(); break;
    case kWriteTimer: WriteMemo(); break;
    default: break;
    }
    // ReadMemo may already have called EndFileWork; a second call only re-enables the window,
    // because EndWait returns when no dialog is left.
    if (id == kReadTimer || id == kWriteTimer) EndFileWork();
    // Sampling resumes only when neither a wait dialog nor a message box is up.
    if (!m_pWaitDlg && !m_bBusy) StartStylusTimer();
    CMsgPopupWnd::OnTimer(id);
}

void COzDrawWnd::ShowWait()
{
    // Any earlier wait dialog is removed, so at most one exists.
    EndWait();
    m_pWaitDlg = new CWaitCurserDlg(this);
    m_pWaitDlg->Create(IDD_WAITCURSERDLG, this);
}

void COzDrawWnd::EndWait()
{
    if (!m_pWaitDlg) return;
    m_pWaitDlg->DestroyWindow();
    delete m_pWaitDlg;
    m_pWaitDlg = nullptr;
}

// Enabled before the wait dialog goes, so that the activation falls back to the pad: with the
// pad still disabled it would pass to another program's window, which then covers the pad
// under the message that follows.
void COzDrawWnd::EndFileWork()
{
    EnableWindow(TRUE);
    EndWait();
}

int COzDrawWnd::Message(const CString& text, int type)
{
    // Sampling stops and m_bBusy is set while the box is up, so OnOzKeyDown passes keys to it.
    // Nothing here restarts sampling; OnTimer or the caller does.
    StopStylusTimer();
    m_bBusy = TRUE;
    const int answer = CMessageDlg::OzMessageBox(text, type, nullptr);
    m_bBusy = FALSE;
    return answer;
}

void COzDrawWnd::ReadMemo()
{
    std::vector<uint8_t> bytes;
    bool tooLarge = false;
    // A file that cannot be read, but is not too large, leaves the empty memo from BeginRead
    // without any message.
    if (!ReadWhole(m_strMemoPath, bytes, tooLarge) && !tooLarge) return;
    // The error starts as TooLarge, so an oversized file gets the same refusal as a bad one.
    memo::ReadError error = memo::ReadError::TooLarge;
    if (!tooLarge) {
        std::lock_guard lock(m_lock);
        error = memo::Read(bytes, m_Recorder.memo);
        // Example: if the last change read is width 5 and the chosen width is 5, the next stroke
        // records no new change.
        m_Recorder.recordedWidth = m_Recorder.memo.widths.empty() ? -1 : m_Recorder.memo.widths.back().width;
    }
    // Only a memo the pad accepts names the pad: a refused file leaves the new memo's title.
    if (error == memo::ReadError::None) m_strTitle = NamePart(m_strMemoPath);
    // Points read before an error are kept, so the redraw shows them.
    RedrawWindow();
    if (error != memo::ReadError::None) {
        EndFileWork();
        Message(kNotAMemo, MSGBOX_CRITICAL);
    }
}

void COzDrawWnd::WriteMemo()
{
    std::vector<uint8_t> bytes;
    {
        CClientDC dc(this);
        // The screen size in pixels and the DC's millimetre size feed the header's bounds and
        // frame.
        const memo::Device device{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                                  dc.GetDeviceCaps(HORZSIZE), dc.GetDeviceCaps(VERTSIZE)};
        std::lock_guard lock(m_lock);
        bytes = memo::Write(m_Recorder.memo, device);
    }
    // Written aside and renamed into place: the name holds a whole memo or nothing.
    const CString aside = m_strSavePath + u".tmp";
    // MoveFile fails when the target exists; OnSaveMemo picked a name that was free.
    const bool written = WriteWhole(aside, bytes) && ::MoveFile(aside, m_strSavePath);
    EndFileWork();
    if (!written) {
        ::DeleteFile(aside);
        Message(kWriteError, MSGBOX_CRITICAL);
        return;
    }
    // A successful save makes the saved file the current memo and its title.
    m_strMemoPath = m_strSavePath;
    m_strTitle = NamePart(m_strMemoPath);
    CString saved;
    saved.Format(u"%s 로\n저장했습니다", static_cast<LPCTSTR>(m_strTitle));
    Message(saved, MSGBOX_INFORMATION);
    RedrawWindow();
}

// ---- Commands ---------------------------------------------------------------------------------

BOOL COzDrawWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_DRAW_WIDTH: OnPenWidth(); return TRUE;
    case IDC_DRAW_OPEN: OnOpenMemo(); return TRUE;
    case IDC_DRAW_SAVE: OnSaveMemo(); return TRUE;
    case IDC_DRAW_NEW: OnNewMemo(); return TRUE;
    case IDC_DRAW_UP: OnScrollUp(); return TRUE;
    case IDC_DRAW_DOWN: OnScrollDown(); return TRUE;
    case IDC_DRAW_CLOSE: PostMessage(WM_CLOSE, 0, 0); return TRUE;
    case IDC_DRAW_MODE: SendToShell(WM_OZ_M_ON_MODE, 0, 0); return TRUE;
    default: return CMsgPopupWnd::OnCommand(wParam, lParam);
    }
}

void COzDrawWnd::OnPenWidth()
{
    {
        std::lock_guard lock(m_lock);
        m_Recorder.chosenWidth = memo::NextWidth(m_Recorder.chosenWidth);
        // Rebuilt under the lock, because Sample selects this pen into the live DC at each stroke
        // start.
        m_LivePen.DeleteObject();
        m_LivePen.CreatePen(PS_SOLID, m_Recorder.chosenWidth, kInk);
    }
    SetPenPictures();
}

void COzDrawWnd::OnNewMemo()
{
    {
        std::lock_guard lock(m_lock);
        m_Recorder.Clear();
        // Clear keeps the scroll, so it is reset here.
        m_Recorder.scroll = 0;
    }
    m_strTitle = u"새 메모";
    RedrawWindow();
}

void COzDrawWnd::OnScrollUp()
{
    {
        std::lock_guard lock(m_lock);
        m_Recorder.scroll = memo::ScrollUp(m_Recorder.scroll);
    }
    RedrawWindow();
}

void COzDrawWnd::OnScrollDown()
{
    bool moved = false;
    {
        std::lock_guard lock(m_lock);
        // moved keeps the ink state from before the reset below, so only a real move redraws.
        moved = m_bInk;
        m_Recorder.scroll = memo::ScrollDown(m_Recorder.scroll, m_bInk);
        // Until the repaint tells again, a second press does nothing: the view stops below the
        // last written page.
        m_bInk = false;
    }
    if (moved) RedrawWindow();
}

void COzDrawWnd::OnOpenMemo()
{
    DirSelectDlg chooser(DirSelectConfig::ForDraw());
    chooser.m_strFilter = u"*.emf";
    // While the chooser is modal, sampling is off and m_bBusy sends keys to the chooser.
    StopStylusTimer();
    m_bBusy = TRUE;
    const INT_PTR result = chooser.DoModal();
    m_bBusy = FALSE;
    // The window may have been closed while the chooser was open, so nothing is read then.
    if (result == IDOK && !m_bClosed && CanReadFile(chooser.GetPathName())) BeginRead(chooser.GetPathName());
    // After a read has begun, its wait dialog exists, and OnTimer restarts sampling once the read
    // is done.
    if (!m_pWaitDlg) StartStylusTimer();
}

void COzDrawWnd::BeginRead(const CString& path)
{
    // Memo, scroll and title are reset first, so a refused file leaves an empty pad.
    OnNewMemo();
    ShowWait();
    m_strMemoPath = path;
    // The read runs from the timer after this handler returns. The window is disabled until
    // EndFileWork.
    SetTimer(kReadTimer, 100, nullptr);
    EnableWindow(FALSE);
}

void COzDrawWnd::OnSaveMemo()
{
    StopStylusTimer();
    // The first name not taken: a memo that is there but cannot be read is never overwritten.
    CString path;
    // Example: when memo0.emf and memo1.emf exist, memo2.emf is chosen.
    for (int n = 0;; ++n) {
        path.Format(kCardMemo, n);
        if (::GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) break;
    }
    // The card is tried now, so a locked or missing card is told before any wait.
    if (!WriteWhole(path + u".tmp", {})) {
        Message(kWriteError, MSGBOX_CRITICAL);
        if (!m_pWaitDlg) StartStylusTimer();
        return;
    }
    m_strSavePath = path;
    ShowWait();
    SetTimer(kWriteTimer, 100, nullptr);
    EnableWindow(FALSE);
}

// ---- Keys, mouse, close -----------------------------------------------------------------------

LRESULT COzDrawWnd::OnOzKeyDown(WPARAM key, LPARAM)
{
    // While busy, the key goes to whichever of the chooser or the message box is found first by
    // its window title.
    if (m_bBusy) {
        for (const char16_t* name : {kDirSelectWindowName, kMessageBoxWindowName}) {
            if (const HWND window = ::FindWindow(nullptr, name)) {
                ::SendMessage(window, WM_OZ_KEYDOWN, key, 0);
                return 1;
            }
        }
    }
    switch (static_cast<int>(key)) {
    // The up, down and back keys act through the same commands as the skin buttons.
    case OZKEY_UP: SendMessage(WM_COMMAND, IDC_DRAW_UP, 0); break;
    case OZKEY_DOWN: SendMessage(WM_COMMAND, IDC_DRAW_DOWN, 0); break;
    case OZKEY_BACK: SendMessage(WM_COMMAND, IDC_DRAW_CLOSE, 0); break;
    default: break;
    }
    return 1;
}

LRESULT COzDrawWnd::OnAudioUpdate(WPARAM, LPARAM)
{
    m_TaskBar.UpdateAudioState();
    return 1;
}

LRESULT COzDrawWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Each message passes through SkinHostMessage before the base window procedure sees it.
    return CMsgPopupWnd::WindowProc(SkinHostMessage(message), wParam, lParam);
}

void COzDrawWnd::OnLButtonDown(UINT flags, CPoint point)
{
    SkinLButtonDown(point);
    CMsgPopupWnd::OnLButtonDown(flags, point);
}

void COzDrawWnd::OnLButtonUp(UINT flags, CPoint point)
{
    SkinLButtonUp(point);
    CMsgPopupWnd::OnLButtonUp(flags, point);
}

void COzDrawWnd::OnMouseMove(UINT flags, CPoint point)
{
    SkinMouseMove(point);
    CMsgPopupWnd::OnMouseMove(flags, point);
}

void COzDrawWnd::ReportClosed()
{
    // Runs once, whichever of OnClose, DestroyWindow or OnDestroy comes first.
    if (m_bClosed) return;
    m_bClosed = true;
    StopStylusTimer();
    ReportCloseToShell(APP_DRAW, -1);
}

void COzDrawWnd::OnClose()
{
    ReportClosed();
    CMsgPopupWnd::OnClose();
}

BOOL COzDrawWnd::DestroyWindow()
{
    ReportClosed();
    return CMsgPopupWnd::DestroyWindow();
}

void COzDrawWnd::OnDestroy()
{
    // Also a destruction from another process (a second start with a path).
    ReportClosed();
    EndWait();
    {
        std::lock_guard lock(m_lock);
        // Released under the lock, so a sample in progress finishes first and later ones see no
        // DC.
        m_pLiveDC.reset();
    }
    CMsgPopupWnd::OnDestroy();
    ::PostQuitMessage(0);
}
