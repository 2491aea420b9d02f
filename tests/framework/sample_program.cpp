// A small framework program for the end-to-end tests: an 800 × 480 main dialog, run modally,
// holding a list, a button and an edit. It writes what reaches its handlers, one line each, to
// the log file its command line names ("<log> [<title>]"); a second start with the same title
// hands over to the first and ends.
#include <fstream>
#include <string>

#include "RegisteredMessages.h"
#include "oz/base/utf.h"
#include "ozafx.h"

namespace {

constexpr UINT IDD_SAMPLE = 102;
constexpr UINT IDC_LIST = 1000;
constexpr UINT IDC_QUIT = 1001;
constexpr UINT IDC_NUMBER = 1002;
constexpr UINT IDC_CAPTION = 1003;

// clang-format off
const AfxDialogTemplates g_templates{
    {IDD_SAMPLE, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 480, u"OzSample", nullptr, 0,
     {
         {u"LISTBOX", u"", IDC_LIST, WS_VISIBLE | WS_BORDER | LBS_NOTIFY | LBS_HASSTRINGS, 0, 20, 20, 360, 300},
         {u"BUTTON", u"Quit", IDC_QUIT, WS_VISIBLE | BS_PUSHBUTTON, 0, 420, 20, 200, 60},
         {u"EDIT", u"", IDC_NUMBER, WS_VISIBLE | WS_BORDER | ES_NUMBER | ES_CENTER, 0, 420, 120, 200, 40},
         {u"STATIC", u"Framework sample", IDC_CAPTION, WS_VISIBLE | SS_CENTER, 0, 420, 200, 360, 40},
     }},
};
// clang-format on

std::ofstream g_log;
std::u16string g_title = u"OzSample";

void Log(const std::string& line)
{
    g_log << line << std::endl;  // flushed: the test reads it while the program runs
}

class CSampleDlg : public CDialog {
public:
    CSampleDlg() : CDialog(IDD_SAMPLE) {}

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetWindowText(g_title.c_str());
        m_list.SubclassDlgItem(IDC_LIST, this);
        for (const char16_t* name : {u"Alpha", u"Beta", u"Gamma"}) m_list.AddString(name);
        Log("ready");
        return TRUE;
    }
    void OnListSelChange() { Log("list 1 " + std::to_string(m_list.GetCurSel())); }
    void OnListDblClk() { Log("list 2 " + std::to_string(m_list.GetCurSel())); }
    void OnQuit()
    {
        Log("quit");
        PostQuitMessage(0);
    }
    void OnNumberChange()
    {
        CString text;
        GetDlgItemText(IDC_NUMBER, text);
        Log("edit " + oz::ToUtf8(oz::WideView(text.GetString())));
    }
    LRESULT OnKeyDown(WPARAM wParam, LPARAM)
    {
        Log("keydown " + std::to_string(wParam));
        return static_cast<LRESULT>(wParam) + 1;
    }
    LRESULT OnActive(WPARAM wParam, LPARAM)
    {
        Log("active " + std::to_string(wParam));
        SetForegroundWindow();
        return 1;
    }

    CListBox m_list;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSampleDlg, CDialog)
    ON_LBN_SELCHANGE(IDC_LIST, OnListSelChange)
    ON_LBN_DBLCLK(IDC_LIST, OnListDblClk)
    ON_BN_CLICKED(IDC_QUIT, OnQuit)
    ON_EN_CHANGE(IDC_NUMBER, OnNumberChange)
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnKeyDown)
    ON_REGISTERED_MESSAGE(WM_OZ_ACTIVE, OnActive)
END_MESSAGE_MAP()

class CSampleApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        // "<log> [<title>]"
        const std::string line = oz::ToUtf8(oz::WideView(m_lpCmdLine ? m_lpCmdLine : u""));
        const size_t blank = line.find(' ');
        g_log.open(line.substr(0, blank), std::ios::app);
        if (blank != std::string::npos) g_title = oz::ToUtf16(line.substr(blank + 1));

        if (const HWND first = ::FindWindow(nullptr, g_title.c_str())) {
            Log("handed over " + std::to_string(::SendMessage(first, WM_OZ_ACTIVE, 1, 0)));
            return FALSE;
        }
        CSampleDlg dialog;
        m_pMainWnd = &dialog;
        const INT_PTR result = dialog.DoModal();
        m_pMainWnd = nullptr;
        Log("ended " + std::to_string(result));
        return FALSE;
    }
};

CSampleApp theApp;

}  // namespace
