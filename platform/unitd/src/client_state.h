// What unitd knows of one connection from its hello and its socket.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "oz/unit/protocol.h"

namespace oz::unitd {

struct ClientState {
    uint64_t serial = 0;  // for the log: "client 3"; the connection's key everywhere
    pid_t pid = 0;        // from the socket's credentials, not from what the client says
    uint32_t tid = 0;     // as the hello says: the thread whose queue a UiThread connection is
    bool greeted = false;
    // The peer is no process of the unit (unit_processes.h): the board's control side, which
    // alone may ask what drives the unit from outside (dispatcher.cpp).
    bool control = false;
    unit::ClientKind kind = unit::ClientKind::Program;
};

}  // namespace oz::unitd
