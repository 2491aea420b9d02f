/*
 * Runs a file-manager pane on top of CFolderBrowser. It keeps a stack of entered folder paths in
 * m_saPathList, with "" at the bottom, and writes the current folder and the selected entry's
 * details into two caption labels. Opening a file sends an encoded request to the main window by
 * WM_COPYDATA. Copy, move and delete run SHFileOperation silently under a wait dialog. A copy
 * counts only after walking the source tree and finding each entry at the target with its size,
 * and a move deletes its source only after that. Every message goes through the function given to
 * SetExplorerMessageBox, or CMessageDlg::OzMessageBox when none is set.
 */
#include "FileExplorer.h"

#include <memory>

#include "CaptionLabel.h"
#include "FileFinder.h"
#include "FileRules.h"
#include "OpenFileRequest.h"
#include "OzUtil.h"
#include "Velvix.h"
#include "common.h"

namespace {

// As a COLORREF (0x00BBGGRR), 0xFFFF is full red plus full green.
constexpr COLORREF kFolderColour = 0xFFFF;  // yellow

ExplorerMessageBox g_box = nullptr;

// The view goes through a u16string so that CString receives a null-terminated buffer.
int Box(std::u16string_view text, int type)
{
    const CString message(std::u16string(text).c_str());
    return g_box ? g_box(message, type) : CMessageDlg::OzMessageBox(message, type, nullptr);
}

std::u16string Wide(const CString& text) { return std::u16string(static_cast<LPCTSTR>(text)); }

// The shell's file operation on one path, with the wait dialog up while it runs.
int RunShellOperation(UINT function, const CString& from, const CString& to)
{
    // SHFileOperation reads a list of names ended by an empty name, so each path gets two extra
    // nulls after its own text.
    std::u16string fromList = Wide(from);
    fromList.append(2, u'\0');
    std::u16string toList = Wide(to);
    toList.append(2, u'\0');
    SHFILEOPSTRUCT op{};
    CWnd* main = AfxGetMainWnd();
    op.hwnd = main ? main->m_hWnd : nullptr;
    op.wFunc = function;
    op.pFrom = fromList.c_str();
    op.pTo = function == FO_COPY ? toList.c_str() : nullptr;
    // No progress, confirmation or error UI appears, so a failure shows only as the nonzero
    // result, which the callers turn into their own box.
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
    auto wait = std::make_unique<CWaitCurserDlg>(main);
    wait->Create(IDD_WAITCURSERDLG, main);
    const int result = SHFileOperation(&op);
    wait->DestroyWindow();
    return result;
}

// Every file of a tree (or the one file) with its size, relative to the tree.
struct TreeEntry {
    CString relative;
    std::uint64_t size;
    bool folder;
};
// Walk records the path itself with relative "" first, then recurses into each child, building
// relative names as "\name". It returns false as soon as any entry's attributes cannot be read,
// for example an entry that vanished meanwhile. The size is high << 32 | low, so high 1 and low 5
// give 4294967301.
bool Walk(const CString& path, const CString& relative, CArray<TreeEntry, const TreeEntry&>& out)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data)) return false;
    const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.Add(TreeEntry{relative, (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow, folder});
    if (!folder) return true;
    CFileFinder finder;
    BOOL more = finder.FindFile(CFolderBrowser::SearchPattern(path));
    while (more) {
        more = finder.FindNextFile();
        if (!Walk(finder.GetFilePath(), relative + _T("\\") + finder.GetFileName(), out)) return false;
    }
    return true;
}

// The copy at target holds every file of the source at its size.
bool CopyIsWhole(const CString& source, const CString& copy)
{
    CArray<TreeEntry, const TreeEntry&> from;
    if (!Walk(source, _T(""), from)) return false;
    for (int i = 0; i < from.GetSize(); ++i) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesEx(copy + from[i].relative, GetFileExInfoStandard, &data)) return false;
        const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const std::uint64_t size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        if (folder != from[i].folder || (!folder && size != from[i].size)) return false;
    }
    return true;
}

// Whether a failed copy lost its source or its target folder: their medium went.
bool MediumWent(const CString& source, const CString& target)
{
    return ::GetFileAttributes(source) == INVALID_FILE_ATTRIBUTES ||
           ::GetFileAttributes(target) == INVALID_FILE_ATTRIBUTES;
}

// Why a delete failed, as far as the user can act on it: the card's lock only when it is locked.
std::u16string_view DeleteFailureText(int error, const CString& path)
{
    // A write-protected medium is reported as such before the medium check runs.
    if (error == ERROR_WRITE_PROTECT) return ozfile::kDeleteErrorText;
    // The medium of the path ("\SDMMC Card" of "\SDMMC Card\a.txt") went.
    const int end = path.Find(_T('\\'), 1);
    if (::GetFileAttributes(end < 0 ? path : path.Left(end)) == INVALID_FILE_ATTRIBUTES)
        return ozfile::kMediumRemovedText;
    if (error == ERROR_SHARING_VIOLATION) return ozfile::kDeleteInUseText;
    return ozfile::kDeleteFailedText;
}

std::optional<std::uint64_t> FreeBytes(const CString& target)
{
    ULARGE_INTEGER toCaller{}, total{}, totalFree{};
    // Returns the volume's total free bytes, not the caller's share in toCaller. When the query
    // fails, the callers skip their space check.
    if (!GetDiskFreeSpaceEx(target, &toCaller, &total, &totalFree)) return std::nullopt;
    return totalFree.QuadPart;
}

}  // namespace

void SetExplorerMessageBox(ExplorerMessageBox box) { g_box = box; }

// A new row's colour is already the files' black: setting it again would cost every file row one
// more round through the list.
CFileExplorer::CFileExplorer() : CFolderBrowser(kFolderColour, std::nullopt) { Init(); }

CFileExplorer::~CFileExplorer() = default;

// The "" root entry keeps the path stack from ever being empty, since GoUp never removes its last
// entry.
void CFileExplorer::Init()
{
    Reset();
    m_saPathList.Add(_T(""));
}

void CFileExplorer::Clear()
{
    if (m_pFolderLabel) m_pFolderLabel->SetText(_T("\\"));
    if (m_pDetailLabel) m_pDetailLabel->SetText(_T(""));
    ClearRows();
}

// Without a list box nothing is loaded, and the result is FALSE. The labels are set before
// listing, the first row is selected when there is one, and ListFolder's result is returned.
BOOL CFileExplorer::LoadExplorer(const CString& path)
{
    if (!m_pSkinLBExplorer) return FALSE;
    Clear();
    if (m_pFolderLabel) m_pFolderLabel->SetText(path.IsEmpty() ? CString(_T("\\")) : path);
    const BOOL listed = ListFolder(path);
    if (m_pSkinLBExplorer->GetCount() > 0) m_pSkinLBExplorer->SetCurSel(0);
    return listed;
}

BOOL CFileExplorer::Refresh() { return LoadExplorer(GetCurrentFolder()); }

BOOL CFileExplorer::GoUp()
{
    // At the root only the root entry is left, so GoUp just reloads the root.
    if (m_saPathList.GetSize() > 1) m_saPathList.RemoveAt(m_saPathList.GetSize() - 1);
    return LoadExplorer(GetCurrentFolder());
}

// The slider runs in percent: with 7 rows, position 50 gives row 3. Position 100 gives row 7,
// which equals count and is ignored. ShowDetail(FALSE) keeps the slider from being moved back to
// match the row.
void CFileExplorer::SelectFromSlider()
{
    if (!m_pScrollSlider) return;
    const int count = GetCount();
    if (count <= 1) {
        m_pScrollSlider->SetPos(0);
        return;
    }
    const int row = count * m_pScrollSlider->GetPos() / 100;
    if (row != GetCurSel() && row < count) {
        SetCurSel(row);
        ShowDetail(FALSE);
    }
}

int CFileExplorer::GetFileKind() { return ozfile::FileKind(Wide(GetSelectedName())); }

// The item is copied because GoUp and LoadExplorer rebuild the rows under the selected pointer.
// Audio output is set to 0 while opening and back to 1 on every path out. A file of unknown kind
// (negative) or with too long a path gives FALSE. When the main window is not found, the result
// stays TRUE with nothing sent.
BOOL CFileExplorer::OpenItem()
{
    CCommon::SetAudioOutput(0);
    BOOL result = TRUE;
    if (const CBrowserItem* selected = GetSelectedItem()) {
        const CBrowserItem item = *selected;
        if (item.IsFolder()) {
            if (item.GetDisplayName() == kUpRow) {
                GoUp();
            } else {
                m_saPathList.Add(item.GetFullPath());
                LoadExplorer(item.GetFullPath());
            }
        } else if (const int kind = GetFileKind(); kind < 0) {
            result = FALSE;
        } else if (!ozfile::FitsOpenRequest(Wide(item.GetFullPath()))) {
            // The block holds 260 units: a longer path is neither cut nor overrun.
            result = FALSE;
        } else if (const HWND shell = ::FindWindow(nullptr, AppWindowNames[APP_MAIN])) {
            CCommon::SetAudioOutput(0);
            // SendMessage returns only after the receiver has handled WM_COPYDATA, so the block
            // stays alive for as long as the data is read.
            std::vector<std::byte> block = EncodeOpenFileRequest(Wide(item.GetFullPath()), kind);
            COPYDATASTRUCT data{};
            data.dwData = 0;
            data.cbData = static_cast<DWORD>(block.size());
            data.lpData = block.data();
            ::SendMessage(shell, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        }
    }
    CCommon::SetAudioOutput(1);
    return result;
}

void CFileExplorer::SelectAfterRefresh(int index)
{
    // A negative row from SelectionAfterRefresh leaves the selection as the reload set it.
    const int row = ozfile::SelectionAfterRefresh(index, GetCount());
    if (row >= 0) SetCurSel(row);
}

// Returns the deleted path, or "" when the up row or one of the two fixed names is selected, when
// the user declines, or when the delete fails. The row index is kept before the delete so the
// selection can be put back near it.
CString CFileExplorer::DeleteSelected()
{
    const CString name = GetSelectedName();
    if (name == kUpRow || name == _T("SDMMC Card") || name == _T("이동식디스크")) return _T("");
    if (Box(ozfile::kDeleteQuestionText, MSGBOX_QUESTION) != IDOK) return _T("");
    const CString path = GetSelectedPath();
    const int index = GetCurSel();
    if (const int error = RunShellOperation(FO_DELETE, path, _T("")); error != 0) {
        Box(DeleteFailureText(error, path), MSGBOX_CRITICAL);
        // What could go went: the list shows what stays.
        Refresh();
        SelectAfterRefresh(index);
        return _T("");
    }
    Refresh();
    SelectAfterRefresh(index);
    return path;
}

// The check looks for the copy at target followed directly by the display name, so it finds the
// copy only when target ends with a separator.
BOOL CFileExplorer::CopyThroughShell(const CBrowserItem& item, const CString& target)
{
    if (RunShellOperation(FO_COPY, item.GetFullPath(), target) != 0) return FALSE;
    return CopyIsWhole(item.GetFullPath(), target + item.GetDisplayName());
}

// No selection counts as done (TRUE). The up row, or the root "\" as target, gives FALSE. Only
// files are checked against free space. Once a failed copy has been reported, the result is still
// TRUE, and the list is not reloaded.
BOOL CFileExplorer::CopySelectedTo(const CString& target)
{
    const CBrowserItem* selected = GetSelectedItem();
    if (!selected) return TRUE;
    const CBrowserItem item = *selected;
    if (item.GetDisplayName() == kUpRow || target == _T("\\")) return FALSE;
    if (!item.IsFolder()) {
        const auto space = FreeBytes(target);
        if (space && *space < item.GetSize()) {
            Box(ozfile::kNoSpaceText, MSGBOX_CRITICAL);
            return FALSE;
        }
    }
    // A failed copy leaves no partial file under a real name and a replaced file whole: there is
    // nothing of ours to remove, and what was there before stays.
    if (!CopyThroughShell(item, target))
        Box(MediumWent(item.GetFullPath(), target) ? ozfile::kMediumRemovedText : ozfile::kCopyErrorText,
            MSGBOX_CRITICAL);
    return TRUE;
}

BOOL CFileExplorer::MoveSelectedTo(const CString& target)
{
    const CBrowserItem* selected = GetSelectedItem();
    if (!selected) return TRUE;
    const CBrowserItem item = *selected;
    if (item.GetDisplayName() == kUpRow) return FALSE;
    if (!item.IsFolder()) {
        const auto space = FreeBytes(target);
        if (space && *space < item.GetSize()) {
            Box(ozfile::kNoSpaceText, MSGBOX_CRITICAL);
            return FALSE;
        }
    }
    const int index = GetCurSel();
    // The source goes only once the copy is whole; one that will not go leaves both copies.
    bool removed = false;
    const CString source = item.GetFullPath();
    // Removal is judged by whether the source still exists, not by the delete calls' results, so a
    // half-deleted folder counts as not removed.
    const bool copied = CopyThroughShell(item, target);
    if (copied) {
        if (item.IsFolder())
            DeleteTree(source);
        else
            ::DeleteFile(source);
        removed = ::GetFileAttributes(source) == INVALID_FILE_ATTRIBUTES;
    }
    // The medium text appears only when the copy itself failed. A whole copy whose source stays
    // shows the move error.
    if (!removed)
        Box(!copied && MediumWent(source, target) ? ozfile::kMediumRemovedText : ozfile::kMoveErrorText,
            MSGBOX_CRITICAL);
    Refresh();
    SelectAfterRefresh(index);
    return TRUE;
}

// Children go depth first: each subfolder is emptied and then removed, and dot entries are
// skipped. For "C:\a" the pattern is "C:\a\*.*", and cutting at the last backslash removes "C:\a"
// itself. Only that last RemoveDirectory decides the result; failures inside are not reported.
BOOL CFileExplorer::DeleteTree(const CString& path)
{
    CString pattern = path;
    if (pattern.Right(1) != _T("\\")) pattern += _T("\\");
    pattern += _T("*.*");
    CFileFinder finder;
    BOOL more = finder.FindFile(pattern);
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots()) continue;
        if (finder.IsDirectory()) {
            DeleteTree(finder.GetFilePath());
            ::RemoveDirectory(finder.GetFilePath());
        } else {
            ::DeleteFile(finder.GetFilePath());
        }
    }
    // The search handle is released before the folder itself is removed.
    finder.Close();
    return ::RemoveDirectory(pattern.Left(pattern.ReverseFind(_T('\\'))));
}

void CFileExplorer::ShowDetail(BOOL updateSlider)
{
    const CBrowserItem* item = GetSelectedItem();
    if (!item) return;
    CString text;
    // A folder shows only "Folder"; a file shows its name, its size and its time to the minute.
    if (item->IsFolder()) {
        text = _T("Folder");
    } else {
        const CTime time = item->GetTime();
        const ozfile::Moment when{time.GetYear(), time.GetMonth(), time.GetDay(), time.GetHour(), time.GetMinute()};
        text = CString(ozfile::DetailText(Wide(item->GetDisplayName()), item->GetSize(), when).c_str());
    }
    // The slider follows the selection only when asked; SelectFromSlider passes FALSE so the row
    // it chose does not move the slider again.
    if (updateSlider && m_pScrollSlider && GetCount() > 0)
        m_pScrollSlider->SetPos(GetScrollPercent(GetCurSel(), GetCount()));
    if (m_pDetailLabel) m_pDetailLabel->SetText(text);
}
