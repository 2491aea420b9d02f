// The settings requests of "TBT0:" as the driver reads them. Every field is checked against
// its own bounds here, since the bytes come from any program.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "oz/unit/setting_layout.h"
#include "settings_value.h"

namespace oz::unitd {

struct SettingRequest {
    std::u16string section;
    std::u16string name;
    uint32_t type = 0;
    std::span<const uint8_t> value;  // the record's 512-byte value field
};

// Nothing for an input shorter than a record, or a section or value name without its
// terminator within its 64 units.
std::optional<SettingRequest> ParseSettingRecord(std::span<const uint8_t> input);

// The value of a write request: the number of a type-4 record, else its text, which must end
// within the field's 256 units (nothing otherwise).
std::optional<SettingValue> RequestValue(const SettingRequest& request);

// The reply to a read: the value (when found) and the found flag.
std::vector<uint8_t> MakeSettingReply(const SettingValue* found);

}  // namespace oz::unitd
