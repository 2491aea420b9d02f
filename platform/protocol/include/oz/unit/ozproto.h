// The unit's protocol library: messages, transport, trace and the waiting client connection.
// This is the only header a caller includes.
#pragma once

#include "oz/unit/client.h"
#include "oz/unit/protocol.h"
#include "oz/unit/trace.h"
#include "oz/unit/transport.h"
#include "oz/unit/window_protocol.h"
