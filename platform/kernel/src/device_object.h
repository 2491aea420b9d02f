// The kernel object behind a device handle. It holds only the device's name: the driver's
// state lives in unitd, so that every process sees one board.
#pragma once

#include <string>

#include "object.h"

namespace oz::kernel::detail {

class DeviceObject final : public KernelObject {
public:
    explicit DeviceObject(std::string name) : m_name(std::move(name)) {}
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;  // UTF-8, as unitd names devices
};

}  // namespace oz::kernel::detail
