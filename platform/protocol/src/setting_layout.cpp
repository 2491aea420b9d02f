/*
 * Builds fixed-size setting records whose texts are stored as little-endian 16-bit units at fixed
 * offsets, and reads zero-terminated UTF-16 text back out of a field. Records start zero-filled,
 * so the room after a text shorter than its field reads back as a terminating zero unit.
 */
#include "oz/unit/setting_layout.h"

namespace oz::unit::settings {

namespace {

void PutText(Bytes& record, size_t offset, std::u16string_view text)
{
    // Writes 2 * text.size() bytes from offset on. The length checks in BuildRecord are what keep
    // these writes inside the record.
    for (size_t i = 0; i < text.size(); ++i) StoreU16(record.data() + offset + 2 * i, text[i]);
}

}  // namespace

std::optional<Bytes> BuildRecord(std::u16string_view section, std::u16string_view name, uint32_t type, uint32_t number,
                                 std::u16string_view text)
{
    if (section.size() > kMaxName || name.size() > kMaxName || text.size() > kMaxText) return std::nullopt;
    Bytes record(kRecordSize, 0);
    PutText(record, kSectionOffset, section);
    PutText(record, kNameOffset, name);
    StoreU32(record.data() + kTypeOffset, type);
    // A number-typed record stores only the 32-bit number at the value offset. Any other type
    // stores the text there and ignores number.
    if (type == kTypeNumber) {
        StoreU32(record.data() + kValueOffset, number);
    } else {
        PutText(record, kValueOffset, text);
    }
    return record;
}

std::optional<std::u16string> TerminatedText(std::span<const uint8_t> field)
{
    std::u16string text;
    // Reads whole 16-bit units only, so an odd last byte is ignored. For example, bytes 41 00 00
    // 00 give u"A". A field with no zero unit gives nullopt rather than unterminated text.
    for (size_t i = 0; i + 1 < field.size(); i += 2) {
        const auto unit = static_cast<char16_t>(LoadU16(field.data() + i));
        if (unit == 0) return text;
        text.push_back(unit);
    }
    return std::nullopt;
}

}  // namespace oz::unit::settings
