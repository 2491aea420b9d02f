// "TBT0:", the board's own driver: the settings store, and the board's other codes (lines,
// backlight, FM transmitter, outputs, video source) through the driver given for them.
#pragma once

#include <memory>

#include "device_driver.h"
#include "settings_store.h"

namespace oz::unitd {

class Tbt0Driver final : public DeviceDriver {
public:
    explicit Tbt0Driver(SettingsStore store) : m_store(std::move(store)) {}

    DeviceAnswer Control(DeviceCall& call) override;

    // Every code but the settings store's goes there; without it they fail.
    void SetBoardCodes(std::unique_ptr<DeviceDriver> driver) { m_boardCodes = std::move(driver); }

    const SettingsStore& Store() const { return m_store; }
    // The store's finished writes: poll CompletionFd(), then Complete() answers them.
    int CompletionFd() const { return m_store.CompletionFd(); }
    void Complete() { m_store.Complete(); }

private:
    DeviceAnswer ReadSetting(const DeviceCall& call) const;
    DeviceAnswer WriteSetting(DeviceCall& call);

    SettingsStore m_store;
    std::unique_ptr<DeviceDriver> m_boardCodes;
};

}  // namespace oz::unitd
