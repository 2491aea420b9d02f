#include "TpegEventWnd.h"

#include "BrodixShared.h"
#include "brodix/TpegChoice.h"

namespace {
constexpr UINT kEventWindowId = 1000;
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

LRESULT CTpegEventWnd::OnTpegEvent(WPARAM code, LPARAM event)
{
    auto* record = reinterpret_cast<TpegEvent*>(event);
    if (!record) return 1;
    Forward(static_cast<int>(code), *record);
    TTBEventComplete(record, static_cast<int>(code));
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
    ::SendMessageTimeout(navigation, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hOwner),
                         reinterpret_cast<LPARAM>(&block), SMTO_ABORTIFHUNG, kTpegForwardTimeoutMs, &result);
}

void TpegEventCallback(HWND window, int code, TpegEvent* event)
{
    ::SendMessage(window, WM_TPEG_EVENT, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(event));
}

void TpegLogCallback(HWND window, uint32_t kind, uint32_t total)
{
    ::SendMessage(window, WM_TPEG_LOG, kind, total);
}
