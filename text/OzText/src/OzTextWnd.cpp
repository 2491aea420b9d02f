// COzTextWnd: start-up, the page commands, the settings, storage and closing.
#include "OzTextWnd.h"

#include <algorithm>

#include "AppVocabulary.h"
#include "FileSource.h"
#include "OptionDlg.h"
#include "RegisteredMessages.h"
#include "common.h"

namespace {

// Every timer is one-shot: OnTimer kills it first. kStartTimer opens the file after creation.
// kCardBackTimer reopens after a card is inserted. kStorePageTimer delays a page store.
constexpr UINT_PTR kStartTimer = 100;
constexpr UINT_PTR kCardBackTimer = 200;
constexpr UINT_PTR kStorePageTimer = 300;
// The minimum time in milliseconds between two page writes made by PageShown.
constexpr DWORD kStorePageEvery = 1000;

// Sends synchronously to the shell window found by its title, with APP_TEXT as wParam. It does
// nothing when there is no such window.
void TellShell(const char16_t* name, LPARAM lParam)
{
    if (HWND shell = ::FindWindow(nullptr, AppWindowNames[APP_MAIN]))
        ::SendMessage(shell, ::RegisterWindowMessage(name), APP_TEXT, lParam);
}

CString NamePart(const CString& path)
{
    CString folder, name, extension;
    CVelvix::ParsePath(path, folder, name, extension);
    return name;
}

// The fallback is returned whenever the read fails, whatever it left in value.
DWORD ReadDword(const OzSetting& setting, DWORD fallback)
{
    DWORD value = fallback;
    return CCommon::ReadSetting(setting, 4, &value) ? value : fallback;
}

void WriteDword(const OzSetting& setting, DWORD value) { CCommon::WriteSetting(setting, 4, &value); }

// The buffer is zero-filled and its last element forced to 0, so the path is terminated even when
// the stored value fills it.
BOOL ReadStoredPath(CString& path)
{
    WCHAR buffer[1024] = {};
    if (!CCommon::ReadSetting(SETTING_TEXT_FILE_NAME, 1, buffer)) return FALSE;
    buffer[1023] = 0;
    path = buffer;
    return TRUE;
}

}  // namespace

BEGIN_MESSAGE_MAP(COzTextWnd, CMsgPopupWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_CLOSE()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzKeyDown)
    ON_REGISTERED_MESSAGE(WM_OZ_AUDIOUPDATE, OnAudioUpdate)
    ON_MESSAGE(WM_TEXT_INDEX_PROGRESS, OnIndexProgress)
END_MESSAGE_MAP()

COzTextWnd::COzTextWnd() { m_pSkin = new CAppSkin(this); }

COzTextWnd::~COzTextWnd()
{
    // Raises the stop flag before the skin is deleted.
    StopIndexing();
    delete m_pSkin;
}

int COzTextWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CMsgPopupWnd::OnCreate(create) == -1) return -1;
    m_pSkin->Load(CString(kOzTextSkinDir) + u"oztext.tpl");
    m_bSkinLoaded = TRUE;
    // A fixed 800 x 480 window that is not topmost.
    MoveWindow(0, 0, 800, 480, FALSE);
    SetWindowPos(&wndNoTopMost, 0, 0, 800, 480, SWP_SHOWWINDOW);
    m_TaskBar.Create(u"STATIC", u"taskbar", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0);

    // Without the text view, creation fails, since every page command uses it. The caption is
    // optional, and a tap on it opens the file chooser.
    m_pTextView = dynamic_cast<CTextView*>(m_pSkin->GetCustom(IDC_TEXT_VIEW));
    m_pCaption = dynamic_cast<CCaptionCtrl*>(m_pSkin->GetCustom(IDC_TEXT_CAPTION));
    if (!m_pTextView) return -1;
    if (m_pCaption) m_pCaption->SetTapHandler([this] { OnOpenFile(); });
    for (UINT id : {IDC_TEXT_PREV, IDC_TEXT_NEXT})
        if (CSkinButton* button = m_pSkin->GetButton(id)) button->SetAutoRepeat(true);

    // LoadSettings relies on m_pTextView, which is set above.
    LoadSettings();
    TellShell(OZMSG_APP_EXECUTE, 0);
    // The file is opened from a 1 ms timer, so OnCreate returns before the long index build
    // starts.
    SetTimer(kStartTimer, 1, nullptr);
    return 0;
}

void COzTextWnd::OnPaint()
{
    CPaintDC dc(this);
    if (m_bSkinLoaded) m_pSkin->Draw(&dc, nullptr);
}

LRESULT COzTextWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CMsgPopupWnd::WindowProc(SkinHostMessage(message), wParam, lParam);
}

void COzTextWnd::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) m_pSkin->OnLButtonDown(point);
    CMsgPopupWnd::OnLButtonDown(flags, point);
}

void COzTextWnd::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) m_pSkin->OnLButtonUp(point);
    CMsgPopupWnd::OnLButtonUp(flags, point);
}

void COzTextWnd::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) m_pSkin->OnMouseMove(point);
    CMsgPopupWnd::OnMouseMove(flags, point);
}

void COzTextWnd::OnTimer(UINT_PTR id)
{
    // Killed first, so each timer fires once. kCardBackTimer sets itself again while indexing goes
    // on.
    KillTimer(id);
    if (id == kStartTimer) {
        if (!m_strStartPath.IsEmpty()) {
            // Written only now: the instance this one replaced has closed and stored its own.
            m_strPath = m_strStartPath;
            CCommon::WriteSetting(SETTING_TEXT_FILE_NAME, 1, static_cast<LPCTSTR>(m_strPath));
        } else {
            m_strPath.Empty();
            ReadStoredPath(m_strPath);
        }
        // The stored page serves both as the page to report while indexing and as the page already
        // written.
        const int page = static_cast<int>(ReadDword(SETTING_TEXT_PAGE, 0));
        m_nRestorePage = m_nStoredPage = page;
        m_strFileName = NamePart(m_strPath);
        Invalidate();
        // Paints the skin before the open, which can take long under the progress dialog.
        UpdateWindow();
        if (!m_strPath.IsEmpty() && OpenTextFile(m_strPath)) {
            if (m_pCaption) m_pCaption->SetPath(m_strPath);
            m_pTextView->GotoPage(page);
        } else if (m_pCaption) {
            m_pCaption->SetPath(u"");
        }
        // The shell is told loading has ended whether or not a file opened.
        TellShell(OZMSG_M_LOAD_COMPLETE, 0);
    } else if (id == kCardBackTimer) {
        // A file still being indexed is reopened once that has ended.
        if (m_bIndexing)
            SetTimer(kCardBackTimer, 1000, nullptr);
        else
            ReopenStored();
    } else if (id == kStorePageTimer) {
        StorePage();
    }
    CMsgPopupWnd::OnTimer(id);
}

// Reopens m_strPath at the stored page. On failure the caption is emptied and FALSE returned;
// CheckStorage then offers the file chooser.
BOOL COzTextWnd::ReopenStored()
{
    m_nRestorePage = m_nStoredPage = static_cast<int>(ReadDword(SETTING_TEXT_PAGE, 0));
    if (!OpenTextFile(m_strPath)) {
        if (m_pCaption) m_pCaption->SetPath(u"");
        return FALSE;
    }
    if (m_pCaption) m_pCaption->SetPath(m_strPath);
    m_pTextView->GotoPage(static_cast<int>(ReadDword(SETTING_TEXT_PAGE, 0)));
    m_strFileName = NamePart(m_strPath);
    RedrawWindow();
    return TRUE;
}

BOOL COzTextWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // While a file is indexed the page and file commands wait; closing and the mode key do not.
    const bool busy = m_bIndexing;
    switch (id) {
    case IDC_TEXT_OPEN:
        if (!busy) OnOpenFile();
        return TRUE;
    case IDC_TEXT_OPTION:
        if (!busy) OnOption();
        return TRUE;
    case IDC_TEXT_CLOSE: OnBtnClose(); return TRUE;
    case IDC_TEXT_PREV:
        if (!busy) m_pTextView->PrevPage();
        return TRUE;
    case IDC_TEXT_NEXT:
        if (!busy) m_pTextView->NextPage();
        return TRUE;
    case IDC_TEXT_MODE:
        if (HWND shell = ::FindWindow(nullptr, AppWindowNames[APP_MAIN]))
            ::SendMessage(shell, ::RegisterWindowMessage(OZMSG_M_ON_MODE), 0, 0);
        return TRUE;
    // While busy, slider notifications are swallowed and the thumb is not corrected.
    case IDC_TEXT_SLIDER:
        if (busy) return TRUE;
        if (code == SKN_SLIDER_MOVE) OnSliderDrag();
        if (code == SKN_SLIDER_END) OnSliderRelease();
        return TRUE;
    default: return CMsgPopupWnd::OnCommand(wParam, lParam);
    }
}

void COzTextWnd::OnSliderDrag()
{
    CSkinSlider* slider = m_pSkin->GetSlider(IDC_TEXT_SLIDER);
    if (!slider) return;
    // With at most one page, the thumb is held at 0.
    if (m_nLastPage < 1) {
        slider->SetPos(0);
        return;
    }
    // Moved to the page's own place, the thumb would leave the finger's position rounded down,
    // and the lift, which reads the slider again, would turn the page back.
    m_bSliderTurning = true;
    // While m_bSliderTurning is set, SetScrollPage leaves the thumb alone, so a PageShown during
    // this GotoPage does not move it.
    m_pTextView->GotoPage(oz::text::SliderPage(slider->GetPos(), m_nLastPage));
    m_bSliderTurning = false;
}

void COzTextWnd::OnSliderRelease()
{
    CSkinSlider* slider = m_pSkin->GetSlider(IDC_TEXT_SLIDER);
    if (!slider) return;
    if (m_nLastPage < 1) {
        slider->SetPos(0);
        return;
    }
    const int page = oz::text::SliderPage(slider->GetPos(), m_nLastPage);
    // On release, the thumb snaps to the chosen page's own place.
    slider->SetPos(oz::text::SliderSnap(page, m_nLastPage));
    m_pTextView->GotoPage(page);
}

void COzTextWnd::SetScrollPage(int page)
{
    // With at most one page the slider is left alone; ClearView and the slider handlers set it to
    // 0.
    if (m_nLastPage < 1 || m_bSliderTurning) return;
    if (CSkinSlider* slider = m_pSkin->GetSlider(IDC_TEXT_SLIDER))
        slider->SetPos(oz::text::SliderPosition(page, m_nLastPage));
}

void COzTextWnd::PageShown(int page)
{
    SetScrollPage(page);
    // The first page of a file being opened is not the reader's place yet.
    if (m_bOpening) return;
    // A page asked for again (the first one when a file opens there) is stored only once.
    if (page == m_nStoredPage && !m_bPageStoreDue) return;
    // Stored as the pages turn, so a power cut loses at most the last second of reading.
    const DWORD now = ::GetTickCount();
    // For example, a store at tick 5000 and a page turn at 5300 set a 700 ms timer. Turns before
    // it fires do nothing more, and StorePage then writes whichever page is current.
    if (!m_bPageStoreDue && (!m_bPageStored || now - m_dwPageStoredAt >= kStorePageEvery)) {
        StorePage();
    } else if (!m_bPageStoreDue) {
        m_bPageStoreDue = true;
        SetTimer(kStorePageTimer, kStorePageEvery - (now - m_dwPageStoredAt), nullptr);
    }
}

void COzTextWnd::StorePage()
{
    // Clears the pending flag and timer, and starts the 1000 ms window again from now.
    m_bPageStoreDue = false;
    KillTimer(kStorePageTimer);
    m_dwPageStoredAt = ::GetTickCount();
    m_bPageStored = true;
    m_nStoredPage = PageToStore();
    WriteDword(SETTING_TEXT_PAGE, static_cast<DWORD>(m_nStoredPage));
}

int COzTextWnd::PageToStore() const
{
    // The view is empty while the file is indexed: that is not where the reader is.
    if (m_bIndexing) return m_nRestorePage;
    // -1 when there is no view.
    return m_pTextView ? m_pTextView->m_nCurPage : -1;
}

LRESULT COzTextWnd::OnOzKeyDown(WPARAM key, LPARAM)
{
    const int code = static_cast<int>(key);
    // Storage keys are handled even while a dialog is open.
    if (code == OZKEY_USB_IN || code == OZKEY_USB_OUT || code == OZKEY_SD_IN || code == OZKEY_SD_OUT) {
        CheckStorage(code);
        return 1;
    }
    // Other keys go to an open folder or option dialog. The option dialog passes them on to its
    // colour dialog.
    for (const char16_t* dialog : {kDirSelectWindowName, kTextOptionWindowName}) {
        if (HWND window = ::FindWindow(nullptr, dialog)) {
            ::PostMessage(window, WM_OZ_KEYDOWN, key, 0);
            return 1;
        }
    }
    // Page keys are ignored during indexing; BACK still closes.
    if (m_bIndexing && (code == OZKEY_UP || code == OZKEY_DOWN)) return 0;
    switch (code) {
    case OZKEY_UP:
        m_pTextView->GotoPage(m_pTextView->m_nCurPage - 1);
        SetScrollPage(m_pTextView->m_nCurPage);
        break;
    case OZKEY_DOWN:
        m_pTextView->GotoPage(m_pTextView->m_nCurPage + 1);
        SetScrollPage(m_pTextView->m_nCurPage);
        break;
    case OZKEY_BACK: OnBtnClose(); break;
    default: break;
    }
    return 0;
}

LRESULT COzTextWnd::OnAudioUpdate(WPARAM, LPARAM)
{
    m_TaskBar.UpdateAudioState();
    return 0;
}

// The stored path decides which medium the file is on. A path containing that folder name is
// treated as USB, and any other path as the card. Keys for the other medium are ignored.
void COzTextWnd::CheckStorage(int key)
{
    CString stored;
    // Without a stored path, the view is cleared but the caption is kept.
    if (!ReadStoredPath(stored)) {
        ClearView(false);
        return;
    }
    m_strPath = stored;
    if (m_strPath.Find(u"\\이동식디스크") < 0) {
        // An inserted card is reopened after a one-second timer, which keeps waiting while
        // indexing runs.
        if (key == OZKEY_SD_IN) SetTimer(kCardBackTimer, 1000, nullptr);
        if (key == OZKEY_SD_OUT) ClearView(true);
    } else {
        // An inserted USB medium is reopened at once. If that fails, the file chooser is posted.
        if (key == OZKEY_USB_IN && !m_bIndexing && !ReopenStored()) PostMessage(WM_COMMAND, IDC_TEXT_OPEN, 0);
        if (key == OZKEY_USB_OUT) ClearView(true);
    }
}

// OnTextFile passes this flag to the index build as its stop flag, and discards the result when it
// is set.
void COzTextWnd::StopIndexing() { m_bStopIndex = true; }

// Stops indexing, forgets the pages and empties the view and the slider. m_strPath is kept for a
// later reopen.
void COzTextWnd::ClearView(bool emptyCaption)
{
    StopIndexing();
    m_nLinesPerPage = 0;
    m_nLastPage = 0;
    m_PageIndex.clear();
    m_strFileName.Empty();
    Invalidate(TRUE);
    m_pTextView->Clear();
    if (CSkinSlider* slider = m_pSkin->GetSlider(IDC_TEXT_SLIDER)) slider->SetPos(0);
    if (emptyCaption && m_pCaption) m_pCaption->SetPath(u"");
}

void COzTextWnd::OnOpenFile()
{
    if (m_bIndexing) return;
    DirSelectDlg chooser(DirSelectConfig::ForText());
    chooser.m_strFilter = u"*.txt";
    CString folder, name, extension;
    if (CVelvix::ParsePath(m_strPath, folder, name, extension)) chooser.m_strFolder = folder;
    // The window may have been closed while the chooser ran; m_bClosed then leaves it alone.
    if (chooser.DoModal() != IDOK || m_bClosed) return;
    m_strPath = chooser.GetPathName();
    if (m_pCaption) m_pCaption->SetPath(m_strPath);
    m_strFileName = NamePart(m_strPath);
    LoadFile(0);
}

// Reopens with the current layout and goes to the page holding the byte where the old page began.
// For example, if old page 3 began at offset 6000, the new page containing 6000 is shown.
void COzTextWnd::LoadFile(int oldPage)
{
    // Input stays disabled for the whole reopen.
    EnableWindow(FALSE);
    const uint64_t oldOffset = oldPage >= 0 && static_cast<size_t>(oldPage) < m_PageIndex.size()
                                   ? m_PageIndex[static_cast<size_t>(oldPage)]
                                   : 0;
    // PageToStore reports this page while indexing, so a close part way through stores the old
    // page. A negative page counts as 0.
    m_nRestorePage = std::max(0, oldPage);
    if (OpenTextFile(m_strPath)) {
        CCommon::WriteSetting(SETTING_TEXT_FILE_NAME, 1, static_cast<LPCTSTR>(m_strPath));
        m_pTextView->GotoPage(static_cast<int>(oz::text::PageHolding(m_PageIndex, oldOffset)));
        // The new position is written at once instead of waiting for PageShown's timing.
        StorePage();
    }
    RedrawWindow();
    EnableWindow(TRUE);
}

void COzTextWnd::OnBtnClose()
{
    // Every way out (button, key, WM_CLOSE from the shell or a newer instance) ends here once.
    if (m_bClosed) return;
    // Set before anything else, so that a second way out returns at the check above.
    m_bClosed = true;
    StopIndexing();
    ::PostQuitMessage(0);
    // The settings are saved while the view still exists; PageToStore reads its page.
    SaveSettings();
    TellShell(OZMSG_APP_EXIT, -1);
    TellShell(OZMSG_M_CLOSE_COMPLETE, 0);
}

// First posts WM_CLOSE to any open dialog so that its modal loop ends, then closes as the button
// does. CMsgPopupWnd::OnClose is not called.
void COzTextWnd::OnClose()
{
    for (const char16_t* name : {kDirSelectWindowName, kTextOptionWindowName, kColorSelectWindowName})
        if (HWND window = ::FindWindow(nullptr, name)) ::PostMessage(window, WM_CLOSE, 0, 0);
    OnBtnClose();
}

void COzTextWnd::LoadSettings()
{
    // Falls back to white text on black.
    m_pTextView->m_crText = ReadDword(SETTING_TEXT_TEXT_COLOR, 0xFFFFFF);
    m_pTextView->m_crBack = ReadDword(SETTING_TEXT_BACK_COLOR, 0x000000);
    const CRect& view = m_pTextView->m_rcView;
    const oz::text::MarginRect fallback = oz::text::DefaultMargins(view.Width(), view.Height());
    oz::text::MarginRect margins = fallback;
    DWORD left = 0;
    // Stored margins are used only when left is stored. They pass through LoadedMargins with the
    // view size; otherwise DefaultMargins applies.
    if (CCommon::ReadSetting(SETTING_TEXT_LEFT, 4, &left)) {
        const oz::text::MarginRect stored{static_cast<int>(left), static_cast<int>(ReadDword(SETTING_TEXT_TOP, 0)),
                                          static_cast<int>(ReadDword(SETTING_TEXT_RIGHT, 0)),
                                          static_cast<int>(ReadDword(SETTING_TEXT_BOTTOM, 0))};
        margins = oz::text::LoadedMargins(stored, view.Width(), view.Height());
    }
    m_pTextView->m_rcMargin = CRect(margins.left, margins.top, margins.right, margins.bottom);
    DWORD first = 0;
    m_PresetColor = oz::text::kDefaultPresets;
    // Like ColorSelectDlg::LoadRegistry: defaults unless the first preset is stored, then each
    // other preset keeps its default when its read fails.
    if (CCommon::ReadSetting(SETTING_TEXT_PRESET_COLOR.section, PresetColorName(0), 4, &first)) {
        m_PresetColor[0] = first;
        for (int i = 1; i < 6; ++i)
            m_PresetColor[static_cast<size_t>(i)] = ReadDword({SETTING_TEXT_PRESET_COLOR.section, PresetColorName(i)},
                                                              m_PresetColor[static_cast<size_t>(i)]);
    }
}

void COzTextWnd::SaveSettings()
{
    // The path and page are written even without a view; PageToStore then gives -1.
    CCommon::WriteSetting(SETTING_TEXT_FILE_NAME, 1, static_cast<LPCTSTR>(m_strPath));
    m_nStoredPage = PageToStore();
    WriteDword(SETTING_TEXT_PAGE, static_cast<DWORD>(m_nStoredPage));
    if (!m_pTextView) return;
    WriteDword(SETTING_TEXT_TEXT_COLOR, m_pTextView->m_crText);
    WriteDword(SETTING_TEXT_BACK_COLOR, m_pTextView->m_crBack);
    WriteDword(SETTING_TEXT_LEFT, static_cast<DWORD>(m_pTextView->m_rcMargin.left));
    WriteDword(SETTING_TEXT_TOP, static_cast<DWORD>(m_pTextView->m_rcMargin.top));
    WriteDword(SETTING_TEXT_RIGHT, static_cast<DWORD>(m_pTextView->m_rcMargin.right));
    WriteDword(SETTING_TEXT_BOTTOM, static_cast<DWORD>(m_pTextView->m_rcMargin.bottom));
    for (int i = 0; i < 6; ++i)
        WriteDword({SETTING_TEXT_PRESET_COLOR.section, PresetColorName(i)}, m_PresetColor[static_cast<size_t>(i)]);
}

void COzTextWnd::OnOption()
{
    COptionDlg dialog;
    dialog.m_crText = m_pTextView->m_crText;
    dialog.m_crBack = m_pTextView->m_crBack;
    // The dialog works with margins without the inset.
    dialog.m_wMargin = m_pTextView->m_rcMargin.left - oz::text::kMarginInset;
    dialog.m_hMargin = m_pTextView->m_rcMargin.top - oz::text::kMarginInset;
    dialog.m_PresetColor = m_PresetColor;
    const int oldW = dialog.m_wMargin, oldH = dialog.m_hMargin;
    if (dialog.DoModal() != IDOK || m_bClosed) return;
    m_pTextView->m_crText = dialog.m_crText;
    m_pTextView->m_crBack = dialog.m_crBack;
    const CRect& view = m_pTextView->m_rcView;
    // Right and bottom mirror left and top from the view's edges. For example, a margin of 10
    // gives left 10 + kMarginInset and right view.right - 10 - kMarginInset.
    m_pTextView->m_rcMargin =
        CRect(dialog.m_wMargin + oz::text::kMarginInset, dialog.m_hMargin + oz::text::kMarginInset,
              view.right - dialog.m_wMargin - oz::text::kMarginInset,
              view.bottom - dialog.m_hMargin - oz::text::kMarginInset);
    m_PresetColor = dialog.m_PresetColor;
    // Only a margin change pages the file again, and only while a page is shown. Colours need just
    // the redraw.
    if ((dialog.m_wMargin != oldW || dialog.m_hMargin != oldH) && m_pTextView->m_nCurPage != -1)
        LoadFile(m_pTextView->m_nCurPage);
    m_pTextView->RedrawWindow();
    RedrawWindow();
}
