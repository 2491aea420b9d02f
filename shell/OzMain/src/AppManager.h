// The application manager: the stack of running programs, the close-then-run sequence with its
// conflict table, the window order after every change, and the recovery after a restart.
#pragma once

#include <vector>

#include "ozafx.h"

class COzMainDlg;

class CAppManager {
public:
    CAppManager();
    virtual ~CAppManager();

    int AddApp(int id);
    int RemoveApp(int id);
    int GetTopApp() const;
    int GetPrevApp() const;
    int GetAppAt(int position) const;
    int GetAppCount() const;
    void SaveAppState();

    void RunApp(int id, const CString& args);
    void CollectConflicts(int id, std::vector<int>& list) const;
    void BeginRun(const std::vector<int>& list, int id, const CString& args);
    void CloseNextConflict();
    void StartApp(int id, const CString& args);
    void OrderApp();
    // OzDMB beside the navigation program: its window in front, a moment after the navigation
    // program's (the dialog's timer).
    void OnPipFront();
    int GetPipMode(int id) const;
    void ClosePopupWindows();
    // Starts the navigation program again with the launcher bar put away, or tells everyone it
    // has gone when its file is missing. Needs nothing of the dialog.
    void RivorReExe();

    // The rear view begins and ends (AppBackView.cpp). The waits for a closing program and for
    // OzDMB's window are bounded; past them the decision is taken as if the wait were over.
    void OnBackView();
    void OffBackView();
    DWORD m_dwBackViewWait = 0;
    BOOL m_bBackViewWaiting = FALSE;

    // Recovery.
    BOOL LoadAppState();
    void NextRecoveryApp();
    void ExeRecoveryApp(int id);

    // Watchdogs: a closing program whose window went away counts as closed, one that stays past
    // the limit is passed over; stacked programs whose windows vanished leave the stack.
    void CheckClosing();
    // Stacked programs whose windows are gone (the navigation program while it loads excepted).
    std::vector<int> VanishedApps() const;
    // Takes them off the stack without further ado; TRUE when the stack changed.
    BOOL DropVanishedApps();
    // The navigation program's load report is due (the shell's own stands in for it): if it
    // never made a window, it leaves the stack.
    void OnNaviLoadDue();
    BOOL IsRunPending() const { return m_bRunPending; }

    std::vector<int> m_RecoveryList;
    std::vector<int> m_CloseList;
    size_t m_nRecoveryIndex = 0;
    size_t m_nCloseIndex = 0;
    int m_nPendingApp = 0;
    BOOL m_bRecovery = FALSE;
    BOOL m_bRunPending = FALSE;
    CString m_strPendingArgs;
    std::vector<int> m_AppStack;
    BOOL m_bNaviVisible = FALSE;
    BOOL m_bDMBRecoveryOn = FALSE;
    int m_nBackViewCloseApp = 0;
    // The navigation program entered the stack before its window exists.
    BOOL m_bNaviLoading = FALSE;

private:
    COzMainDlg* Dialog() const;
    // The program a close request went to, and the unit time it was asked.
    int m_nClosingApp = -1;
    DWORD m_dwCloseAsked = 0;
};
