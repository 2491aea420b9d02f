/*
 * A self-contained folder browser over a skinned list: m_Items holds one CExplorerItem per row,
 * always at the same index as its list row. LoadExplorer lists a folder with CFileFinder, putting
 * "[..]" first, then folders, then MP3 and WMA files. OpenPath, OpenSelected, GoUp and ShowRoot
 * keep m_saPathList as the stack of folders entered before each reload. Selection changes go
 * through OnSelChangeLstExplorer, which moves the slider and tells a repeat tap on the same row
 * from a first one.
 */
#include "Explorer.h"

#include "ExplorerExclusions.h"

#include "PlayerDisplays.h"
#include "FileFinder.h"
#include "Velvix.h"
#include "common.h"

namespace {

constexpr COLORREF kFolderColour = RGB(255, 255, 255);
constexpr COLORREF kFileColour = RGB(0, 0, 0);
constexpr COLORREF kLabelColour = 0x00FFFF;
// Both the list text and the display name of the first row; OpenSelected recognises that row by
// this name.
LPCTSTR const kUp = _T("[..]");

CString Upper(const CString& text)
{
    CString upper = text;
    upper.MakeUpper();
    return upper;
}

BOOL EndsWith(const CString& text, LPCTSTR tail)
{
    return Upper(text).Right(static_cast<int>(std::char_traits<TCHAR>::length(tail))) == tail;
}

BOOL IsAudioExtension(const CString& extension)
{
    const CString upper = Upper(extension);
    return upper == _T("MP3") || upper == _T("WMA");
}

// A folder path as the finder names it: "" is the root; a trailing "\" is not doubled.
CString SearchPattern(const CString& path)
{
    // Examples: "" gives "\*.*", "SDMMC Card\" gives "SDMMC Card\*.*", and "SDMMC Card" gives
    // "SDMMC Card\*.*".
    if (path.IsEmpty()) return _T("\\*.*");
    return path.Right(1) == _T("\\") ? path + _T("*.*") : path + _T("\\*.*");
}

}  // namespace

// A reset item counts as a file (m_nIsFile 1), whereas a default-built item counts as a folder.
void CExplorerItem::Reset()
{
    m_strFullPath.Empty();
    m_strDisplayName.Empty();
    m_strExtension.Empty();
    m_nIsFile = 1;
}

CExplorer::CExplorer()
{
    Init();
}

CExplorer::~CExplorer() = default;

// Empties the rows, the history and the exclusion copies, then refills the copies from the shared
// lists.
void CExplorer::Init()
{
    m_Items.RemoveAll();
    m_saPathList.RemoveAll();
    m_ExcludeFolders.RemoveAll();
    m_ExcludeFiles.RemoveAll();
    for (LPCTSTR name : ExcludedFolderList()) m_ExcludeFolders.Add(name);
    for (LPCTSTR name : ExcludedFileList()) m_ExcludeFiles.Add(name);
    m_nFolderCount = 0;
    m_nLastSel = -1;
}

void CExplorer::SetFolderLabel(CScrollLabel* label)
{
    m_pFolderLabel = label;
    if (m_pFolderLabel) m_pFolderLabel->SetTextColor(kLabelColour);
}

// The history is left alone, so a failed reload still keeps the folder it tried to open.
void CExplorer::Clear()
{
    if (m_pSkinLBExplorer) m_pSkinLBExplorer->ResetContent();
    if (m_pScrollSlider) m_pScrollSlider->SetPos(0);
    m_Items.RemoveAll();
    m_nFolderCount = 0;
    m_nLastSel = -1;
}

BOOL CExplorer::Exists(const CString& path)
{
    CString target = path;
    while (target.GetLength() > 1 && target.Right(1) == _T("\\")) target = target.Left(target.GetLength() - 1);
    CFileFinder finder;
    const BOOL found = finder.FindFile(target);
    finder.Close();
    return found;
}

// i is the row where the next folder goes, just after the last folder so far. j is the row of the
// file named by select, or -1 while none has matched.
BOOL CExplorer::LoadExplorer(const CString& path, const CString& select)
{
    // Without its list (a skin that did not load) there is nothing to fill.
    if (!m_pSkinLBExplorer) return FALSE;
    CCommon::SetAudioOutput(0);
    Clear();
    int i = 0;
    int j = -1;
    // Outside the root, row 0 is "[..]", and its full path is the folder being listed, not its
    // parent.
    if (!path.IsEmpty()) {
        m_Items.Add(CExplorerItem(path, kUp, _T(""), 0));
        m_pSkinLBExplorer->AddString(kUp);
        m_pSkinLBExplorer->SetItemColor(0, kFolderColour);
        m_nFolderCount = 1;
        i = 1;
    }
    if (m_pFolderLabel) {
        m_pFolderLabel->SetTitle(path.IsEmpty() ? CString(_T("\\")) : path);
        m_pFolderLabel->SetTextColor(0xFFFFFF);
        m_pFolderLabel->SetAlign(DT_LEFT);
    }
    CFileFinder finder;
    BOOL more = finder.FindFile(SearchPattern(path));
    // When the finder finds nothing, the list holds only "[..]" (or nothing at the root), row 0 is
    // selected, and the result is FALSE.
    if (!more) {
        m_pSkinLBExplorer->SetCurSel(0);
        CCommon::SetAudioOutput(1);
        return FALSE;
    }
    // FindNextFile tells whether another entry follows; the current one is read after the call, so
    // the last entry is still handled when it returns FALSE.
    while (more) {
        more = finder.FindNextFile();
        const CString name = finder.GetFileName();
        if (finder.IsDirectory()) {
            if (IsExcludedFolder(name)) continue;
            // Folders are inserted at i and files appended, so folders come first and each group
            // keeps the finder's order.
            m_pSkinLBExplorer->InsertString(i, _T("[") + name + _T("]"));
            m_pSkinLBExplorer->SetItemColor(i, kFolderColour);
            m_Items.InsertAt(i, CExplorerItem(finder.GetFilePath(), name, _T(""), 0));
            // A file already matched shifts down with each folder inserted at or above it. For
            // example, a match at row 2 becomes row 3 when a folder is inserted at row 1.
            if (j >= i) ++j;
            ++i;
            ++m_nFolderCount;
        } else if (!IsExcludedFile(name) && IsAudioExtension(finder.GetFileExt())) {
            const int row = m_pSkinLBExplorer->AddString(name);
            m_pSkinLBExplorer->SetItemColor(row, kFileColour);
            // The row comes from AddString; if several files match, the last one wins.
            if (name == select) j = row;
            m_Items.Add(CExplorerItem(finder.GetFilePath(), name, Upper(finder.GetFileExt()), 1));
        }
    }
    finder.Close();
    // With no match, row 0 is selected: "[..]" in a folder, or the first medium at the root.
    if (j < 0) j = 0;
    m_pSkinLBExplorer->SetCurSel(j);
    m_pSkinLBExplorer->SetSel(j, TRUE);
    // Records row j, so a tap on it right after the reload counts as a second tap.
    OnSelChangeLstExplorer(TRUE);
    if (CWnd* main = AfxGetMainWnd()) {
        main->Invalidate(FALSE);
        main->UpdateWindow();
    }
    CCommon::SetAudioOutput(1);
    return TRUE;
}

BOOL CExplorer::OpenPath(const CString& path)
{
    // Walks the path in the same way as the play list: it resets the history, enters each existing
    // component, enters a last non-audio component that exists, and passes any remainder as the
    // name to select.
    if (path.IsEmpty()) return ShowRoot();
    CString rest = path.Left(1) == _T("\\") ? path.Mid(1) : path;
    CString folder;
    if (rest.Find(_T('\\')) < 0) {
        folder = path;
        rest.Empty();
        m_saPathList.Add(folder);
    } else {
        m_saPathList.RemoveAll();
        m_saPathList.Add(_T(""));
        for (int k = rest.Find(_T('\\')); k >= 0; k = rest.Find(_T('\\'))) {
            const CString component = rest.Left(k + 1);
            if (!Exists(folder + component)) break;
            folder += component;
            rest = rest.Mid(k + 1);
            m_saPathList.Add(folder);
        }
    }
    // A path ending in "\" leaves nothing here: its folder is already entered, once.
    if (!rest.IsEmpty() && !EndsWith(rest, _T(".MP3")) && !EndsWith(rest, _T(".WMA")) && Exists(folder + rest)) {
        folder += rest;
        m_saPathList.Add(folder);
        rest.Empty();
    }
    return LoadExplorer(folder, rest);
}

// The history always restarts as the single root entry "".
BOOL CExplorer::ShowRoot()
{
    m_saPathList.RemoveAll();
    m_saPathList.Add(_T(""));
    return LoadExplorer(_T(""), _T(""));
}

void CExplorer::GoUp()
{
    if (m_saPathList.GetSize() > 0) m_saPathList.RemoveAt(m_saPathList.GetSize() - 1);
    if (m_saPathList.GetSize() == 0) {
        ShowRoot();
        return;
    }
    LoadExplorer(m_saPathList[m_saPathList.GetSize() - 1], _T(""));
}

// The pointer is into m_Items and stays valid only until the next reload or Clear. It is null with
// no selection or a row past the items.
const CExplorerItem* CExplorer::Selected()
{
    const int index = GetCurItemIndex();
    if (index < 0 || index >= m_Items.GetSize()) return nullptr;
    return &m_Items[index];
}

BOOL CExplorer::OpenSelected()
{
    const CExplorerItem* item = Selected();
    if (!item) return FALSE;
    if (item->IsFolder()) {
        if (item->GetDisplayName() == kUp) {
            GoUp();
        } else {
            const CString path = item->GetFullPath();
            m_saPathList.Add(path);
            LoadExplorer(path, _T(""));
        }
        return FALSE;
    }
    return GetSelectedFileType() >= 0;
}

BOOL CExplorer::OnSelChangeLstExplorer(BOOL flag)
{
    // When the flag is FALSE or the list is empty, nothing is recorded.
    if (!flag || GetItemCount() <= 0) return FALSE;
    const int selection = GetCurItemIndex();
    if (m_pScrollSlider) m_pScrollSlider->SetPos(GetScrollPercent(selection, GetItemCount()));
    const BOOL again = selection == m_nLastSel;
    m_nLastSel = selection;
    return again;
}

// At row 0 it does nothing; each move records the new row and moves the slider.
void CExplorer::OnBtnUp()
{
    const int index = GetCurItemIndex() - 1;
    if (index < 0) return;
    SetCurItemIndex(index);
    OnSelChangeLstExplorer(TRUE);
}

void CExplorer::OnBtnDown()
{
    const int index = GetCurItemIndex() + 1;
    // At the last row it does nothing, so the selection never runs past the list.
    if (index >= GetItemCount()) return;
    SetCurItemIndex(index);
    OnSelChangeLstExplorer(TRUE);
}

void CExplorer::SetCurItemIndex(int index)
{
    if (m_pSkinLBExplorer) m_pSkinLBExplorer->SetCurSel(index);
}

int CExplorer::GetCurItemIndex()
{
    return m_pSkinLBExplorer ? m_pSkinLBExplorer->GetCurSel() : -1;
}

int CExplorer::GetItemCount()
{
    return m_pSkinLBExplorer ? m_pSkinLBExplorer->GetCount() : 0;
}

CString CExplorer::GetSelectedPath()
{
    const CExplorerItem* item = Selected();
    return item ? item->GetFullPath() : CString();
}

CString CExplorer::GetCurrentFolder() const
{
    return m_saPathList.GetSize() > 0 ? m_saPathList[m_saPathList.GetSize() - 1] : CString();
}

BOOL CExplorer::IsSelectedFolder()
{
    const CExplorerItem* item = Selected();
    return item && item->IsFolder();
}

int CExplorer::FindNextFileRow()
{
    // Scans the items after the current row and returns the first file's row, or 0 when there is
    // none. With no selection the start is 0 and the loop never runs.
    for (int row = GetCurItemIndex() + 1; row >= 1 && row < m_Items.GetSize(); ++row) {
        if (!m_Items[row].IsFolder()) return row;
    }
    return 0;
}

int CExplorer::GetSelectedFileType()
{
    const CExplorerItem* item = Selected();
    if (!item) return -1;
    const CString name = item->GetDisplayName();
    return EndsWith(name, _T("MP3")) || EndsWith(name, _T("WMA")) ? 3 : -1;
}

BOOL CExplorer::IsOnMedium(LPCTSTR medium) const
{
    if (m_saPathList.GetSize() == 0) return FALSE;
    // Only the root entered counts as being on every medium; otherwise entry 1, the first level
    // below the root, is searched for the medium's name.
    if (m_saPathList.GetSize() == 1) return TRUE;
    return m_saPathList[1].Find(medium) >= 0;
}

BOOL CExplorer::IsOnSDCard() const
{
    return IsOnMedium(_T("SDMMC Card"));
}

BOOL CExplorer::IsOnRemovableDisk() const
{
    return IsOnMedium(_T("이동식디스크"));
}

BOOL CExplorer::IsExcludedFolder(const CString& name) const
{
    return IsExcludedName(ExcludedFolderList(), static_cast<LPCTSTR>(name));
}

BOOL CExplorer::IsExcludedFile(const CString& name) const
{
    return IsExcludedName(ExcludedFileList(), static_cast<LPCTSTR>(name));
}

int CExplorer::GetScrollPercent(int index, int count)
{
    // Maps the first row to 0 and the last to 100. For example, (6, 9) gives 600 / 8 = 75 and (3,
    // 7) gives 50; a count of 0 or 1 gives 0.
    return count < 2 ? 0 : index * 100 / (count - 1);
}
