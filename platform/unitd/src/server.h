// unitd's event loop: one thread, one poll over the listening socket, the signals and every
// client. It never waits on a client: a reply that does not fit a client's socket waits in that
// client's queue, and the client's further requests wait until it has taken it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "board.h"
#include "dispatcher.h"
#include "options.h"
#include "oz/unit/transport.h"

namespace oz::unitd {

class Server {
public:
    Server() : m_dispatcher(m_board) {}

    // Lays out the unit root, loads the board's state and starts listening. False, with
    // `error` set, when any of it fails.
    bool Start(const Options& options, std::string& error);

    // Serves until SIGTERM, SIGINT or a shutdown request. Returns the exit status.
    int Run();

private:
    struct Connection {
        unit::UniqueFd fd;
        ClientState state;
        std::deque<std::vector<uint8_t>> queue;
        size_t queuedBytes = 0;
    };

    void AcceptClients();
    // Both return false when the client was dropped.
    bool ReadFrom(Connection& client);
    bool Flush(Connection& client);
    void Drop(uint64_t serial, const std::string& reason);
    std::string Label(const Connection& client) const;

    Board m_board;
    Dispatcher m_dispatcher;
    unit::Listener m_listener;
    unit::UniqueFd m_signals;
    std::map<uint64_t, Connection> m_clients;
    uint64_t m_nextSerial = 1;
    bool m_stop = false;
    unit::Packet m_packet;
};

}  // namespace oz::unitd
