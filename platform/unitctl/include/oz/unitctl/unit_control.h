// Drives a running unit from outside: the operations of unitctl, as a library for tests.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "oz/unit/client.h"
#include "oz/unit/protocol.h"

namespace oz::unitctl {

// The unit is not running, went away, or answered nonsense.
class UnitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether or not a unit runs, the socket refused this connection (no permission, a path that
// is no socket, ...), or the unit did (too many connections): what happened is in what().
class UnreachableError : public UnitError {
public:
    using UnitError::UnitError;
};

// The unit is there but failed the request (a failure injected, a refused record, ...).
class RequestError : public std::runtime_error {
public:
    RequestError(const std::string& what, uint32_t error) : std::runtime_error(what), m_error(error) {}
    uint32_t Error() const { return m_error; }

private:
    uint32_t m_error;
};

struct DeviceResult {
    bool ok = false;
    uint32_t error = 0;
    std::vector<uint8_t> output;
    std::vector<uint8_t> input;  // the input buffer as the driver left it
};

using SettingValue = std::variant<uint32_t, std::u16string>;

// The screen as shown, RGB565, rows packed.
struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels;

    uint16_t At(int x, int y) const
    {
        return pixels.at(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
    }
};

// Which edges of a key to report: press and release, or one of them.
enum class KeyEdge { Both, Down, Up };

// The socket unitctl uses without --socket: OZ_UNIT_SOCKET, else the board folder of
// OZ_UNIT_ROOT (or of "build/unit"), as the kernel of the unit's programs finds it.
std::filesystem::path DefaultSocketPath();

class UnitControl {
public:
    // Every call waits at most this long for the unit.
    static constexpr int kDefaultTimeoutMs = 30000;

    explicit UnitControl(std::filesystem::path socket, int timeoutMs = kDefaultTimeoutMs);

    const std::filesystem::path& Socket() const { return m_socket; }

    // True when the unit answers within `timeoutMs`; never throws.
    bool Ping(int timeoutMs);
    bool Ping() { return Ping(m_timeoutMs); }
    pid_t ServerPid();

    // Settings, through "TBT0:" as every program reaches them. A name longer than 63 characters or
    // a text longer than 255 throws std::invalid_argument, a failed read RequestError, the unit's
    // absence UnitError (UnreachableError when the socket refused the connection).
    std::optional<uint32_t> GetNumber(std::u16string_view section, std::u16string_view name);
    std::optional<std::u16string> GetString(std::u16string_view section, std::u16string_view name);
    // The value as whichever kind it was written.
    std::optional<SettingValue> Get(std::u16string_view section, std::u16string_view name);
    // True when the unit acknowledged the value as stored.
    bool SetNumber(std::u16string_view section, std::u16string_view name, uint32_t value);
    bool SetString(std::u16string_view section, std::u16string_view name, std::u16string_view value);
    // The write's answer as the unit gave it (its error tells a full store from a refused record).
    DeviceResult Set(std::u16string_view section, std::u16string_view name, const SettingValue& value);

    // Devices.
    bool HasDevice(std::string_view device);
    DeviceResult Request(std::string_view device, uint32_t code, std::span<const uint8_t> input, uint32_t outputSize);
    // Makes the next `count` requests of a device's code fail (every one until turned off when
    // `count` is 0), or makes them work again.
    void SetFailure(std::string_view device, uint32_t code, bool on, uint32_t count = 0);
    // The logged requests after sequence `after`, of one device or of all (empty name).
    std::vector<unit::RequestLogEntry> Log(std::string_view device = {}, uint64_t after = 0);
    // The sequence number of the newest logged request (0 when none): "after" for a later Log.
    uint64_t LastLogSequence();

    // Asks the unit to stop; returns once it has agreed.
    void Shutdown();

    // ---- The window system ----
    // Every window: each top-level window (top of the z-order first) followed by its children.
    std::vector<unit::WindowSummary> Windows();
    // The top-level window with this title once it exists (or 0 once none does, with `gone`).
    // Throws RequestError when `timeoutMs` passes first.
    uint32_t WaitWindow(std::string_view title, bool gone = false, int timeoutMs = kDefaultTimeoutMs);
    // The finger: a tap is a press and a release at one point.
    void Tap(int x, int y);
    void Press(int x, int y);
    void Move(int x, int y);
    void Release(int x, int y);
    // A hardware key by its virtual-key code, as the keyboard map or keybd_event sends it.
    void Key(uint32_t vk, KeyEdge edge = KeyEdge::Both);
    // The key component's event: "DMSYS:MSG:EVENT" to "OzMain". Throws RequestError when there
    // is no such window.
    void Event(uint32_t id, uint32_t lParam);
    // Moves the manual unit clock on; returns the new unit time. Throws RequestError when the
    // unit's clock is real.
    uint64_t ClockAdvance(uint32_t milliseconds);
    // The screen as shown now (composed first), as pixels or as the PNG file's bytes.
    ScreenPixels Screenshot();
    std::vector<uint8_t> ScreenshotPng();
    // The video plane's last 64 placements, oldest first: whose
    // picture shows where, and when each placement's first picture showed.
    std::vector<unit::PlaneStamp> PlaneStamps();
    // Returns true once every thread is idle, every surface flushed and the screen composed;
    // false when `timeoutMs` passed first.
    bool Idle(int timeoutMs = kDefaultTimeoutMs);

    // ---- The board ----
    // An input of the board (unit::board::kBoard*), as a person causes it. Throws RequestError
    // for an input the board does not have.
    void BoardInput(uint32_t input, bool on, uint32_t line = 0);
    // The board's state by name ("line 93", "backlight", "codec reg 7", "layer 0 display 1", ...).
    std::vector<unit::BoardValue> BoardState();
    uint32_t BoardValue(std::string_view name);
    // What the mixer's recording sink heard, optionally emptying it.
    std::vector<unit::SoundHeard> SoundsHeard(bool clear = false);
    // The frames of heard sound `sound` (an index into SoundsHeard) as the output played them:
    // 44100 Hz interleaved stereo. Throws RequestError when there is no such sound.
    std::vector<int16_t> SoundSamples(uint32_t sound);

private:
    // `timeoutMs` -1: the control's own time-out.
    template <class ReplyMessage, class RequestMessage>
    ReplyMessage Call(const RequestMessage& request, int timeoutMs = -1);
    void Touch(uint32_t phase, int x, int y);
    void Connect();

    std::filesystem::path m_socket;
    int m_timeoutMs;
    unit::UnitConnection m_connection;
};

}  // namespace oz::unitctl
