#include "server.h"

#include <linux/sockios.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "board_sdl_sound.h"
#include "oz/base/utf.h"
#include "oz/display/sdl_presenter.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/setting_layout.h"
#include "oz/unit/trace.h"
#include "server_log.h"
#include "settings_store.h"
#include "tbt0_driver.h"
#include "unit_root.h"

namespace oz::unitd {

namespace {

constexpr size_t kMaxClients = 512;
// Connections of one process: one per thread that has windows, and a few more for its board
// and media work. Far above any program of the unit, far below kMaxClients.
constexpr size_t kMaxConnectionsPerProcess = 64;
// Requests read from one client before the others get their turn.
constexpr int kBatch = 32;
// After an accept that failed for want of resources, the listener rests this long: the
// connection stays pending instead of waking the loop again at once.
constexpr uint64_t kAcceptPauseMs = 100;
// The signals, the listener, the settings store's finished writes and the window system's work
// done beside the loop come before the clients.
constexpr size_t kOwnFds = 4;
// How often the SDL window's input is looked at while nothing else happens.
constexpr int kPresenterPollMs = 5;
// How old the start of a client's unread messages may be before a new message looks again
// whether the client has read them meanwhile: far below the time after which a client that
// reads nothing is hung.
constexpr uint64_t kUnreadRecheckMs = 100;

// After these the client mostly has nothing more to say for now, and a further read would only
// find its socket empty: it waits for an answer, or it answered a send and goes back to its
// messages.
bool AwaitsAnswer(std::span<const uint8_t> bytes)
{
    const auto header = unit::ReadHeader(bytes);
    if (!header) return false;
    if (header->kind == static_cast<uint16_t>(unit::MessageKind::MessageSend) ||
        header->kind == static_cast<uint16_t>(unit::MessageKind::MessageReply))
        return true;
    return unit::KindDirection(header->kind) == unit::Direction::Request;
}

// Bytes sent on a socket that its peer has not read yet.
int Unread(int fd)
{
    int bytes = 0;
    return ::ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : 0;
}

}  // namespace

bool Server::Start(const Options& options, std::string& error)
{
    m_helloTimeoutMs = options.helloTimeoutMs;
    const auto board = LayOutUnitRoot(options.root, error);
    if (!board) return false;
    auto store = SettingsStore::Load(*board, error);
    if (!store) return false;
    auto settings = std::make_unique<Tbt0Driver>(std::move(*store));
    m_settings = settings.get();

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

    m_clock = ClockPage::Create(*board / unit::kClockFileName, options.manualClock, error);
    if (!m_clock) return false;
    std::unique_ptr<display::Presenter> presenter;
    if (options.headless) {
        presenter = std::make_unique<display::HeadlessPresenter>();
    } else {
        try {
            presenter = std::make_unique<display::SdlPresenter>();
        } catch (const std::exception& e) {
            error = std::string("cannot open the unit's window (use --headless without a display): ") + e.what();
            return false;
        }
        m_presenting = true;
    }
    m_screen = std::make_unique<Screen>(std::move(presenter));
    Outbox& out = *this;
    m_windows = std::make_unique<WindowSystem>(out, *m_clock, *m_screen);
    try {
        m_unit = std::make_unique<BoardUnit>(options.root, *board, *m_windows, *m_screen);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (m_presenting) {
        // Without a sound device the unit still runs; the mixer's sink keeps what was heard.
        try {
            m_unit->Sound().SetDevice(std::make_unique<SdlSoundDevice>(m_unit->Sound().Output()));
        } catch (const std::exception& e) {
            LogLine(std::string("no sound: ") + e.what());
        }
    }
    m_unit->AddDrivers(m_board, std::move(settings));
    m_dispatcher = std::make_unique<Dispatcher>(m_board, *m_windows, m_unit.get());

    // Last: a client that reaches the socket finds everything ready.
    m_listener = unit::Listener::Bind(options.socket, error);
    if (!m_listener) return false;
    m_reserve = OpenReserve();
    if (!options.boot.empty()) {
        // The programs of this unit find it, and map their paths, through their environment.
        ::setenv("OZ_UNIT_ROOT", options.root.c_str(), 1);
        ::setenv("OZ_UNIT_SOCKET", options.socket.c_str(), 1);
        m_boot = std::make_unique<BootProgram>(ToUtf16(options.boot));
        m_board.Add(unit::board::kWatchdogDevice, std::make_unique<BootWatchdogDriver>(*m_boot));
    }
    return true;
}

unit::UniqueFd Server::OpenReserve() { return unit::UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC)); }

std::string Server::Label(const Connection& client) const
{
    return "client " + std::to_string(client.state.serial) + " (pid " + std::to_string(client.state.pid) + ")";
}

int Server::PollTimeout() const
{
    auto next = m_windows->NextWakeMs();
    if (const auto board = m_unit->NextWakeMs()) next = next ? std::min(*next, *board) : *board;
    const uint64_t now = RealMs();
    for (const auto& [serial, client] : m_clients) {
        if (client.state.greeted) continue;
        const uint64_t wait = client.helloDue > now ? client.helloDue - now : 0;
        next = next ? std::min(*next, wait) : wait;
    }
    if (m_boot) {
        if (const auto due = m_boot->DueInMs(now)) next = next ? std::min(*next, *due) : *due;
    }
    if (m_acceptPausedUntil > now) next = next ? std::min(*next, m_acceptPausedUntil - now) : m_acceptPausedUntil - now;
    int timeout = next ? static_cast<int>(std::min<uint64_t>(*next, 60000)) : -1;
    if (m_presenting) timeout = timeout < 0 ? kPresenterPollMs : std::min(timeout, kPresenterPollMs);
    return timeout;
}

int Server::Run()
{
    std::vector<pollfd> fds;
    std::vector<uint64_t> serials;
    while (!m_stop) {
        fds.clear();
        serials.clear();
        fds.push_back({m_signals.Get(), POLLIN, 0});
        // A listener at rest is still polled, for nothing: the indexes stay as they are.
        fds.push_back({m_listener.Fd(), static_cast<short>(RealMs() >= m_acceptPausedUntil ? POLLIN : 0), 0});
        fds.push_back({m_settings->CompletionFd(), POLLIN, 0});
        fds.push_back({m_windows->WorkFd(), POLLIN, 0});
        for (const auto& [serial, client] : m_clients) {
            // A client whose answer is being worked on rests until it is queued (a negative
            // descriptor is not polled, so not even its hang-up wakes the loop meanwhile).
            const int fd = m_windows->Working(serial) ? -1 : client.fd.Get();
            fds.push_back({fd, static_cast<short>(POLLIN | (client.queue.Empty() ? 0 : POLLOUT)), 0});
            serials.push_back(serial);
        }
        const size_t bootIndex = fds.size();
        if (m_boot && m_boot->Fd() >= 0) fds.push_back({m_boot->Fd(), POLLIN, 0});
        // The board's own descriptors only wake the loop: its round below does the work.
        m_unit->AddPollFds(fds);
        if (::poll(fds.data(), fds.size(), PollTimeout()) < 0) {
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
        if (fds[2].revents & POLLIN) m_settings->Complete();
        if (fds[3].revents & POLLIN) m_windows->FinishWork();
        for (size_t i = 0; i < serials.size() && !m_stop; ++i) {
            const short revents = fds[i + kOwnFds].revents;
            if (!revents) continue;
            const auto it = m_clients.find(serials[i]);
            if (it == m_clients.end()) continue;
            Connection& client = it->second;
            // A hang-up is met by whichever of the two is due; either then finds the peer gone.
            if ((revents & (POLLOUT | POLLHUP | POLLERR)) && !client.queue.Empty() && !Flush(client)) continue;
            if (revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(client);
        }
        if (m_presenting) {
            while (auto event = m_screen->Presenter().PollInput()) {
                // The board's inputs are the board's: it sets their lines and presses their keys.
                if (const auto* board = std::get_if<display::BoardEvent>(&*event)) {
                    m_unit->Input(*board);
                } else if (std::holds_alternative<display::StatusEvent>(*event)) {
                    m_unit->ToggleStatus();
                } else {
                    m_windows->Input(*event);
                }
            }
            if (m_windows->QuitAsked()) {
                LogLine("stopping: the unit's window was closed");
                m_stop = true;
            }
        }
        if (m_boot) m_boot->Tick(RealMs(), bootIndex < fds.size() && fds[bootIndex].revents);
        m_unit->Refresh();
        m_unit->Tick();
        m_windows->Tick();
        DropSilent();
        DropDoomed();
        std::vector<uint64_t> pending;
        for (const auto& [serial, client] : m_clients) {
            if (!client.queue.Empty()) pending.push_back(serial);
        }
        for (const uint64_t serial : pending) {
            if (const auto it = m_clients.find(serial); it != m_clients.end()) Flush(it->second);
        }
        DropDoomed();
    }
    if (m_boot) m_boot->Stop();
    return 0;
}

void Server::AcceptClients()
{
    for (;;) {
        errno = 0;
        unit::UniqueFd fd = m_listener.Accept();
        if (!fd) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != 0) AcceptFailed(errno);
            return;
        }
        if (m_acceptFailures > 0) {
            LogLine("accepting connections again after " + std::to_string(m_acceptFailures) + " failed");
            m_acceptFailures = 0;
        }
        const pid_t pid = unit::PeerPid(fd.Get());
        size_t ofProcess = 0;
        for (const auto& [serial, client] : m_clients) ofProcess += client.state.pid == pid ? 1 : 0;
        if (m_clients.size() >= kMaxClients) {
            Refuse(std::move(fd), pid, std::to_string(kMaxClients) + " clients already");
            continue;
        }
        if (ofProcess >= kMaxConnectionsPerProcess) {
            Refuse(std::move(fd), pid, "its process has " + std::to_string(ofProcess) + " connections already");
            continue;
        }
        Connection client;
        client.state.serial = m_nextSerial++;
        client.state.pid = pid;
        client.helloDue = RealMs() + m_helloTimeoutMs;
        client.fd = std::move(fd);
        m_clients.emplace(client.state.serial, std::move(client));
    }
}

void Server::Refuse(unit::UniqueFd fd, pid_t pid, const std::string& reason)
{
    // Told before it goes, so that the client can say it was refused rather than that nobody
    // answered. One small packet always fits a new connection's buffer.
    unit::SendPacket(fd.Get(), unit::Encode(unit::HelloRefused{reason}, 0), {}, false);
    // A process that keeps knocking would fill the log: the first refusals and then every 100th.
    ++m_refusals;
    if (m_refusals <= 10 || m_refusals % 100 == 0) {
        LogLine("refused a connection of pid " + std::to_string(pid) + ": " + reason + " (" +
                std::to_string(m_refusals) + " refused so far)");
    }
}

void Server::AcceptFailed(int error)
{
    if (m_acceptFailures++ == 0) LogLine(std::string("cannot accept a connection: ") + std::strerror(error));
    if ((error == EMFILE || error == ENFILE) && m_reserve) {
        // Out of descriptors: the one kept in reserve takes the newcomer for as long as it
        // takes to tell it so.
        m_reserve.Reset();
        unit::UniqueFd fd = m_listener.Accept();
        const bool taken = static_cast<bool>(fd);
        if (taken) {
            const pid_t pid = unit::PeerPid(fd.Get());
            Refuse(std::move(fd), pid, "unitd is out of descriptors");
        }
        m_reserve = OpenReserve();
        if (taken && m_reserve) return;
    }
    // Nothing to refuse it with: the connection waits, and the loop does not spin on it.
    m_acceptPausedUntil = RealMs() + kAcceptPauseMs;
}

bool Server::ReadFrom(Connection& client)
{
    const uint64_t serial = client.state.serial;
    for (int n = 0; n < kBatch && client.doomed.empty() && !m_windows->Working(serial); ++n) {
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
        const bool awaits = AwaitsAnswer(m_packet.bytes);
        const Verdict verdict = m_dispatcher->Handle(client.state, m_packet, *this);
        if (verdict.disconnect) {
            Drop(serial, verdict.reason);
            return false;
        }
        if (verdict.shutdown) {
            Flush(client);
            LogLine("stopping: asked by " + Label(client));
            m_stop = true;
            return true;
        }
        // Anything it sent along comes with the next round's poll.
        if (awaits) return true;
    }
    return true;
}

void Server::Queue(Connection& client, std::vector<uint8_t> bytes, unit::UniqueFd fd, uint64_t key)
{
    if (!client.doomed.empty()) return;
    // Nothing unread so far: the wait for this message starts now. Whether the client has read
    // what came before is asked of its socket only once that is a while ago: a client that keeps
    // answering at once would cost a system call per message, and a wait that seems to have
    // started a little early changes nothing for a limit of seconds.
    if (client.queue.Empty()) {
        const uint64_t now = RealMs();
        if (!client.unreadSince || (now - *client.unreadSince >= kUnreadRecheckMs && Unread(client.fd.Get()) == 0))
            client.unreadSince = now;
    }
    if (unit::CountsAsRead(bytes)) ++client.written;
    client.doomed = client.queue.Push(std::move(bytes), std::move(fd), key);
}

void Server::Send(uint64_t connection, std::vector<uint8_t> bytes, unit::UniqueFd fd)
{
    const auto it = m_clients.find(connection);
    if (it == m_clients.end()) return;
    Queue(it->second, std::move(bytes), std::move(fd), 0);
}

void Server::SendReplacing(uint64_t connection, uint64_t key, std::vector<uint8_t> bytes)
{
    const auto it = m_clients.find(connection);
    if (it == m_clients.end()) return;
    Connection& client = it->second;
    if (!client.doomed.empty()) return;
    if (!client.queue.Empty() && client.queue.Back().key == key) {
        client.doomed = client.queue.Replace(key, std::move(bytes));
        return;
    }
    Queue(client, std::move(bytes), {}, key);
}

std::optional<uint64_t> Server::UnreadSince(uint64_t connection)
{
    const auto it = m_clients.find(connection);
    if (it == m_clients.end()) return std::nullopt;
    Connection& client = it->second;
    if (client.queue.Empty() && Unread(client.fd.Get()) == 0) client.unreadSince.reset();
    return client.unreadSince;
}

uint64_t Server::Written(uint64_t connection)
{
    const auto it = m_clients.find(connection);
    return it == m_clients.end() ? 0 : it->second.written;
}

bool Server::Flush(Connection& client)
{
    while (!client.queue.Empty()) {
        const OutQueue::Packet& packet = client.queue.Front();
        const int fd = packet.fd.Get();
        const auto result = unit::SendPacket(client.fd.Get(), packet.bytes, packet.fd ? std::span<const int>(&fd, 1)
                                                                                         : std::span<const int>(),
                                             false);
        if (result == unit::IoResult::WouldBlock) return true;
        if (result != unit::IoResult::Ok) {
            Drop(client.state.serial, result == unit::IoResult::Closed ? std::string() : "send failed");
            return false;
        }
        if (unit::TraceEnabled()) unit::TracePacket("unitd", "-> " + Label(client), packet.bytes);
        client.queue.Pop();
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
    // Its windows and sends go; others hear of it through their own queues.
    m_windows->Disconnected(serial);
    m_unit->Disconnected(serial);
}

void Server::DropSilent()
{
    const uint64_t now = RealMs();
    std::vector<uint64_t> silent;
    for (const auto& [serial, client] : m_clients) {
        if (!client.state.greeted && now >= client.helloDue) silent.push_back(serial);
    }
    for (const uint64_t serial : silent) Drop(serial, "no hello within " + std::to_string(m_helloTimeoutMs) + " ms");
}

void Server::DropDoomed()
{
    std::vector<std::pair<uint64_t, std::string>> doomed;
    for (const auto& [serial, client] : m_clients) {
        if (!client.doomed.empty()) doomed.emplace_back(serial, client.doomed);
    }
    for (const auto& [serial, reason] : doomed) Drop(serial, reason);
}

}  // namespace oz::unitd
