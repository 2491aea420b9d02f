// The kernel object behind a device handle. It holds the device's name and the tuner's packet
// links of the handle: the driver's state lives in unitd, so that every process sees one board.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "device_msc.h"
#include "object.h"

namespace oz::kernel::detail {

class DeviceObject final : public KernelObject {
public:
    explicit DeviceObject(std::string name) : m_name(std::move(name)) {}
    const std::string& Name() const { return m_name; }

    // The handle's packet links, one per MSC set; they end with the handle.
    std::mutex mscLock;
    std::unique_ptr<MscLink> msc[2];

private:
    std::string m_name;  // UTF-8, as unitd names devices
};

}  // namespace oz::kernel::detail
