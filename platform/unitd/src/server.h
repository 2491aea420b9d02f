// unitd's event loop: one thread, one epoll wait over the listening socket, the signals and every
// client. It never waits on a client: what does not fit a client's socket waits in that
// client's queue, and a client that leaves too much unread is disconnected. A wake-up costs
// what woke it: the clients are registered once, and only those that changed are looked at.
#pragma once

#include <poll.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board.h"
#include "board_unit.h"
#include "boot_program.h"
#include "clock_page.h"
#include "dispatcher.h"
#include "options.h"
#include "out_queue.h"
#include "outbox.h"
#include "oz/unit/life_sign.h"
#include "oz/unit/transport.h"
#include "screen.h"
#include "server_log.h"
#include "tbt0_driver.h"
#include "window_system.h"

namespace oz::unitd {

class Server final : private Outbox {
public:
    Server() = default;

    // Lays out the unit root, loads the board's state, opens the presentation and starts
    // listening. False, with `error` set, when any of it fails.
    bool Start(const Options& options, std::string& error);

    // Serves until SIGTERM, SIGINT, a shutdown request or the window closed, keeping the boot
    // program running meanwhile; ends it before returning the exit status.
    int Run();

private:
    struct Connection {
        unit::UniqueFd fd;
        ClientState state;
        OutQueue queue;
        std::optional<uint64_t> unreadSince;
        uint64_t written = 0;     // messages queued so far
        std::string doomed;       // why it is to be dropped, once the round is over
        uint64_t helloDue = 0;    // RealMs by which it must have said hello
        uint32_t watched = 0;     // the events registered for it; 0: not registered
        bool queuedMark = false;  // listed in m_queued
        bool full = false;        // its socket took no more at the last flush
        size_t counted = 0;       // of its queue's bytes, in m_queuedBytes
    };

    // A descriptor of the board or the boot program, registered through a copy of its own so
    // that its owner may close and reuse the number without leaving a stale registration.
    struct Borrowed {
        int source = -1;
        short events = 0;
        uint64_t tag = 0;
        unit::UniqueFd copy;
    };

    // Outbox
    void Send(uint64_t connection, std::vector<uint8_t> bytes, unit::UniqueFd fd) override;
    void SendReplacing(uint64_t connection, uint64_t key, std::vector<uint8_t> bytes) override;
    std::optional<uint64_t> UnreadSince(uint64_t connection) override;
    uint64_t Written(uint64_t connection) override;
    bool Crowded(uint64_t connection) override;

    void AcceptClients();
    // Tells a connection it is not taken, and closes it.
    void Refuse(unit::UniqueFd fd, pid_t pid, const std::string& reason);
    // With every place taken: cuts off a connection of the process that holds far more than
    // `pid`, which holds `ofProcess`; false when there is none.
    bool MakeRoomFor(pid_t pid, size_t ofProcess);
    void AcceptFailed(int error);
    static unit::UniqueFd OpenReserve();
    // Both return false when the client was dropped.
    bool ReadFrom(Connection& client);
    bool Flush(Connection& client);
    // Registers the events the client waits for now: none while its answer is worked on,
    // writability while its queue waits for room in its socket.
    void Watch(Connection& client);
    // Watches again the clients that rested while their answers were worked on and have them now.
    void WakeParked();
    void Doom(Connection& client, std::string reason);
    // Counts the client's queue anew in the unit's total, and holds the total to its bound.
    void Recount(Connection& client);
    bool Register(int op, int fd, uint32_t events, uint64_t tag);
    // The listener rests after an accept failed for want of resources, and wakes again after.
    void RestListener(bool rest);
    // The boot program's and the board's descriptors, registered again when they changed.
    void WatchBorrowed();
    void FlushQueued();
    void Queue(Connection& client, std::vector<uint8_t> bytes, unit::UniqueFd fd, uint64_t key);
    void Drop(uint64_t serial, const std::string& reason);
    void DropDoomed();
    // Connections that said nothing would otherwise hold their place among kMaxClients for ever.
    void DropSilent();
    int PollTimeout() const;
    std::string Label(const Connection& client) const;

    Board m_board;
    Tbt0Driver* m_settings = nullptr;  // the board's; answers writes once they are on disk
    std::unique_ptr<ClockPage> m_clock;
    std::unique_ptr<Screen> m_screen;
    std::unique_ptr<WindowSystem> m_windows;
    std::unique_ptr<BoardUnit> m_unit;
    std::unique_ptr<Dispatcher> m_dispatcher;
    std::unique_ptr<BootProgram> m_boot;
    bool m_presenting = false;  // an SDL window to poll for input
    unit::Listener m_listener;
    unit::UniqueFd m_reserve;          // a descriptor to give up when all others are taken
    unit::LifeSign m_lifeSign;         // held by the loop's thread, which Start runs on
    uint64_t m_acceptPausedUntil = 0;  // RealMs
    uint64_t m_acceptFailures = 0;     // in a row
    LogThrottle m_refusals;
    LogThrottle m_drops;  // of clients that broke a rule, not of those that left
    unit::UniqueFd m_signals;
    unit::UniqueFd m_epoll;
    bool m_listenerResting = false;
    std::map<uint64_t, Connection> m_clients;
    size_t m_queuedBytes = 0;  // what all clients' queues hold, but those of clients to be dropped
    // Kept up as they change, so that a round looks only at the clients concerned.
    std::vector<uint64_t> m_queued;  // something queued since the round's flush
    std::vector<uint64_t> m_doomed;
    std::set<uint64_t> m_parked;     // not registered while their answer is worked on
    std::set<uint64_t> m_ungreeted;  // no hello yet
    std::vector<Borrowed> m_borrowed;
    std::vector<pollfd> m_borrowedNow;  // the round's list, kept for its memory
    uint32_t m_bootStarts = 0;
    uint64_t m_boardFdsVersion = 0;
    uint64_t m_nextSerial = 1;
    uint32_t m_helloTimeoutMs = 0;
    bool m_stop = false;
    unit::Packet m_packet;
};

}  // namespace oz::unitd
