#include "server.h"

#include <linux/sockios.h>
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
// Requests read from one client before the others get their turn.
constexpr int kBatch = 32;
// A client that leaves this much of unitd's memory queued is not reading at all.
constexpr size_t kMaxQueuedBytes = 64 * unit::kMaxMessageSize;
// The signals, the listener and the settings store's finished writes come before the clients.
constexpr size_t kOwnFds = 3;
// How often the SDL window's input is looked at while nothing else happens.
constexpr int kPresenterPollMs = 5;

// Bytes sent on a socket that its peer has not read yet.
int Unread(int fd)
{
    int bytes = 0;
    return ::ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : 0;
}

}  // namespace

// What a queued packet holds of unitd's memory: the packet in the queue and the heap block of
// its bytes (a header word, rounded up to the heap's 16-byte blocks of at least 32). For small
// messages this is several times their size, so the limit must count it.
size_t Server::Cost(const std::vector<uint8_t>& bytes)
{
    const size_t block = std::max<size_t>(32, (bytes.capacity() + sizeof(size_t) + 15) / 16 * 16);
    return sizeof(OutPacket) + block;
}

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
    if (!options.boot.empty()) {
        // The programs of this unit find it, and map their paths, through their environment.
        ::setenv("OZ_UNIT_ROOT", options.root.c_str(), 1);
        ::setenv("OZ_UNIT_SOCKET", options.socket.c_str(), 1);
        m_boot = std::make_unique<BootProgram>(ToUtf16(options.boot));
        m_board.Add(unit::board::kWatchdogDevice, std::make_unique<BootWatchdogDriver>(*m_boot));
    }
    return true;
}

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
        fds.push_back({m_listener.Fd(), POLLIN, 0});
        fds.push_back({m_settings->CompletionFd(), POLLIN, 0});
        for (const auto& [serial, client] : m_clients) {
            fds.push_back({client.fd.Get(), static_cast<short>(POLLIN | (client.queue.empty() ? 0 : POLLOUT)), 0});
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
        for (size_t i = 0; i < serials.size() && !m_stop; ++i) {
            const short revents = fds[i + kOwnFds].revents;
            if (!revents) continue;
            const auto it = m_clients.find(serials[i]);
            if (it == m_clients.end()) continue;
            Connection& client = it->second;
            // A hang-up is met by whichever of the two is due; either then finds the peer gone.
            if ((revents & (POLLOUT | POLLHUP | POLLERR)) && !client.queue.empty() && !Flush(client)) continue;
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
            if (!client.queue.empty()) pending.push_back(serial);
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
        unit::UniqueFd fd = m_listener.Accept();
        if (!fd) return;
        if (m_clients.size() >= kMaxClients) {
            LogLine("refused a connection: " + std::to_string(kMaxClients) + " clients already");
            continue;
        }
        Connection client;
        client.state.serial = m_nextSerial++;
        client.state.pid = unit::PeerPid(fd.Get());
        client.helloDue = RealMs() + m_helloTimeoutMs;
        client.fd = std::move(fd);
        m_clients.emplace(client.state.serial, std::move(client));
    }
}

bool Server::ReadFrom(Connection& client)
{
    const uint64_t serial = client.state.serial;
    for (int n = 0; n < kBatch && client.doomed.empty(); ++n) {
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
    }
    return true;
}

void Server::Queue(Connection& client, OutPacket packet)
{
    if (!client.doomed.empty()) return;
    // Nothing unread so far: the wait for this message starts now.
    if (client.queue.empty() && (!client.unreadSince || Unread(client.fd.Get()) == 0)) client.unreadSince = RealMs();
    packet.cost = Cost(packet.bytes);
    client.queuedBytes += packet.cost;
    ++client.written;
    client.queue.push_back(std::move(packet));
    if (client.queuedBytes > kMaxQueuedBytes) client.doomed = "it does not read what unitd sends";
}

void Server::Send(uint64_t connection, std::vector<uint8_t> bytes, unit::UniqueFd fd)
{
    const auto it = m_clients.find(connection);
    if (it == m_clients.end()) return;
    Queue(it->second, {std::move(bytes), std::move(fd), 0});
}

void Server::SendReplacing(uint64_t connection, uint64_t key, std::vector<uint8_t> bytes)
{
    const auto it = m_clients.find(connection);
    if (it == m_clients.end()) return;
    Connection& client = it->second;
    if (!client.queue.empty() && client.queue.back().key == key) {
        OutPacket& last = client.queue.back();
        last.bytes = std::move(bytes);
        client.queuedBytes -= last.cost;
        last.cost = Cost(last.bytes);
        client.queuedBytes += last.cost;
        if (client.queuedBytes > kMaxQueuedBytes) client.doomed = "it does not read what unitd sends";
        return;
    }
    Queue(client, {std::move(bytes), {}, key});
}

std::optional<uint64_t> Server::UnreadSince(uint64_t connection)
{
    const auto it = m_clients.find(connection);
    if (it == m_clients.end()) return std::nullopt;
    Connection& client = it->second;
    if (client.queue.empty() && Unread(client.fd.Get()) == 0) client.unreadSince.reset();
    return client.unreadSince;
}

uint64_t Server::Written(uint64_t connection)
{
    const auto it = m_clients.find(connection);
    return it == m_clients.end() ? 0 : it->second.written;
}

bool Server::Flush(Connection& client)
{
    while (!client.queue.empty()) {
        const OutPacket& packet = client.queue.front();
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
        client.queuedBytes -= packet.cost;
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
