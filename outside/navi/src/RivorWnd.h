// The navigation program's one window, "Rivor": a plain map, the last key it got and the TPEG
// traffic data the shell's "TPEGSHELL" hands it. It speaks the navigation program's side of the
// shell's protocol: its load end and exit (NAVI_MESSAGE), a voice prompt's start and end, the
// width of its side panel (NIP_MESSAGE), multi mode when OzDMB asks for it, and the TPEG
// requests (OPEN when loaded, STATUS and INFO at intervals, CLOSE at exit). Everything it gets
// and does goes to the unit's debug log as "[RIVOR]..." lines.
#pragma once

#include <deque>
#include <string>

#include "RivorConfig.h"
#include "TpegRequest.h"
#include "ozafx.h"

class CRivorWnd : public CWnd {
public:
    explicit CRivorWnd(const rivor::RivorConfig& config) : m_config(config) {}

    BOOL CreateMain();

    // Places of the on-screen buttons (client coordinates).
    static const CRect kVoiceButton;
    static const CRect kPanelButton;
    static constexpr int kPanelWidth = 244;

protected:
    void PostNcDestroy() override {}

    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKeyUp(UINT key, UINT repeat, UINT flags);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnClose();
    void OnDestroy();
    BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
    LRESULT OnMultiModeRequest(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    enum Timer : UINT_PTR { kTimerLoadEnd = 1, kTimerStatus = 2, kTimerInfo = 3, kTimerVoice = 4 };

    void LoadEnd();
    void Exit();
    void KeyReceived(const char* edge, UINT key);
    // Sends a request to "TPEGSHELL" when it exists; OPEN first while none has reached it.
    void RequestTpeg(TpegRequest request);
    bool SendTpeg(TpegRequest request);
    void ShowTpeg(std::string line);
    // The navigation program that stops answering: its thread blocks for good.
    [[noreturn]] void Hang();
    void DrawMap(CDC& dc, const CRect& area);
    void DrawStatus(CDC& dc);

    rivor::RivorConfig m_config;
    bool m_bLoaded = false;
    bool m_bTpegOpen = false;
    bool m_bExiting = false;
    bool m_bSpeaking = false;
    bool m_bPanel = false;
    bool m_bMultiMode = false;
    std::string m_strLastKey = "-";
    std::deque<std::string> m_tpegLines;  // newest first
    CFont m_font;
};
