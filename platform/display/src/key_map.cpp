// The one place that says which PC key is which button of the unit. The layout keeps the F-keys
// as themselves (F13..F24 for keyboards and tools that have them) and gives every button a
// letter or an obvious key as well, so a laptop keyboard reaches all of them.
#include "oz/display/key_map.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace oz::display {

namespace {

// Binds digit n to the virtual key 0x60 + n, through both a top-row key and a keypad key. For
// example, Digit(7, …) gives 0x67, named VK_NUMPAD7.
constexpr KeyBinding Digit(uint8_t n, int32_t code, std::string_view label, int32_t keypadCode,
                           std::string_view keypadLabel, std::string_view meaning)
{
    return {KeyAction{static_cast<uint8_t>(0x60 + n)}, meaning, {{{code, label}, {keypadCode, keypadLabel}}}};
}

// The mode key reaches the shell only as an event of the key component, which reports it with
// VK_F10 in the high word of lParam and the key-up flag 0x1000 on the release.
constexpr uint32_t kModeKeyPress = 0x790000;
constexpr uint32_t kModeKeyRelease = 0x791000;

// A key code that appears in two bindings goes to the earlier one, since FindKeyAction stops at
// its first match. KeyMapMarkdown lists the rows in this same order.
const KeyBinding kBindings[] = {
    {EventAction{0x2000, kModeKeyPress, kModeKeyRelease}, "mode key (held 3 s: touch calibration)", {{{SDLK_m, "M"}}}},
    {KeyAction{0x0D},
     "menu key as the hot key VK_RETURN (OK to a slide show)",
     {{{SDLK_e, "E"}, {SDLK_KP_ENTER, "Keypad Enter"}}}},
    {KeyAction{0x72}, "mute", {{{SDLK_F3, "F3"}}}},
    {KeyAction{0x26}, "up", {{{SDLK_UP, "Up"}}}},
    {KeyAction{0x28}, "down", {{{SDLK_DOWN, "Down"}}}},
    Digit(0, SDLK_0, "0", SDLK_KP_0, "Keypad 0", "digit 0"),
    Digit(1, SDLK_1, "1", SDLK_KP_1, "Keypad 1", "digit 1"),
    Digit(2, SDLK_2, "2", SDLK_KP_2, "Keypad 2", "digit 2"),
    Digit(3, SDLK_3, "3", SDLK_KP_3, "Keypad 3", "digit 3"),
    Digit(4, SDLK_4, "4", SDLK_KP_4, "Keypad 4", "digit 4"),
    Digit(5, SDLK_5, "5", SDLK_KP_5, "Keypad 5", "digit 5"),
    Digit(6, SDLK_6, "6", SDLK_KP_6, "Keypad 6", "digit 6"),
    Digit(7, SDLK_7, "7", SDLK_KP_7, "Keypad 7", "digit 7"),
    Digit(8, SDLK_8, "8", SDLK_KP_8, "Keypad 8", "digit 8"),
    Digit(9, SDLK_9, "9", SDLK_KP_9, "Keypad 9", "digit 9"),
    {KeyAction{0x70},
     "volume up",
     {{{SDLK_F1, "F1"}, {SDLK_PLUS, "+"}, {SDLK_EQUALS, "="}, {SDLK_KP_PLUS, "Keypad +"}}}},
    {KeyAction{0x71}, "volume down", {{{SDLK_F2, "F2"}, {SDLK_MINUS, "-"}, {SDLK_KP_MINUS, "Keypad -"}}}},
    {KeyAction{0x74}, "F5 key", {{{SDLK_F5, "F5"}}}},
    {EventAction{0x2019, 0, std::nullopt}, "external power connected", {{{SDLK_z, "Z"}}}},
    {EventAction{0x2020, 0, std::nullopt}, "external power removed", {{{SDLK_x, "X"}}}},
    {KeyAction{0x79}, "power (short press: mute; held 2 s: screen off)", {{{SDLK_F10, "F10"}, {SDLK_p, "P"}}}},
    {BoardAction{BoardInput::Earphone, true}, "earphone plugged in", {{{SDLK_F11, "F11"}, {SDLK_h, "H"}}}},
    {BoardAction{BoardInput::Earphone, false}, "earphone unplugged", {{{SDLK_F12, "F12"}, {SDLK_j, "J"}}}},
    {KeyAction{0x7C}, "navigation", {{{SDLK_F13, "F13"}, {SDLK_n, "N"}}}},
    {KeyAction{0x7D}, "DMB", {{{SDLK_F14, "F14"}, {SDLK_d, "D"}}}},
    {KeyAction{0x7E}, "OK", {{{SDLK_F15, "F15"}, {SDLK_RETURN, "Return"}}}},
    {KeyAction{0x7F}, "F16 key (scan)", {{{SDLK_F16, "F16"}, {SDLK_s, "S"}}}},
    {KeyAction{0x80}, "back", {{{SDLK_F17, "F17"}, {SDLK_ESCAPE, "Escape"}, {SDLK_BACKSPACE, "Backspace"}}}},
    {KeyAction{0x81}, "screen off/on", {{{SDLK_F18, "F18"}, {SDLK_o, "O"}}}},
    {BoardAction{BoardInput::SdCard, true}, "SD card inserted", {{{SDLK_F19, "F19"}, {SDLK_c, "C"}}}},
    {BoardAction{BoardInput::SdCard, false}, "SD card removed", {{{SDLK_F20, "F20"}, {SDLK_v, "V"}}}},
    {BoardAction{BoardInput::SdWriteProtect, true}, "SD card write-protect on", {{{SDLK_F21, "F21"}, {SDLK_l, "L"}}}},
    {BoardAction{BoardInput::SdWriteProtect, false}, "SD card write-protect off", {{{SDLK_k, "K"}}}},
    {BoardAction{BoardInput::ReverseGear, true},
     "reverse gear engaged (camera signal on)",
     {{{SDLK_F22, "F22"}, {SDLK_r, "R"}}}},
    {EventAction{0x2034, 0, std::nullopt}, "F23 event", {{{SDLK_F23, "F23"}, {SDLK_f, "F"}}}},
    {BoardAction{BoardInput::ReverseGear, false},
     "reverse gear released (camera signal off)",
     {{{SDLK_F24, "F24"}, {SDLK_t, "T"}}}},
    {KeyAction{0x24}, "quiet volume up (no overlay)", {{{SDLK_HOME, "Home"}}}},
    {KeyAction{0x23}, "quiet volume down (no overlay)", {{{SDLK_END, "End"}}}},
    {KeyAction{0x88}, "key 0x88 (no action)", {{{SDLK_LEFTBRACKET, "["}}}},
    {KeyAction{0x89}, "key 0x89 (no action)", {{{SDLK_RIGHTBRACKET, "]"}}}},
    {BoardAction{BoardInput::UsbDisk, true}, "USB disk attached", {{{SDLK_u, "U"}}}},
    {BoardAction{BoardInput::UsbDisk, false}, "USB disk removed", {{{SDLK_i, "I"}}}},
    {StatusAction{}, "show or hide the board's state", {{{SDLK_b, "B"}}}},
};

// Hex gives uppercase hex, padded to at least `digits` digits. For example, Hex(0x0D, 2) gives
// "0x0D" and Hex(0x2000, 4) gives "0x2000".
std::string Hex(uint32_t v, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(v));
    return text;
}

// Zero is written as "0" and anything else in its shortest hex form, so 0x790000 becomes
// "0x790000".
std::string LParam(uint32_t v) { return v == 0 ? "0" : Hex(v, 1); }

// The virtual-key names, for people reading the table.
std::string VkName(uint8_t vk)
{
    // 0x60 to 0x69 become VK_NUMPAD0 to 9, and 0x70 to 0x87 become VK_F1 to F24, so 0x79 is
    // VK_F10. An unlisted code such as 0x88 gets an empty name, and Describe then prints the hex
    // code alone.
    if (vk >= 0x60 && vk <= 0x69) return "VK_NUMPAD" + std::to_string(vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) return "VK_F" + std::to_string(vk - 0x70 + 1);
    switch (vk) {
    case 0x0D: return "VK_RETURN";
    case 0x23: return "VK_END";
    case 0x24: return "VK_HOME";
    case 0x26: return "VK_UP";
    case 0x28: return "VK_DOWN";
    default: return {};
    }
}

std::string_view BoardChange(const BoardAction& board)
{
    switch (board.what) {
    case BoardInput::ReverseGear: return board.on ? "reverse gear engaged" : "reverse gear released";
    case BoardInput::Earphone: return board.on ? "earphone in" : "earphone out";
    case BoardInput::SdCard: return board.on ? "SD card in" : "SD card out";
    case BoardInput::SdWriteProtect: return board.on ? "SD write-protect on" : "SD write-protect off";
    case BoardInput::UsbDisk: return board.on ? "USB disk in" : "USB disk out";
    }
    // This is reached only for a BoardInput value that none of the cases name.
    return "?";
}

// Builds the table's third column. The mode key, for example, gives "event 0x2000, lParam 0x790000
// on press, 0x791000 on release".
std::string Describe(const KeyMapAction& action)
{
    if (const auto* key = std::get_if<KeyAction>(&action)) {
        const std::string name = VkName(key->vk);
        return "key " + Hex(key->vk, 2) + (name.empty() ? "" : " " + name) + ", press and release";
    }
    if (const auto* event = std::get_if<EventAction>(&action)) {
        std::string text = "event " + Hex(event->id, 4) + ", lParam " + LParam(event->lParamPress);
        if (event->lParamRelease) return text + " on press, " + LParam(*event->lParamRelease) + " on release";
        return text + ", on press only";
    }
    if (std::holds_alternative<StatusAction>(action)) return "unitd: the board's state in the window title, on press";
    return "board: " + std::string(BoardChange(std::get<BoardAction>(action))) + ", on press";
}

}  // namespace

// The span points into the static table, so it is valid for the whole life of the program.
std::span<const KeyBinding> KeyBindings() { return kBindings; }

// A linear search of the table, in which the first binding that lists the code wins. The returned
// pointer refers to the static table.
const KeyMapAction* FindKeyAction(int32_t sdlKeyCode)
{
    // Code 0 never matches. KeyMapMarkdown likewise treats a key slot holding 0 as empty.
    if (sdlKeyCode == 0) return nullptr;
    for (const KeyBinding& binding : kBindings)
        for (const PcKey& key : binding.keys)
            if (key.code == sdlKeyCode) return &binding.action;
    return nullptr;
}

// Key actions send both press and release. Events send lParamPress on press, and send on release
// only when lParamRelease is set. Status and board actions fire on press only, and release gives
// none.
std::optional<InputEvent> Translate(const KeyMapAction& action, bool down)
{
    if (const auto* key = std::get_if<KeyAction>(&action)) return KeyEvent{key->vk, down};
    if (const auto* event = std::get_if<EventAction>(&action)) {
        if (down) return UnitEvent{event->id, event->lParamPress};
        if (event->lParamRelease) return UnitEvent{event->id, *event->lParamRelease};
        return std::nullopt;
    }
    if (std::holds_alternative<StatusAction>(action)) {
        if (!down) return std::nullopt;
        return StatusEvent{};
    }
    const auto& board = std::get<BoardAction>(action);
    if (!down) return std::nullopt;
    return BoardEvent{board.what, board.on};
}

// Builds a Markdown table with one row per binding. The mute row, for example, reads: | `F3` |
// mute | key 0x72 VK_F3, press and release |.
std::string KeyMapMarkdown()
{
    std::string text = "| PC key | Unit | Reaches the unit as |\n|---|---|---|\n";
    for (const KeyBinding& binding : kBindings) {
        std::string keys;
        for (const PcKey& key : binding.keys) {
            // Empty key slots hold code 0 and are left out, so a row lists only the keys that are
            // real.
            if (key.code == 0) continue;
            if (!keys.empty()) keys += ", ";
            keys += "`" + std::string(key.label) + "`";
        }
        text += "| " + keys + " | " + std::string(binding.meaning) + " | " + Describe(binding.action) + " |\n";
    }
    return text;
}

}  // namespace oz::display
