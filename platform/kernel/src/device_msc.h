// The caller's side of the tuner's packet data. The setup opens a connection of the handle's own
// to unitd, on which the tuner's session lives (closing the handle, or the process dying, closes
// it and unitd frees the session), and receives the memory unitd writes the packets into. A
// thread of the link waits on that connection for each buffer that reaches its threshold,
// copies it into the caller's buffer of that index and sets the caller's event.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "oz/kernel/device.h"
#include "oz/unit/client.h"

namespace oz::kernel::detail {

// Which MSC code a control code is: set 0 or 1 and the function (start, stop, wait, setup).
struct MscCode {
    int set = 0;
    int function = 0;
};
enum MscFunction { kMscStart = 0, kMscStop = 1, kMscWait = 2, kMscSetup = 3 };
bool DecodeMscCode(DWORD code, MscCode& msc);

class MscLink {
public:
    // Null with `error` set when unitd refused the setup or could not be reached.
    static std::unique_ptr<MscLink> Setup(const std::string& device, DWORD code, const MscBufferSetup& setup,
                                          DWORD& error);
    ~MscLink();
    MscLink(const MscLink&) = delete;
    MscLink& operator=(const MscLink&) = delete;

    uint32_t Session() const { return m_session; }
    // The stop code of the link's set, sent when the link ends before the caller stopped it.
    void Stopped() { m_stopped = true; }
    // Waits until the buffer of notice `sequence` is in the caller's buffer (or the link ended).
    void AwaitCopied(uint32_t sequence);

private:
    MscLink() = default;
    void Run();

    std::string m_device;
    DWORD m_stopCode = 0;
    MscBufferSetup m_setup{};
    unit::UnitConnection m_connection;
    uint32_t m_session = 0;
    uint8_t* m_shared = nullptr;
    size_t m_sharedBytes = 0;
    bool m_stopped = false;
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint32_t m_copied = 0;
    bool m_ended = false;
    std::thread m_thread;
};

}  // namespace oz::kernel::detail
