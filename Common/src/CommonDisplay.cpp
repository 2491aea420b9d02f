// CCommon's display-layer services: private escapes of the display driver on the screen's device
// context, which is released on every path; and the video threads' priority in the registry.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common.h"
#include "oz/unit/board_protocol.h"
#include "ozgdi.h"
#include "ozkernel.h"
#include "ozuser.h"

namespace {

namespace b = oz::unit::board;

// The screen DC for as long as the object lives.
class ScreenDc {
public:
    // GetDC(nullptr) gives the DC of the whole screen, which the driver's escapes are sent on.
    ScreenDc() : m_dc(GetDC(nullptr)) {}
    ~ScreenDc()
    {
        if (m_dc) ReleaseDC(nullptr, m_dc);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;

    explicit operator bool() const { return m_dc != nullptr; }

    bool Escape(uint32_t code, const void* input, size_t inputSize, void* output = nullptr, size_t outputSize = 0)
    {
        // ExtEscape reports success with a positive result; both 0 and negative values count as
        // failure.
        return ExtEscape(m_dc, static_cast<int>(code), static_cast<int>(inputSize), static_cast<LPCSTR>(input),
                         static_cast<int>(outputSize), static_cast<LPSTR>(output)) > 0;
    }

private:
    HDC m_dc;
};

void ReportNoDc(int line, LPCWSTR what)
{
    // Prints a fixed file tag and the caller's line number, then the caller's message.
    NKDbgPrintfW(_T("ERROR: %s line %d: "), _T("Common\\common"), line);
    NKDbgPrintfW(what);
}

LPCWSTR const THREAD_PRIORITY_KEY = _T("\\SOFTWARE\\Microsoft\\DirectShow\\ThreadPriority");
LPCWSTR const VIDEO_RENDERER_KEY = _T("\\SOFTWARE\\Microsoft\\DirectShow\\VideoRenderer");
constexpr DWORD VIDEO_THREAD_PRIORITY = 247;

LONG OpenKey(LPCWSTR path, HKEY& key)
{
    DWORD disposition = 0;
    // RegCreateKeyEx opens the key, or creates it if it is missing, so the write path succeeds
    // even on a first run.
    return RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &key, &disposition);
}

bool HoldsDword(HKEY key, LPCWSTR name, DWORD wanted)
{
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof value;
    // Only a REG_DWORD of exactly four bytes equal to wanted counts. A missing value, another type
    // or another size gives false, and the value is then written.
    return RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
           type == REG_DWORD && size == sizeof value && value == wanted;
}

}  // namespace

BOOL CCommon::SetDisplayDeviceEnable(DWORD layer, DWORD on, DWORD mlc)
{
    ScreenDc dc;
    if (!dc) {
        ReportNoDc(__LINE__, _T("ERROR: SetDisplayDeviceEnable - GetDC\r\n"));
        return FALSE;
    }
    Trace(_T("Common -- SetDisplayDeviceEnable -- Layer : %d, On:%d, MLC:%d"), layer, on, mlc);
    // Sent in the order layer, on, mlc.
    const DWORD input[3] = {layer, on, mlc};
    return dc.Escape(b::kEscapeEnable, input, sizeof input) ? TRUE : FALSE;
}

BOOL CCommon::SetDualDisplay(BOOL on)
{
    ScreenDc dc;
    if (!dc) return FALSE;
    const DWORD input[3] = {0, 2, static_cast<DWORD>(on)};
    return dc.Escape(b::kEscapeDual, input, sizeof input) ? TRUE : FALSE;
}

BOOL CCommon::SetCursorLayerTrans()
{
    ScreenDc dc;
    if (!dc) {
        ReportNoDc(__LINE__, _T("ERROR: SetCursorLayerTrans - GetDC\r\n"));
        return FALSE;
    }
    const DWORD first[4] = {0, 0, 1, 1};
    // The second escape is sent only after the first one succeeded.
    if (!dc.Escape(b::kEscapeCursorFirst, first, sizeof first)) return FALSE;
    const DWORD second[4] = {0, 0, 1, 2};
    return dc.Escape(b::kEscapeCursorSecond, second, sizeof second) ? TRUE : FALSE;
}

BOOL CCommon::SetLayerWindow(int left, int top, int right, int bottom, int)
{
    ScreenDc dc;
    if (!dc) return FALSE;
    // The corners' differences need 64 bits. A window larger than the screen has no buffer to
    // clear: asking the driver for one would only wrap its size into something it accepts.
    const int64_t width = std::abs(int64_t{right} - left);
    const int64_t height = std::abs(int64_t{bottom} - top);
    // For example, on an 800×480 screen a window 900 wide is refused before any escape is sent.
    if (width > GetSystemMetrics(SM_CXSCREEN) || height > GetSystemMetrics(SM_CYSCREEN)) return FALSE;
    DWORD input[12] = {};
    DWORD answer[12] = {};
    input[2] = 1;
    input[6] = static_cast<DWORD>(int64_t{right} - left);
    input[7] = static_cast<DWORD>(int64_t{bottom} - top);
    if (!dc.Escape(b::kEscapeLayerCreate, input, sizeof input, answer, sizeof answer)) return FALSE;
    // The answer starts with the buffer's address, pointer-sized.
    void* buffer = nullptr;
    std::memcpy(&buffer, answer, sizeof buffer);
    // The clear takes two bytes per pixel: a 100×50 window clears 10000 bytes. Nothing is cleared
    // if the driver returned no address.
    if (buffer) std::memset(buffer, 0, static_cast<size_t>(width * height * 2));
    DWORD place[9] = {0,
                      answer[8],
                      answer[0],
                      static_cast<DWORD>(left),
                      static_cast<DWORD>(top),
                      static_cast<DWORD>(right),
                      static_cast<DWORD>(bottom),
                      0,
                      1};
    if (!dc.Escape(b::kEscapeLayerPlace, place, sizeof place)) return FALSE;
    // The same placement is sent twice, with the last word set first to 1 and then to 2; the
    // second is skipped if the first fails.
    place[8] = 2;
    return dc.Escape(b::kEscapeLayerPlace, place, sizeof place) ? TRUE : FALSE;
}

void CCommon::GetLayerBuffer(void** address)
{
    // *address is left as it was when the argument is null, the DC is missing or the escape fails.
    if (!address) return;
    ScreenDc dc;
    if (!dc) return;
    void* buffer = nullptr;
    if (dc.Escape(b::kEscapeLayerBuffer, nullptr, 0, &buffer, sizeof buffer)) *address = buffer;
}

BOOL CCommon::SetDisplayEscape14(DWORD first, DWORD second)
{
    ScreenDc dc;
    if (!dc) return FALSE;
    const DWORD input[2] = {first, second};
    return dc.Escape(b::kEscapeSpare, input, sizeof input) ? TRUE : FALSE;
}

LONG CCommon::SetVideoThreadPriority(BOOL restore)
{
    HKEY key = nullptr;
    if (!restore) {
        // When setting the priority, the call returns the open error, if any, and otherwise the
        // result of closing the key.
        if (const LONG error = OpenKey(THREAD_PRIORITY_KEY, key); error != ERROR_SUCCESS) return error;
        const DWORD priority = VIDEO_THREAD_PRIORITY;
        // Each write replaces the registry's file durably, which the camera's start would wait
        // for: a priority already in place is left as it is.
        if (!HoldsDword(key, _T("Video"), priority))
            RegSetValueEx(key, _T("Video"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&priority), sizeof priority);
        RegFlushKey(key);
        return RegCloseKey(key);
    }
    // When restoring, a failure to open the thread-priority key is ignored. The returned result
    // comes only from the renderer key, whose Priority value is deleted as well.
    if (OpenKey(THREAD_PRIORITY_KEY, key) == ERROR_SUCCESS) {
        RegDeleteValue(key, _T("Video"));
        RegFlushKey(key);
        RegCloseKey(key);
    }
    if (const LONG error = OpenKey(VIDEO_RENDERER_KEY, key); error != ERROR_SUCCESS) return error;
    RegDeleteValue(key, _T("Priority"));
    RegFlushKey(key);
    return RegCloseKey(key);
}
