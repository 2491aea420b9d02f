// "TBT0:", the board's own driver. So far it keeps the settings store; its other codes (lines,
// backlight, FM transmitter, outputs, video source) fail until the board grows them.
#pragma once

#include "device_driver.h"
#include "settings_store.h"

namespace oz::unitd {

class Tbt0Driver final : public DeviceDriver {
public:

    explicit Tbt0Driver(SettingsStore store) : m_store(std::move(store)) {}

    DeviceAnswer Control(DeviceCall& call) override;

    const SettingsStore& Store() const { return m_store; }

private:
    DeviceAnswer ReadSetting(const DeviceCall& call) const;
    DeviceAnswer WriteSetting(const DeviceCall& call);

    SettingsStore m_store;
};

}  // namespace oz::unitd
