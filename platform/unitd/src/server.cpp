#include "server.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
#include "unit_processes.h"
#include "unit_root.h"

namespace oz::unitd {

namespace {

constexpr size_t kMaxClients = 512;
// Connections of one process: one per thread that has windows, and a few more for its board
// and media work. Far above any program of the unit, far below kMaxClients.
constexpr size_t kMaxConnectionsPerProcess = 64;
// A program that forks takes a place for each of its processes. So once every place is taken, a
// newcomer gets the newest connection of the process that holds the most, as long as that one
// holds more than this and still more than the newcomer's process will: unitctl and every
// program of the unit (a few connections each) get in until hundreds of processes hold places.
constexpr size_t kConnectionsNeverTaken = 8;
// What the unit keeps for all its clients together of what they have not read: far beyond what
// its programs leave unread at once, far below every place filled up to its own bound.
constexpr size_t kUnitQueuedBytes = 8 * OutQueue::kMaxBytes;
// One client's fair share of it. Once half of it is taken, other programs' posts to a client that
// holds more than this are refused; once all of it is, the client that leaves the most of its own
// answers unread (more than this) is cut off.
constexpr size_t kQueuedShare = kUnitQueuedBytes / kMaxClients;
// Requests read from one client before the others get their turn.
constexpr int kBatch = 32;
// And the loop's time they may take in one round: messages that cost much each (flushes of a
// surface far larger than the screen) wait for the next round once this is spent.
constexpr auto kBatchTime = std::chrono::microseconds(1000);
// After an accept that failed for want of resources, the listener rests this long: the
// connection stays pending instead of waking the loop again at once.
constexpr uint64_t kAcceptPauseMs = 100;
// What an event is for: a client's serial, or one of unitd's own descriptors (serials never
// come near the top bit).
constexpr uint64_t kOwnTag = uint64_t{1} << 63;
enum Own : uint64_t { kSignals, kListener, kCompletion, kWork, kBoot, kBoard, kOwnCount };
constexpr int kMaxEvents = 64;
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

uint32_t EpollEvents(short pollEvents)
{
    return ((pollEvents & POLLIN) ? EPOLLIN : 0u) | ((pollEvents & POLLOUT) ? EPOLLOUT : 0u);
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

    // SIGTERM and SIGINT arrive through the loop, so that the loop ends between two messages;
    // SIGCHLD too, for the orphans unitd adopts. A unit that cannot adopt them still runs: only a
    // program that leaves the tree on purpose then reaches the control side.
    if (!AdoptOrphans(error)) {
        LogLine(error);
        error.clear();
    }
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGCHLD);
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
    if (!m_clock) {
        // A full medium does not stop the unit: its programs, finding no page, keep the host's
        // time, and unitd keeps the same.
        LogLine(error + "; the programs keep the host's time");
        m_clock = ClockPage::InMemory(options.manualClock);
        if (!m_clock) return false;
    }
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
    // Clients that find it look there whether unitd still runs; without it, at their sockets.
    m_lifeSign = unit::LifeSign::Raise(error);
    if (m_lifeSign) {
        m_dispatcher->SetLifeSign(&m_lifeSign);
    } else {
        LogLine(error);
        error.clear();
    }

    m_epoll.Reset(::epoll_create1(EPOLL_CLOEXEC));
    if (!m_epoll) {
        error = std::string("epoll_create1: ") + std::strerror(errno);
        return false;
    }
    // Last: a client that reaches the socket finds everything ready.
    m_listener = unit::Listener::Bind(options.socket, error);
    if (!m_listener) return false;
    if (!Register(EPOLL_CTL_ADD, m_signals.Get(), EPOLLIN, kOwnTag | kSignals) ||
        !Register(EPOLL_CTL_ADD, m_listener.Fd(), EPOLLIN, kOwnTag | kListener) ||
        !Register(EPOLL_CTL_ADD, m_settings->CompletionFd(), EPOLLIN, kOwnTag | kCompletion) ||
        !Register(EPOLL_CTL_ADD, m_windows->WorkFd(), EPOLLIN, kOwnTag | kWork)) {
        error = std::string("epoll_ctl: ") + std::strerror(errno);
        return false;
    }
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
    for (const uint64_t serial : m_ungreeted) {
        const auto it = m_clients.find(serial);
        if (it == m_clients.end()) continue;
        const uint64_t due = it->second.helloDue;
        const uint64_t wait = due > now ? due - now : 0;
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
    std::vector<epoll_event> events(kMaxEvents);
    std::vector<std::pair<uint64_t, uint32_t>> clients;
    while (!m_stop) {
        if (m_listenerResting && RealMs() >= m_acceptPausedUntil) RestListener(false);
        WatchBorrowed();
        const int count = ::epoll_wait(m_epoll.Get(), events.data(), kMaxEvents, PollTimeout());
        if (count < 0) {
            if (errno == EINTR) continue;
            LogLine(std::string("epoll_wait: ") + std::strerror(errno));
            return 1;
        }
        uint32_t own[kOwnCount] = {};
        clients.clear();
        for (int i = 0; i < count; ++i) {
            const uint64_t tag = events[i].data.u64;
            const uint32_t happened = events[i].events;
            if (tag & kOwnTag) {
                own[tag & ~kOwnTag] |= happened;
            } else {
                clients.emplace_back(tag, happened);
            }
        }
        if (own[kSignals] & EPOLLIN) {
            signalfd_siginfo info;
            while (::read(m_signals.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                if (info.ssi_signo == SIGCHLD) continue;  // reaped after the boot program's turn
                LogLine(std::string("stopping on ") + ::strsignal(static_cast<int>(info.ssi_signo)));
                m_stop = true;
            }
            if (m_stop) break;
        }
        if (own[kListener] & EPOLLIN) AcceptClients();
        if (own[kCompletion] & EPOLLIN) m_settings->Complete();
        if (own[kWork] & EPOLLIN) {
            m_windows->FinishWork();
            WakeParked();
        }
        // In the order they connected, as a round has always taken them.
        std::sort(clients.begin(), clients.end());
        for (const auto& [serial, revents] : clients) {
            if (m_stop) break;
            const auto it = m_clients.find(serial);
            if (it == m_clients.end()) continue;
            Connection& client = it->second;
            // A hang-up is met by whichever of the two is due; either then finds the peer gone.
            if ((revents & (EPOLLOUT | EPOLLHUP | EPOLLERR)) && !client.queue.Empty() && !Flush(client)) continue;
            if (!(revents & (EPOLLIN | EPOLLHUP | EPOLLERR))) continue;
            ReadFrom(client);
            // What it said may have greeted unitd, or set it resting while its answer is worked on.
            if (const auto read = m_clients.find(serial); read != m_clients.end()) {
                if (read->second.state.greeted && !m_ungreeted.empty()) m_ungreeted.erase(serial);
                Watch(read->second);
            }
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
        if (m_boot) m_boot->Tick(RealMs(), own[kBoot] != 0);
        ReapOrphans(m_boot ? m_boot->Pid() : 0);
        m_unit->Refresh();
        m_unit->Tick();
        const bool continuing = m_windows->Continuing();
        m_windows->Tick();
        if (continuing) WakeParked();
        DropSilent();
        DropDoomed();
        FlushQueued();
        DropDoomed();
    }
    if (m_boot) m_boot->Stop();
    return 0;
}

bool Server::Register(int op, int fd, uint32_t events, uint64_t tag)
{
    epoll_event event = {};
    event.events = events;
    event.data.u64 = tag;
    return ::epoll_ctl(m_epoll.Get(), op, fd, &event) == 0;
}

void Server::Watch(Connection& client)
{
    const uint64_t serial = client.state.serial;
    const uint32_t wanted = m_windows->Working(serial) ? 0u : EPOLLIN | (client.full ? EPOLLOUT : 0u);
    if (wanted == client.watched || !client.doomed.empty()) return;
    // Not even a hang-up is to wake the loop for a client that rests, and epoll always reports
    // those: it is taken out altogether.
    const int op = wanted == 0 ? EPOLL_CTL_DEL : client.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
    if (!Register(op, client.fd.Get(), wanted, serial)) {
        Doom(client, std::string("cannot watch its socket: ") + std::strerror(errno));
        return;
    }
    client.watched = wanted;
    if (wanted == 0) {
        m_parked.insert(serial);
    } else {
        m_parked.erase(serial);
    }
}

void Server::WakeParked()
{
    // Those whose answers are done are read again.
    const std::vector<uint64_t> parked(m_parked.begin(), m_parked.end());
    for (const uint64_t serial : parked) {
        if (const auto it = m_clients.find(serial); it != m_clients.end()) Watch(it->second);
    }
}

void Server::Doom(Connection& client, std::string reason)
{
    if (reason.empty() || !client.doomed.empty()) return;
    client.doomed = std::move(reason);
    m_doomed.push_back(client.state.serial);
    Recount(client);
}

void Server::RestListener(bool rest)
{
    if (!Register(EPOLL_CTL_MOD, m_listener.Fd(), rest ? 0u : EPOLLIN, kOwnTag | kListener)) {
        LogLine(std::string("cannot watch the listener: ") + std::strerror(errno));
    }
    m_listenerResting = rest;
}

void Server::WatchBorrowed()
{
    m_borrowedNow.clear();
    if (m_boot && m_boot->Fd() >= 0) m_borrowedNow.push_back({m_boot->Fd(), POLLIN, 0});
    const size_t boardFrom = m_borrowedNow.size();
    m_unit->AddPollFds(m_borrowedNow);
    const uint32_t starts = m_boot ? m_boot->Starts() : 0;
    const uint64_t version = m_unit->PollFdsVersion();
    // The same descriptors of the same owners: at most their events change.
    bool same = starts == m_bootStarts && version == m_boardFdsVersion && m_borrowedNow.size() == m_borrowed.size();
    for (size_t i = 0; same && i < m_borrowed.size(); ++i) same = m_borrowed[i].source == m_borrowedNow[i].fd;
    if (same) {
        for (size_t i = 0; i < m_borrowed.size(); ++i) {
            Borrowed& borrowed = m_borrowed[i];
            if (borrowed.events == m_borrowedNow[i].events) continue;
            if (Register(EPOLL_CTL_MOD, borrowed.copy.Get(), EpollEvents(m_borrowedNow[i].events), borrowed.tag)) {
                borrowed.events = m_borrowedNow[i].events;
            }
        }
        return;
    }
    for (const Borrowed& borrowed : m_borrowed) Register(EPOLL_CTL_DEL, borrowed.copy.Get(), 0, 0);
    m_borrowed.clear();
    m_bootStarts = starts;
    m_boardFdsVersion = version;
    for (size_t i = 0; i < m_borrowedNow.size(); ++i) {
        Borrowed borrowed;
        borrowed.source = m_borrowedNow[i].fd;
        borrowed.events = m_borrowedNow[i].events;
        borrowed.tag = kOwnTag | (i < boardFrom ? kBoot : kBoard);
        borrowed.copy.Reset(::fcntl(borrowed.source, F_DUPFD_CLOEXEC, 0));
        // One that cannot be watched is still served by every round the others cause.
        if (!borrowed.copy ||
            !Register(EPOLL_CTL_ADD, borrowed.copy.Get(), EpollEvents(borrowed.events), borrowed.tag)) {
            LogLine(std::string("cannot watch a descriptor of the board: ") + std::strerror(errno));
        }
        m_borrowed.push_back(std::move(borrowed));
    }
}

void Server::FlushQueued()
{
    std::vector<uint64_t> queued;
    queued.swap(m_queued);
    for (const uint64_t serial : queued) {
        const auto it = m_clients.find(serial);
        if (it == m_clients.end()) continue;
        it->second.queuedMark = false;
        Flush(it->second);
    }
    // Kept for its memory.
    queued.clear();
    if (m_queued.empty()) m_queued.swap(queued);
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
        if (m_clients.size() >= kMaxClients && !MakeRoomFor(pid, ofProcess)) {
            Refuse(std::move(fd), pid, std::to_string(kMaxClients) + " clients already");
            continue;
        }
        if (ofProcess >= kMaxConnectionsPerProcess) {
            Refuse(std::move(fd), pid, "its process has " + std::to_string(ofProcess) + " connections already");
            continue;
        }
        if (!Register(EPOLL_CTL_ADD, fd.Get(), EPOLLIN, m_nextSerial)) {
            Refuse(std::move(fd), pid, std::string("unitd cannot watch it: ") + std::strerror(errno));
            continue;
        }
        Connection client;
        client.state.serial = m_nextSerial++;
        client.state.pid = pid;
        // Asked at once, while the peer that connected is most likely still there to be asked
        // about (one that is gone counts as the unit's); out of descriptors, the one kept in
        // reserve looks.
        auto ofTheUnit = OfTheUnit(pid);
        if (!ofTheUnit && m_reserve) {
            m_reserve.Reset();
            ofTheUnit = OfTheUnit(pid);
            m_reserve = OpenReserve();
        }
        client.state.control = !ofTheUnit.value_or(true);
        client.helloDue = RealMs() + m_helloTimeoutMs;
        client.fd = std::move(fd);
        client.watched = EPOLLIN;
        m_ungreeted.insert(client.state.serial);
        m_clients.emplace(client.state.serial, std::move(client));
    }
}

bool Server::MakeRoomFor(pid_t pid, size_t ofProcess)
{
    struct Holder {
        size_t count = 0;
        uint64_t newest = 0;
    };
    std::map<pid_t, Holder> holders;
    for (const auto& [serial, client] : m_clients) {
        Holder& holder = holders[client.state.pid];
        ++holder.count;
        holder.newest = std::max(holder.newest, serial);
    }
    const auto most = std::max_element(holders.begin(), holders.end(), [](const auto& a, const auto& b) {
        return std::pair(a.second.count, a.second.newest) < std::pair(b.second.count, b.second.newest);
    });
    if (most == holders.end() || most->second.count <= kConnectionsNeverTaken || most->second.count <= ofProcess + 1)
        return false;
    Drop(most->second.newest, "every place is taken and its process holds " + std::to_string(most->second.count) +
                                  " of them; pid " + std::to_string(pid) + ", which holds " +
                                  std::to_string(ofProcess) + ", gets this one");
    return true;
}

void Server::Refuse(unit::UniqueFd fd, pid_t pid, const std::string& reason)
{
    // Told before it goes, so that the client can say it was refused rather than that nobody
    // answered. One small packet always fits a new connection's buffer.
    unit::SendPacket(fd.Get(), unit::Encode(unit::HelloRefused{reason}, 0), {}, false);
    // A process that keeps knocking would fill the log.
    if (m_refusals.Count()) {
        LogLine("refused a connection of pid " + std::to_string(pid) + ": " + reason + " (" +
                std::to_string(m_refusals.Total()) + " refused so far)");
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
    RestListener(true);
}

bool Server::ReadFrom(Connection& client)
{
    const uint64_t serial = client.state.serial;
    const auto started = std::chrono::steady_clock::now();
    for (int n = 0; n < kBatch && client.doomed.empty() && !m_windows->Working(serial); ++n) {
        if (n > 0 && std::chrono::steady_clock::now() - started >= kBatchTime) return true;
        switch (unit::ReceivePacket(client.fd.Get(), m_packet, false)) {
        case unit::IoResult::Ok: break;
        case unit::IoResult::WouldBlock: return true;
        case unit::IoResult::Closed: Drop(serial, {}); return false;
        case unit::IoResult::Oversized: Drop(serial, "a message larger than any message may be"); return false;
        default: Drop(serial, std::string("receive failed: ") + std::strerror(errno)); return false;
        }
        if (unit::TraceEnabled()) unit::TracePacket("unitd", "<- " + Label(client), m_packet.bytes);
        const bool awaits = AwaitsAnswer(m_packet.bytes);
        const Verdict verdict = m_dispatcher->Handle(client.state, m_packet, *this);
        if (verdict.disconnect) {
            // As a connection refused at once is told, so that its unitctl says refused.
            if (verdict.helloRefused)
                unit::SendPacket(client.fd.Get(), unit::Encode(unit::HelloRefused{verdict.reason}, 0), {}, false);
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
    Doom(client, client.queue.Push(std::move(bytes), std::move(fd), key));
    Recount(client);
    if (!client.queuedMark) {
        client.queuedMark = true;
        m_queued.push_back(client.state.serial);
    }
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
        Doom(client, client.queue.Replace(key, std::move(bytes)));
        Recount(client);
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

bool Server::Crowded(uint64_t connection)
{
    const auto it = m_clients.find(connection);
    if (it == m_clients.end()) return false;
    const OutQueue& queue = it->second.queue;
    return queue.Crowded() || (m_queuedBytes >= kUnitQueuedBytes / 2 && queue.Bytes() >= kQueuedShare);
}

void Server::Recount(Connection& client)
{
    // A client to be dropped holds nothing that the unit's bound is to weigh.
    const size_t now = client.doomed.empty() ? client.queue.Bytes() : 0;
    const bool grew = now > client.counted;
    m_queuedBytes = m_queuedBytes - client.counted + now;
    client.counted = now;
    if (!grew || m_queuedBytes <= kUnitQueuedBytes) return;
    // Over the unit's bound: whoever asks and does not read goes first. What others sent those
    // that do not read is held within it by their refusals.
    while (m_queuedBytes > kUnitQueuedBytes) {
        Connection* most = nullptr;
        for (auto& [serial, other] : m_clients) {
            if (other.doomed.empty() && (!most || other.queue.AnswerBytes() > most->queue.AnswerBytes())) most = &other;
        }
        if (!most || most->queue.AnswerBytes() < kQueuedShare) return;
        Doom(*most, "the unit keeps no more unread messages, and it leaves the most of its answers unread");
    }
}

bool Server::Flush(Connection& client)
{
    while (!client.queue.Empty()) {
        const OutQueue::Packet& packet = client.queue.Front();
        const int fd = packet.fd.Get();
        const auto result = unit::SendPacket(client.fd.Get(), packet.bytes,
                                             packet.fd ? std::span<const int>(&fd, 1) : std::span<const int>(), false);
        if (result == unit::IoResult::WouldBlock) {
            client.full = true;
            Watch(client);
            return true;
        }
        if (result != unit::IoResult::Ok) {
            Drop(client.state.serial, result == unit::IoResult::Closed ? std::string() : "send failed");
            return false;
        }
        if (unit::TraceEnabled()) unit::TracePacket("unitd", "-> " + Label(client), packet.bytes);
        client.queue.Pop();
        Recount(client);
    }
    client.full = false;
    Watch(client);
    return true;
}

void Server::Drop(uint64_t serial, const std::string& reason)
{
    const auto it = m_clients.find(serial);
    if (it == m_clients.end()) return;
    // A client that merely left is not news; one that broke a rule is, but a process that keeps
    // coming back to break one would fill the log.
    if (!reason.empty() && m_drops.Count()) {
        LogLine("disconnected " + Label(it->second) + ": " + reason + " (" + std::to_string(m_drops.Total()) +
                " disconnected so far)");
    }
    if (it->second.watched != 0) Register(EPOLL_CTL_DEL, it->second.fd.Get(), 0, 0);
    m_queuedBytes -= it->second.counted;
    m_clients.erase(it);
    m_parked.erase(serial);
    m_ungreeted.erase(serial);
    // Its windows and sends go; others hear of it through their own queues.
    m_windows->Disconnected(serial);
    m_unit->Disconnected(serial);
}

void Server::DropSilent()
{
    const uint64_t now = RealMs();
    std::vector<uint64_t> silent;
    for (const uint64_t serial : m_ungreeted) {
        const auto it = m_clients.find(serial);
        if (it != m_clients.end() && !it->second.state.greeted && now >= it->second.helloDue) silent.push_back(serial);
    }
    for (const uint64_t serial : silent) Drop(serial, "no hello within " + std::to_string(m_helloTimeoutMs) + " ms");
}

void Server::DropDoomed()
{
    while (!m_doomed.empty()) {
        std::vector<uint64_t> doomed;
        doomed.swap(m_doomed);
        for (const uint64_t serial : doomed) {
            const auto it = m_clients.find(serial);
            if (it != m_clients.end()) Drop(serial, std::string(it->second.doomed));
        }
    }
}

}  // namespace oz::unitd
