/*
 * OzAudio's play list, built on an inherited browsing core that lists one folder at a time and
 * asks ShowsFile which files to keep. The class adds the history of folders entered
 * (m_saPathList), stored-path opening, going up, and a record of the last selected row. OpenPath
 * and OpenSelected add to the history before calling LoadExplorer, and GoUp removes from it first.
 * LoadExplorer clears the rows, titles the label, lists the folder, selects a row by name and
 * records that row. Audio output is set to 0 for the reload and back to 1 on both exits.
 */
#include "AudioExplorer.h"

#include "FileFinder.h"
#include "PlayerDisplays.h"
#include "Velvix.h"
#include "common.h"

namespace {

// Passed to the base constructor: folder rows are drawn white and file rows black.
constexpr COLORREF kFolderColour = RGB(255, 255, 255);
constexpr COLORREF kFileColour = RGB(0, 0, 0);
// SetFolderLabel applies this colour, but each LoadExplorer then sets the label's text colour to
// 0xFFFFFF.
constexpr COLORREF kLabelColour = 0x00FFFF;

CString Upper(const CString& text)
{
    CString upper = text;
    upper.MakeUpper();
    return upper;
}

// Only case-blind when the tail is given in upper case, e.g. "b.Mp3" ends with ".MP3". A tail
// longer than the text compares the whole upper-cased text and fails.
BOOL EndsWith(const CString& text, LPCTSTR tail)
{
    return Upper(text).Right(static_cast<int>(std::char_traits<TCHAR>::length(tail))) == tail;
}

}  // namespace

CAudioExplorer::CAudioExplorer() : CFolderBrowser(kFolderColour, kFileColour) { Init(); }

CAudioExplorer::~CAudioExplorer() = default;

// Forgetting the last selection makes the next recorded row count as a first tap.
void CAudioExplorer::Init()
{
    Reset();
    m_nLastSel = -1;
}

void CAudioExplorer::SetFolderLabel(CScrollLabel* label)
{
    m_pFolderLabel = label;
    if (m_pFolderLabel) m_pFolderLabel->SetTextColor(kLabelColour);
}

void CAudioExplorer::Clear()
{
    ClearRows();
    m_nLastSel = -1;
}

// Examples: "b.Mp3" gives "MP3" and is shown; "song.mp3.txt" gives "TXT" and is not; a name with
// no "." is never shown.
BOOL CAudioExplorer::ShowsFile(const CString& name) const
{
    // The extension as the finder reports it: the text after the last ".".
    const int dot = name.ReverseFind(_T('.'));
    if (dot < 0) return FALSE;
    const CString extension = Upper(name.Mid(dot + 1));
    return extension == _T("MP3") || extension == _T("WMA");
}

// Trailing backslashes are stripped, but a lone "\" is kept, so "SDMMC Card\" is looked up as
// "SDMMC Card".
BOOL CAudioExplorer::Exists(const CString& path)
{
    CString target = path;
    while (target.GetLength() > 1 && target.Right(1) == _T("\\")) target = target.Left(target.GetLength() - 1);
    CFileFinder finder;
    const BOOL found = finder.FindFile(target);
    finder.Close();
    return found;
}

BOOL CAudioExplorer::LoadExplorer(const CString& path, const CString& select)
{
    // Without its list (a skin that did not load) there is nothing to fill.
    if (!m_pSkinLBExplorer) return FALSE;
    CCommon::SetAudioOutput(0);
    Clear();
    if (m_pFolderLabel) {
        m_pFolderLabel->SetTitle(path.IsEmpty() ? CString(_T("\\")) : path);
        m_pFolderLabel->SetTextColor(0xFFFFFF);
        m_pFolderLabel->SetAlign(DT_LEFT);
    }
    // A folder that cannot be listed selects row 0, restores output and returns FALSE; the history
    // is left unchanged.
    if (!ListFolder(path)) {
        m_pSkinLBExplorer->SetCurSel(0);
        CCommon::SetAudioOutput(1);
        return FALSE;
    }
    // The search starts past the folder rows, so a folder name never matches. The last match wins,
    // and with no match row 0 stays selected.
    int selected = 0;
    for (int row = GetFolderCount(); row < RowCount(); ++row) {
        if (Row(row).GetDisplayName() == select) selected = row;
    }
    m_pSkinLBExplorer->SetCurSel(selected);
    m_pSkinLBExplorer->SetSel(selected, TRUE);
    // Records the selected row, so a tap on that row right after a reload reads as a second tap.
    OnSelChangeLstExplorer(TRUE);
    if (CWnd* main = AfxGetMainWnd()) {
        main->Invalidate(FALSE);
        main->UpdateWindow();
    }
    CCommon::SetAudioOutput(1);
    return TRUE;
}

// Example: "SDMMC Card\AUDIO\c.mp3" resets the history to "", then adds "SDMMC Card\" and "SDMMC
// Card\AUDIO\". That leaves "c.mp3", which is passed as the name to select.
BOOL CAudioExplorer::OpenPath(const CString& path)
{
    if (path.IsEmpty()) return ShowRoot();
    CString rest = path.Left(1) == _T("\\") ? path.Mid(1) : path;
    CString folder;
    // With a single component, the whole path, including any leading "\", becomes the folder and
    // is appended to the existing history without resetting it.
    if (rest.Find(_T('\\')) < 0) {
        folder = path;
        rest.Empty();
        m_saPathList.Add(folder);
    } else {
        m_saPathList.RemoveAll();
        m_saPathList.Add(_T(""));
        // The walk stops at the first component that does not exist. The rest, backslashes
        // included, becomes a select name that matches no file.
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

// Example: from history "", "SDMMC Card\" it reloads the root. From history "" the list becomes
// empty, and ShowRoot starts it again.
void CAudioExplorer::GoUp()
{
    if (m_saPathList.GetSize() > 0) m_saPathList.RemoveAt(m_saPathList.GetSize() - 1);
    if (m_saPathList.GetSize() == 0) {
        ShowRoot();
        return;
    }
    LoadExplorer(m_saPathList[m_saPathList.GetSize() - 1], _T(""));
}

// Returns FALSE after any folder move and when nothing is selected. Returns TRUE only for a
// selected MP3 or WMA row.
BOOL CAudioExplorer::OpenSelected()
{
    const CBrowserItem* item = GetSelectedItem();
    if (!item) return FALSE;
    if (item->IsFolder()) {
        if (item->GetDisplayName() == kUpRow) {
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

BOOL CAudioExplorer::OnSelChangeLstExplorer(BOOL flag)
{
    // When the flag is FALSE or the list is empty, no row is recorded and the slider stays put.
    if (!flag || GetCount() <= 0) return FALSE;
    const int selection = GetCurSel();
    if (m_pScrollSlider) m_pScrollSlider->SetPos(GetScrollPercent(selection, GetCount()));
    const BOOL again = selection == m_nLastSel;
    m_nLastSel = selection;
    return again;
}

// Returns 0 when there is none. With no selection the start is 0, which fails the row >= 1 test,
// so the loop never runs.
int CAudioExplorer::FindNextFileRow()
{
    for (int row = GetCurSel() + 1; row >= 1 && row < RowCount(); ++row) {
        if (!Row(row).IsFolder()) return row;
    }
    return 0;
}

int CAudioExplorer::GetSelectedFileType()
{
    const CBrowserItem* item = GetSelectedItem();
    if (!item) return -1;
    const CString name = item->GetDisplayName();
    // Only the name suffix is checked, without the dot; 3 is the one type code returned.
    return EndsWith(name, _T("MP3")) || EndsWith(name, _T("WMA")) ? 3 : -1;
}

// Entry 1 of the history is the top folder under the root, so only the first level's name is
// searched. A history of only the root matches every medium; an empty one matches none.
BOOL CAudioExplorer::IsOnMedium(LPCTSTR medium) const
{
    if (m_saPathList.GetSize() == 0) return FALSE;
    if (m_saPathList.GetSize() == 1) return TRUE;
    return m_saPathList[1].Find(medium) >= 0;
}

BOOL CAudioExplorer::IsOnSDCard() const { return IsOnMedium(_T("SDMMC Card")); }

BOOL CAudioExplorer::IsOnRemovableDisk() const { return IsOnMedium(_T("이동식디스크")); }
