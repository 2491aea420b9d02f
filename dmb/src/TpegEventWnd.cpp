#include "TpegEventWnd.h"

#include <condition_variable>
#include <mutex>
#include <set>

#include "BrodixShared.h"
#include "brodix/TpegChoice.h"

namespace {

constexpr UINT kEventWindowId = 1000;

// An event on its way from the decoder's thread to the window. The decoder's thread waits for
// its handling, as a send would; but the user-interface thread may stop the decoder from inside
// that very handling (another program's send served while the forwarding waits), and then
// neither would go on: a stop releases the decoder's thread.
struct PendingEvent {
    int code;
    TpegEvent* event;
    bool taken = false;
    bool done = false;
};

std::mutex g_pendingLock;
std::condition_variable g_pendingChanged;
std::set<PendingEvent*> g_pending;
bool g_stopping = false;

}  // namespace

void TpegEventsStopping(bool stopping)
{
    {
        std::lock_guard lock(g_pendingLock);
        g_stopping = stopping;
    }
    g_pendingChanged.notify_all();
}

BEGIN_MESSAGE_MAP(CTpegEventWnd, CWnd)
    ON_MESSAGE(WM_TPEG_EVENT, OnTpegEvent)
    ON_MESSAGE(WM_TPEG_LOG, OnTpegLog)
END_MESSAGE_MAP()

BOOL CTpegEventWnd::CreateChild(HWND owner)
{
    m_hOwner = owner;
    return CreateEx(0, nullptr, u"", WS_CHILD, 0, 0, 0, 0, owner,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(kEventWindowId)));
}

LRESULT CTpegEventWnd::OnTpegEvent(WPARAM, LPARAM lParam)
{
    auto* pending = reinterpret_cast<PendingEvent*>(lParam);
    int code = 0;
    TpegEvent* event = nullptr;
    {
        std::lock_guard lock(g_pendingLock);
        // One its decoder thread already took back (a stop) is gone.
        if (!g_pending.contains(pending) || pending->taken) return 1;
        pending->taken = true;
        code = pending->code;
        event = pending->event;
    }
    // The record stays the decoder's until it is completed, also when a stop entered from
    // inside the forwarding (a send to this thread while it waits) released its thread.
    Forward(code, *event);
    TTBEventComplete(event, code);
    {
        std::lock_guard lock(g_pendingLock);
        if (g_pending.contains(pending)) pending->done = true;
    }
    g_pendingChanged.notify_all();
    return 1;
}

LRESULT CTpegEventWnd::OnTpegLog(WPARAM, LPARAM) { return 1; }

void CTpegEventWnd::Forward(int code, const TpegEvent& event)
{
    const std::optional<uint32_t> kind = brodix::TpegDataKindOf(code);
    if (!kind) return;
    const HWND navigation = reinterpret_cast<HWND>(static_cast<uintptr_t>(SharedLoad(Shared().hNaviWnd)));
    if (!navigation) return;
    COPYDATASTRUCT block{*kind, event.length, const_cast<uint8_t*>(event.data)};
    DWORD_PTR result = 0;
    ::SendMessageTimeout(navigation, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hOwner), reinterpret_cast<LPARAM>(&block),
                         SMTO_ABORTIFHUNG, kTpegForwardTimeoutMs, &result);
}

void TpegEventCallback(HWND window, int code, TpegEvent* event)
{
    PendingEvent pending{code, event};
    std::unique_lock lock(g_pendingLock);
    if (g_stopping) {
        lock.unlock();
        TTBEventComplete(event, code);
        return;
    }
    g_pending.insert(&pending);
    lock.unlock();
    const bool posted =
        ::PostMessage(window, WM_TPEG_EVENT, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(&pending)) != FALSE;
    lock.lock();
    if (posted) g_pendingChanged.wait(lock, [&] { return pending.done || g_stopping; });
    g_pending.erase(&pending);
    // A handler that took it completes it.
    const bool completeHere = !pending.taken;
    lock.unlock();
    if (completeHere) TTBEventComplete(event, code);
}

void TpegLogCallback(HWND window, uint32_t kind, uint32_t total) { ::SendMessage(window, WM_TPEG_LOG, kind, total); }
