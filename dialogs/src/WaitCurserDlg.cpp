// CWaitCurserDlg: the wait symbol, drawn frame by frame by a thread of its own.
#include "OzUtil.h"
#include "OzUtilSkin.h"

namespace {

// The 99-pixel square at 350, 190 sits in the middle of an 800 × 480 screen: (800 − 99) / 2 rounds
// down to 350 and (480 − 99) / 2 to 190.
constexpr int kX = 350;
constexpr int kY = 190;
constexpr int kSize = 99;

// A frame stays this many steps of 10 ms.
constexpr int kStepsPerFrame = 10;
constexpr DWORD kStepMs = 10;

// Frame numbers start at 0 but file names at 01: frame 0 loads loading_40_01.bmp.
CString FramePath(int frame)
{
    CString name;
    name.Format(_T("img\\wait\\loading_40_%02d.bmp"), frame + 1);
    return ozutil::SkinPath(name);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWaitCurserDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CWaitCurserDlg::CWaitCurserDlg(CWnd* parent) : CWaitCurserDlg(0, parent) {}

CWaitCurserDlg::CWaitCurserDlg(int keepAudio, CWnd* parent)
    : CDialog(IDD_WAITCURSERDLG, parent), m_nKeepAudio(keepAudio)
{}

CWaitCurserDlg::~CWaitCurserDlg()
{
    // Destroyed here, so that the drawing thread has stopped before the frames go.
    if (m_hWnd) DestroyWindow();
}

BOOL CWaitCurserDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The audio is off while the symbol shows, unless keepAudio is set; OnDestroy switches it back
    // on under the same test.
    if (!m_nKeepAudio) CCommon::SetAudioOutput(0);
    SetWindowText(_T("waitcurser"));
    SetWindowPos(&wndTopMost, kX, kY, kSize, kSize, SWP_SHOWWINDOW);
    for (int i = 0; i < kFrames; ++i) {
        m_imgFrames[i].Init(m_hWnd);
        m_imgFrames[i].LoadFile(FramePath(i));
    }
    m_nRun = 1;
    // The event is manual-reset and starts unsignalled, so once OnDestroy sets it, every later
    // wait in the thread returns at once.
    m_hStop = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The thread starts only after all frames are loaded, because it draws its first frame
    // straight away.
    m_hThread = ::CreateThread(nullptr, 0, &CWaitCurserDlg::ThreadDraw, this, 0, nullptr);
    if (m_hThread) ::SetThreadPriority(m_hThread, THREAD_PRIORITY_NORMAL);
    return TRUE;
}

void CWaitCurserDlg::DoDataExchange(CDataExchange*) {}

DWORD CWaitCurserDlg::ThreadDraw(LPVOID dialog)
{
    auto* self = static_cast<CWaitCurserDlg*>(dialog);
    int frame = 0;
    while (self->m_nRun != 0) {
        self->DrawImage(frame);
        frame = frame == kFrames - 1 ? 0 : frame + 1;
        // m_nRun is checked before each 10 ms step, so a stop is noticed within one step rather
        // than after a whole frame.
        for (int step = 0; step < kStepsPerFrame; ++step) {
            if (self->m_nRun == 0) {
                self->m_nRun = 1;
                return 0;
            }
            if (self->m_hStop)
                ::WaitForSingleObject(self->m_hStop, kStepMs);
            else
                ::Sleep(kStepMs);
        }
    }
    self->m_nRun = 1;
    return 0;
}

void CWaitCurserDlg::DrawImage(int frame)
{
    if (frame < 0 || frame >= kFrames) return;
    m_nFrame = frame;
    // The lock is shared with OnPaint, so the thread's drawing and a repaint never draw at the
    // same time.
    std::lock_guard guard(m_drawLock);
    if (!m_imgFrames[frame].IsLoaded()) return;
    const HDC dc = ::GetDC(m_hWnd);
    if (!dc) return;
    m_imgFrames[frame].Draw(dc, 0, 0);
    ::ReleaseDC(m_hWnd, dc);
}

void CWaitCurserDlg::OnPaint()
{
    CPaintDC dc(this);
    std::lock_guard guard(m_drawLock);
    const int frame = m_nFrame;
    if (m_imgFrames[frame].IsLoaded()) m_imgFrames[frame].Draw(dc, 0, 0);
}

BOOL CWaitCurserDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CWaitCurserDlg::OnDestroy()
{
    // m_nRun is cleared and the event set before the join below, so the thread stops at its next
    // step.
    m_nRun = 0;
    if (m_hStop) ::SetEvent(m_hStop);
    if (!m_nKeepAudio) CCommon::SetAudioOutput(1);
    // The thread's end is its acknowledgement: no frame is drawn once this returns. A dialog
    // whose thread never started has nothing to wait for.
    if (m_hThread) {
        ::WaitForSingleObject(m_hThread, INFINITE);
        ::CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    if (m_hStop) {
        ::CloseHandle(m_hStop);
        m_hStop = nullptr;
    }
    // The frames are released only after the thread has ended, so no frame is drawn from a
    // released picture.
    for (CImageLoader& picture : m_imgFrames) picture.Release();
    CDialog::OnDestroy();
}
