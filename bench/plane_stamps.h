// When a picture first reached the unit's video plane, read from the plane's own record: a cheap
// question, where a screenshot costs the unit a whole frame's copy and so slows the very start it
// would time when asked for in a loop.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "oz/unitctl/unit_control.h"

namespace oz::bench {

// When the video plane first showed a picture in the window titled `title` at `since` or later,
// if it did.
inline std::optional<std::chrono::steady_clock::time_point> PictureSince(oz::unitctl::UnitControl& control,
                                                                         std::string_view title,
                                                                         std::chrono::steady_clock::time_point since)
{
    for (const auto& p : control.PlaneStamps()) {
        const std::chrono::steady_clock::time_point at{std::chrono::microseconds(p.realUs)};
        if (p.title == title && at >= since) return at;
    }
    return std::nullopt;
}

}  // namespace oz::bench
