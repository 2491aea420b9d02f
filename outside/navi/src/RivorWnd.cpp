/*
 * Runs the window as timers and message handlers around a few flags: CreateMain starts the load
 * timer, LoadEnd announces the load, opens TPEG and starts the repeating STATUS and INFO timers,
 * and Exit kills every timer, closes TPEG and destroys the window, which ends the message loop.
 * Replies and data come back through OnCopyData, and the lines, key and flags the handlers set are
 * what OnPaint draws.
 */
#include "RivorWnd.h"

#include <cstdio>
#include <span>
#include <vector>

#include "AppVocabulary.h"
#include "RivorLog.h"
#include "oz/base/utf.h"

namespace {

// A hung receiver must not freeze the navigation program.
constexpr UINT kSendTimeoutMs = 5000;
// STATUS every 5 s and INFO every 30 s once loaded; a voice prompt lasts 3 s; the panel lists the
// 8 newest TPEG lines.
constexpr UINT kStatusIntervalMs = 5000;
constexpr UINT kInfoIntervalMs = 30000;
constexpr UINT kVoicePromptMs = 3000;
constexpr size_t kTpegLinesShown = 8;

// TPEG data kinds the shell's receiver forwards (the dwData of its WM_COPYDATA).
bool IsTpegDataKind(ULONG_PTR kind)
{
    // Only these nine kinds count as data; any other kind besides the two replies is logged as
    // unknown and refused.
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 11:
    case 21:
    case 31:
    case 41:
    case 51: return true;
    default: return false;
    }
}

const char* RequestName(TpegRequest request)
{
    switch (request) {
    case TpegRequest::Open: return "OPEN";
    case TpegRequest::Close: return "CLOSE";
    case TpegRequest::ReqTpegInfo: return "INFO";
    case TpegRequest::ReqTpegStatus: return "STATUS";
    }
    // Values outside the four named requests print as "?".
    return "?";
}

std::string Hex(uint32_t value)
{
    char text[16];
    // At least two hex digits follow "0x": key 13 prints "0x0D"; a full 32-bit value needs eleven
    // bytes, within 16.
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// The first bytes of a block, for the log: enough to tell messages apart.
std::string Bytes(std::span<const std::byte> data)
{
    std::string text;
    // At most 16 bytes, two lowercase digits each, so at most 32 characters.
    for (size_t i = 0; i < data.size() && i < 16; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(data[i]));
        text += pair;
    }
    return text;
}

void Broadcast(UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    ::SendMessageTimeout(HWND_BROADCAST, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
}

void DrawLabel(CDC& dc, const std::string& text, CRect rect, UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE)
{
    const std::u16string wide = oz::ToUtf16(text);
    dc.DrawText(wide.c_str(), static_cast<int>(wide.size()), &rect, format);
}

}  // namespace

// Both buttons sit in the bottom bar DrawStatus paints at y 400 to 480; OnLButtonUp hit-tests
// against the same rectangles.
const CRect CRivorWnd::kVoiceButton(16, 412, 196, 468);
const CRect CRivorWnd::kPanelButton(212, 412, 392, 468);

BEGIN_MESSAGE_MAP(CRivorWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_LBUTTONUP()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_COPYDATA()
    ON_MESSAGE(NAVI_MULTIMODE_REQ, OnMultiModeRequest)
END_MESSAGE_MAP()

BOOL CRivorWnd::CreateMain()
{
    // The shell's mode button lives inside this window as a child of another process: the map
    // is painted around it, never over it.
    if (!CreateEx(0, nullptr, AppWindowNames[APP_NAVI], WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800, 480,
                  nullptr, nullptr))
        return FALSE;
    m_font.CreateFont(22, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, u"굴림");
    rivor::Log(m_config.loadEndDelayMs ? "loading " + std::to_string(*m_config.loadEndDelayMs) + " ms"
                                       : "loading, never to end");
    // With "never" no timer is set, so LoadEnd never runs and neither TPEG nor the status and info
    // timers ever start.
    if (m_config.loadEndDelayMs) SetTimer(kTimerLoadEnd, *m_config.loadEndDelayMs);
    return TRUE;
}

void CRivorWnd::OnTimer(UINT_PTR id)
{
    // The load-end and voice timers are killed on their first tick, so they fire once; status and
    // info repeat.
    switch (id) {
    case kTimerLoadEnd:
        KillTimer(id);
        LoadEnd();
        break;
    case kTimerStatus: RequestTpeg(TpegRequest::ReqTpegStatus); break;
    case kTimerInfo: RequestTpeg(TpegRequest::ReqTpegInfo); break;
    case kTimerVoice:
        KillTimer(id);
        m_bSpeaking = false;
        rivor::Log("voice end");
        Broadcast(NAVI_MESSAGE, NAVI_SOUND_END, 0);
        break;
    default: break;
    }
}

void CRivorWnd::LoadEnd()
{
    m_bLoaded = true;
    rivor::Log("load end");
    Invalidate(FALSE);
    Broadcast(NAVI_MESSAGE, NAVI_LOAD_END, 0);
    if (m_bExiting) return;  // closed while the others handled the load end
    // OPEN is tried once here; if "TPEGSHELL" is absent, the first STATUS or INFO tick retries it
    // through RequestTpeg.
    RequestTpeg(TpegRequest::Open);
    SetTimer(kTimerStatus, kStatusIntervalMs);
    SetTimer(kTimerInfo, kInfoIntervalMs);
}

void CRivorWnd::RequestTpeg(TpegRequest request)
{
    // OPEN and CLOSE go out as asked; STATUS and INFO are dropped when the OPEN they need cannot
    // be sent.
    if (request != TpegRequest::Open && request != TpegRequest::Close && !m_bTpegOpen) {
        // "TPEGSHELL" was not there at the load end: it gets the OPEN once it is.
        if (!SendTpeg(TpegRequest::Open)) return;
    }
    SendTpeg(request);
}

bool CRivorWnd::SendTpeg(TpegRequest request)
{
    const HWND shell = ::FindWindow(nullptr, kTpegShellName);
    if (!shell) return false;
    COPYDATASTRUCT block{static_cast<ULONG_PTR>(request), 0, nullptr};
    rivor::Log(std::string("tpeg request ") + RequestName(request));
    DWORD_PTR result = 0;
    const bool sent =
        ::SendMessageTimeout(shell, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(&block),
                             SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) != FALSE;
    // Only a sent OPEN marks TPEG open, while a CLOSE clears the flag whether or not it arrived.
    if (sent && request == TpegRequest::Open) m_bTpegOpen = true;
    if (request == TpegRequest::Close) m_bTpegOpen = false;
    return sent;
}

BOOL CRivorWnd::OnCopyData(CWnd*, COPYDATASTRUCT* data)
{
    if (!data) return FALSE;
    // A null lpData gives an empty block whatever cbData says, so the span never points at nothing
    // with a nonzero size.
    const std::span<const std::byte> block(static_cast<const std::byte*>(data->lpData),
                                           data->lpData ? data->cbData : 0);
    const std::string size = std::to_string(block.size()) + " bytes";
    // Both reply kinds try the info decoder first, then the status one; when neither yields a
    // value the kind is logged in hex with the size.
    if (data->dwData == RES_TPEGINFO || data->dwData == RES_TPEGSTATUS) {
        if (const std::optional<TpegInfo> info = DecodeTpegInfo(data->dwData, block)) {
            ShowTpeg("tpeg info " + std::to_string(info->values[0]) + " " + std::to_string(info->values[1]) + " " +
                     std::to_string(info->values[2]) + " " + std::to_string(info->values[3]));
        } else if (const std::optional<TpegStatus> status = DecodeTpegStatus(data->dwData, block)) {
            ShowTpeg("tpeg status " + std::to_string(static_cast<int>(*status)));
        } else {
            ShowTpeg("tpeg bad reply " + Hex(static_cast<uint32_t>(data->dwData)) + " " + size);
        }
    } else if (IsTpegDataKind(data->dwData)) {
        // The block is logged with its first 16 bytes before any hang, so the log shows the block
        // that stopped the thread.
        ShowTpeg("tpeg data " + std::to_string(data->dwData) + " " + size + " " + Bytes(block));
        if (m_config.hangOnTpegData) Hang();
    } else {
        ShowTpeg("tpeg unknown " + Hex(static_cast<uint32_t>(data->dwData)) + " " + size);
        return FALSE;
    }
    return TRUE;
}

void CRivorWnd::Hang()
{
    rivor::Log("hanging");
    // The sender waits on this handler; nothing of this thread runs again.
    for (;;) ::Sleep(INFINITE);
}

void CRivorWnd::ShowTpeg(std::string line)
{
    rivor::Log(line);
    m_tpegLines.push_front(std::move(line));
    // Newest first: a ninth line pushes out the oldest, so eight remain.
    if (m_tpegLines.size() > kTpegLinesShown) m_tpegLines.pop_back();
    Invalidate(FALSE);
}

void CRivorWnd::KeyReceived(const char* edge, UINT key)
{
    m_strLastKey = std::string(edge) + " " + Hex(key);
    rivor::Log("key " + m_strLastKey);
    Invalidate(FALSE);
}

void CRivorWnd::OnKeyDown(UINT key, UINT, UINT) { KeyReceived("down", key); }

void CRivorWnd::OnKeyUp(UINT key, UINT, UINT)
{
    KeyReceived("up", key);
    if (key == NAVIKEY_CLOSE) Exit();
}

void CRivorWnd::OnLButtonUp(UINT, CPoint point)
{
    if (kVoiceButton.PtInRect(point)) {
        // A tap starts a voice prompt; a tap while it speaks cuts it short.
        if (m_bSpeaking) {
            // Cutting short reuses the timer's end path, which kills the timer and broadcasts
            // NAVI_SOUND_END.
            OnTimer(kTimerVoice);
        } else {
            m_bSpeaking = true;
            rivor::Log("voice start");
            Broadcast(NAVI_MESSAGE, NAVI_SOUND_START, 0);
            SetTimer(kTimerVoice, kVoicePromptMs);
        }
    } else if (kPanelButton.PtInRect(point)) {
        m_bPanel = !m_bPanel;
        // The width announced is 244 while the panel shows and 0 when it hides; PostMessage does
        // not wait for receivers.
        const int width = m_bPanel ? kPanelWidth : 0;
        rivor::Log("panel " + std::to_string(width));
        Invalidate(FALSE);
        ::PostMessage(HWND_BROADCAST, NIP_MESSAGE, static_cast<WPARAM>(width), 0);
    }
}

LRESULT CRivorWnd::OnMultiModeRequest(WPARAM wParam, LPARAM)
{
    rivor::Log("multimode request " + std::to_string(static_cast<long long>(wParam)));
    // Any other value changes nothing and returns 0; a valid one is broadcast even when the mode
    // is already set.
    if (wParam != 0 && wParam != 1) return 0;
    m_bMultiMode = wParam == 1;
    Invalidate(FALSE);
    Broadcast(NAVI_MESSAGE, MULTIMODE_MSG, m_bMultiMode ? MULTIMODE_ENTER : MULTIMODE_LEAVE);
    return 1;
}

void CRivorWnd::OnClose() { Exit(); }

void CRivorWnd::Exit()
{
    // Every call after the first returns at once, also one arriving while a broadcast below still
    // waits.
    if (m_bExiting) return;
    m_bExiting = true;
    // Timers go first, so no load-end, status, info or voice tick runs while the window closes.
    for (UINT_PTR id : {kTimerLoadEnd, kTimerStatus, kTimerInfo, kTimerVoice}) KillTimer(id);
    if (m_bTpegOpen) SendTpeg(TpegRequest::Close);
    rivor::Log("exit");
    ShowWindow(SW_HIDE);
    Broadcast(NAVI_MESSAGE, NAVI_EXIT, 0);
    DestroyWindow();
}

void CRivorWnd::OnDestroy()
{
    // Posting WM_QUIT ends the app's message loop; the window object stays owned by the app, as
    // PostNcDestroy deletes nothing.
    CWnd::OnDestroy();
    ::PostQuitMessage(0);
}

BOOL CRivorWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRivorWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CRect map = client;
    // With the panel shown the map area loses the panel's width on the right; DrawStatus runs
    // after DrawMap, so its bars and panel cover the map.
    if (m_bPanel) map.right -= kPanelWidth;
    DrawMap(dc, map);
    DrawStatus(dc);
}

void CRivorWnd::DrawMap(CDC& dc, const CRect& area)
{
    // Only the background and top bar follow area; the blocks, strokes and car use fixed
    // coordinates of the 800 by 480 window.
    dc.FillSolidRect(&area, RGB(232, 228, 214));
    // Blocks, a river, the roads and the route: a plain picture, not a real map.
    dc.FillSolidRect(60, 90, 180, 120, RGB(214, 226, 196));
    dc.FillSolidRect(520, 250, 200, 130, RGB(214, 226, 196));
    struct Stroke {
        int width;
        COLORREF colour;
        std::vector<CPoint> points;
    };
    const Stroke strokes[] = {
        {26, RGB(150, 196, 232), {{0, 330}, {260, 260}, {520, 300}, {800, 210}}},  // the river
        {14, RGB(255, 255, 255), {{0, 230}, {800, 230}}},
        {14, RGB(255, 255, 255), {{400, 40}, {400, 400}}},
        {14, RGB(255, 255, 255), {{120, 40}, {680, 400}}},
        {8, RGB(47, 140, 255), {{400, 400}, {400, 230}, {700, 230}}},  // the route
    };
    // Strokes draw in table order: the river first, the roads over it, the route on top.
    for (const Stroke& stroke : strokes) {
        CPen pen(PS_SOLID, stroke.width, stroke.colour);
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(stroke.points.front());
        for (const CPoint& point : stroke.points) dc.LineTo(point);
        // The old pen goes back before pen is destroyed at the iteration's end, as a GDI object
        // must not be deleted while selected.
        dc.SelectObject(old);
    }
    dc.FillSolidRect(392, 352, 16, 16, RGB(230, 60, 60));  // where the car is
    dc.FillSolidRect(area.left, 0, area.Width(), 44, RGB(26, 32, 41));
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(242, 245, 248));
    // The shell's mode button sits at 109,0 - 177,41; the title keeps left of it.
    DrawLabel(dc, "Rivor", CRect(12, 0, 104, 44));
    DrawLabel(dc, m_bLoaded ? (m_bMultiMode ? "안내 중 · 멀티" : "안내 중") : "지도 읽는 중…", CRect(190, 0, 620, 44));
    dc.SelectObject(oldFont);
}

void CRivorWnd::DrawStatus(CDC& dc)
{
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.FillSolidRect(0, 400, 800, 80, RGB(26, 32, 41));
    for (const auto& [rect, label, lit] :
         {std::tuple{kVoiceButton, "음성 안내", m_bSpeaking}, std::tuple{kPanelButton, "교통 패널", m_bPanel}}) {
        dc.FillSolidRect(&rect, lit ? RGB(47, 140, 255) : RGB(58, 70, 86));
        dc.SetTextColor(RGB(255, 255, 255));
        DrawLabel(dc, label, rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    dc.SetTextColor(RGB(163, 174, 186));
    DrawLabel(dc, "키 " + m_strLastKey, CRect(412, 412, 790, 440));
    // The status bar shows only the newest TPEG line; the panel lists all kept lines.
    DrawLabel(dc, m_tpegLines.empty() ? "TPEG 없음" : m_tpegLines.front(), CRect(412, 440, 790, 468));
    if (m_bPanel) {
        const CRect panel(800 - kPanelWidth, 44, 800, 400);
        dc.FillSolidRect(&panel, RGB(26, 32, 41));
        dc.SetTextColor(RGB(242, 245, 248));
        DrawLabel(dc, "교통 정보", CRect(panel.left + 10, 50, 790, 80));
        int y = 84;
        dc.SetTextColor(RGB(163, 174, 186));
        for (const std::string& line : m_tpegLines) {
            DrawLabel(dc, line, CRect(panel.left + 10, y, 790, y + 28));
            // Rows are 38 pixels apart from y 84: the eighth line starts at 84 + 7 × 38 = 350 and
            // its box ends at 378, above the bottom bar at 400.
            y += 38;
        }
    }
    dc.SelectObject(oldFont);
}
