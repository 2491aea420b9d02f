/*
 * Builds and walks one folder's rows. ListFolder fills the list box and m_Items side by side, so a
 * list index is also an index into m_Items. Folder rows are inserted at m_nFolderCount, which
 * keeps them ahead of every file. ShowRoot resets the history and hands loading to the face's
 * LoadFolder. The selection helpers map the list's selection onto m_Items and give null, empty or
 * -1 when no list is bound or the row is out of range.
 */
#include "FolderBrowser.h"

#include "ExplorerExclusions.h"
#include "Velvix.h"

CFolderBrowser::CFolderBrowser(COLORREF folderColour, std::optional<COLORREF> fileColour)
    : m_FolderColour(folderColour), m_FileColour(fileColour)
{}

CFolderBrowser::~CFolderBrowser() = default;

void CFolderBrowser::Reset()
{
    m_Items.RemoveAll();
    m_saPathList.RemoveAll();
    m_nFolderCount = 0;
}

void CFolderBrowser::ClearRows()
{
    // Either control may be unbound; the rows are dropped regardless.
    if (m_pSkinLBExplorer) m_pSkinLBExplorer->ResetContent();
    if (m_pScrollSlider) m_pScrollSlider->SetPos(0);
    m_Items.RemoveAll();
    m_nFolderCount = 0;
}

CString CFolderBrowser::SearchPattern(const CString& path)
{
    // "" gives "\*.*", "SDMMC Card" gives "SDMMC Card\*.*", and "SDMMC Card\" gives the same.
    if (path.IsEmpty()) return _T("\\*.*");
    return path.Right(1) == _T("\\") ? path + _T("*.*") : path + _T("\\*.*");
}

BOOL CFolderBrowser::ListFolder(const CString& path)
{
    // Needs a bound, emptied list, since "[..]" must land at index 0 to match the colour set on
    // row 0.
    if (!path.IsEmpty()) {
        m_Items.Add(CBrowserItem(path, kUpRow, 0, CTime(), FALSE));
        m_pSkinLBExplorer->AddString(kUpRow);
        m_pSkinLBExplorer->SetItemColor(0, m_FolderColour);
        m_nFolderCount = 1;
    }
    // The search already holds each entry's size and time, as it found them when it handed the
    // entry out: a second look by path would cost every row more calls, and would miss the
    // entries whose names no path of the unit can hold.
    const CString pattern = SearchPattern(path);
    // Each row's path is its folder's as the finder names it: one "\" before the name, even
    // when a stored folder ended in two.
    const int slash = pattern.ReverseFind(_T('\\'));
    // For "SDMMC Card\Docs\\" the pattern is "SDMMC Card\Docs\\*.*", and Left up to its last "\"
    // gives "SDMMC Card\Docs\". The root's "\*.*" has its slash at 0, so its folder is "\".
    CString folder = slash == 0 ? CString(_T("\\")) : pattern.Left(slash);
    if (folder.Right(1) != _T("\\")) folder += _T("\\");
    WIN32_FIND_DATA data{};
    const HANDLE find = ::FindFirstFile(pattern, &data);
    // "[..]" is already in, so a folder with no entries lists it alone.
    if (find == INVALID_HANDLE_VALUE) return FALSE;
    do {
        const CString name(data.cFileName);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (IsExcludedFolder(name)) continue;
            // Each new folder goes after "[..]" and the folders before it, so folders keep the
            // finder's order ahead of the appended files.
            m_pSkinLBExplorer->InsertString(m_nFolderCount, _T("[") + name + _T("]"));
            m_pSkinLBExplorer->SetItemColor(m_nFolderCount, m_FolderColour);
            m_Items.InsertAt(m_nFolderCount, CBrowserItem(folder + name, name, 0, CTime(), FALSE));
            ++m_nFolderCount;
        } else if (!IsExcludedFile(name) && ShowsFile(name)) {
            // Both 32-bit halves are joined, so a size past 4 GiB is kept whole.
            const std::uint64_t size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
            const int row = m_pSkinLBExplorer->AddString(name);
            // Without a file colour the row keeps whatever colour the list gives a new row.
            if (m_FileColour) m_pSkinLBExplorer->SetItemColor(row, *m_FileColour);
            m_Items.Add(CBrowserItem(folder + name, name, size, CTime(data.ftLastWriteTime), TRUE));
        }
    } while (::FindNextFile(find, &data));
    ::FindClose(find);
    return TRUE;
}

BOOL CFolderBrowser::ShowRoot()
{
    m_saPathList.RemoveAll();
    // The history holds the root before LoadFolder runs, so the face sees "" as the current folder
    // while it loads.
    m_saPathList.Add(_T(""));
    return LoadFolder(_T(""));
}

CString CFolderBrowser::GetCurrentFolder() const
{
    // No history gives "", which is the same as the root.
    return m_saPathList.GetSize() > 0 ? m_saPathList[m_saPathList.GetSize() - 1] : CString();
}

int CFolderBrowser::GetCurSel() { return m_pSkinLBExplorer ? m_pSkinLBExplorer->GetCurSel() : -1; }

int CFolderBrowser::GetCount() { return m_pSkinLBExplorer ? m_pSkinLBExplorer->GetCount() : 0; }

void CFolderBrowser::SetCurSel(int index)
{
    if (m_pSkinLBExplorer) m_pSkinLBExplorer->SetCurSel(index);
}

const CBrowserItem* CFolderBrowser::GetSelectedItem()
{
    const int index = GetCurSel();
    // -1, or an index past the rows (SetCurSel(40) on six rows), gives null.
    if (index < 0 || index >= m_Items.GetSize()) return nullptr;
    return &m_Items[index];
}

CString CFolderBrowser::GetSelectedName()
{
    const CBrowserItem* item = GetSelectedItem();
    return item ? item->GetDisplayName() : CString();
}

CString CFolderBrowser::GetSelectedPath()
{
    const CBrowserItem* item = GetSelectedItem();
    return item ? item->GetFullPath() : CString();
}

BOOL CFolderBrowser::IsSelectedFolder()
{
    const CBrowserItem* item = GetSelectedItem();
    return item && item->IsFolder();
}

void CFolderBrowser::OnBtnUp()
{
    const int index = GetCurSel() - 1;
    // With no list, GetCurSel is -1, so this returns without telling the face.
    if (index < 0) return;
    SetCurSel(index);
    SelectionMoved();
}

void CFolderBrowser::OnBtnDown()
{
    const int index = GetCurSel() + 1;
    // With no list, -1 + 1 = 0 is not below a count of 0, so nothing moves.
    if (index >= GetCount()) return;
    SetCurSel(index);
    SelectionMoved();
}

BOOL CFolderBrowser::IsExcludedFolder(const CString& name) const
{
    return IsExcludedName(ExcludedFolderList(), static_cast<LPCTSTR>(name));
}

BOOL CFolderBrowser::IsExcludedFile(const CString& name) const
{
    return IsExcludedName(ExcludedFileList(), static_cast<LPCTSTR>(name));
}

// Integer division: index 3 of 7 gives 300 / 6 = 50, and the last row always gives 100.
int CFolderBrowser::GetScrollPercent(int index, int count) { return count < 2 ? 0 : index * 100 / (count - 1); }
