// CTpegEventWnd: the hidden child window that receives the TPEG decoder's events on the owner's
// user-interface thread and forwards each message to the navigation program.
#pragma once

#include "ozafx.h"
#include "tpegdec/tpegdec.h"

inline constexpr UINT WM_TPEG_EVENT = WM_USER + 5301;
inline constexpr UINT WM_TPEG_LOG = WM_USER + 5302;

// A hung navigation program would otherwise hold the shell's user-interface thread, and the
// decoder's thread behind it; its message is dropped after this.
inline constexpr UINT kTpegForwardTimeoutMs = 2000;

class CTpegEventWnd : public CWnd {
public:
    CTpegEventWnd() = default;
    CTpegEventWnd(const CTpegEventWnd&) = delete;
    CTpegEventWnd& operator=(const CTpegEventWnd&) = delete;

    // A hidden child of `owner`, whose handle goes out as the sender of the forwarded data.
    BOOL CreateChild(HWND owner);

    HWND m_hOwner = nullptr;

protected:
    LRESULT OnTpegEvent(WPARAM code, LPARAM event);
    LRESULT OnTpegLog(WPARAM kind, LPARAM total);
    DECLARE_MESSAGE_MAP()

private:
    void Forward(int code, const TpegEvent& event);
};

// Around a stop of the decoder: events not yet taken by the window are completed unforwarded.
void TpegEventsStopping(bool stopping);

// Registered with the decoder; called on its threads with the event window's handle.
void TpegEventCallback(HWND window, int code, TpegEvent* event);
void TpegLogCallback(HWND window, uint32_t kind, uint32_t total);
