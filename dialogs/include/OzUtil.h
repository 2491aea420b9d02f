// OzUtil, the dialog library: the one message box of the whole unit, the progress dialog and the
// animated wait dialog. This is the only header a caller includes.
//
//     if (CMessageDlg::OzMessageBox(_T("삭제하시겠습니까?"), MSGBOX_QUESTION, this) == IDOK) ...
//
//     CWaitCurserDlg* wait = new CWaitCurserDlg(this);
//     wait->Create(IDD_WAITCURSERDLG, this);
//     ... the long step ...
//     wait->DestroyWindow();
//     delete wait;
#pragma once

#include <atomic>
#include <mutex>

#include "common.h"
#include "ozafx.h"

class CVelvix;

// Dialog templates of the library.
inline constexpr UINT IDD_PROGRESSDLG = 21000;
inline constexpr UINT IDD_MESSAGEDLG = 22000;
inline constexpr UINT IDD_WAITCURSERDLG = 23000;

// Controls of the message box: the text area of its skin, its two answers, and the input shield.
inline constexpr UINT IDC_MSG_TEXT = 10000;
inline constexpr UINT IDC_MSG_OK = 10002;
inline constexpr UINT IDC_MSG_CANCEL = 10003;
inline constexpr UINT IDC_MSG_SHIELD = 1234;

enum MsgBoxType : UINT {
    MSGBOX_CRITICAL = 0,
    MSGBOX_WARNING = 1,
    MSGBOX_INFORMATION = 2,
    MSGBOX_QUESTION = 3,           // OK and Cancel
    MSGBOX_QUESTION_TIMEOUT = 4,   // answers itself with IDOK after a 10-second countdown
    MSGBOX_CRITICAL_MODAL = 5,     // over a full-screen shield that swallows every other tap
    MSGBOX_WARNING_AUTOCLOSE = 6,  // no buttons, IDOK after 3 s
    MSGBOX_INFO_NOBUTTON = 7,      // no buttons, taps ignored: only a key, WM_CLOSE or the caller ends it
};

// The skinned message box "OzMessage". Only one is on screen in the whole unit: a new box closes
// the one that is open, in whatever program it is. A box of the same program ends with IDCANCEL;
// one of another program ends with IDABORT, as nobody answered it: its caller must not act as if
// the user had declined.
class CMessageDlg : public CDialog {
public:
    explicit CMessageDlg(CWnd* parent = nullptr);
    ~CMessageDlg() override;

    // Called before DoModal or Create.
    void SetMessage(CString text, UINT type);

    // A modal box with that parent: IDOK or IDCANCEL, IDABORT when another program's box closed
    // it (-1 when it could not be made or its parent went while it was open).
    static int OzMessageBox(CString text, int type, CWnd* parent);
    // The library's one modeless box, without parent; non-zero when it was made. It is never
    // destroyed as an object: its window ends with the program or OzMessageBoxModelessClose.
    static int OzMessageBoxModeless(CString text, int type);
    static void OzMessageBoxModelessClose();

    BOOL OnInitDialog() override;
    void OnCancel() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

    void OnOk();
    void OnTimer(UINT_PTR id);
    LRESULT OnOzMain(WPARAM wParam, LPARAM lParam);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnPaint();
    void OnClose();
    void OnDestroy();

    // The countdown of MSGBOX_QUESTION_TIMEOUT as the box shows it.
    static CString CountdownText(int seconds);
    // Sets the box topmost at its place and shows it, as it opens and whenever it is re-raised.
    void RaiseBox();
    // Every way the box ends goes through here.
    void End(int result);

    CVelvix* m_pSkin = nullptr;
    BOOL m_bReady = FALSE;
    CString m_strText;
    CRect m_rcText;
    // A box shown without SetMessage is a plain information box.
    UINT m_nType = MSGBOX_INFORMATION;
    int m_nSeconds = 0;
    CWnd* m_pShield = nullptr;

    DECLARE_MESSAGE_MAP()
};

// A skinned bar of blocks that grows with a percentage, named "progress". It shows itself only
// when its parent is the window of the program on top of the application stack; otherwise it
// stays hidden for its whole life and ignores SetRate.
class CProgressDlg : public CDialog {
public:
    explicit CProgressDlg(CWnd* parent = nullptr);
    // keepAudio non-zero: the dialog never switches the audio output.
    CProgressDlg(int keepAudio, CWnd* parent);
    ~CProgressDlg() override;

    // A fixed screen position instead of the centre; called before Create.
    void SetProgressPos(int x, int y);
    void SetRate(int percent);

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    int IsParentTop();

    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnDestroy();

    int m_nKeepAudio = 0;
    int m_nShown = 0;
    int m_nPosX = 0;
    int m_nPosY = 0;
    CVelvix* m_pSkin = nullptr;
    int m_nBlocks = 0;
    CImageLoader m_imgBlock;
    int m_nCentred = 1;

    DECLARE_MESSAGE_MAP()
};

// The 99 × 99 wait symbol "waitcurser", animated by a thread of its own so that it moves while
// the program's user-interface thread is busy.
class CWaitCurserDlg : public CDialog {
public:
    explicit CWaitCurserDlg(CWnd* parent = nullptr);
    CWaitCurserDlg(int keepAudio, CWnd* parent);
    ~CWaitCurserDlg() override;

    static constexpr int kFrames = 9;

    // The drawing thread: a frame about every 100 ms until the dialog is destroyed.
    static DWORD ThreadDraw(LPVOID dialog);
    // Makes the frame current and draws it at 0, 0, if its picture is loaded.
    void DrawImage(int frame);

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnDestroy();

    CImageLoader m_imgFrames[kFrames];
    std::atomic<int> m_nFrame{0};
    int m_nKeepAudio = 0;
    // Non-zero: the drawing thread goes on; the thread sets it back to 1 when it stops. One flag
    // per dialog, so that two wait dialogs of one process never stop each other's thread.
    std::atomic<int32_t> m_nRun{0};
    HANDLE m_hThread = nullptr;
    // Set by the destruction, so that the thread ends at once instead of after its step (which a
    // manual unit clock would hold up until it moves).
    HANDLE m_hStop = nullptr;
    // The two threads never draw a frame picture at the same time.
    std::mutex m_drawLock;

    DECLARE_MESSAGE_MAP()
};
