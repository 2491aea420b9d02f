// CExplorer: a skinned list as a folder browser over the storage media. One folder at a time:
// "[..]" (except at the root), its subfolders, then its MP3 and WMA files, in the finder's order;
// system folders and list files hidden. It keeps the history of folders entered, a scroll slider
// at the selection's percent and a folder label. OzAudio's play list and the file manager's panes.
#pragma once

#include "ozafx.h"

class CSkinListBox;
class CSkinSlider;
class CScrollLabel;

class CExplorerItem {
public:
    CExplorerItem() = default;
    CExplorerItem(const CString& fullPath, const CString& displayName, const CString& extension, int isFile)
        : m_strFullPath(fullPath), m_strDisplayName(displayName), m_strExtension(extension), m_nIsFile(isFile)
    {
    }
    CExplorerItem(const CExplorerItem&) = default;
    CExplorerItem& operator=(const CExplorerItem&) = default;
    ~CExplorerItem() = default;

    void Reset();
    CString GetFullPath() const { return m_strFullPath; }
    CString GetDisplayName() const { return m_strDisplayName; }
    CString GetExtension() const { return m_strExtension; }
    BOOL IsFolder() const { return m_nIsFile == 0; }

private:
    CString m_strFullPath;
    CString m_strDisplayName;
    CString m_strExtension;
    int m_nIsFile = 0;
};

class CExplorer : public CWnd {
public:
    CExplorer();
    ~CExplorer() override;

    void Init();
    void SetListBox(CSkinListBox* list) { m_pSkinLBExplorer = list; }
    void SetScrollSlider(CSkinSlider* slider) { m_pScrollSlider = slider; }
    void SetFolderLabel(CScrollLabel* label);
    void Clear();

    BOOL LoadExplorer(const CString& path, const CString& select);
    BOOL OpenPath(const CString& path);
    BOOL ShowRoot();
    void GoUp();
    BOOL OpenSelected();
    BOOL OnSelChangeLstExplorer(BOOL flag);
    void OnBtnUp();
    void OnBtnDown();
    void SetCurItemIndex(int index);

    int GetCurItemIndex();
    int GetLastSelection() const { return m_nLastSel; }
    int GetFolderCount() const { return m_nFolderCount; }
    int GetItemCount();
    CString GetSelectedPath();
    CString GetCurrentFolder() const;
    BOOL IsSelectedFolder();
    int FindNextFileRow();
    int GetSelectedFileType();
    BOOL IsOnSDCard() const;
    BOOL IsOnRemovableDisk() const;
    BOOL IsExcludedFolder(const CString& name) const;
    BOOL IsExcludedFile(const CString& name) const;
    static int GetScrollPercent(int index, int count);

    // The folders entered, oldest first; "" is the root.
    const CStringArray& GetHistory() const { return m_saPathList; }

private:
    BOOL IsOnMedium(LPCTSTR medium) const;
    // Whether the finder finds anything for the path.
    static BOOL Exists(const CString& path);
    const CExplorerItem* Selected();

    CSkinListBox* m_pSkinLBExplorer = nullptr;
    CSkinSlider* m_pScrollSlider = nullptr;
    CScrollLabel* m_pFolderLabel = nullptr;
    CArray<CExplorerItem, const CExplorerItem&> m_Items;
    CStringArray m_saPathList;
    CStringArray m_ExcludeFolders;
    CStringArray m_ExcludeFiles;
    int m_nFolderCount = 0;
    int m_nLastSel = -1;
};
