// The display driver's overlay buffer: memory unitd owns and maps into every process that asks.
// Programs write it without telling anyone, so unitd looks for changes before it shows the
// picture and keeps a still copy for the compositor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "board_state.h"
#include "oz/display/compositor.h"
#include "oz/unit/unique_fd.h"

namespace oz::unitd {

class OverlayBuffer {
public:
    // Throws std::runtime_error when the memory cannot be had.
    OverlayBuffer();
    ~OverlayBuffer();
    OverlayBuffer(const OverlayBuffer&) = delete;
    OverlayBuffer& operator=(const OverlayBuffer&) = delete;

    // A descriptor of the memory for a client; invalid when none can be made.
    unit::UniqueFd Share() const;

    // Takes what the programs wrote into the still copy of `window`'s part. True when it changed.
    bool Refresh(const LayerWindow& window);

    // The plane for the compositor: the still copy at the window's place.
    display::OverlayPlane Plane(const LayerWindow& window, bool enabled) const;

private:
    unit::UniqueFd m_fd;
    uint8_t* m_memory = nullptr;
    size_t m_size = 0;
    std::vector<uint16_t> m_still;
};

}  // namespace oz::unitd
