/*
 * Implements the chooser dialog and the four program configurations. OnInitDialog builds the skin,
 * loads the template, finds the list and picks the start folder. FillList then builds the rows,
 * either at the first paint or also at initialisation: an optional choose row, "[..]", the
 * bracketed folders, then the sorted files. Activation (OnDblclkDirList) is reached from OK, the
 * OK key, or a second tap on the same row. It reads m_nFolderCount, m_FilePaths and the row text
 * to tell files from folders, and ends through Choose. Storage changes refill the list, through
 * key timers or watcher messages.
 */
#include "DirSelectDlg.h"

#include <algorithm>
#include <string>
#include <utility>

#include "AppDialog.h"
#include "AppVocabulary.h"
#include "OzUtil.h"
#include "RegisteredMessages.h"
#include "StorageWatch.h"
#include "common.h"

namespace {

// Timer ids for a medium coming in and going out; OnTimer ignores every other id.
constexpr UINT_PTR kTimerMediumIn = 1;
constexpr UINT_PTR kTimerMediumOut = 2;
constexpr COLORREF kFolderRowColour = 0xFFFF;
constexpr char16_t kParentRow[] = u"[..]";
constexpr char16_t kRoot[] = u"\\";

// The dialogs draw nothing themselves: the skin sizes and paints them.
const AfxDialogTemplates g_templates{
    {IDD_DIRSELECT, WS_POPUP, 0, 0, 0, 800, 452, _T(""), nullptr, 0, {}},
    {IDD_DIRSELECT_FOLDER, WS_POPUP, 0, 0, 0, 800, 452, _T(""), nullptr, 0, {}},
};

// Copies exactly GetLength code units, so the result does not depend on a terminator.
std::u16string Text(const CString& text)
{
    return std::u16string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

bool BeginsWith(const CString& text, std::u16string_view prefix) { return Text(text).starts_with(prefix); }

// A zero-terminated copy is made because a string_view need not end in one. The search handle is
// closed at once, since only the first entry matters.
bool HasEntry(std::u16string_view pattern)
{
    WIN32_FIND_DATAW found{};
    const std::u16string zeroTerminated(pattern);
    const HANDLE search = ::FindFirstFile(zeroTerminated.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    return true;
}

// The storage folders that the key timers watch.
constexpr char16_t kUsbFolder[] = u"\\이동식디스크";
// The key timers only react inside this folder, and ForDraw also uses it as its default folder.
constexpr char16_t kCardFolder[] = u"\\SDMMC Card";

}  // namespace

// ---- Configurations -------------------------------------------------------------------------

DirSelectConfig DirSelectConfig::ForText()
{
    // The text chooser is the struct's defaults plus these hidden names and the medium-in rule;
    // ForVideo and ForDraw start from it.
    DirSelectConfig config;
    // clang-format off
    config.hiddenNames = {u"네트워크", u"응용 프로그램 데이터", u"NAND FLASH", u"PROGRAM FILES", u"RECYCLED", u"TEMP",
                          u"WINDOWS",  u"MY DOCUMENTS",        u"..",         u".",             u"DOCUMENTS AND SETTINGS"};
    // clang-format on
    // Back to the folder of the last file read; without one, the folder shown.
    config.mediumInFolder = [](const CString& shown) {
        // When the setting holds nothing, stored[0] stays zero, ParsePath is skipped and the
        // folder shown is returned unchanged.
        WCHAR stored[1024] = {};
        CCommon::ReadSetting(SETTING_TEXT_FILE_NAME, 1, stored);
        CString folder = shown, name, extension;
        if (stored[0]) CVelvix::ParsePath(CString(stored), folder, name, extension);
        return folder;
    };
    return config;
}

DirSelectConfig DirSelectConfig::ForPhoto(std::function<CString()> photoFolder)
{
    DirSelectConfig config;
    config.nResource = IDD_DIRSELECT_FOLDER;
    config.strTemplate = u"\\NAND Flash\\skin\\OzPhoto\\fileselect.tpl";
    config.fileEndings.clear();
    config.rows = Rows::FoldersOnly;
    config.activation = Activation::ByBracket;
    config.slider = Slider::ReleaseSnap;
    config.hiddenNames = {u"네트워크",      u"NAND FLASH", u"RECYCLED", u"응용 프로그램 데이터",  u"MY DOCUMENTS",
                          u"PROGRAM FILES", u"TEMP",       u"WINDOWS",  u"DOCUMENTS AND SETTINGS"};
    config.nListHeightMargin = 22;
    // IDOK is not among these ids, so an IDOK command reaches OnCommand's IDOK case and does
    // nothing.
    config.okIds = {IDC_DIRSELECT_CHOOSE, IDC_DIRSELECT_OK};
    config.bTapMovesSlider = false;
    config.bAudioOutput = false;
    config.nSdOutDelay = 4000;
    // The shown folder is ignored; the photo folder is asked for each time a medium comes in.
    config.mediumInFolder = [photoFolder = std::move(photoFolder)](const CString&) { return photoFolder(); };
    return config;
}

DirSelectConfig DirSelectConfig::ForVideo()
{
    DirSelectConfig config = ForText();
    config.strTemplate = u"\\NAND Flash\\skin\\OzVideo\\fileselect.TPL";
    config.fileEndings = {u".AVI", u".WMV", u".MPG"};
    config.activation = Activation::ByFilePaths;
    config.slider = Slider::ReleaseSnap;
    config.nListHeightMargin = 22;
    config.okIds = {IDC_DIRSELECT_OK};
    config.bAudioOutput = false;
    config.bFillAtInit = true;
    config.nSdOutDelay = 4000;
    // Cleared, so a medium coming in runs SetStartFolder on the folder already shown.
    config.mediumInFolder = {};
    return config;
}

DirSelectConfig DirSelectConfig::ForDraw()
{
    DirSelectConfig config = ForText();
    config.strTemplate = u"\\NAND Flash\\skin\\OzDraw\\fileselect.TPL";
    config.fileEndings = {u".EMF"};
    config.activation = Activation::ByFolderCount;
    config.slider = Slider::Release;
    config.storage = Storage::Watcher;
    // The given folder is used without checking that it exists; only a trailing "\" is stripped in
    // OnInitDialog.
    config.start = Start::AsGiven;
    config.rcWindow = CRect(451, 47, 451 + 800, 47 + 457);
    config.nListHeightMargin = 22;
    config.bTapMovesSlider = false;
    config.bAudioOutput = false;
    config.bWaitDialog = false;
    config.strDefaultFolder = kCardFolder;
    config.mediumInFolder = {};
    return config;
}

// ---- The dialog -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(DirSelectDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_MEASUREITEM()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzKeyDown)
    ON_MESSAGE(WM_STORAGE_CHANGE, OnStorageChange)
END_MESSAGE_MAP()

DirSelectDlg::DirSelectDlg(DirSelectConfig config, CWnd* parent)
    : CDialog(config.nResource, parent), m_config(std::move(config))
{}

DirSelectDlg::~DirSelectDlg()
{
    // Destroyed here, while this class's handlers still take the window's last messages.
    if (m_hWnd) DestroyWindow();
    // Safe after OnDestroy already ran: DeleteSkin nulls m_pSkin, and deleting a null pointer does
    // nothing.
    DeleteSkin();
}

CString DirSelectDlg::GetPathName() const
{
    // The folder chooser's answer is the folder shown; even its choose row, which sets
    // m_strPathName through Choose, is reported as m_strFolder.
    return m_config.rows == DirSelectConfig::Rows::FoldersOnly ? m_strFolder : m_strPathName;
}

BOOL DirSelectDlg::OnInitDialog()
{
    if (m_config.bAudioOutput) CCommon::SetAudioOutput(1);
    SetWindowText(kDirSelectWindowName);
    m_pSkin = m_config.makeSkin ? m_config.makeSkin(this) : new CVelvix(this);
    // False both when makeSkin returned null and when the template fails to load.
    m_bSkinLoaded = m_pSkin && m_pSkin->Load(m_config.strTemplate);
    m_pList = m_bSkinLoaded ? m_pSkin->GetList(IDC_DIRSELECT_LIST) : nullptr;
    if (!m_pList) {
        // Without its template or its list the chooser could offer nothing: it ends as cancelled,
        // and the caller keeps what it had.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // Holding the up or down button repeats it, stepping through rows.
    for (const UINT id : {IDC_DIRSELECT_UP, IDC_DIRSELECT_DOWN})
        if (CSkinButton* button = m_pSkin->GetButton(id)) button->SetAutoRepeat(true);

    CRect client;
    GetClientRect(&client);
    // The window is first made topmost and shown at x = 800 − client width, then MoveWindow sets
    // the configured rectangle (by default 451, 42, 800 × 452).
    SetWindowPos(&wndTopMost, 800 - client.Width(), 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    MoveWindow(m_config.rcWindow.left, m_config.rcWindow.top, m_config.rcWindow.Width(), m_config.rcWindow.Height());

    // An empty m_strFolder from the caller means strDefaultFolder: "\" by default, the card folder
    // for drawing.
    const CString requested = m_strFolder.IsEmpty() ? m_config.strDefaultFolder : m_strFolder;
    if (m_config.start == DirSelectConfig::Start::Nearest) {
        SetStartFolder(requested);
    } else {
        m_strFolder = requested;
        // "\SDMMC Card\" becomes "\SDMMC Card"; the root "\" is kept as it is.
        if (m_strFolder != kRoot && m_strFolder.Right(1) == kRoot)
            m_strFolder = m_strFolder.Left(m_strFolder.GetLength() - 1);
    }

    m_pList->SetMargin(m_config.nListHeightMargin, m_config.nListIndent);
    // m_bWatching records whether the watch actually started, so StopWatcher only stops one that
    // runs.
    if (m_config.storage == DirSelectConfig::Storage::Watcher) m_bWatching = StartStorageWatch(m_hWnd) != FALSE;
    if (CSkinSlider* slider = Slider()) slider->SetPos(0);
    // Reset so that the first tap is never taken as the second tap on a row.
    m_PrevButtom = -1;
    // m_bListFilled is not set here, so the first paint fills the list once more.
    if (m_config.bFillAtInit) FillList();
    return TRUE;
}

void DirSelectDlg::SetStartFolder(const CString& path)
{
    // A folder handed over with its trailing "\" is that folder: kept so, "[..]" would first
    // lead to the folder itself.
    std::u16string folder = Text(path);
    // "\SDMMC Card\" becomes "\SDMMC Card" before the search; a one-character "\" keeps its
    // backslash.
    if (folder.size() > 1 && folder.back() == u'\\') folder.pop_back();
    // The current m_strFolder is the fallback, so when no parent holds an entry the folder shown
    // stays.
    m_strFolder = chooser::NearestExistingFolder(folder, Text(m_strFolder), HasEntry).c_str();
}

int DirSelectDlg::SplitParentPaths(const CString& path, CStringArray& list)
{
    // Appends to whatever the list already holds; the returned size includes those earlier items.
    for (const auto& parent : chooser::SplitParentPaths(Text(path))) list.Add(CString(parent.c_str()));
    return static_cast<int>(list.GetSize());
}

BOOL DirSelectDlg::IsHiddenFolder(const CString& upperName) const
{
    // An exact match, so callers must pass the name already in upper case.
    return std::find(m_config.hiddenNames.begin(), m_config.hiddenNames.end(), upperName) != m_config.hiddenNames.end();
}

void DirSelectDlg::FillList()
{
    if (!m_pList) return;
    // The wait dialog exists only while the folder is listed; the unique_ptr frees it when
    // FillList returns.
    std::unique_ptr<CWaitCurserDlg> wait;
    if (m_config.bWaitDialog) {
        wait = std::make_unique<CWaitCurserDlg>(this);
        wait->Create(IDD_WAITCURSERDLG, this);
    }

    const CString pattern = CVelvix::MergePath(m_strFolder, u"*.*");
    m_pList->ResetContent();
    m_nFolderCount = 0;
    m_FilePaths.RemoveAll();
    // The root gets no "[..]" row; every other folder gets one, counted as a folder row.
    const bool atRoot = m_strFolder == kRoot;
    const bool foldersOnly = m_config.rows == DirSelectConfig::Rows::FoldersOnly;
    if (!atRoot) {
        // The choose row comes before "[..]" and is not counted in m_nFolderCount; the folder
        // chooser activates by bracket, so the count is not used there.
        if (foldersOnly) m_pList->AddString(kChooseThisFolder);
        m_pList->SetItemColor(m_pList->AddString(kParentRow), kFolderRowColour);
        ++m_nFolderCount;
    }

    std::vector<CString> folders;
    std::vector<std::u16string> files;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFile(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const CString name = found.cFileName;
            // Only "." is skipped here; ".." disappears through the hidden names where a
            // configuration lists it.
            if (name.IsEmpty() || name == u".") continue;
            CString upper = name;
            upper.MakeUpper();
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!IsHiddenFolder(upper)) folders.push_back(name);
            } else if (!foldersOnly) {
                // The match is on the upper-cased name: "notes.txt" becomes "NOTES.TXT", whose
                // last four units equal ".TXT".
                const bool listed =
                    std::any_of(m_config.fileEndings.begin(), m_config.fileEndings.end(),
                                [&](const CString& ending) { return upper.Right(ending.GetLength()) == ending; });
                if (listed) files.push_back(Text(name));
            }
        } while (::FindNextFile(search, &found));
        ::FindClose(search);
    }
    // Only files are sorted; folders keep the order the search returned them in.
    chooser::SortFileNames(files);

    for (const CString& folder : folders) {
        m_pList->SetItemColor(m_pList->AddString(u"[" + folder + u"]"), kFolderRowColour);
        ++m_nFolderCount;
    }
    for (const auto& file : files) {
        m_pList->AddString(file.c_str());
        if (m_config.activation == DirSelectConfig::Activation::ByFilePaths)
            m_FilePaths.Add(m_strFolder + u"\\" + CString(file.c_str()));
    }
    // Each refill selects the first row, with the slider left to the caller.
    if (m_pList->GetCount() > 0) m_pList->SetCurSel(0);
    if (wait) wait->DestroyWindow();
}

int DirSelectDlg::SelectedRow() { return m_pList ? m_pList->GetCurSel() : -1; }

CSkinSlider* DirSelectDlg::Slider()
{
    return m_bSkinLoaded && m_pSkin ? m_pSkin->GetSlider(IDC_DIRSELECT_SLIDER) : nullptr;
}

void DirSelectDlg::SelectRow(int row)
{
    if (m_pList) m_pList->SetCurSel(row);
}

void DirSelectDlg::OnDblclkDirList()
{
    if (!m_pList || m_pList->GetCount() == 0) return;
    const int sel = SelectedRow();
    if (sel < 0) return;
    CString text;
    m_pList->GetText(sel, text);

    bool file = false;
    switch (m_config.activation) {
    // Example: away from the root with three folders, rows 0–3 are "[..]" and the folders,
    // m_nFolderCount is 4, and row 4 is the first file.
    case DirSelectConfig::Activation::ByFolderCount: file = text.IsEmpty() || sel >= m_nFolderCount; break;
    // Any row not beginning with "[" is a file, the folder chooser's choose row included.
    case DirSelectConfig::Activation::ByBracket: file = text.IsEmpty() || text[0] != u'['; break;
    case DirSelectConfig::Activation::ByFilePaths: file = sel >= m_nFolderCount; break;
    }
    if (file) {
        if (m_config.activation == DirSelectConfig::Activation::ByFilePaths) {
            const int index = sel - m_nFolderCount;
            // A row past the remembered paths does nothing and leaves the dialog open.
            if (index >= static_cast<int>(m_FilePaths.GetSize())) return;
            ShowWindow(SW_HIDE);
            Choose(m_FilePaths[index]);
        } else {
            Choose(CVelvix::MergePath(m_strFolder, text));
        }
        return;
    }

    // The brackets are stripped: "[Books]" gives Books and "[..]" gives "..".
    const CString name = text.Mid(1, text.GetLength() - 2);
    if (name == u"..")
        m_strFolder = chooser::ParentFolder(Text(m_strFolder)).c_str();
    else
        m_strFolder = CVelvix::MergePath(m_strFolder, name);
    FillList();
    // The new folder's list starts at its first row: the slider with it.
    if (CSkinSlider* slider = Slider()) slider->SetPos(0);
}

void DirSelectDlg::Choose(const CString& path)
{
    m_strPathName = path;
    StopWatcher();
    // The watcher is stopped before the dialog ends, so no storage notice reaches a closing
    // dialog.
    EndDialog(IDOK);
}

// OK takes a "[" row through activation and any other as a file, which is what activation does
// with it in every variant.
void DirSelectDlg::OnOK() { OnDblclkDirList(); }

void DirSelectDlg::OnCancel()
{
    StopWatcher();
    CDialog::OnCancel();
}

void DirSelectDlg::OnBtnUp()
{
    const int sel = SelectedRow();
    // Also returns when nothing is selected (−1).
    if (sel < 1) return;
    SelectRow(sel - 1);
    // Example: row 2 of 5 puts the slider at 2 × 100 / 4 = 50.
    if (CSkinSlider* slider = Slider()) slider->SetPos(chooser::SliderForButton(sel - 1, m_pList->GetCount()));
}

void DirSelectDlg::OnBtnDown()
{
    const int sel = SelectedRow();
    // Nothing happens on the last row or without a selection.
    if (sel < 0 || sel >= m_pList->GetCount() - 1) return;
    SelectRow(sel + 1);
    if (CSkinSlider* slider = Slider()) slider->SetPos(chooser::SliderForButton(sel + 1, m_pList->GetCount()));
}

void DirSelectDlg::OnSliderChange(int position)
{
    CSkinSlider* slider = Slider();
    if (!m_pList || !slider) return;
    const int count = m_pList->GetCount();
    switch (m_config.slider) {
    case DirSelectConfig::Slider::Drag:
        // With a single row or none, the dragged slider is pushed back to 0.
        if (count > 1)
            SelectRow(chooser::RowForDrag(position, count));
        else
            slider->SetPos(0);
        break;
    case DirSelectConfig::Slider::ReleaseSnap: {
        const auto release = chooser::SnapRelease(position, count);
        // Example: 10 rows, position 5 gives row 0, so the slider snaps to 0; it is only set when
        // the snapped value differs.
        if (release.slider != position) slider->SetPos(release.slider);
        SelectRow(release.row);
        break;
    }
    // The slider stays where the user released it.
    case DirSelectConfig::Slider::Release: SelectRow(chooser::PlainRelease(position, count).row); break;
    }
}

void DirSelectDlg::OnSelChangeDirList()
{
    const int sel = SelectedRow();
    // Example: a tap on row 3 of 10 moves the slider to 30.
    if (m_config.bTapMovesSlider)
        if (CSkinSlider* slider = Slider()) slider->SetPos(chooser::SliderForTap(sel, m_pList->GetCount()));
    m_nCurrentSel = sel;
    // A second tap on the same row activates it; m_PrevButtom is reset so that a third tap starts
    // a new pair.
    if (m_PrevButtom == m_nCurrentSel) {
        m_PrevButtom = -1;
        OnDblclkDirList();
    } else {
        m_PrevButtom = m_nCurrentSel;
    }
}

BOOL DirSelectDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Checked before the switch, so an id in okIds runs OK even when it is IDOK.
    if (std::find(m_config.okIds.begin(), m_config.okIds.end(), id) != m_config.okIds.end()) {
        OnOK();
        return TRUE;
    }
    switch (id) {
    case IDOK:  // not bound in this variant
        return TRUE;
    case IDC_DIRSELECT_LIST:
        // The second press of a quick double tap comes as the list box's double click: it is the
        // second tap on the row all the same. Code 1 (the list box's own selection notice on a
        // release, and the skin's double-click notice) is the list's to consume by reflection:
        // taken as a tap, a single tap on a row would open it.
        if (code == SKN_LIST_SELECT || code == LBN_DBLCLK) {
            OnSelChangeDirList();
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    case IDC_DIRSELECT_UP: OnBtnUp(); return TRUE;
    case IDC_DIRSELECT_DOWN: OnBtnDown(); return TRUE;
    case IDC_DIRSELECT_CANCEL: OnCancel(); return TRUE;
    case IDC_DIRSELECT_SLIDER: {
        // The drag variant follows every move notice; the release variants act only on the end
        // notice.
        const WORD bound = m_config.slider == DirSelectConfig::Slider::Drag ? SKN_SLIDER_MOVE : SKN_SLIDER_END;
        if (code == bound)
            if (CSkinSlider* slider = Slider()) OnSliderChange(slider->GetPos());
        return TRUE;
    }
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

LRESULT DirSelectDlg::OnOzKeyDown(WPARAM key, LPARAM)
{
    const bool keyTimers = m_config.storage == DirSelectConfig::Storage::KeyTimers;
    const bool atRoot = m_strFolder == kRoot;
    switch (key) {
    case OZKEY_UP: OnBtnUp(); break;
    case OZKEY_DOWN: OnBtnDown(); break;
    case OZKEY_OK: OnOK(); break;
    case OZKEY_BACK: OnCancel(); break;
    case OZKEY_USB_IN:
    case OZKEY_USB_OUT:
        // The timer starts only at the root or inside the medium's folder. Setting the same timer
        // id again restarts it, so repeated keys push the refill back.
        if (keyTimers && (atRoot || BeginsWith(m_strFolder, kUsbFolder)))
            SetTimer(key == OZKEY_USB_IN ? kTimerMediumIn : kTimerMediumOut,
                     key == OZKEY_USB_IN ? m_config.nUsbInDelay : m_config.nUsbOutDelay, nullptr);
        break;
    case OZKEY_SD_IN:
    case OZKEY_SD_OUT:
        if (keyTimers && (atRoot || BeginsWith(m_strFolder, kCardFolder)))
            SetTimer(key == OZKEY_SD_IN ? kTimerMediumIn : kTimerMediumOut,
                     key == OZKEY_SD_IN ? m_config.nSdInDelay : m_config.nSdOutDelay, nullptr);
        // The watcher's notice fills the list again.
        if (!keyTimers && key == OZKEY_SD_OUT && m_pList) m_pList->ResetContent();
        break;
    default: break;
    }
    return 0;
}

LRESULT DirSelectDlg::OnStorageChange(WPARAM, LPARAM)
{
    if (m_config.storage == DirSelectConfig::Storage::Watcher) FillList();
    return 0;
}

void DirSelectDlg::OnTimer(UINT_PTR id)
{
    if (id != kTimerMediumIn && id != kTimerMediumOut) return;
    // Killed at once, so each timer fires only once.
    KillTimer(id);
    if (id == kTimerMediumIn) {
        // The folder is checked again: a folder that vanished yields its nearest parent that holds
        // an entry.
        SetStartFolder(m_config.mediumInFolder ? m_config.mediumInFolder(m_strFolder) : m_strFolder);
    } else {
        // A medium going out leaves the root shown, whatever folder was open.
        m_strFolder = kRoot;
    }
    FillList();
}

void DirSelectDlg::OnPaint()
{
    CPaintDC dc(this);
    if (m_pSkin && m_bSkinLoaded) m_pSkin->Draw(&dc, nullptr);
    // The skin's picture covers the slider, which drew itself when it was placed before this
    // first paint and is not told again: it draws once more over the picture.
    if (CSkinSlider* slider = Slider()) slider->Invalidate(FALSE);
    // The list is filled on the first paint only; later paints find m_bListFilled set.
    if (!m_bListFilled && m_pList) {
        m_bListFilled = TRUE;
        FillList();
    }
}

void DirSelectDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (m_pSkin) m_pSkin->MeasureItem(id, item);
}

LRESULT DirSelectDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CDialog::WindowProc(SkinHostMessage(message), wParam, lParam);
}

void DirSelectDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // The skin sees each mouse event first, then the dialog's own handling runs.
    if (m_bSkinLoaded && m_pSkin) m_pSkin->OnLButtonDown(point);
    CDialog::OnLButtonDown(flags, point);
}

void DirSelectDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bSkinLoaded && m_pSkin) m_pSkin->OnLButtonUp(point);
    CDialog::OnLButtonUp(flags, point);
}

void DirSelectDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bSkinLoaded && m_pSkin) m_pSkin->OnMouseMove(point);
    CDialog::OnMouseMove(flags, point);
}

void DirSelectDlg::OnDestroy()
{
    // The watcher and skin are released before the base handler, while the window still exists.
    StopWatcher();
    DeleteSkin();
    CDialog::OnDestroy();
}

void DirSelectDlg::StopWatcher()
{
    // Makes the stop happen once, even when Choose or OnCancel and then OnDestroy each call it.
    if (!m_bWatching) return;
    m_bWatching = false;
    StopStorageWatch();
}

void DirSelectDlg::DeleteSkin()
{
    m_bSkinLoaded = FALSE;
    // m_pList was taken from the skin, so it is cleared with it; the handlers' null checks then
    // keep off the list.
    m_pList = nullptr;
    delete m_pSkin;
    m_pSkin = nullptr;
}
