#include "tbt0_driver.h"

#include "oz/base/types.h"
#include "setting_record.h"

namespace oz::unitd {

DeviceAnswer Tbt0Driver::Control(DeviceCall& call)
{
    switch (call.code) {
    case unit::settings::kReadCode:
        return ReadSetting(call);
    case unit::settings::kWriteCode:
        return WriteSetting(call);
    default:
        return m_boardCodes ? m_boardCodes->Control(call) : Failure(ERROR_INVALID_FUNCTION);
    }
}

DeviceAnswer Tbt0Driver::ReadSetting(const DeviceCall& call) const
{
    if (call.outputSize < unit::settings::kReplySize) return Failure(ERROR_INSUFFICIENT_BUFFER);
    const auto request = ParseSettingRecord(call.input);
    if (!request) return Failure(ERROR_INVALID_PARAMETER);
    const SettingValue* value = m_store.Find(request->section, request->name);
    // A value is found only as the kind it was written: a number is no string, and back.
    const bool wantNumber = request->type == unit::settings::kTypeNumber;
    if (value && value->isNumber != wantNumber) value = nullptr;
    return {true, 0, MakeSettingReply(value)};
}

DeviceAnswer Tbt0Driver::WriteSetting(const DeviceCall& call)
{
    if (call.outputSize < unit::settings::kWriteAnswerSize) return Failure(ERROR_INSUFFICIENT_BUFFER);
    const auto request = ParseSettingRecord(call.input);
    if (!request) return Failure(ERROR_INVALID_PARAMETER);
    const auto value = RequestValue(*request);
    if (!value) return Failure(ERROR_INVALID_PARAMETER);
    switch (m_store.Write(request->section, request->name, *value)) {
    case SettingsStore::WriteResult::Stored:
        return {true, 0, {1, 0, 0, 0}};
    case SettingsStore::WriteResult::Full:
        return Failure(ERROR_DISK_FULL);
    case SettingsStore::WriteResult::Failed:
        break;
    }
    return Failure(ERROR_GEN_FAILURE);
}

}  // namespace oz::unitd
