// What unitd does with one message of one client, apart from sockets: decoding with every
// check, the session rules (hello first), and the answers. The poll loop and the fuzz target
// both drive it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board.h"
#include "oz/unit/protocol.h"
#include "oz/unit/transport.h"

namespace oz::unitd {

struct ClientState {
    uint64_t serial = 0;  // for the log: "client 3"
    pid_t pid = 0;        // from the socket's credentials, not from what the client says
    bool greeted = false;
    unit::ClientKind kind = unit::ClientKind::Program;
};

struct Verdict {
    bool disconnect = false;  // the client broke the protocol; `reason` says how
    std::string reason;
    bool shutdown = false;    // the unit was asked to stop
};

class Dispatcher {
public:
    explicit Dispatcher(Board& board) : m_board(board) {}

    // Handles one packet; the encoded answers are appended to `replies`.
    Verdict Handle(ClientState& client, const unit::Packet& packet, std::vector<std::vector<uint8_t>>& replies);

private:
    Board& m_board;
};

}  // namespace oz::unitd
