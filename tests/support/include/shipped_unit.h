// For tests: a headless unit booted from what the build ships (the real shell and every shipped
// program and sample), its fresh touch screen calibrated as a person does it, on the
// calibration program's crosses.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include "TClaunchTargets.h"
#include "layout.h"
#include "oztestunit.h"
#include "wait_until.h"

namespace oz::test {

// Polls until the condition holds, 30 s at most.

// The launcher, which the shell starts just before the calibration, shows its control pop-up
// over the second cross for a moment while it starts. On a loaded machine that moment can fall
// between the look at the cross and the tap, which then lands on the pop-up, and the calibration
// waits for ever. The launcher has started once the pop-up is hidden again with its skin loaded
// (the skin's hidden window, which comes after the show).
inline bool LauncherStarted(oz::unitctl::UnitControl& control)
{
    const auto windows = control.Windows();
    const auto popup = std::find_if(windows.begin(), windows.end(),
                                    [](const auto& w) { return w.title == "OzLCDControl" && w.depth == 0; });
    if (popup == windows.end() || popup->visible) return false;
    return std::any_of(windows.begin(), windows.end(),
                       [&](const auto& w) { return w.parent == popup->hwnd && w.title == "VelvixWindow"; });
}

// The unit from the ship manifest, started, used by this process and idle on the home menu.
// Throws std::runtime_error when the launcher never starts or a cross never shows.
inline std::unique_ptr<oz::test::TestUnit> BootShippedUnit(const std::filesystem::path& manifest)
{
    oz::test::TestUnitOptions options;
    // The shell's boot and the calibration wait on their own timers, as on the unit.
    options.manualClock = false;
    options.boot = "\\NAND Flash\\OzMain.exe";
    options.prepare = [manifest](const std::filesystem::path& root) {
        oz::layout::LayOut(oz::layout::ReadManifest(manifest), root);
    };
    auto unit = std::make_unique<oz::test::TestUnit>(options);
    unit->UseInThisProcess();
    auto& control = unit->Control();
    // The shell waits for the tool meanwhile, so the unit is not idle before it ends.
    constexpr uint16_t kRed = 0xF800;  // the cross
    control.WaitWindow("TClaunch");
    if (!WaitUntil([&] { return LauncherStarted(control); })) throw std::runtime_error("the launcher never started");
    for (const POINT& target : kTClaunchTargets) {
        if (!WaitUntil([&] { return control.Screenshot().At(target.x, target.y) == kRed; }))
            throw std::runtime_error("the calibration showed no cross");
        control.Tap(target.x, target.y);
    }
    control.WaitWindow("TClaunch", true);
    control.WaitWindow("OzMain");
    control.Idle();
    return unit;
}

}  // namespace oz::test
