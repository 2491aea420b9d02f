// Input as it leaves a presenter: plain events for unitd to route. Nothing here knows windows,
// hot-key owners or the board's state.
#pragma once

#include <cstdint>
#include <variant>

namespace oz::display {

enum class TouchPhase { Down, Move, Up };

// The finger on the touch screen, in screen coordinates (0..kScreenWidth-1, 0..kScreenHeight-1).
struct TouchEvent {
    TouchPhase phase = TouchPhase::Down;
    int x = 0;
    int y = 0;
    friend bool operator==(const TouchEvent&, const TouchEvent&) = default;
};

// A hardware key of the unit, pressed or released, by its virtual-key code: unitd offers it to
// the hot-key owners, then to the focus.
struct KeyEvent {
    uint8_t vk = 0;
    bool down = true;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// What the unit's key component reports without a key: the registered message
// "DMSYS:MSG:EVENT" to the shell's window "OzMain", wParam = id, lParam as given.
struct UnitEvent {
    uint32_t id = 0;
    uint32_t lParam = 0;
    friend bool operator==(const UnitEvent&, const UnitEvent&) = default;
};

// Inputs of the board that a person causes. The board turns each into its lines and the hot key
// the shell's table names for it.
enum class BoardInput {
    ReverseGear,     // engaged: the gear line and the camera signal together
    Earphone,        // plugged in
    SdCard,          // inserted
    SdWriteProtect,  // the card's write-protect switch on
    UsbDisk,         // attached
};

struct BoardEvent {
    BoardInput what = BoardInput::ReverseGear;
    bool on = true;
    friend bool operator==(const BoardEvent&, const BoardEvent&) = default;
};

// A person asks to see the board's state (or to stop seeing it) in the presentation.
struct StatusEvent {
    friend bool operator==(const StatusEvent&, const StatusEvent&) = default;
};

// The window of the presentation was closed: the unit should shut down.
struct QuitEvent {
    friend bool operator==(const QuitEvent&, const QuitEvent&) = default;
};

using InputEvent = std::variant<TouchEvent, KeyEvent, UnitEvent, BoardEvent, QuitEvent, StatusEvent>;

}  // namespace oz::display
