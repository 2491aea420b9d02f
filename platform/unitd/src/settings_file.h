// The settings store's file: UTF-8 text, one value a line, readable and editable by a person,
// with a version line at the top and an end line that counts the values, so that a cut file
// never passes for a shorter store:
//
//   oz-settings 1
//   ["OzSetup"]
//   "Volume"=dword:0000000a
//   "PLAYED PATH"="\\NAND Flash\\노래.mp3"
//   end 2
//
// Inside quotes, '\\' and '"' are escaped with a backslash; control characters and UTF-16 units
// that are not part of a valid pair are written \uXXXX, so every stored unit comes back exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings_value.h"

namespace oz::unitd {

std::string SerializeSettings(const SettingMap& settings);

// Nothing, with a reason in `error`, for a file that is not a whole, valid store.
std::optional<SettingMap> ParseSettings(std::string_view text, std::string& error);

}  // namespace oz::unitd
