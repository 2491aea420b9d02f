// Window handles on the wire (u32) and in the programs (HWND), and the handles with a meaning
// of their own.
#pragma once

#include <cstdint>

#include "oz/base/types.h"
#include "oz/unit/window_protocol.h"

namespace oz::user {

inline uint32_t ToWire(HWND window) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)); }
inline HWND FromWire(uint32_t window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }

// The display.
inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 480;

// The desktop: the screen as a window. Generation 0 never names a real window.
inline constexpr uint32_t kDesktopWire = 0xFFFE;
inline HWND DesktopWindow() { return FromWire(kDesktopWire); }
inline bool IsDesktop(HWND window) { return ToWire(window) == kDesktopWire; }
inline bool IsBroadcast(HWND window) { return ToWire(window) == unit::kBroadcast; }

// Messages the window layer sends itself between threads and processes. They lie above every
// 16-bit message number, so no program's message is ever taken for one.
inline constexpr UINT kInternalDestroy = unit::kInternalDestroy;  // destroy this window (sent)
inline constexpr UINT kInternalUpdate = 0x00010002;               // UpdateWindow (sent)
inline constexpr UINT kInternalRedraw = 0x00010003;               // RedrawWindow: wParam flags, lParam rect (posted)
inline constexpr UINT kInternalWake = 0x00010004;                 // something changed for the thread (posted)
inline bool IsInternalMessage(UINT message) { return message > 0xFFFF; }

// A rectangle packed into a message parameter: four signed 16-bit values (posting carries no
// pointers).
inline uint64_t PackRect(const RECT& r)
{
    const auto word = [](LONG v) { return static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int16_t>(v))); };
    return word(r.left) | word(r.top) << 16 | word(r.right) << 32 | word(r.bottom) << 48;
}
inline RECT UnpackRect(uint64_t v)
{
    const auto value = [&](int shift) {
        return static_cast<LONG>(static_cast<int16_t>(static_cast<uint16_t>(v >> shift)));
    };
    return RECT{value(0), value(16), value(32), value(48)};
}

}  // namespace oz::user
