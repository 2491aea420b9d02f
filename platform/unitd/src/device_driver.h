// A simulated driver of the board: answers the control codes of one device.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "oz/unit/unique_fd.h"

namespace oz::unitd {

struct DeviceAnswer {
    bool ok = false;
    uint32_t error = 0;           // the caller's last error when !ok
    std::vector<uint8_t> output;  // at most outputSize bytes
    bool deferred = false;        // the answer goes to DeviceCall::later instead
    // Memory handed to the caller with the answer, if any (shared: answers are copied about).
    std::shared_ptr<unit::UniqueFd> fd = nullptr;
};

inline DeviceAnswer Failure(uint32_t error) { return {false, error, {}}; }
inline DeviceAnswer Deferred() { return {false, 0, {}, true}; }

struct DeviceCall {
    uint32_t code = 0;
    std::span<uint8_t> input;  // the caller's input buffer; a driver may answer into it
    uint32_t outputSize = 0;   // room in the caller's output buffer
    // When set, a driver whose answer has to wait (for the disk) may answer Deferred() and give
    // the answer here later, on unitd's thread; the input is not answered into then. When empty,
    // the answer is needed at once.
    std::function<void(DeviceAnswer)> later;
    // Who asks: a driver that keeps state for a caller frees it when the connection goes.
    pid_t pid = 0;
    uint64_t connection = 0;
};

class DeviceDriver {
public:
    DeviceDriver() = default;
    DeviceDriver(const DeviceDriver&) = delete;
    DeviceDriver& operator=(const DeviceDriver&) = delete;
    virtual ~DeviceDriver() = default;

    virtual DeviceAnswer Control(DeviceCall& call) = 0;
};

}  // namespace oz::unitd
