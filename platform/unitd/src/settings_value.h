// What the settings store keeps: values addressed by section (matched without regard to case)
// and value name (matched exactly), each a 32-bit number or a UTF-16 string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "oz/unit/setting_layout.h"

namespace oz::unitd {

inline constexpr size_t kMaxSettingName = unit::settings::kMaxName;
inline constexpr size_t kMaxSettingText = unit::settings::kMaxText;

struct SettingValue {
    bool isNumber = false;
    uint32_t number = 0;
    std::u16string text;

    friend bool operator==(const SettingValue&, const SettingValue&) = default;
};

struct StoredSetting {
    std::u16string section;  // as first written
    std::u16string name;
    SettingValue value;
};

// The section in the form the store compares: ASCII letters folded to upper case, every other
// unit as it is.
std::u16string FoldSection(std::u16string_view section);

// Key: folded section, exact name.
using SettingKey = std::pair<std::u16string, std::u16string>;
using SettingMap = std::map<SettingKey, StoredSetting>;

inline SettingKey MakeSettingKey(std::u16string_view section, std::u16string_view name)
{
    return {FoldSection(section), std::u16string(name)};
}

// Sets a value; a section keeps the spelling of its value's first write. False, with nothing
// changed, for a new value when the map holds `maxValues` already.
inline bool ApplySetting(SettingMap& map, const StoredSetting& setting, size_t maxValues)
{
    auto key = MakeSettingKey(setting.section, setting.name);
    if (const auto it = map.find(key); it != map.end()) {
        it->second.value = setting.value;
        return true;
    }
    if (map.size() >= maxValues) return false;
    map.emplace(std::move(key), setting);
    return true;
}

}  // namespace oz::unitd
