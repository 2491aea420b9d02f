/*
 * Serves the unit protocol on a socket in a fresh temporary folder from a thread of its own, so
 * client code runs without unitd. It answers hello and ping and refuses the life sign with
 * ERROR_NOT_SUPPORTED. It accepts every device open with 0, passes each device request to the
 * test's driver, and counts opens and requests. An eventfd written by the destructor wakes the
 * poll and ends the thread before the listener and folder are removed.
 */
#include "fake_unit.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>

#include "oz/base/types.h"

namespace oz::test {

FakeUnit::FakeUnit(Driver driver) : m_driver(std::move(driver))
{
    const char* tmp = std::getenv("TMPDIR");
    // Uses TMPDIR when it is set and not empty, else /tmp; mkdtemp fills in the six X characters.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/oz-fake-unit-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    m_folder = pattern;
    m_socket = m_folder / "unitd.sock";
    std::string error;
    m_listener = unit::Listener::Bind(m_socket, error);
    if (!m_listener) throw std::runtime_error(error);
    m_stop.Reset(::eventfd(0, EFD_CLOEXEC));
    m_thread = std::thread([this] { Serve(); });
}

FakeUnit::~FakeUnit()
{
    const uint64_t one = 1;
    // Writing 1 makes the eventfd readable, so the poll in Serve returns and the loop ends.
    [[maybe_unused]] const ssize_t n = ::write(m_stop.Get(), &one, sizeof one);
    m_thread.join();
    m_listener = unit::Listener();
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

// Only the socket is set, so clients of this process reach the fake unit through it.
void FakeUnit::UseInThisProcess() const { ::setenv("OZ_UNIT_SOCKET", m_socket.c_str(), 1); }

void FakeUnit::Serve()
{
    std::map<int, unit::UniqueFd> clients;
    unit::Packet packet;
    for (;;) {
        // Slot 0 is the stop event, slot 1 the listener, then the clients in the map's order.
        std::vector<pollfd> fds = {{m_stop.Get(), POLLIN, 0}, {m_listener.Fd(), POLLIN, 0}};
        for (const auto& [fd, owned] : clients) fds.push_back({fd, POLLIN, 0});
        // A failed poll, such as one cut short by a signal, is simply tried again.
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        // Stop is checked first, so clients that are still waiting get no more service once it is
        // signalled.
        if (fds[0].revents) return;
        if (fds[1].revents) {
            unit::UniqueFd fd = m_listener.Accept();
            if (fd) clients.emplace(fd.Get(), std::move(fd));
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            const int fd = fds[i].fd;
            // A client whose packet cannot be received is dropped.
            if (unit::ReceivePacket(fd, packet, false) != unit::IoResult::Ok) {
                clients.erase(fd);
                continue;
            }
            std::vector<uint8_t> reply;
            unit::Dispatch(packet.bytes, [&](const unit::Header& h, auto& message) {
                using M = std::decay_t<decltype(message)>;
                if constexpr (std::is_same_v<M, unit::Hello>) {
                    reply =
                        unit::Encode(unit::HelloReply{unit::kProtocolVersion, static_cast<uint32_t>(::getpid())}, h.id);
                } else if constexpr (std::is_same_v<M, unit::Ping>) {
                    reply = unit::Encode(unit::Pong{}, h.id);
                } else if constexpr (std::is_same_v<M, unit::LifeSignOpen>) {
                    reply = unit::Encode(unit::LifeSignOpenReply{ERROR_NOT_SUPPORTED}, h.id);
                } else if constexpr (std::is_same_v<M, unit::DeviceOpen>) {
                    ++m_opens;
                    reply = unit::Encode(unit::DeviceOpenReply{0}, h.id);
                } else if constexpr (std::is_same_v<M, unit::DeviceRequest>) {
                    ++m_requests;
                    reply = unit::Encode(m_driver(message), h.id);
                }
            });
            // A message of any other kind leaves the reply empty, which drops the client just as a
            // failed send does.
            if (reply.empty() || unit::SendPacket(fd, reply, {}, true) != unit::IoResult::Ok) clients.erase(fd);
        }
    }
}

}  // namespace oz::test
