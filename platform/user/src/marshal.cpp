/*
 * Turns the data behind pointer parameters into bytes for another process and back. The sender
 * packs WM_COPYDATA as dwData, byte count and block, and WM_SETTEXT as raw UTF-16 without a
 * terminator. The receiver's `ReceivedData` decodes this and hands the handler a pointer into its
 * own copy. Its `Reply` carries WM_GETTEXT's text back, which `UnpackResult` copies into the
 * sender's buffer. A thread-local pointer marks the WM_SETTEXT copy whose handler runs now, and
 * each `ReceivedData` restores the previous one when destroyed, so nested handlers unwind in
 * order.
 */
#include "marshal.h"

#include <algorithm>
#include <cstring>

#include "oz/base/utf.h"
#include "oz/unit/window_protocol.h"
#include "oz/unit/wire.h"
#include "oz/user/message_ids.h"

namespace oz::user {

namespace {

// The copy of another process's WM_SETTEXT whose handler this thread runs now, if any.
thread_local const char16_t* t_anotherProcessesText = nullptr;

}  // namespace

bool IsPointerMessage(UINT message) { return unit::CarriesPointer(message); }

bool PackPayload(UINT message, WPARAM, LPARAM lParam, std::vector<uint8_t>& payload)
{
    payload.clear();
    switch (message) {
    case WM_COPYDATA: {
        // {u64 dwData, u32 cbData, the block}
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // A null COPYDATASTRUCT travels as an empty payload, which `Unpack` turns back into a null
        // lParam.
        if (!copy) return true;
        // A null lpData sends zero bytes whatever cbData says.
        const size_t size = copy->lpData ? copy->cbData : 0;
        if (size > kMaxCopyDataBytes) return false;
        unit::Writer w;
        w.U64(copy->dwData);
        w.U32(static_cast<uint32_t>(size));
        if (size) w.Raw(std::span<const uint8_t>(static_cast<const uint8_t*>(copy->lpData), size));
        payload = w.Take();
        return true;
    }
    case WM_SETTEXT: {
        const std::u16string_view text = WideView(reinterpret_cast<LPCWSTR>(lParam));
        // The limit is in bytes at two per UTF-16 unit, so at most 61440 units travel.
        if (text.size() * 2 > kMaxCopyDataBytes) return false;
        payload.resize(text.size() * 2);
        if (!text.empty()) std::memcpy(payload.data(), text.data(), payload.size());
        return true;
    }
    default: return true;
    }
}

void UnpackResult(UINT message, WPARAM wParam, LPARAM lParam, LRESULT, const std::vector<uint8_t>& payload)
{
    if (message != WM_GETTEXT || !lParam || wParam == 0) return;
    auto* buffer = reinterpret_cast<WCHAR*>(lParam);
    // At most wParam - 1 units are copied, and a terminator always follows: with wParam 5 and 8
    // units returned, 4 are copied and buffer[4] is zero.
    const size_t units = std::min<size_t>(payload.size() / 2, wParam - 1);
    if (units) std::memcpy(buffer, payload.data(), units * 2);
    buffer[units] = 0;
}

bool ReceivedData::Unpack(UINT message, WPARAM wParam, const std::vector<uint8_t>& payload)
{
    m_message = message;
    switch (message) {
    case WM_COPYDATA: {
        if (payload.empty()) {  // a NULL COPYDATASTRUCT
            m_null = true;
            return true;
        }
        unit::Reader r(payload);
        uint64_t data = 0;
        uint32_t size = 0;
        std::span<const uint8_t> block;
        // The payload must be used up exactly; a short block or trailing bytes reject the message.
        if (!r.U64(data) || !r.U32(size) || !r.Raw(size, block) || !r.AtEnd()) return false;
        m_bytes.assign(block.begin(), block.end());
        m_copy.dwData = static_cast<ULONG_PTR>(data);
        m_copy.cbData = size;
        m_copy.lpData = m_bytes.empty() ? nullptr : m_bytes.data();
        return true;
    }
    case WM_SETTEXT:
        if (payload.size() % 2) return false;
        m_text.resize(payload.size() / 2);
        if (!payload.empty()) std::memcpy(m_text.data(), payload.data(), payload.size());
        return true;
    case WM_GETTEXT:
        // A large wParam is capped so the receiver's buffer is never bigger than a reply may
        // carry.
        if (wParam > kMaxCopyDataBytes / 2) wParam = kMaxCopyDataBytes / 2;
        m_text.assign(wParam, u'\0');
        return true;
    default: return true;
    }
}

LPARAM ReceivedData::Pointer(LPARAM original)
{
    switch (m_message) {
    case WM_COPYDATA: return m_null ? 0 : reinterpret_cast<LPARAM>(&m_copy);
    case WM_SETTEXT:
        // Copies are made only of what another process sent.
        if (!m_textHandedOut) {
            m_outerText = t_anotherProcessesText;
            m_textHandedOut = true;
        }
        t_anotherProcessesText = m_text.c_str();
        return reinterpret_cast<LPARAM>(m_text.c_str());
    case WM_GETTEXT: return reinterpret_cast<LPARAM>(m_text.data());
    default: return original;
    }
}

ReceivedData::~ReceivedData()
{
    if (m_textHandedOut) t_anotherProcessesText = m_outerText;
}

bool IsAnotherProcessesText(LPARAM lParam)
{
    return lParam != 0 && reinterpret_cast<const char16_t*>(lParam) == t_anotherProcessesText;
}

std::vector<uint8_t> ReceivedData::Reply(UINT message, LRESULT result) const
{
    std::vector<uint8_t> out;
    if (message != WM_GETTEXT || result <= 0) return out;
    // The handler's result is clamped to the text up to its first zero, so a handler that claims
    // more characters than it wrote sends nothing past them.
    const size_t units = std::min<size_t>(static_cast<size_t>(result), WideLength(m_text.c_str()));
    out.resize(units * 2);
    if (units) std::memcpy(out.data(), m_text.data(), out.size());
    return out;
}

}  // namespace oz::user
