// The DMB program's side of the receiver, for tests only, until that program exists: the main
// window "VOVI" with a receiver running the live graph for it and a status control over the
// picture, fed as the DMB program feeds them (label, slide, signal notices). Tests drive it with
// the commands below and read its "[OWNER] <tick> ..." lines in the unit's debug log.
#include <memory>
#include <string>

#include "AniStatic.h"
#include "AppVocabulary.h"
#include "Brodix.h"
#include "DMBContext.h"
#include "TpegRequest.h"
#include "brodix_owner.h"
#include "common.h"
#include "oz/base/utf.h"
#include "ozafx.h"

namespace {

// Writes "[OWNER] <tick> <what>" to the debug output as UTF-16. The fixture drops the prefix and
// the tick and matches on the start of `what`, so the first words of each message are what tests
// count and wait for.
void Log(const std::string& what)
{
    const std::string line = "[OWNER] " + std::to_string(GetTickCount()) + " " + what + "\n";
    OutputDebugString(oz::ToUtf16(line).c_str());
}

// Each id is registered once, when the program starts. A process that registers the same string
// gets the same id, so notices posted with these names from elsewhere reach the comparisons in
// WindowProc.
const UINT kDmbRun = RegisterWindowMessage(u"OZ:MSG:DMBRUN");
const UINT kDmbDls = RegisterWindowMessage(u"OZ:MSG:DMBDLS");
const UINT kDmbSls = RegisterWindowMessage(u"OZ:MSG:DMBSLS");
const UINT kDmbLow = RegisterWindowMessage(u"OZ:MSG:DMBLOW");
const UINT kDmbHigh = RegisterWindowMessage(u"OZ:MSG:DMBHIGH");

class COwnerWnd : public CWnd {
public:
    BOOL CreateMain()
    {
        // The window is created first so that m_hWnd exists before the receiver is given it as the
        // target of its graph notices. A failure here is the only FALSE, and InitInstance then
        // gives up.
        if (!CreateEx(0, nullptr, u"VOVI", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800, 480, nullptr, nullptr))
            return FALSE;
        // The picture shows on the video layer, which the DMB program switches on for itself.
        CCommon::SetDisplayDeviceEnable(3, 1, 1);
        // The receiver lives as long as the window and is released in PostNcDestroy.
        m_brodix = std::make_unique<CBrodix>();
        m_brodix->InitDMBLiveSource(m_hWnd);
        CRect area(kAniLeft, kAniTop, kAniLeft + kAniWidth, kAniTop + kAniHeight);
        // The status control is a child of this window placed on the kAni rectangle, the same area
        // the fixture reads back from the screen.
        m_ani.Create(u"", WS_CHILD | SS_CENTER, area, this, 0xFFFF);
        // Logged last, so a test that waits for "ready" starts only after the receiver and the
        // control exist.
        Log("ready");
        return TRUE;
    }

protected:
    // Dispatches, in order: graph notices, the registered DMB notices, copy-data text, the command
    // range, then paint. Anything else goes to CWnd.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DMB_GRAPHNOTIFY) return GraphNotify(wParam, lParam);
        if (message == kDmbRun) return Logged("DMBRUN");
        if (message == kDmbLow) return Logged("DMBLOW");
        if (message == kDmbHigh) return Logged("DMBHIGH");
        // Label notice: the receiver's current text is shown on the control and logged in UTF-8.
        if (message == kDmbDls) {
            CString text = m_brodix->GetDLS();
            m_ani.SetDLS(text);
            return Logged("DMBDLS " + oz::ToUtf8(text.GetString()));
        }
        if (message == kDmbSls) {
            // Slide notice: the decode result decides whether the control gets the slide. The log
            // line always carries the result, the bit depth and the first 320 * 3 bytes in hex, or
            // "none" when GetSLS left the pointer null.
            const int decoded = m_brodix->DecodeMotBody();
            unsigned char* pixels = nullptr;
            unsigned long bits = 0;
            m_brodix->GetSLS(&pixels, &bits);
            if (decoded) m_ani.SetSLS(pixels, static_cast<int>(bits));
            return Logged("DMBSLS " + std::to_string(decoded) + " " + std::to_string(bits) + " " +
                          (pixels ? Hex(pixels, 320 * 3) : "none"));
        }
        if (message == WM_COPYDATA) return Text(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        if (message >= kOwnerStart && message <= kOwnerLast) return Command(message, wParam, lParam);
        // The whole client area is painted black and 0 is returned without the base handler.
        if (message == WM_PAINT) {
            CPaintDC dc(this);
            CRect all;
            GetClientRect(&all);
            dc.FillSolidRect(&all, RGB(0, 0, 0));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void PostNcDestroy() override
    {
        // The receiver is dropped before the quit message ends the loop. The window object itself
        // is deleted by the app in ExitInstance.
        m_brodix.reset();
        PostQuitMessage(0);
    }

private:
    // A completion that came too soon after the last restart leaves one waiting: logged, so
    // that a test knows the wait began.
    LRESULT GraphNotify(WPARAM wParam, LPARAM lParam)
    {
        // The receiver handles the event first. m_bRestartDue is then read under m_graphLock, so
        // the read is not made while the receiver's own threads change that state.
        const LONG result = m_brodix->OnGraphNotify(static_cast<unsigned>(wParam), static_cast<LONG>(lParam));
        CDMBContext& context = *m_brodix->Context();
        std::lock_guard graphLock(context.m_graphLock);
        if (context.m_bRestartDue) Log("restart waits");
        return result;
    }
    LRESULT Logged(const std::string& what)
    {
        // Returns 0, so every notice counts as handled.
        Log(what);
        return 0;
    }
    LRESULT Text(const COPYDATASTRUCT* block)
    {
        // The text is UTF-16, two bytes per unit, so a null block or an odd byte count is refused
        // with 0. For example, u"ab" arrives as 4 bytes and becomes 2 units. No terminator is
        // needed because the length is given. Any other block returns 1, even one of an unknown
        // kind, which changes nothing.
        if (!block || block->cbData % 2 != 0) return 0;
        CString text(std::u16string(static_cast<const char16_t*>(block->lpData), block->cbData / 2).c_str());
        if (block->dwData == kTextTitle1)
            m_ani.SetTitle1(text);
        else if (block->dwData == kTextTitle2)
            m_ani.SetTitle2(text);
        else if (block->dwData == kTextLabel)
            m_ani.SetDLS(text);
        return 1;
    }
    LRESULT Command(UINT command, WPARAM wParam, LPARAM lParam)
    {
        // Each parameter is split into two signed 16-bit halves so that negative coordinates
        // survive. For example, wParam 0xFFF6000A gives lowW 10 and highW -10, the inverse of the
        // fixture's Pair.
        const int lowW = static_cast<int16_t>(LOWORD(wParam)), highW = static_cast<int16_t>(HIWORD(wParam));
        const int lowL = static_cast<int16_t>(LOWORD(lParam)), highL = static_cast<int16_t>(HIWORD(lParam));
        switch (command) {
        case kOwnerStart: Log("start " + std::to_string(m_brodix->StartDMBControl())); break;
        case kOwnerStop: Log("stop " + std::to_string(m_brodix->StopDMBControl())); break;
        case kOwnerVideo: m_brodix->MoveVideoWindow(lowW, highW, lowL, highL); break;
        case kOwnerAni: m_ani.SetAni(static_cast<AniKind>(static_cast<int>(wParam))); break;
        case kOwnerProgress: m_ani.SetProgress(static_cast<int>(wParam)); break;
        case kOwnerSignal: m_ani.SetSNR(static_cast<int>(wParam)); break;
        case kOwnerAniMove: m_ani.Move(lowW, highW, lowL, highL); break;
        case kOwnerPlay: m_ani.Play(static_cast<int>(wParam)); break;
        case kOwnerPattern: SetPattern(static_cast<int>(wParam)); break;
        // Clears the slide: a null buffer at 24 bits.
        case kOwnerNoSlide: m_ani.SetSLS(nullptr, 24); break;
        case kOwnerParser: LogParser(); break;
        // -1 means no shell window was found. Anything else is the shell's reply.
        case kOwnerShellScan: Log("shell scan " + std::to_string(TpegCommand(TPEG_COMMAND_SCAN, 1))); break;
        case kOwnerShellTune: {
            // The channel list is parsed before the shell is asked to tune channel wParam. The
            // graph is then started, and all three results are logged on one line.
            const int parsed = m_brodix->ParseChannelInfo();
            const LRESULT tuned = TpegCommand(TPEG_COMMAND_SETCH, static_cast<LPARAM>(wParam));
            Log("shell tune " + std::to_string(parsed) + " " + std::to_string(tuned) + " start " +
                std::to_string(m_brodix->StartDMBControl()));
            break;
        }
        default: break;
        }
        // Every command, known or not, ends with "done <offset from kOwnerStart>". For start and
        // stop, the fixture waits on their own earlier line instead.
        Log("done " + std::to_string(command - kOwnerStart));
        return 0;
    }
    static LRESULT TpegCommand(int command, LPARAM lParam)
    {
        // SendMessage waits for the shell, so the result is the shell's own answer to the command.
        const HWND shell = ::FindWindow(nullptr, kTpegShellName);
        if (!shell) return -1;
        return ::SendMessage(shell, ::RegisterWindowMessage(OZMSG_M_TPEG_COMMAND), static_cast<WPARAM>(command),
                             lParam);
    }
    // The parser's parameter calls as the board's filter recorded them, and parameter 19 now.
    void LogParser()
    {
        CDMBContext& c = *m_brodix->Context();
        // The lock is held for the whole read so the graph's interfaces are not released by
        // another thread meanwhile. Each interface obtained here is released before the lock goes.
        std::lock_guard lock(c.m_graphLock);
        std::string line = "parser";
        IBaseFilter* filter = nullptr;
        if (c.m_pGB && SUCCEEDED(c.m_pGB->FindFilterByName(u"MES DMB Parser Filter", &filter))) {
            IFilterCallLog* calls = nullptr;
            if (SUCCEEDED(filter->QueryInterface(IID_IFilterCallLog, reinterpret_cast<void**>(&calls)))) {
                for (const FilterCall& call : calls->RecordedCalls()) {
                    if (call.method != "GetParameter" && call.method != "SetParameter") continue;
                    line += "; " + call.method;
                    for (long long arg : call.args) line += " " + std::to_string(arg);
                }
                calls->Release();
            }
            filter->Release();
        }
        // Zeroed so a failed call leaves nothing stale. Without a graph, the "now" part is left
        // out and the state is logged as -1.
        LONG size[2] = {};
        if (c.m_pGraph && SUCCEEDED(c.m_pGraph->GetParserParameter(19, size)))
            line += "; now " + std::to_string(size[0]) + " " + std::to_string(size[1]);
        Log(line + "; state " + std::to_string(c.m_pGraph ? c.m_pGraph->m_nState : -1));
    }
    // A slide of four colour quarters, top-left red, top-right green, bottom-left blue,
    // bottom-right white, as a bottom-up bitmap of 16 (5-5-5) or 24 bits per pixel.
    void SetPattern(int bits)
    {
        // Any depth other than 16 is built as 3 bytes per pixel.
        const int bytes = bits == 16 ? 2 : 3;
        std::vector<unsigned char> pixels(320 * 240 * static_cast<size_t>(bytes));
        for (int row = 0; row < 240; ++row) {
            const bool top = row >= 120;  // bottom-up: the last rows are the picture's top
            for (int x = 0; x < 320; ++x) {
                const bool left = x < 160;
                // The channel rules give red only for top-left, green only for top-right, blue
                // only for bottom-left and all three, white, for bottom-right.
                const int r = (top && left) || (!top && !left) ? 255 : 0;
                const int g = (top && !left) || (!top && !left) ? 255 : 0;
                const int b = !top ? 255 : 0;
                unsigned char* at =
                    &pixels[(static_cast<size_t>(row) * 320 + static_cast<size_t>(x)) * static_cast<size_t>(bytes)];
                // 24-bit pixels are stored in B, G, R byte order.
                if (bytes == 3) {
                    at[0] = static_cast<unsigned char>(b);
                    at[1] = static_cast<unsigned char>(g);
                    at[2] = static_cast<unsigned char>(r);
                } else {
                    // 5-5-5 with red at bit 10, stored low byte first. Red gives 255 >> 3 = 31 <<
                    // 10 = 0x7C00, stored as 0x00 then 0x7C, and white gives 0x7FFF.
                    const unsigned value = static_cast<unsigned>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
                    at[0] = static_cast<unsigned char>(value & 0xFF);
                    at[1] = static_cast<unsigned char>(value >> 8);
                }
            }
        }
        m_ani.SetSLS(pixels.data(), bits);
    }

    std::unique_ptr<CBrodix> m_brodix;
    CAniStatic m_ani;
};

class COwnerApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        // COM is set up before CreateMain makes the receiver, and it is released in ExitInstance
        // only after the window is gone.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        m_window = std::make_unique<COwnerWnd>();
        if (!m_window->CreateMain()) return FALSE;
        m_pMainWnd = m_window.get();
        return TRUE;
    }
    int ExitInstance() override
    {
        // m_pMainWnd is cleared first so it never points at the window being deleted.
        m_pMainWnd = nullptr;
        m_window.reset();
        CoUninitialize();
        return CWinApp::ExitInstance();
    }

private:
    std::unique_ptr<COwnerWnd> m_window;
};

// The one application object the framework starts from.
COwnerApp theApp;

}  // namespace
