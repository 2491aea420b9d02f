/*
 * Answers the settings read and write codes from the store, and passes every other code to the
 * board driver when one is set. A write with no later waits for the disk; with a later it is
 * deferred and answered once Complete() hands back its result.
 */
#include "tbt0_driver.h"

#include "oz/base/types.h"
#include "setting_record.h"

namespace oz::unitd {

DeviceAnswer Tbt0Driver::Control(DeviceCall& call)
{
    switch (call.code) {
    case unit::settings::kReadCode: return ReadSetting(call);
    case unit::settings::kWriteCode: return WriteSetting(call);
    default: return m_boardCodes ? m_boardCodes->Control(call) : Failure(ERROR_INVALID_FUNCTION);
    }
}

DeviceAnswer Tbt0Driver::ReadSetting(const DeviceCall& call) const
{
    // The size is checked before parsing, so a short buffer fails even for a malformed request.
    if (call.outputSize < unit::settings::kReplySize) return Failure(ERROR_INSUFFICIENT_BUFFER);
    const auto request = ParseSettingRecord(call.input);
    if (!request) return Failure(ERROR_INVALID_PARAMETER);
    const SettingValue* value = m_store.Find(request->section, request->name);
    // A value is found only as the kind it was written: a number is no string, and back.
    const bool wantNumber = request->type == unit::settings::kTypeNumber;
    if (value && value->isNumber != wantNumber) value = nullptr;
    // Succeeds whether or not a value was found; a miss gives MakeSettingReply nothing.
    return {true, 0, MakeSettingReply(value)};
}

namespace {

DeviceAnswer WriteAnswer(SettingsStore::WriteResult result)
{
    switch (result) {
    case SettingsStore::WriteResult::Stored: return {true, 0, {1, 0, 0, 0}};
    case SettingsStore::WriteResult::Full: return Failure(ERROR_DISK_FULL);
    // Failed, and any value outside the enum, leave the switch for the general failure.
    case SettingsStore::WriteResult::Failed: break;
    }
    return Failure(ERROR_GEN_FAILURE);
}

}  // namespace

DeviceAnswer Tbt0Driver::WriteSetting(DeviceCall& call)
{
    if (call.outputSize < unit::settings::kWriteAnswerSize) return Failure(ERROR_INSUFFICIENT_BUFFER);
    const auto request = ParseSettingRecord(call.input);
    if (!request) return Failure(ERROR_INVALID_PARAMETER);
    const auto value = RequestValue(*request);
    if (!value) return Failure(ERROR_INVALID_PARAMETER);
    // Without later, the synchronous Write blocks this thread until the writer has committed,
    // completing earlier queued writes too.
    if (!call.later) return WriteAnswer(m_store.Write(request->section, request->name, *value));
    m_store.Write(request->section, request->name, *value,
                  [later = std::move(call.later)](SettingsStore::WriteResult result) { later(WriteAnswer(result)); });
    return Deferred();
}

}  // namespace oz::unitd
