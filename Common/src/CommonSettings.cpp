// CCommon's settings store client: one "TBT0:" request per call, nothing kept between calls.
#include <cstring>

#include "common.h"
#include "oz/unit/board_protocol.h"
#include "ozkernel.h"

namespace {

namespace b = oz::unit::board;

constexpr int SETTING_TYPE_DWORD = 4;

constexpr size_t MAX_NAME_CHARS = 63;
constexpr size_t MAX_TEXT_CHARS = 255;
constexpr size_t REPLY_TEXT_UNITS = sizeof(SettingReply::value) / sizeof(WCHAR);

// The length of a zero-terminated string, counted no further than limit + 1: enough to tell
// that it does not fit, without walking a string that never ends.
size_t BoundedLength(LPCTSTR text, size_t limit)
{
    size_t n = 0;
    while (n <= limit && text[n] != 0) ++n;
    return n;
}

HANDLE OpenSettingsDevice()
{
    return CreateFile(_T("TBT0:"), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Zeroes the record and copies the names (without terminators: the zero fill ends them) and
// the type. The names' lengths were checked by the caller.
void FillRecord(SettingRecord& record, LPCTSTR section, size_t sectionLength, LPCTSTR name, size_t nameLength, int type)
{
    std::memset(&record, 0, sizeof record);
    std::memcpy(record.section, section, sectionLength * sizeof(WCHAR));
    std::memcpy(record.name, name, nameLength * sizeof(WCHAR));
    record.type = static_cast<DWORD>(type);
}

}  // namespace

BOOL CCommon::ReadSetting(LPCTSTR section, LPCTSTR name, int type, void* buffer)
{
    if (!section || !name || !buffer) return 0;
    // Names that do not fit the record are refused before anything reaches the device, rather
    // than copied past their fields.
    const size_t sectionLength = BoundedLength(section, MAX_NAME_CHARS);
    const size_t nameLength = BoundedLength(name, MAX_NAME_CHARS);
    if (sectionLength > MAX_NAME_CHARS || nameLength > MAX_NAME_CHARS) return 0;

    HANDLE device = OpenSettingsDevice();
    if (device == INVALID_HANDLE_VALUE) return 0;

    SettingRecord record;
    FillRecord(record, section, sectionLength, name, nameLength, type);
    SettingReply reply;
    std::memset(&reply, 0, sizeof reply);
    BOOL found = 0;
    if (DeviceIoControl(device, b::kSettingRead, &record, sizeof record, &reply, sizeof reply, nullptr, nullptr) &&
        reply.found != 0) {
        found = static_cast<BOOL>(reply.found);
        if (type == SETTING_TYPE_DWORD) {
            std::memcpy(buffer, reply.value, sizeof(DWORD));
        } else {
            // The text up to and with its terminator; a reply without one within its 256 units
            // is cut at 255 and terminated, so the caller's buffer never takes more than 256.
            WCHAR text[REPLY_TEXT_UNITS];
            std::memcpy(text, reply.value, sizeof text);
            size_t length = 0;
            while (length < REPLY_TEXT_UNITS && text[length] != 0) ++length;
            if (length == REPLY_TEXT_UNITS) length = MAX_TEXT_CHARS;
            auto* out = static_cast<WCHAR*>(buffer);
            std::memcpy(out, text, length * sizeof(WCHAR));
            out[length] = 0;
        }
    }
    CloseHandle(device);
    return found;
}

DWORD CCommon::WriteSetting(LPCTSTR section, LPCTSTR name, int type, const void* value)
{
    DWORD answer = 0;
    if (!section || !name || !value) return 0;
    const size_t sectionLength = BoundedLength(section, MAX_NAME_CHARS);
    const size_t nameLength = BoundedLength(name, MAX_NAME_CHARS);
    if (sectionLength > MAX_NAME_CHARS || nameLength > MAX_NAME_CHARS) return 0;
    size_t textLength = 0;
    if (type != SETTING_TYPE_DWORD) {
        textLength = BoundedLength(static_cast<LPCTSTR>(value), MAX_TEXT_CHARS);
        if (textLength > MAX_TEXT_CHARS) return 0;
    }

    HANDLE device = OpenSettingsDevice();
    if (device == INVALID_HANDLE_VALUE) return 0;

    SettingRecord record;
    FillRecord(record, section, sectionLength, name, nameLength, type);
    if (type == SETTING_TYPE_DWORD) {
        std::memcpy(record.value, value, sizeof(DWORD));
    } else {
        std::memcpy(record.value, value, textLength * sizeof(WCHAR));
    }
    DeviceIoControl(device, b::kSettingWrite, &record, sizeof record, &answer, sizeof answer, nullptr, nullptr);
    CloseHandle(device);
    return answer;
}
