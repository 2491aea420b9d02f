// A stand-in for unitd in a thread of the test itself, answering device requests with whatever
// the test says, including answers the real board never gives (a driver writing into the input
// buffer, a reply without a terminator). For tests of the clients' side of the protocol.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "oz/unit/protocol.h"
#include "oz/unit/transport.h"

namespace oz::test {

class FakeUnit {
public:
    using Driver = std::function<unit::DeviceReply(unit::DeviceRequest&)>;

    // Listens on a private socket; every device name opens, every request goes to `driver`.
    explicit FakeUnit(Driver driver);
    ~FakeUnit();
    FakeUnit(const FakeUnit&) = delete;
    FakeUnit& operator=(const FakeUnit&) = delete;

    const std::filesystem::path& Socket() const { return m_socket; }
    // Points this process's kernel at the fake unit (OZ_UNIT_SOCKET).
    void UseInThisProcess() const;
    // Device requests answered so far.
    int Requests() const { return m_requests; }
    // Device opens answered so far.
    int Opens() const { return m_opens; }

private:
    void Serve();

    Driver m_driver;
    std::filesystem::path m_folder;
    std::filesystem::path m_socket;
    unit::Listener m_listener;
    unit::UniqueFd m_stop;
    std::atomic<int> m_requests{0};
    std::atomic<int> m_opens{0};
    std::thread m_thread;
};

}  // namespace oz::test
