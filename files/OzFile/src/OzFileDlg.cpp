/*
 * Implements the main dialog: two CFileExplorer panes wired to the skin's lists and sliders on the
 * first start-timer tick, with four caption labels placed on the first paint after that. The open,
 * delete, copy and move commands go to Open, Delete and Transfer, each given a pane and the
 * opposite pane, and Transfer asks RefuseCopy before anything is written. A watcher thread waits
 * for a directory-name change under the root and posts a message that returns both panes to the
 * storage list and starts a new watcher. m_bBusy, held while ShowBox runs, sends keys on to the
 * open message box.
 */
#include "OzFileDlg.h"

#include "AppVocabulary.h"
#include "CaptionLabel.h"
#include "FileExplorer.h"
#include "FileRules.h"
#include "OzUtil.h"
#include "RegisteredMessages.h"
#include "StorageWatch.h"
#include "Velvix.h"
#include "common.h"

namespace {

// The dialog's template is an 800 by 480 popup titled with the app's window name, the title
// InitInstance looks for.
const AfxDialogTemplates g_fileTemplates{
    {IDD_OZFILE_DIALOG, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 480, AppWindowNames[APP_FILE], nullptr, 0, {}},
};

constexpr LPCTSTR kSkinPath = u"\\NAND Flash\\skin\\OzFile\\OzFile.TPL";
constexpr LPCTSTR kBackgroundPath = u"\\NAND Flash\\skin\\OzFile\\img\\filem_N_bg.jpg";
constexpr UINT_PTR kStartTimer = 1;
constexpr UINT_PTR kDoubleTapTimer = 2;

// The dialog that DialogBox forwards to; the destructor clears it only if it still points to that
// same dialog.
OzFileDlg* g_dialog = nullptr;

// With no dialog alive, a pane's box is never shown and answers IDCANCEL.
int DialogBox(const CString& text, int type) { return g_dialog ? g_dialog->ShowBox(text, type) : IDCANCEL; }

}  // namespace

BEGIN_MESSAGE_MAP(OzFileDlg, CAppDialog)
    ON_WM_TIMER()
    ON_WM_MEASUREITEM()
    ON_WM_ACTIVATE()
    ON_MESSAGE(WM_OZFILE_STORAGE_CHANGE, OnStorageChange)
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzKeyDown)
    ON_COMMAND(1000, OnOpenLeft)
    ON_COMMAND(1001, OnDeleteLeft)
    ON_COMMAND(1002, OnOpenRight)
    ON_COMMAND(1003, OnDeleteRight)
    ON_CONTROL(0, 1004, OnSelChangeLstLExplorer)
    ON_CONTROL(2, 1004, OnDblClkLstLExplorer)
    ON_CONTROL(0, 1005, OnSelChangeLstRExplorer)
    ON_CONTROL(2, 1005, OnDblClkLstRExplore)
    ON_CONTROL(0, 1006, OnSliderLeft)
    ON_CONTROL(1, 1006, OnSliderLeft)
    ON_CONTROL(0, 1007, OnSliderRight)
    ON_CONTROL(1, 1007, OnSliderRight)
    ON_COMMAND(1008, OnCopyToRight)
    ON_COMMAND(1009, OnMoveToRight)
    ON_COMMAND(1010, OnCopyToLeft)
    ON_COMMAND(1011, OnMoveToLeft)
    ON_COMMAND(1012, OnBtnClose)
    ON_COMMAND(1013, OnBtnLeftUp)
    ON_COMMAND(1014, OnBtnLeftDown)
    ON_COMMAND(1015, OnBtnRightUp)
    ON_COMMAND(1016, OnBtnRightDown)
    ON_COMMAND(1017, OnBtnMode)
END_MESSAGE_MAP()

OzFileDlg::OzFileDlg() : CAppDialog(IDD_OZFILE_DIALOG)
{
    g_dialog = this;
    // Boxes raised by the panes go through DialogBox, so they too set m_bBusy and receive keys.
    SetExplorerMessageBox(&DialogBox);
}

OzFileDlg::~OzFileDlg()
{
    // DeleteControls may already have run from DestroyWindow; it nulls the captions, panes and
    // handle it frees, so this call skips them.
    DeleteControls();
    SetExplorerMessageBox(nullptr);
    if (g_dialog == this) g_dialog = nullptr;
}

BOOL OzFileDlg::OnInitDialog()
{
    SetWindowText(AppWindowNames[APP_FILE]);
    MoveWindow(0, 0, 800, 480);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    CCommon::SetAudioOutput(1);
    // The skin is set up on the first tick of this timer, not in OnInitDialog, which returns
    // first.
    SetTimer(kStartTimer, 1, nullptr);
    return TRUE;
}

int OzFileDlg::ShowBox(const CString& text, int type)
{
    // m_bBusy stays raised for the box's whole life, so OnOzKeyDown forwards keys to the box.
    m_bBusy = TRUE;
    const int answer = CMessageDlg::OzMessageBox(text, type, nullptr);
    m_bBusy = FALSE;
    return answer;
}

BOOL OzFileDlg::SetupSkin()
{
    // The panes are created before the skin loads, so even after a failed load DeleteControls
    // finds them and deletes them.
    m_pLeft = new CFileExplorer;
    m_pRight = new CFileExplorer;
    // The skin's custom lines are plain placeholders: only their rectangles are used.
    if (!LoadSkin(new CVelvix(this), kSkinPath)) {
        // With the flag cleared, ShowsStartPicture keeps the start picture under the closing
        // message.
        m_bSkinLoaded = FALSE;
        return FALSE;
    }
    m_pLeftList = m_pSkin->GetList(1004);
    m_pRightList = m_pSkin->GetList(1005);
    if (m_pLeftList) m_pLeftList->SetMargin(22, 10);
    if (m_pRightList) m_pRightList->SetMargin(22, 10);
    m_pLeftSlider = m_pSkin->GetSlider(1006);
    m_pRightSlider = m_pSkin->GetSlider(1007);
    m_pLeft->SetListBox(m_pLeftList);
    m_pLeft->SetScrollSlider(m_pLeftSlider);
    m_pRight->SetListBox(m_pRightList);
    m_pRight->SetScrollSlider(m_pRightSlider);
    return TRUE;
}

void OzFileDlg::StartWatcher()
{
    if (m_hWatcher) ::CloseHandle(m_hWatcher);  // the old watcher has ended or ends with its notice
    // The thread is given only the window handle, and it reaches the dialog only through
    // PostMessage.
    m_hWatcher = ::CreateThread(nullptr, 0, &OzFileDlg::WatchStorageThread, m_hWnd, 0, nullptr);
}

DWORD OzFileDlg::WatchStorageThread(LPVOID window)
{
    const HWND dialog = static_cast<HWND>(window);
    // Watches the whole tree below the root for directory-name changes, so a medium's folder
    // appearing or going wakes the thread.
    const HANDLE change = ::FindFirstChangeNotification(u"\\", TRUE, FILE_NOTIFY_CHANGE_DIR_NAME);
    if (change == INVALID_HANDLE_VALUE || !change) return 0;
    // Each thread posts at most one notice and then ends; OnStorageChange starts the next thread.
    if (::WaitForSingleObject(change, INFINITE) == WAIT_OBJECT_0) ::PostMessage(dialog, WM_OZFILE_STORAGE_CHANGE, 0, 0);
    ::FindCloseChangeNotification(change);
    return 0;
}

void OzFileDlg::OnTimer(UINT_PTR id)
{
    if (id == kStartTimer) {
        // The timer is killed first, so the setup runs only once.
        KillTimer(kStartTimer);
        if (!SetupSkin()) {
            // A template that will not load is as missing: the shell hears the program end.
            ShowBox(CString(ozfile::kMissingFilesText.data()), MSGBOX_CRITICAL);
            EndDialog(IDCANCEL);
            return;
        }
        // Ids 1013–1016 are the four up and down buttons, which repeat while held.
        for (UINT button = 1013; button <= 1016; ++button)
            if (CSkinButton* repeat = m_pSkin->GetButton(button)) repeat->SetAutoRepeat(true);
        // The captions get ids 5000–5003: left folder, right folder, left detail, right detail. A
        // failed Create leaves a null slot, which every later use skips.
        for (int i = 0; i < 4; ++i) {
            auto* caption = new CCaptionLabel;
            if (!caption->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 5000 + i)) {
                delete caption;
                caption = nullptr;
            }
            m_pCaptions[i] = caption;
        }
        CreateTaskBar(this);
        m_pLeft->SetFolderLabel(m_pCaptions[0]);
        m_pLeft->SetDetailLabel(m_pCaptions[2]);
        m_pRight->SetFolderLabel(m_pCaptions[1]);
        m_pRight->SetDetailLabel(m_pCaptions[3]);
        // Makes the next PaintOverSkin capture the backgrounds and place the captions.
        m_bCapturePending = TRUE;
        m_bBusy = FALSE;
        m_pLeft->ShowRoot();
        m_pRight->ShowRoot();
        // Both panes already show the storage list before the first watcher starts.
        StartWatcher();
        Invalidate(FALSE);
        SendToShell(WM_OZ_M_LOAD_COMPLETE, APP_FILE, 0);
        return;
    }
    if (id == kDoubleTapTimer) {
        KillTimer(kDoubleTapTimer);
        // After 500 ms double taps open again and selection changes update the detail caption
        // again.
        m_bCancelCount = FALSE;
        return;
    }
    CAppDialog::OnTimer(id);
}

void OzFileDlg::PaintStartPicture(CDC& dc)
{
    DrawPictureFile(m_hWnd, dc, kBackgroundPath);
    // The shell hears WM_OZ_APP_EXECUTE every time the start picture is painted.
    SendToShell(WM_OZ_APP_EXECUTE, APP_FILE, 0);
}

void OzFileDlg::PaintOverSkin(CDC& dc)
{
    if (!m_bCapturePending) return;
    // Cleared before the loop, so only the first paint after setup moves the captions.
    m_bCapturePending = FALSE;
    for (int i = 0; i < 4; ++i) {
        // Caption i takes the rectangle of the skin's custom item with the same id, 5000 + i.
        CSkinCustom* custom = m_pSkin->GetCustom(5000 + i);
        if (!m_pCaptions[i] || !custom) continue;
        const CRect rect = custom->GetRect();
        // The background under the rectangle is captured before the label is moved over it.
        m_pCaptions[i]->CaptureBackground(&dc, rect);
        m_pCaptions[i]->MoveWindow(rect, TRUE);
    }
}

void OzFileDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (m_pSkin) m_pSkin->MeasureItem(id, item);
    CAppDialog::OnMeasureItem(id, item);
}

void OzFileDlg::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CAppDialog::OnActivate(state, other, minimized);
    // Under the shell's volume or launcher overlay the captions keep their state.
    const HWND volume = ::FindWindow(nullptr, kVolumeWindowName);
    const HWND launcher = ::FindWindow(nullptr, AppWindowNames[APP_RUN]);
    if ((volume && ::IsWindowVisible(volume)) || (launcher && ::IsWindowVisible(launcher))) return;
    // Captions scroll only while the dialog is active, and EnableScroll is called only when a
    // caption's state differs.
    const int active = state != WA_INACTIVE ? 1 : 0;
    for (CCaptionLabel* caption : m_pCaptions)
        if (caption && caption->IsScrollEnabled() != active) caption->EnableScroll(active);
}

LRESULT OzFileDlg::OnStorageChange(WPARAM, LPARAM)
{
    // Any directory-name change sends both panes back to the storage list, losing the folder each
    // one showed.
    if (m_pLeft) m_pLeft->ShowRoot();
    if (m_pRight) m_pRight->ShowRoot();
    StartWatcher();
    return 0;
}

LRESULT OzFileDlg::OnOzKeyDown(WPARAM key, LPARAM)
{
    if (m_bBusy) {
        // While a box is up, every key goes to the box found by its window name and is reported as
        // handled.
        if (const HWND box = ::FindWindow(nullptr, kMessageBoxWindowName)) ::SendMessage(box, WM_OZ_KEYDOWN, key, 0);
        return 1;
    }
    if (key == OZKEY_BACK) {
        // Back goes through the close command, which ends the dialog.
        SendMessage(WM_COMMAND, 1012, 0);
    } else if (key == OZKEY_SD_OUT) {
        // The key and the card's folder going reach OzFile in either order. While the folder is
        // still there the panes stay empty until the watcher sees it go; once it is gone the
        // watcher's refill may have come already, and the storage list is shown now.
        const DWORD card = ::GetFileAttributes(kSDCardFolder);
        // The card counts as still there only if its path exists and is a directory.
        const bool cardStillThere = card != INVALID_FILE_ATTRIBUTES && (card & FILE_ATTRIBUTE_DIRECTORY);
        for (CFileExplorer* pane : {m_pLeft, m_pRight}) {
            if (!pane) continue;
            if (cardStillThere)
                pane->Clear();
            else
                pane->ShowRoot();
        }
    }
    return 1;
}

void OzFileDlg::Open(CFileExplorer* pane)
{
    if (!pane) return;
    if (pane->GetSelectedName().IsEmpty()) {
        ShowBox(CString(ozfile::kNoSelectionText.data()), MSGBOX_WARNING);
        return;
    }
    // Any failed open is reported as an unsupported file.
    if (!pane->OpenItem()) ShowBox(CString(ozfile::kUnsupportedText.data()), MSGBOX_WARNING);
}

void OzFileDlg::Delete(CFileExplorer* pane, CFileExplorer* other)
{
    if (!pane || !other) return;
    if (pane->GetSelectedName().IsEmpty()) {
        ShowBox(CString(ozfile::kNoSelectionText.data()), MSGBOX_WARNING);
        return;
    }
    const CString path = pane->DeleteSelected();
    // An empty path returns without touching the other pane.
    if (path.IsEmpty()) return;
    // The other pane never keeps listing a folder that is gone, nor one below it.
    const CString otherFolder = other->GetCurrentFolder();
    if (ozfile::IsSameOrInside(std::u16string(static_cast<LPCTSTR>(otherFolder)),
                               std::u16string(static_cast<LPCTSTR>(path)))) {
        // Climbs the other pane until it is outside the deleted path: with the other pane at
        // "\\SDMMC Card\\a\\b" and "\\SDMMC Card\\a" deleted, it goes up twice.
        while (ozfile::IsSameOrInside(std::u16string(static_cast<LPCTSTR>(other->GetCurrentFolder())),
                                      std::u16string(static_cast<LPCTSTR>(path))))
            other->GoUp();
    } else if (otherFolder == pane->GetCurrentFolder()) {
        // When both panes show the same folder, the other pane is refreshed so it drops the
        // deleted row.
        other->Refresh();
    }
}

void OzFileDlg::Transfer(CFileExplorer* pane, CFileExplorer* other, bool move)
{
    if (!pane || !other) return;
    const CBrowserItem* item = pane->GetSelectedItem();
    const CString name = item ? item->GetDisplayName() : CString();
    const CString target = other->GetCurrentFolder();
    // A size of 0 and no free-space figure are passed, so the space check never refuses here.
    const auto refusal = ozfile::RefuseCopy(
        move, std::u16string(static_cast<LPCTSTR>(name)),
        std::u16string(static_cast<LPCTSTR>(pane->GetCurrentFolder())), std::u16string(static_cast<LPCTSTR>(target)),
        item ? std::u16string(static_cast<LPCTSTR>(item->GetFullPath())) : std::u16string(), item && item->IsFolder(),
        0, std::nullopt);
    if (refusal) {
        // The silent refusal for "[..]" stops the transfer without a box.
        if (!refusal->text.empty()) ShowBox(CString(refusal->text.c_str()), refusal->type);
        return;
    }
    // The target is given a trailing backslash, and the other pane is refreshed only when the copy
    // or move reports success.
    const CString folder = target + _T("\\");
    if (move ? pane->MoveSelectedTo(folder) : pane->CopySelectedTo(folder)) other->Refresh();
}

void OzFileDlg::OnOpenLeft() { Open(m_pLeft); }
void OzFileDlg::OnOpenRight() { Open(m_pRight); }
void OzFileDlg::OnDeleteLeft() { Delete(m_pLeft, m_pRight); }
void OzFileDlg::OnDeleteRight() { Delete(m_pRight, m_pLeft); }
void OzFileDlg::OnCopyToRight() { Transfer(m_pLeft, m_pRight, false); }
void OzFileDlg::OnMoveToRight() { Transfer(m_pLeft, m_pRight, true); }
void OzFileDlg::OnCopyToLeft() { Transfer(m_pRight, m_pLeft, false); }
void OzFileDlg::OnMoveToLeft() { Transfer(m_pRight, m_pLeft, true); }

void OzFileDlg::OnBtnClose() { EndDialog(IDCANCEL); }

void OzFileDlg::OnBtnMode() { SendToShell(WM_OZ_M_ON_MODE, 0, 0); }

void OzFileDlg::DoubleTap(CFileExplorer* pane)
{
    // A second double tap within the 500 ms window is ignored, and selection changes made during
    // that window are ignored too.
    if (m_bCancelCount) return;
    m_bCancelCount = TRUE;
    SetTimer(kDoubleTapTimer, 500, nullptr);
    Open(pane);
}

void OzFileDlg::OnDblClkLstLExplorer() { DoubleTap(m_pLeft); }
void OzFileDlg::OnDblClkLstRExplore() { DoubleTap(m_pRight); }

void OzFileDlg::SelectionChanged(CFileExplorer* pane)
{
    if (m_bCancelCount || !pane) return;
    pane->ShowDetail(TRUE);
}

void OzFileDlg::OnSelChangeLstLExplorer() { SelectionChanged(m_pLeft); }
void OzFileDlg::OnSelChangeLstRExplorer() { SelectionChanged(m_pRight); }
void OzFileDlg::OnBtnLeftUp()
{
    if (m_pLeft) m_pLeft->OnBtnUp();
}
void OzFileDlg::OnBtnLeftDown()
{
    if (m_pLeft) m_pLeft->OnBtnDown();
}
void OzFileDlg::OnBtnRightUp()
{
    if (m_pRight) m_pRight->OnBtnUp();
}
void OzFileDlg::OnBtnRightDown()
{
    if (m_pRight) m_pRight->OnBtnDown();
}
void OzFileDlg::OnSliderLeft()
{
    if (m_pLeft) m_pLeft->SelectFromSlider();
}
void OzFileDlg::OnSliderRight()
{
    if (m_pRight) m_pRight->SelectFromSlider();
}

void OzFileDlg::DeleteControls()
{
    for (CCaptionLabel*& caption : m_pCaptions) {
        if (!caption) continue;
        // The window is destroyed before the object is deleted.
        if (caption->m_hWnd) caption->DestroyWindow();
        delete caption;
        caption = nullptr;
    }
    DeleteSkin();
    delete m_pLeft;
    m_pLeft = nullptr;
    delete m_pRight;
    m_pRight = nullptr;
    if (m_hWatcher) ::CloseHandle(m_hWatcher);
    // The handle is nulled, so a second DeleteControls call does not close it again.
    m_hWatcher = nullptr;
}

BOOL OzFileDlg::DestroyWindow()
{
    DeleteControls();
    // The shell hears the close with -1, as it does on the missing-files path in InitInstance.
    ReportCloseToShell(APP_FILE, -1);
    return CAppDialog::DestroyWindow();
}
