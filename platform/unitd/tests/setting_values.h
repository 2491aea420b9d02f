// Values of the settings store as the tests write them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "settings_value.h"

namespace oz::unitd::test {

inline SettingValue Number(uint32_t n) { return {true, n, {}}; }
inline SettingValue Text(std::u16string t) { return {false, 0, std::move(t)}; }

}  // namespace oz::unitd::test
