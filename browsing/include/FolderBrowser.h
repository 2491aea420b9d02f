// CFolderBrowser: what every folder browser over the storage media shares. One folder at a time in
// a skinned list: "[..]" (except at the root), its folders in the finder's order, then the files
// its face shows, the system folders and list files hidden; the history of folders entered; the
// selection, its moves and a scroll slider at its percent. A face (the audio player's play list,
// the file manager's panes) adds its own filter, colours, captions and what opening a row does.
#pragma once

#include <cstdint>
#include <optional>

#include "ozafx.h"

class CSkinListBox;
class CSkinSlider;

// One row: the path it stands for ("[..]" holds the folder being listed), its name, and for a file
// the size and time the finder found it with.
class CBrowserItem {
public:
    CBrowserItem() = default;
    CBrowserItem(const CString& fullPath, const CString& name, std::uint64_t size, const CTime& time, BOOL isFile)
        : m_strFullPath(fullPath), m_strName(name), m_nSize(size), m_Time(time), m_bIsFile(isFile)
    {}

    CString GetFullPath() const { return m_strFullPath; }
    CString GetDisplayName() const { return m_strName; }
    // All 64 bits: a file past 4 GiB is neither shown nor space-tested as its low word.
    std::uint64_t GetSize() const { return m_nSize; }
    CTime GetTime() const { return m_Time; }
    BOOL IsFolder() const { return m_bIsFile == 0; }

private:
    CString m_strFullPath;
    CString m_strName;
    std::uint64_t m_nSize = 0;
    CTime m_Time;
    BOOL m_bIsFile = TRUE;
};

class CFolderBrowser : public CWnd {
public:
    static constexpr LPCTSTR kUpRow = u"[..]";

    ~CFolderBrowser() override;

    void SetListBox(CSkinListBox* list) { m_pSkinLBExplorer = list; }
    void SetScrollSlider(CSkinSlider* slider) { m_pScrollSlider = slider; }

    // The history holds the root alone, and the root is listed.
    BOOL ShowRoot();

    // The folders entered, oldest first; "" is the root.
    const CStringArray& GetHistory() const { return m_saPathList; }
    CString GetCurrentFolder() const;

    int GetCurSel();
    int GetCount();
    void SetCurSel(int index);
    // The rows of folders, "[..]" included: they come before every file.
    int GetFolderCount() const { return m_nFolderCount; }
    const CBrowserItem* GetSelectedItem();
    CString GetSelectedName();
    CString GetSelectedPath();
    BOOL IsSelectedFolder();

    // One row up or down, never past either end; the face hears of each move.
    void OnBtnUp();
    void OnBtnDown();

    BOOL IsExcludedFolder(const CString& name) const;
    BOOL IsExcludedFile(const CString& name) const;
    // 0 for fewer than two rows, else index * 100 / (count - 1).
    static int GetScrollPercent(int index, int count);
    // A folder path as the finder names it: "" is the root; a trailing "\" is not doubled.
    static CString SearchPattern(const CString& path);

protected:
    // Rows of folders take folderColour; file rows take fileColour, or keep a new row's colour.
    CFolderBrowser(COLORREF folderColour, std::optional<COLORREF> fileColour);

    // No rows and no history.
    void Reset();
    // The list and the rows emptied, the slider at its top.
    void ClearRows();
    // Fills the emptied list with one folder; FALSE when the finder finds nothing there, which
    // leaves "[..]" alone (or nothing, at the root).
    BOOL ListFolder(const CString& path);

    virtual BOOL LoadFolder(const CString& path) = 0;
    virtual BOOL ShowsFile(const CString& name) const = 0;
    virtual void SelectionMoved() = 0;

    const CBrowserItem& Row(int row) const { return m_Items[row]; }
    int RowCount() const { return static_cast<int>(m_Items.GetSize()); }

    CSkinListBox* m_pSkinLBExplorer = nullptr;
    CSkinSlider* m_pScrollSlider = nullptr;
    CStringArray m_saPathList;

private:
    const COLORREF m_FolderColour;
    const std::optional<COLORREF> m_FileColour;
    CArray<CBrowserItem, const CBrowserItem&> m_Items;
    int m_nFolderCount = 0;
};
