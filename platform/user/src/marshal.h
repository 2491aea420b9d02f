// Messages whose parameters point to data: what travels instead of the pointer when the
// receiver is in another process, and how the receiver gets its own copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "oz/user/user_types.h"

namespace oz::user {

// Messages whose parameters point to data; of these only a few travel to another process.
bool IsPointerMessage(UINT message);
// The largest WM_COPYDATA block that travels (one protocol message holds it).
inline constexpr size_t kMaxCopyDataBytes = 120 * 1024;

// The sender's side. False when the data cannot travel (too large).
bool PackPayload(UINT message, WPARAM wParam, LPARAM lParam, std::vector<uint8_t>& payload);
// Copies what came back (WM_GETTEXT's text) into the sender's buffer.
void UnpackResult(UINT message, WPARAM wParam, LPARAM lParam, LRESULT result, const std::vector<uint8_t>& payload);

// The receiver's side: the data the pointer will point to while the handler runs.
class ReceivedData {
public:
    ReceivedData() = default;
    ReceivedData(const ReceivedData&) = delete;
    ReceivedData& operator=(const ReceivedData&) = delete;
    ~ReceivedData();

    // False for a payload that does not decode: the message is not delivered.
    bool Unpack(UINT message, WPARAM wParam, const std::vector<uint8_t>& payload);
    // The lParam the handler gets; `original` for messages that carry no data.
    LPARAM Pointer(LPARAM original);
    // What goes back to the sender after the handler returned `result`.
    std::vector<uint8_t> Reply(UINT message, LRESULT result) const;

private:
    UINT m_message = 0;
    bool m_null = false;
    COPYDATASTRUCT m_copy{};
    std::vector<uint8_t> m_bytes;
    std::u16string m_text;
    const char16_t* m_outerText = nullptr;  // the handler's copy this one's handler runs inside
    bool m_textHandedOut = false;
};

// Whether lParam is the copy of another process's WM_SETTEXT that a handler of this thread runs
// for: a window's title is its own process's to give (DefWindowProc leaves it then).
bool IsAnotherProcessesText(LPARAM lParam);

}  // namespace oz::user
