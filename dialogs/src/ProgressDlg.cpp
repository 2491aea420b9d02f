// CProgressDlg: the skinned bar of blocks, shown only above the program on top of the stack.
#include <algorithm>

#include "AppState.h"
#include "AppVocabulary.h"
#include "OzUtil.h"
#include "OzUtilSkin.h"
#include "Velvix.h"

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 480;

// The blocks sit in the track of the skin at x = 10 + 9 i, y = 13.
constexpr int kFirstBlockX = 10;
constexpr int kBlockPitch = 9;
constexpr int kBlockY = 13;

// The stored stack is read into a buffer of this many bytes, zero-filled.
constexpr size_t kStackBytes = 2048;

int BlocksFor(int percent) { return std::min(percent, 100) / 3 + 2; }

}  // namespace

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(CWnd* parent) : CProgressDlg(0, parent) {}

CProgressDlg::CProgressDlg(int keepAudio, CWnd* parent) : CDialog(IDD_PROGRESSDLG, parent), m_nKeepAudio(keepAudio) {}

CProgressDlg::~CProgressDlg()
{
    // Destroyed here, so that the audio output comes back even when the caller skipped
    // DestroyWindow.
    if (m_hWnd) DestroyWindow();
}

void CProgressDlg::SetProgressPos(int x, int y)
{
    m_nPosX = x;
    m_nPosY = y;
    m_nCentred = 0;
}

BOOL CProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_nShown = IsParentTop();
    if (!m_nShown) {
        ShowWindow(SW_HIDE);
        return TRUE;
    }
    SetWindowText(kProgressWindowName);
    if (!m_nKeepAudio) CCommon::SetAudioOutput(0);

    m_pSkin = new CVelvix(this);
    m_pSkin->Load(ozutil::SkinPath(_T("progressive.TPL")));

    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    const int height = client.Height();
    if (m_nCentred) {
        SetWindowPos(&wndTopMost, (kScreenWidth - width) / 2, (kScreenHeight - height) / 2, width, height,
                     SWP_SHOWWINDOW);
    } else {
        SetWindowPos(&wndTopMost, m_nPosX, m_nPosY, width, height, SWP_SHOWWINDOW);
    }

    m_imgBlock.Init(m_hWnd);
    m_imgBlock.LoadFile(ozutil::SkinPath(_T("img\\progressbt.bmp")));
    return TRUE;
}

void CProgressDlg::DoDataExchange(CDataExchange*) {}

int CProgressDlg::IsParentTop()
{
    WCHAR stack[kStackBytes / sizeof(WCHAR)] = {};
    if (!CCommon::ReadSetting(SETTING_MAIN_APPSTATE, 1, stack)) wcscpy(stack, _T("0;"));
    // The buffer's last unit stays 0 whatever the store gave.
    stack[std::size(stack) - 1] = 0;
    // The last entry as written: a damaged one names no parent, rather than the one below it.
    const std::u16string_view expected = AppFrontWindowName(LastAppStateEntry(stack));
    if (expected.empty() || !m_pParentWnd || !::IsWindow(m_pParentWnd->m_hWnd)) return 0;

    // The whole title must be the name: a longer one that merely begins with it is another window.
    WCHAR title[64] = {};
    const int length = ::GetWindowText(m_pParentWnd->m_hWnd, title, static_cast<int>(std::size(title)));
    return std::u16string_view(title, static_cast<size_t>(std::max(length, 0))) == expected ? 1 : 0;
}

void CProgressDlg::SetRate(int percent)
{
    if (!m_nShown) return;
    const int blocks = BlocksFor(percent);
    if (blocks == m_nBlocks) return;
    m_nBlocks = blocks;
    Invalidate(FALSE);
    UpdateWindow();
}

void CProgressDlg::OnPaint()
{
    CPaintDC dc(this);
    if (!m_nShown) return;

    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    CBitmap* oldBitmap = memory.SelectObject(&canvas);

    if (m_pSkin) m_pSkin->Draw(&memory, nullptr);
    for (int i = 0; i < m_nBlocks; ++i) m_imgBlock.Draw(memory, kFirstBlockX + kBlockPitch * i, kBlockY);

    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(oldBitmap);
}

BOOL CProgressDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CProgressDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // Also a dialog that never showed switches the output on: the caller's busy step is over.
    if (!m_nKeepAudio) CCommon::SetAudioOutput(1);
    if (m_nShown) {
        m_imgBlock.Release();
        delete m_pSkin;
        m_pSkin = nullptr;
    }
}
