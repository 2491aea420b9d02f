/*
 * Keeps the registered hot keys in one vector, searched in registration order. Register refuses a
 * second key with the same virtual key and modifiers (the key-up flag aside) from any connection,
 * and refuses a connection's entry past the cap. Match hands the input path the first entry for a
 * pressed key. Unregister, DropWindow and DropConnection remove entries, the last two when a
 * window or a connection ends.
 */
#include "hot_keys.h"

#include <algorithm>

#include "oz/unit/window_protocol.h"

namespace oz::unitd {

namespace {

uint32_t WithoutKeyUp(uint32_t modifiers) { return modifiers & ~unit::kModKeyUp; }

}  // namespace

uint32_t HotKeyTable::Register(const HotKey& key)
{
    for (const HotKey& k : m_keys) {
        // The clash is checked across all connections, and the key-up flag is ignored: Ctrl+A and
        // Ctrl+A with MOD_KEYUP cannot both be held.
        if (k.vk == key.vk && WithoutKeyUp(k.modifiers) == WithoutKeyUp(key.modifiers)) {
            return unit::kErrorHotKeyAlreadyRegistered;
        }
    }
    const auto mine =
        std::count_if(m_keys.begin(), m_keys.end(), [&](const HotKey& k) { return k.connection == key.connection; });
    // The cap counts window keys and thread keys of the connection together.
    if (static_cast<size_t>(mine) >= kMaxPerConnection) return unit::kErrorNotEnoughMemory;
    m_keys.push_back(key);
    return 0;
}

uint32_t HotKeyTable::Unregister(uint64_t connection, uint32_t hwnd, int32_t id)
{
    // A window's keys may be dropped by any thread of its process (the caller checks that); a
    // thread's own (hwnd 0) only by it.
    const auto it = std::find_if(m_keys.begin(), m_keys.end(), [&](const HotKey& k) {
        return k.hwnd == hwnd && k.id == id && (hwnd != 0 || k.connection == connection);
    });
    if (it == m_keys.end()) return unit::kErrorHotKeyNotRegistered;
    m_keys.erase(it);
    return 0;
}

std::optional<HotKey> HotKeyTable::Match(uint32_t vk, uint32_t heldModifiers) const
{
    for (const HotKey& k : m_keys) {
        // The modifiers must be equal, not merely included: with Ctrl and Shift held, a Ctrl+A
        // registration does not match.
        if (k.vk == vk && WithoutKeyUp(k.modifiers) == heldModifiers) return k;
    }
    return std::nullopt;
}

void HotKeyTable::DropWindow(uint32_t hwnd)
{
    // A thread's keys (hwnd 0) are left alone here and only go with their connection.
    if (hwnd == 0) return;
    std::erase_if(m_keys, [&](const HotKey& k) { return k.hwnd == hwnd; });
}

void HotKeyTable::DropConnection(uint64_t connection)
{
    std::erase_if(m_keys, [&](const HotKey& k) { return k.connection == connection; });
}

}  // namespace oz::unitd
