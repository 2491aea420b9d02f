// CFileExplorer: one of the file manager's panes, the file face of the browsing core. Every file
// shows, folders in yellow; the folder and detail captions follow the selection; it opens,
// deletes, copies and moves the selected entry.
#pragma once

#include "FolderBrowser.h"

class CCaptionLabel;

class CFileExplorer : public CFolderBrowser {
public:
    CFileExplorer();
    ~CFileExplorer() override;

    void Init();
    void SetFolderLabel(CCaptionLabel* label) { m_pFolderLabel = label; }
    void SetDetailLabel(CCaptionLabel* label) { m_pDetailLabel = label; }

    BOOL LoadExplorer(const CString& path);
    void Clear();
    BOOL Refresh();
    BOOL GoUp();

    void SelectFromSlider();

    // The operations. Each message box they show goes through the dialog's box function.
    BOOL OpenItem();
    CString DeleteSelected();
    BOOL CopySelectedTo(const CString& target);
    BOOL MoveSelectedTo(const CString& target);
    int GetFileKind();
    static BOOL DeleteTree(const CString& path);
    void ShowDetail(BOOL updateSlider);

protected:
    BOOL LoadFolder(const CString& path) override { return LoadExplorer(path); }
    BOOL ShowsFile(const CString&) const override { return TRUE; }
    void SelectionMoved() override { ShowDetail(TRUE); }

private:
    // Copies the selection into target through the shell; TRUE when the whole entry arrived.
    BOOL CopyThroughShell(const CBrowserItem& item, const CString& target);
    void SelectAfterRefresh(int index);

    CCaptionLabel* m_pFolderLabel = nullptr;
    CCaptionLabel* m_pDetailLabel = nullptr;
};

// The box function the panes show their messages with (the dialog's, so that its busy flag is
// set around them); returns the box's answer.
using ExplorerMessageBox = int (*)(const CString& text, int type);
void SetExplorerMessageBox(ExplorerMessageBox box);
