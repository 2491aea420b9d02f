// A program of the unit for the dialog library's tests: an 800 × 480 main dialog, titled with the
// command line, that opens the library's dialogs when the test sends it a command
// (ProbeCommand), and writes what happens, one line each, to "<title>.log" in its working folder.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "OzUtil.h"
#include "oz/base/utf.h"
#include "ozcom.h"
#include "probe_commands.h"

using namespace oz::test::probe;

namespace {

constexpr UINT IDD_PROBE = 100;

const AfxDialogTemplates g_templates{
    {IDD_PROBE, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 480, _T(""), nullptr, 0, {}},
};

std::ofstream g_log;
std::u16string g_title = u"OzMain";

void Log(const std::string& line)
{
    g_log << line << std::endl;  // flushed: the test reads it while the program runs
}

// The text as one log line: its line breaks written as '|'.
std::string OneLine(const CString& text)
{
    std::string line = oz::ToUtf8(oz::WideView(text.GetString()));
    for (char& c : line)
        if (c == '\n') c = '|';
    return line;
}

// A box that tells every text it paints, as the shell's own countdown box is built.
class CLoggingMessageDlg : public CMessageDlg {
public:
    using CMessageDlg::CMessageDlg;

protected:
    void OnPaintLogged()
    {
        if (m_bReady) Log("paint " + OneLine(m_strText));
        CMessageDlg::OnPaint();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLoggingMessageDlg, CMessageDlg)
    OZ_AFX_ENTRY(Message, WM_PAINT, 0, 0, 0, nullptr, OZ_AFX_THIS->OnPaintLogged(); return 0;)
END_MESSAGE_MAP()

// A progress dialog that tells every paint.
class CLoggingProgressDlg : public CProgressDlg {
public:
    using CProgressDlg::CProgressDlg;

protected:
    void OnPaintLogged()
    {
        Log("progress paint");
        CProgressDlg::OnPaint();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLoggingProgressDlg, CProgressDlg)
    OZ_AFX_ENTRY(Message, WM_PAINT, 0, 0, 0, nullptr, OZ_AFX_THIS->OnPaintLogged(); return 0;)
END_MESSAGE_MAP()

// A program's own wait dialog whose initialisation leaves the base out: no drawing thread.
class CThreadlessWaitDlg : public CWaitCurserDlg {
public:
    using CWaitCurserDlg::CWaitCurserDlg;
    BOOL OnInitDialog() override
    {
        SetWindowText(_T("waitcurser"));
        return TRUE;
    }
};

class CProbeDlg : public CDialog {
public:
    CProbeDlg() : CDialog(IDD_PROBE) {}

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetWindowText(g_title.c_str());
        Log("ready");
        return TRUE;
    }
    void OnDestroy()
    {
        m_waits.clear();
        m_progress.reset();
        CDialog::OnDestroy();
    }
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnPaint()
    {
        CPaintDC dc(this);
        CBrush fill(kBackground);
        CRect client;
        GetClientRect(&client);
        dc.FillRect(&client, &fill);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message > WM_APP && message <= MessageOf(ProbeCommand::Busy))
            return Command(static_cast<ProbeCommand>(message - WM_APP), wParam, lParam);
        return CDialog::WindowProc(message, wParam, lParam);
    }

    LRESULT Command(ProbeCommand command, WPARAM wParam, LPARAM lParam)
    {
        switch (command) {
        case ProbeCommand::Box:
            Log("result " + std::to_string(CMessageDlg::OzMessageBox(kText, static_cast<int>(wParam), this)));
            return 0;
        case ProbeCommand::Countdown: {
            CLoggingMessageDlg box(this);
            box.SetMessage(kText, MSGBOX_QUESTION_TIMEOUT);
            Log("result " + std::to_string(box.DoModal()));
            return 0;
        }
        case ProbeCommand::Bare: {
            CMessageDlg box(this);
            Log("result " + std::to_string(box.DoModal()));
            return 0;
        }
        case ProbeCommand::Modeless: return CMessageDlg::OzMessageBoxModeless(kText, static_cast<int>(wParam));
        case ProbeCommand::ModelessClose: CMessageDlg::OzMessageBoxModelessClose(); return 0;
        case ProbeCommand::Progress:
            m_progress = std::make_unique<CLoggingProgressDlg>(static_cast<int>(wParam), this);
            if (lParam) m_progress->SetProgressPos(0, 0);
            m_progress->Create(IDD_PROGRESSDLG, this);
            return m_progress->IsWindowVisible();
        case ProbeCommand::Rate:
            if (m_progress) m_progress->SetRate(static_cast<int>(wParam));
            return 0;
        case ProbeCommand::ProgressEnd:
            if (m_progress) m_progress->DestroyWindow();
            m_progress.reset();
            return 0;
        case ProbeCommand::Wait: {
            std::unique_ptr<CWaitCurserDlg> wait;
            if (wParam) {
                wait = std::make_unique<CThreadlessWaitDlg>(this);
            } else {
                wait = std::make_unique<CWaitCurserDlg>(this);
            }
            wait->Create(IDD_WAITCURSERDLG, this);
            m_waits.push_back(std::move(wait));
            return static_cast<LRESULT>(m_waits.size() - 1);
        }
        case ProbeCommand::WaitEnd:
            if (wParam < m_waits.size() && m_waits[wParam]) {
                m_waits[wParam]->DestroyWindow();
                m_waits[wParam].reset();
            }
            Log("wait destroyed " + std::to_string(wParam));
            return 0;
        case ProbeCommand::Busy: {
            // The test holds the mutex while the program is to stay busy.
            const HANDLE busy = ::CreateMutex(nullptr, FALSE, kBusyMutex);
            Log("busy");
            ::WaitForSingleObject(busy, INFINITE);
            ::ReleaseMutex(busy);
            ::CloseHandle(busy);
            Log("idle");
            return 0;
        }
        }
        return 0;
    }

    std::unique_ptr<CProgressDlg> m_progress;
    std::vector<std::unique_ptr<CWaitCurserDlg>> m_waits;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeDlg, CDialog)
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

class CProbeApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        if (m_lpCmdLine && *m_lpCmdLine) g_title = m_lpCmdLine;
        g_log.open(oz::ToUtf8(g_title) + ".log", std::ios::app);

        // As every program of the unit: the picture classes need COM on the thread.
        ::CoInitializeEx(nullptr, 0);
        CProbeDlg dialog;
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
    int ExitInstance() override
    {
        ::CoUninitialize();
        return CWinApp::ExitInstance();
    }
};

CProbeApp theApp;

}  // namespace
