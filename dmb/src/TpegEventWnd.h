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
    // `navigation` reads the navigation window at each event (it may change at any time).
    using NavigationSource = HWND (*)();

    CTpegEventWnd(HWND owner, NavigationSource navigation) : m_hOwner(owner), m_pNavigation(navigation) {}
    CTpegEventWnd(const CTpegEventWnd&) = delete;
    CTpegEventWnd& operator=(const CTpegEventWnd&) = delete;

    BOOL CreateChild(CWnd* owner);

protected:
    void PostNcDestroy() override {}
    LRESULT OnTpegEvent(WPARAM code, LPARAM event);
    LRESULT OnTpegLog(WPARAM kind, LPARAM total);
    DECLARE_MESSAGE_MAP()

private:
    void Forward(int code, const TpegEvent& event);

    HWND m_hOwner;
    NavigationSource m_pNavigation;
};

// Registered with the decoder; called on its threads with the event window's handle.
void TpegEventCallback(HWND window, int code, TpegEvent* event);
void TpegLogCallback(HWND window, uint32_t kind, uint32_t total);
