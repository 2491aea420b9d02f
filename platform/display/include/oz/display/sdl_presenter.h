// An SDL2 window of the screen's size, resizable, the picture scaled to fit it; its mouse is the
// touch screen and its keyboard the unit's buttons (key_map.h).
#pragma once

#include <memory>

#include "oz/display/presenter.h"

namespace oz::display {

class SdlPresenter final : public Presenter {
public:
    // Opens the window. Throws std::runtime_error with SDL's reason when video cannot start
    // (no display and no SDL_VIDEODRIVER=dummy or offscreen, for one).
    SdlPresenter();
    ~SdlPresenter() override;

    void Present(std::span<const uint16_t> frame, std::span<const Rect> changed) override;
    std::optional<InputEvent> PollInput() override;
    void ShowStatus(std::string_view text) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace oz::display
