// A simulated driver of the board: answers the control codes of one device.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace oz::unitd {

struct DeviceAnswer {
    bool ok = false;
    uint32_t error = 0;           // the caller's last error when !ok
    std::vector<uint8_t> output;  // at most outputSize bytes
    bool deferred = false;        // the answer goes to DeviceCall::later instead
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
