#include "server.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "oz/unit/setting_layout.h"
#include "oz/unit/trace.h"
#include "server_log.h"
#include "settings_store.h"
#include "tbt0_driver.h"
#include "unit_root.h"

namespace oz::unitd {

namespace {

constexpr size_t kMaxClients = 512;
// Requests read from one client before the others get their turn.
constexpr int kBatch = 32;
// A client that leaves this much unread is not reading at all.
constexpr size_t kMaxQueuedBytes = 4 * unit::kMaxMessageSize;

}  // namespace

bool Server::Start(const Options& options, std::string& error)
{
    const auto board = LayOutUnitRoot(options.root, error);
    if (!board) return false;
    auto store = SettingsStore::Load(*board, error);
    if (!store) return false;
    m_board.Add(unit::settings::kDevice, std::make_unique<Tbt0Driver>(std::move(*store)));

    // SIGTERM and SIGINT arrive through the loop, so that the loop ends between two messages.
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    if (::sigprocmask(SIG_BLOCK, &mask, nullptr) != 0) {
        error = std::string("sigprocmask: ") + std::strerror(errno);
        return false;
    }
    m_signals.Reset(::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!m_signals) {
        error = std::string("signalfd: ") + std::strerror(errno);
        return false;
    }
    ::signal(SIGPIPE, SIG_IGN);

    // Last: a client that reaches the socket finds the store loaded.
    m_listener = unit::Listener::Bind(options.socket, error);
    return static_cast<bool>(m_listener);
}

std::string Server::Label(const Connection& client) const
{
    return "client " + std::to_string(client.state.serial) + " (pid " + std::to_string(client.state.pid) + ")";
}

int Server::Run()
{
    std::vector<pollfd> fds;
    std::vector<uint64_t> serials;
    while (!m_stop) {
        fds.clear();
        serials.clear();
        fds.push_back({m_signals.Get(), POLLIN, 0});
        fds.push_back({m_listener.Fd(), POLLIN, 0});
        for (const auto& [serial, client] : m_clients) {
            // A client with a reply still queued is not read until it has taken it.
            fds.push_back({client.fd.Get(), static_cast<short>(client.queue.empty() ? POLLIN : POLLOUT), 0});
            serials.push_back(serial);
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            LogLine(std::string("poll: ") + std::strerror(errno));
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info;
            if (::read(m_signals.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                LogLine(std::string("stopping on ") + ::strsignal(static_cast<int>(info.ssi_signo)));
                m_stop = true;
                break;
            }
        }
        if (fds[1].revents & POLLIN) AcceptClients();
        for (size_t i = 0; i < serials.size() && !m_stop; ++i) {
            const short revents = fds[i + 2].revents;
            if (!revents) continue;
            const auto it = m_clients.find(serials[i]);
            if (it == m_clients.end()) continue;
            Connection& client = it->second;
            // A hang-up is met by whichever of the two is due; either then finds the peer gone.
            if ((revents & (POLLOUT | POLLHUP | POLLERR)) && !client.queue.empty() && !Flush(client)) continue;
            if ((revents & (POLLIN | POLLHUP | POLLERR)) && client.queue.empty()) ReadFrom(client);
        }
    }
    return 0;
}

void Server::AcceptClients()
{
    for (;;) {
        unit::UniqueFd fd = m_listener.Accept();
        if (!fd) return;
        if (m_clients.size() >= kMaxClients) {
            LogLine("refused a connection: " + std::to_string(kMaxClients) + " clients already");
            continue;
        }
        Connection client;
        client.state.serial = m_nextSerial++;
        client.state.pid = unit::PeerPid(fd.Get());
        client.fd = std::move(fd);
        m_clients.emplace(client.state.serial, std::move(client));
    }
}

bool Server::ReadFrom(Connection& client)
{
    const uint64_t serial = client.state.serial;
    for (int n = 0; n < kBatch && client.queue.empty(); ++n) {
        switch (unit::ReceivePacket(client.fd.Get(), m_packet, false)) {
        case unit::IoResult::Ok:
            break;
        case unit::IoResult::WouldBlock:
            return true;
        case unit::IoResult::Closed:
            Drop(serial, {});
            return false;
        case unit::IoResult::Oversized:
            Drop(serial, "a message larger than any message may be");
            return false;
        default:
            Drop(serial, std::string("receive failed: ") + std::strerror(errno));
            return false;
        }
        if (unit::TraceEnabled()) unit::TracePacket("unitd", "<- " + Label(client), m_packet.bytes);
        std::vector<std::vector<uint8_t>> replies;
        const Verdict verdict = m_dispatcher.Handle(client.state, m_packet, replies);
        if (verdict.disconnect) {
            Drop(serial, verdict.reason);
            return false;
        }
        for (auto& reply : replies) {
            client.queuedBytes += reply.size();
            client.queue.push_back(std::move(reply));
        }
        if (!Flush(client)) return false;
        if (verdict.shutdown) {
            LogLine("stopping: asked by " + Label(client));
            m_stop = true;
            return true;
        }
    }
    return true;
}

bool Server::Flush(Connection& client)
{
    while (!client.queue.empty()) {
        const auto& bytes = client.queue.front();
        const auto result = unit::SendPacket(client.fd.Get(), bytes, {}, false);
        if (result == unit::IoResult::WouldBlock) {
            if (client.queuedBytes > kMaxQueuedBytes) {
                Drop(client.state.serial, "it does not read its replies");
                return false;
            }
            return true;
        }
        if (result != unit::IoResult::Ok) {
            Drop(client.state.serial, result == unit::IoResult::Closed ? std::string() : "send failed");
            return false;
        }
        if (unit::TraceEnabled()) unit::TracePacket("unitd", "-> " + Label(client), bytes);
        client.queuedBytes -= bytes.size();
        client.queue.pop_front();
    }
    return true;
}

void Server::Drop(uint64_t serial, const std::string& reason)
{
    const auto it = m_clients.find(serial);
    if (it == m_clients.end()) return;
    // A client that merely left is not news; one that broke the protocol is.
    if (!reason.empty()) LogLine("disconnected " + Label(it->second) + ": " + reason);
    m_clients.erase(it);
}

}  // namespace oz::unitd
