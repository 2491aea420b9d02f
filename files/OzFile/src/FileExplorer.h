// The file manager's pane: a skinned list showing the storage list or one folder ("[..]", its
// folders in yellow, then its files, in the finder's order), the history of entered folders,
// the selection moves, the folder and detail captions, and open, delete, copy and move of the
// selected entry.
#pragma once

#include <cstdint>

#include "ozafx.h"

class CSkinListBox;
class CSkinSlider;
class CScrollLabel;

class CExplorerItem {
public:
    CExplorerItem() = default;
    CExplorerItem(const CString& fullPath, const CString& name, std::uint64_t size, const CTime& time, BOOL isFile);
    CExplorerItem(const CExplorerItem&) = default;
    CExplorerItem& operator=(const CExplorerItem&) = default;
    ~CExplorerItem() = default;

    void Reset();
    CString GetFullPath() const { return m_strFullPath; }
    CString GetDisplayName() const { return m_strName; }
    CString GetTitle() const { return m_strTitle; }
    // All 64 bits: a file past 4 GiB is neither shown nor space-tested as its low word.
    std::uint64_t GetSize() const { return m_nSize; }
    CTime GetTime() const { return m_Time; }
    BOOL IsFolder() const { return m_bIsFile == 0; }

private:
    CString m_strFullPath;
    CString m_strName;
    CString m_strTitle;
    std::uint64_t m_nSize = 0;
    CTime m_Time;
    BOOL m_bIsFile = TRUE;
};

class CExplorer : public CWnd {
public:
    CExplorer();
    ~CExplorer() override;

    void Init();
    void SetListBox(CSkinListBox* list) { m_pSkinLBExplorer = list; }
    void SetScrollSlider(CSkinSlider* slider) { m_pScrollSlider = slider; }
    void SetFolderLabel(CScrollLabel* label) { m_pFolderLabel = label; }
    void SetDetailLabel(CScrollLabel* label) { m_pDetailLabel = label; }

    BOOL LoadExplorer(const CString& path);
    void Clear();
    BOOL ShowRoot();
    BOOL Refresh();
    BOOL GoUp();
    CString GetCurrentFolder() const;
    CString GetSelectedName();
    CString GetSelectedPath();
    const CExplorerItem* GetSelectedItem();
    int GetCurSel();
    int GetCount();
    void SetCurSel(int index);

    void OnBtnUp();
    void OnBtnDown();
    void SelectFromSlider();
    static int GetScrollPercent(int index, int count);

    BOOL IsExcludedFolder(const CString& name) const;
    BOOL IsExcludedFile(const CString& name) const;

    // The operations. Each message box they show goes through the dialog's box function.
    BOOL OpenItem();
    CString DeleteSelected();
    BOOL CopySelectedTo(const CString& target);
    BOOL MoveSelectedTo(const CString& target);
    int GetFileKind();
    static BOOL DeleteTree(const CString& path);
    void ShowDetail(BOOL updateSlider);

    const CStringArray& GetHistory() const { return m_saPathList; }

private:
    // Copies the selection into target through the shell; TRUE when the whole entry arrived.
    BOOL CopyThroughShell(const CExplorerItem& item, const CString& target);
    void SelectAfterRefresh(int index);

    CSkinListBox* m_pSkinLBExplorer = nullptr;
    CSkinSlider* m_pScrollSlider = nullptr;
    CScrollLabel* m_pFolderLabel = nullptr;
    CScrollLabel* m_pDetailLabel = nullptr;
    CArray<CExplorerItem, const CExplorerItem&> m_Items;
    CStringArray m_saPathList;
    CStringArray m_ExcludeFolders;
    CStringArray m_ExcludeFiles;
};

// The box function the panes show their messages with (the dialog's, so that its busy flag is
// set around them); returns the box's answer.
using ExplorerMessageBox = int (*)(const CString& text, int type);
void SetExplorerMessageBox(ExplorerMessageBox box);
