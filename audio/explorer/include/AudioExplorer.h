// CAudioExplorer: OzAudio's play list on the browsing core. It shows MP3 and WMA files only, folders
// in white and files in black, the folder in a scroll label; it opens a stored path as deep as it
// exists, selecting the stored file, and tells a second tap on the same row from a first.
#pragma once

#include "FolderBrowser.h"

class CScrollLabel;

class CAudioExplorer : public CFolderBrowser {
public:
    CAudioExplorer();
    ~CAudioExplorer() override;

    void Init();
    void SetFolderLabel(CScrollLabel* label);
    void Clear();

    BOOL LoadExplorer(const CString& path, const CString& select);
    BOOL OpenPath(const CString& path);
    void GoUp();
    BOOL OpenSelected();
    // Whether the selection is the row recorded last; records it, and moves the slider to it.
    BOOL OnSelChangeLstExplorer(BOOL flag);

    int GetLastSelection() const { return m_nLastSel; }
    int FindNextFileRow();
    int GetSelectedFileType();
    BOOL IsOnSDCard() const;
    BOOL IsOnRemovableDisk() const;

protected:
    BOOL LoadFolder(const CString& path) override { return LoadExplorer(path, _T("")); }
    BOOL ShowsFile(const CString& name) const override;
    void SelectionMoved() override { OnSelChangeLstExplorer(TRUE); }

private:
    BOOL IsOnMedium(LPCTSTR medium) const;
    // Whether the finder finds anything for the path.
    static BOOL Exists(const CString& path);

    CScrollLabel* m_pFolderLabel = nullptr;
    int m_nLastSel = -1;
};
