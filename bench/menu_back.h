// For benchmarks that close a program the shell started: the wait until the home menu is back.
#pragma once

#include <chrono>
#include <stdexcept>
#include <thread>

#include "oztestunit.h"

namespace oz::bench {

// Waits until the shell's home menu is shown again and the unit idle; throws when it is not
// within 30 s.
inline void WaitMenuBack(oz::unitctl::UnitControl& control)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto menuShown = [&] {
        for (const auto& w : control.Windows())
            if (w.title == "OzMain" && w.depth == 0) return w.visible != 0;
        return false;
    };
    while (!menuShown()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the menu never came back");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!control.Idle()) throw std::runtime_error("the unit never went idle");
}

}  // namespace oz::bench
