// The hot-key table: keys that reach their owner before the focus, whatever process owns it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace oz::unitd {

struct HotKey {
    uint64_t connection = 0;  // the registering thread's connection: WM_HOTKEY of hwnd 0 goes there
    uint32_t hwnd = 0;
    int32_t id = 0;
    uint32_t modifiers = 0;  // MOD_* as registered, MOD_KEYUP included
    uint32_t vk = 0;
};

class HotKeyTable {
public:
    static constexpr size_t kMaxPerConnection = 256;

    // 0, or the device's error: the key and modifiers taken (MOD_KEYUP aside), or too many.
    uint32_t Register(const HotKey& key);
    // 0, or ERROR_HOTKEY_NOT_REGISTERED.
    uint32_t Unregister(uint64_t connection, uint32_t hwnd, int32_t id);
    // The registration a key matches, given the modifiers held now; MOD_KEYUP plays no part.
    std::optional<HotKey> Match(uint32_t vk, uint32_t heldModifiers) const;

    void DropWindow(uint32_t hwnd);
    void DropConnection(uint64_t connection);

private:
    std::vector<HotKey> m_keys;
};

}  // namespace oz::unitd
