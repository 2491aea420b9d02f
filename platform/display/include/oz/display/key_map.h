// The PC keyboard as the unit's buttons: one table from keys to what the unit's hardware would
// have produced.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "oz/display/input.h"

namespace oz::display {

// A hardware key: press and release arrive as the hardware sends them.
struct KeyAction {
    uint8_t vk = 0;
    friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// An event of the key component. Without a release value only the press reports.
struct EventAction {
    uint32_t id = 0;
    uint32_t lParamPress = 0;
    std::optional<uint32_t> lParamRelease;
    friend bool operator==(const EventAction&, const EventAction&) = default;
};

// A board input set on the press; the release does nothing.
struct BoardAction {
    BoardInput what = BoardInput::ReverseGear;
    bool on = true;
    friend bool operator==(const BoardAction&, const BoardAction&) = default;
};

// The board's state shown or hidden in the window, on the press.
struct StatusAction {
    friend bool operator==(const StatusAction&, const StatusAction&) = default;
};

using KeyMapAction = std::variant<KeyAction, EventAction, BoardAction, StatusAction>;

// A key of the PC keyboard: its SDL key code and the name a person reads.
struct PcKey {
    int32_t code = 0;
    std::string_view label;
};

struct KeyBinding {
    KeyMapAction action;
    std::string_view meaning;     // what the unit does with it
    std::array<PcKey, 4> keys{};  // unused places have code 0
};

// The whole table, in the order the README shows it.
std::span<const KeyBinding> KeyBindings();

// The action of an SDL key code; none for a key the unit does not have.
const KeyMapAction* FindKeyAction(int32_t sdlKeyCode);

// What a press (down) or release of a key with this action reports; none when that edge reports
// nothing.
std::optional<InputEvent> Translate(const KeyMapAction& action, bool down);

// The table as Markdown, for the README.
std::string KeyMapMarkdown();

}  // namespace oz::display
