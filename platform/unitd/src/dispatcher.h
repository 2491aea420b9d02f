// What unitd does with one message of one client, apart from sockets: decoding with every
// check, the session rules (hello first), the answers of the board and the control requests,
// and the window system's messages handed to it. The poll loop and the fuzz target both drive it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board.h"
#include "board_unit.h"
#include "client_state.h"
#include "outbox.h"
#include "oz/unit/life_sign.h"
#include "oz/unit/protocol.h"
#include "oz/unit/transport.h"
#include "window_system.h"

namespace oz::unitd {

struct Verdict {
    bool disconnect = false;  // the client broke the protocol; `reason` says how
    std::string reason;
    bool helloRefused = false;  // it said hello as one unitd does not take: told so (HelloRefused)
    bool shutdown = false;      // the unit was asked to stop
};

class Dispatcher {
public:
    // Without `unit` the board's own messages (inputs, state, overlay, sound) are refused.
    Dispatcher(Board& board, WindowSystem& windows, BoardUnit* unit = nullptr)
        : m_board(board), m_windows(windows), m_unit(unit)
    {}

    // Handles one packet; answers and whatever it causes for other connections go to `out`.
    // Nothing is queued for a client that is to be disconnected.
    Verdict Handle(ClientState& client, const unit::Packet& packet, Outbox& out);
    // The sign handed to clients that ask whether unitd runs; without it they are told it has none.
    void SetLifeSign(const unit::LifeSign* sign) { m_lifeSign = sign; }

private:
    Board& m_board;
    WindowSystem& m_windows;
    BoardUnit* m_unit;
    const unit::LifeSign* m_lifeSign = nullptr;
};

}  // namespace oz::unitd
