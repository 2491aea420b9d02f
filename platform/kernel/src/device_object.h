// The kernel object behind a device handle. It holds the device's name, the tuner's packet links
// of the handle and, for a device that moves data as a stream ("HBT0:"), the handle's stream
// socket: the driver's state lives in unitd, so that every process sees one board.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device_msc.h"
#include "files_stream.h"
#include "oz/unit/unique_fd.h"

namespace oz::kernel::detail {

class DeviceObject final : public StreamObject {
public:
    DeviceObject(std::string name, unit::UniqueFd stream) : m_name(std::move(name)), m_stream(std::move(stream)) {}
    const std::string& Name() const { return m_name; }

    // The stream moves whole transport-stream packets. A read waits up to a second for the
    // first packet (then answers none), and gives what has arrived, whole packets up to `size`.
    // A write takes whole packets, at most four. Devices without a stream fail both.
    BOOL Read(void* buffer, DWORD size, DWORD& done) override;
    BOOL Write(const void* buffer, DWORD size, DWORD& done) override;
    // A read or write blocked on the stream ends when the handle closes, as when a driver's
    // handle is closed under a caller waiting in it.
    void Closed() override;

    // The handle's packet links, one per MSC set; they end with the handle.
    std::mutex mscLock;
    std::unique_ptr<MscLink> msc[2];

private:
    std::string m_name;  // UTF-8, as unitd names devices
    unit::UniqueFd m_stream;
    std::mutex m_readLock;
    std::vector<uint8_t> m_partial;  // the start of a packet that came in pieces
    std::mutex m_writeLock;
    std::atomic<bool> m_closed{false};
};

}  // namespace oz::kernel::detail
