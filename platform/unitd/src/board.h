// The board: its devices by name, the request log, and the failures tests ask for.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "device_driver.h"
#include "request_log.h"

namespace oz::unitd {

class Board {
public:
    // Device names are matched without regard to case ("tbt0:" is "TBT0:").
    static std::string CanonicalName(std::string_view name);

    void Add(std::string_view name, std::unique_ptr<DeviceDriver> driver);

    // 0 when the board has the device, else the caller's last error.
    uint32_t Open(std::string_view device) const;

    // One driver request, logged; fails without reaching the driver when the board has no such
    // device or a failure was asked for. With `later`, a driver may answer there instead (the
    // answer returned is then Deferred()), and the request is logged when it is answered.
    DeviceAnswer Request(pid_t pid, std::string_view device, uint32_t code, std::span<uint8_t> input,
                         uint32_t outputSize, std::function<void(DeviceAnswer)> later = {}, uint64_t connection = 0);

    // At most this many device and code pairs fail at once.
    static constexpr size_t kMaxFailures = 256;
    // Makes one code of one device fail — its next `count` requests, or all of them until turned
    // off when `count` is 0 — or work again. Returns 0, or the error when the name is longer than
    // any device's or too many failures are set.
    uint32_t SetFailure(std::string_view device, uint32_t code, bool on, uint32_t count = 0);

    const RequestLog& Log() const { return m_log; }

private:
    // What every answer gets before it goes back: the output cut to the room, no error on success.
    static void Finish(DeviceAnswer& answer, uint32_t outputSize);

    std::map<std::string, std::unique_ptr<DeviceDriver>> m_devices;
    // Requests still to fail per device and code; 0 = until turned off.
    std::map<std::pair<std::string, uint32_t>, uint32_t> m_failures;
    RequestLog m_log;
};

}  // namespace oz::unitd
