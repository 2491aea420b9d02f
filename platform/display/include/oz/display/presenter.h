// Where composed frames go and where a person's input comes from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "oz/display/geometry.h"
#include "oz/display/input.h"

namespace oz::display {

class Presenter {
public:
    virtual ~Presenter() = default;
    Presenter() = default;
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Shows a composed frame (kScreenWidth × kScreenHeight RGB565, rows packed, as
    // Compositor::Frame gives it) of which only `changed` differs from the frame shown before.
    virtual void Present(std::span<const uint16_t> frame, std::span<const Rect> changed) = 0;

    // The next input, or none when there is none now. Never blocks; call it until it returns
    // none, from the thread that created the presenter.
    virtual std::optional<InputEvent> PollInput() = 0;

    // Shows a line of text beside the picture (the SDL window's title); empty takes it away.
    virtual void ShowStatus(std::string_view /*text*/) {}
};

// Shows nothing and reports no input: for tests and `--headless`, where screenshots and unitctl
// are the only eyes and hands.
class HeadlessPresenter final : public Presenter {
public:
    void Present(std::span<const uint16_t>, std::span<const Rect>) override {}
    std::optional<InputEvent> PollInput() override { return std::nullopt; }
};

}  // namespace oz::display
