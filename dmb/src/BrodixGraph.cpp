// Graph events, dynamic labels and slides.
#include <mutex>
#include <utility>

#include "BrodixShared.h"
#include "DMBContext.h"
#include "brodix/live_logic.h"

namespace {

using brodix::GraphAction;

// The label history is the process's; each receiver keeps its own index of the newest.
struct ProcessLabels {
    std::mutex lock;
    brodix::DlsHistory history;
};
ProcessLabels& Labels()
{
    static ProcessLabels labels;
    return labels;
}

// A slide object of the carousel is some kilobytes; a file beyond this is no slide.
constexpr DWORD kLargestSlideFile = 8u << 20;

}  // namespace

void CDMBContext::ResetDlsHistory()
{
    std::lock_guard lock(Labels().lock);
    Labels().history.Clear();
    m_nDlsIndex = 0;
}

void CDMBContext::ReadLabel()
{
    BYTE* block = m_pGraph->DlsBlock();
    if (!block) return;
    const std::u16string text =
        brodix::DlsText(std::span<const unsigned char, brodix::kDlsBlockBytes>(block, brodix::kDlsBlockBytes));
    // Zeroing the whole buffer first leaves no tail of a longer earlier label behind the new text.
    std::fill(std::begin(m_szDLS), std::end(m_szDLS), u'\0');
    std::copy(text.begin(), text.end(), m_szDLS);
    bool fresh;
    {
        std::lock_guard lock(Labels().lock);
        // Store uses this receiver's index against the shared history to decide whether the text
        // counts as fresh. Only a fresh text reaches the owner.
        fresh = Labels().history.Store(m_nDlsIndex, text);
    }
    // The post is made after the history lock is released. The owner fetches the text later
    // through GetDLS.
    if (fresh) PostMessage(m_hOwner, BRODIX_MSG_DMBDLS, 0, 0);
}

// Runs from OnGraphNotify with m_graphLock held. It stops and disconnects the graph before copying
// one parser parameter into another, then reconnects and runs it. After Run it puts m_lVolume back
// on the audio interface.
void CDMBContext::Reconfigure()
{
    CDMBGraph& graph = *m_pGraph;
    graph.Stop();
    graph.Disconnect();
    // Starts zeroed, so if the read leaves the buffer untouched, zeros are written as parameter 3.
    LONG values[2] = {0, 0};
    graph.GetParserParameter(19, values);
    graph.SetParserParameter(3, values);
    graph.Connect();
    graph.Run();
    if (m_pBA) m_pBA->put_Volume(m_lVolume);
}

// Allows one restart per kGraphRestartPeriodMs. A request inside the period only sets
// m_bRestartDue and arms a one-shot timer for the rest of the period. Example with a 5000 ms
// period: a restart at tick 10000 and a request at 11200 give since = 1200 and a 3800 ms timer.
// Returns true only when the graph was actually stopped and run.
bool CDMBContext::RestartGraph()
{
    std::lock_guard graphLock(m_graphLock);
    // Unsigned subtraction gives the right interval even when the tick counter wraps.
    const DWORD since = GetTickCount() - m_dwLastRestart;
    // m_bRestarted is false until the first restart, which has no earlier one to measure against.
    if (m_bRestarted && since < kGraphRestartPeriodMs) {
        m_bRestartDue = true;
        // Only one timer at a time. Further requests inside the period just keep the flag set.
        if (!m_nRestartTimer)
            m_nRestartTimer = timeSetEvent(kGraphRestartPeriodMs - since, 0, RestartTimer,
                                           reinterpret_cast<DWORD_PTR>(this), TIME_ONESHOT);
        return false;
    }
    m_bRestartDue = false;
    // A due restart with no graph only clears the flag.
    if (!m_pGraph) return false;
    m_pGraph->Stop();
    m_pGraph->Run();
    m_dwLastRestart = GetTickCount();
    m_bRestarted = true;
    return true;
}

// Runs on the multimedia timer's thread. RestartGraph takes m_graphLock again on this same thread,
// as it also does when called from OnGraphNotify.
void CDMBContext::RestartTimer(UINT timer, UINT, DWORD_PTR context, DWORD_PTR, DWORD_PTR)
{
    auto& c = *reinterpret_cast<CDMBContext*>(context);
    std::lock_guard graphLock(c.m_graphLock);
    // A cancel that came first has let this timer go.
    if (c.m_nRestartTimer != timer) return;
    // Cleared before calling RestartGraph, so a restart that still falls inside the period can arm
    // a fresh timer.
    c.m_nRestartTimer = 0;
    if (c.m_bRestartDue) c.RestartGraph();
}

// The handle is taken and the flag cleared under the lock, but the timer is killed after the lock
// is released. A callback that fires meanwhile finds m_nRestartTimer no longer its own and
// returns.
void CDMBContext::CancelRestart()
{
    UINT timer = 0;
    {
        std::lock_guard graphLock(m_graphLock);
        timer = std::exchange(m_nRestartTimer, 0u);
        m_bRestartDue = false;
    }
    if (timer) timeKillEvent(timer);
}

// Drains every queued graph event without waiting (timeout 0) and frees each event's parameters.
// It then acts on the action that ActionFor picks from the code, the graph kind and m_nWeakCount.
// Returns the last FreeEventParams result, or 0 when nothing was queued.
LONG CBrodix::OnGraphNotify(unsigned int, LONG)
{
    CDMBContext& c = *m_pContext;
    std::lock_guard graphLock(c.m_graphLock);
    // Notifications that arrive after StopDMBControl removed the graph are ignored.
    if (!c.m_pGraph || !c.m_pGraph->m_pME) return 0;
    CDMBGraph& graph = *c.m_pGraph;
    const bool television = graph.m_nKind == DMB_GRAPH_TV;
    LONG result = 0;
    LONG code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    while (graph.m_pME->GetEvent(&code, &param1, &param2, 0) == S_OK) {
        // Only the code is used, so the parameters are freed before acting on it.
        result = graph.m_pME->FreeEventParams(code, param1, param2);
        switch (brodix::ActionFor(code, television, c.m_nWeakCount)) {
        case GraphAction::Restart:
            // A service that ends at once completes again within this very loop: the period
            // between restarts is kept (RestartGraph).
            c.RestartGraph();
            break;
        case GraphAction::PostRun: PostMessage(c.m_hOwner, BRODIX_MSG_DMBRUN, 0, 0); break;
        case GraphAction::Reconfigure: c.Reconfigure(); break;
        case GraphAction::ReadLabel: c.ReadLabel(); break;
        case GraphAction::PostSlide: PostMessage(c.m_hOwner, BRODIX_MSG_DMBSLS, 0, 0); break;
        case GraphAction::PostLow: PostMessage(c.m_hOwner, BRODIX_MSG_DMBLOW, 0, 0); break;
        case GraphAction::PostHigh: PostMessage(c.m_hOwner, BRODIX_MSG_DMBHIGH, 0, 0); break;
        case GraphAction::None: break;
        }
    }
    return result;
}

// Decodes the slide only when the file was read whole and is no larger than kLargestSlideFile. The
// slide buffer, its fixed size and its 24 bits per pixel are replaced only when the decode yields
// a non-empty result, so a bad file keeps the previous slide. Returns 1 on success, else 0.
int CBrodix::DecodeMotBody()
{
    HANDLE file = CreateFile(u"\\MotBody.dat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    const DWORD size = GetFileSize(file, nullptr);
    std::vector<std::byte> bytes;
    DWORD read = 0;
    // Through the comma operator, resize runs only after the size checks pass, so a file that is
    // too large never allocates.
    const bool whole = size != INVALID_FILE_SIZE && size <= kLargestSlideFile &&
                       (bytes.resize(size), ReadFile(file, bytes.data(), size, &read, nullptr)) && read == size;
    CloseHandle(file);
    if (!whole) return 0;
    std::vector<uint8_t> slide = brodix::DecodeSlide(bytes);
    if (slide.empty()) return 0;
    CDMBContext& c = *m_pContext;
    c.m_slide = std::move(slide);
    c.m_nSlsWidth = brodix::kSlideWidth;
    c.m_nSlsHeight = brodix::kSlideHeight;
    c.m_nSlsBpp = 24;
    return 1;
}

void CBrodix::GetSLS(unsigned char** pixels, unsigned long* bitsPerPixel)
{
    CDMBContext& c = *m_pContext;
    // Points into m_slide. The pointer stays valid until the next successful DecodeMotBody moves a
    // new vector in. It is null when no slide has been decoded.
    if (pixels) *pixels = c.m_slide.empty() ? nullptr : c.m_slide.data();
    if (bitsPerPixel) *bitsPerPixel = c.m_nSlsBpp;
}

CString CBrodix::GetDLS()
{
    // The label buffer is written while graph events are handled, on whichever thread drains them.
    std::lock_guard graphLock(m_pContext->m_graphLock);
    return CString(m_pContext->m_szDLS);
}
