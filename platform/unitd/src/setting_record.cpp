/*
 * Turns the raw bytes of a settings request into a SettingRequest and its SettingValue, and builds
 * the fixed-size reply to a read. ParseSettingRecord checks the length and both names' terminators
 * before anything is read; RequestValue then takes the value field as a number or as terminated
 * text, depending on the record's type.
 */
#include "setting_record.h"

#include <algorithm>

namespace oz::unitd {

namespace layout = unit::settings;

std::optional<SettingRequest> ParseSettingRecord(std::span<const uint8_t> input)
{
    // Checked first, so that every subspan and load below lies within the input.
    if (input.size() < layout::kRecordSize) return std::nullopt;
    auto section = layout::TerminatedText(input.subspan(layout::kSectionOffset, layout::kNameBytes));
    auto name = layout::TerminatedText(input.subspan(layout::kNameOffset, layout::kNameBytes));
    if (!section || !name) return std::nullopt;
    SettingRequest request;
    request.section = std::move(*section);
    request.name = std::move(*name);
    request.type = unit::LoadU32(input.data() + layout::kTypeOffset);
    request.value = input.subspan(layout::kValueOffset, layout::kValueBytes);
    return request;
}

std::optional<SettingValue> RequestValue(const SettingRequest& request)
{
    SettingValue value;
    if (request.type == layout::kTypeNumber) {
        value.isNumber = true;
        value.number = unit::LoadU32(request.value.data());
        return value;
    }
    auto text = layout::TerminatedText(request.value);
    if (!text) return std::nullopt;
    value.text = std::move(*text);
    return value;
}

std::vector<uint8_t> MakeSettingReply(const SettingValue* found)
{
    std::vector<uint8_t> reply(layout::kReplySize, 0);
    // A value not found gets a reply of zeros, its found flag included.
    if (!found) return reply;
    if (found->isNumber) {
        unit::StoreU32(reply.data(), found->number);
    } else {
        // The store never holds more than 255 units; the cut only guards the layout.
        const size_t units = std::min(found->text.size(), layout::kMaxText);
        // Each UTF-16 unit takes two bytes, unit i at offset 2 * i, so the text fills the reply
        // from its start.
        for (size_t i = 0; i < units; ++i) unit::StoreU16(reply.data() + 2 * i, found->text[i]);
    }
    unit::StoreU32(reply.data() + layout::kFoundOffset, 1);
    return reply;
}

}  // namespace oz::unitd
