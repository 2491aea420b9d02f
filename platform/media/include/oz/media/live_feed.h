// What the board's live sources play: the service that the unit's tuner ("DMB1:") has selected on
// the tuned block, read from the air's own files. The tuner state lives in unitd; the sources ask
// it about what plays now and read the air folder it names. A test may stand in for the tuner.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "oz/air/air.h"

namespace oz::media {

struct LiveTune {
    bool tuned = false;       // the tuner answered and is tuned to a block
    uint32_t generation = 0;  // changes with every tune, selection, level change and air load
    int level = 0;            // the tuned block's level
    // The selected service of the tuned block, when there is one and it can be received.
    std::optional<air::Service> service;
};

// What the tuner has now. A process without a unit (or a unit without a tuner) hears nothing.
LiveTune CurrentLiveTune();

// Replaces the tuner for this process (null: ask "DMB1:" again).
using LiveTuneSource = std::function<LiveTune()>;
void SetLiveTuneSource(LiveTuneSource source);

}  // namespace oz::media
