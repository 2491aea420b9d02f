/*
 * RunCommand takes an optional leading "--socket PATH", then dispatches on the first remaining
 * word to a helper that checks the rest of the arguments, makes the matching UnitControl calls and
 * prints the answers to `out`. Argument errors print kUsage to `err` and return kExitUsage.
 * Failures raised by UnitControl are caught in one place and turned into exit statuses, so no
 * helper needs its own try block. The parsing helpers return std::nullopt on bad text, and callers
 * treat that as a usage error.
 */
#include "oz/unitctl/command.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "oz/air/air.h"
#include "oz/base/types.h"
#include "oz/base/utf.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/wire.h"
#include "oz/unitctl/unit_control.h"

namespace oz::unitctl {

namespace {

// Printed to `err` for a bad command line, or to `out` when --help or -h is asked for.
constexpr const char* kUsage =
    "usage: unitctl [--socket PATH] COMMAND\n"
    "  ping                                  does the unit answer?\n"
    "  setting get SECTION NAME              print a setting (a number or a text)\n"
    "  setting set SECTION NAME NUMBER       store a 32-bit number (decimal or 0x hex)\n"
    "  setting set SECTION NAME --string TEXT\n"
    "                                        store a text\n"
    "  log [DEVICE]                          the board's request log\n"
    "  fail DEVICE CODE [N|on|off]           make a device's control code fail (its next N requests,\n"
    "                                        or every one until off), or work again\n"
    "  shutdown                              stop the unit\n"
    "  windows                               every window: handle, process, thread, title, class,\n"
    "                                        rectangle, visible, z-order\n"
    "  plane                                 the video plane's placements, oldest first: showing or\n"
    "                                        ended, process, window, target and shown rectangles,\n"
    "                                        unit clock and monotonic time of the first picture\n"
    "  wait-window TITLE [--gone] [--timeout S]\n"
    "                                        wait until a top-level window has (or no longer has)\n"
    "                                        the title; prints its handle\n"
    "  tap X Y                               touch the screen and let go\n"
    "  press X Y | move X Y | release X Y    the finger down, moving, up\n"
    "  key NAME|VK [--down|--up]             a hardware key (F10, RETURN, NUMPAD3, 0x79, ...)\n"
    "  event ID LPARAM                       the key component's event to \"OzMain\"\n"
    "  clock advance MS                      move the manual unit clock on; prints the unit time\n"
    "  screenshot FILE.png                   the screen as shown\n"
    "  idle [--timeout S]                    wait until every queue is empty and every surface\n"
    "                                        flushed and shown\n"
    "  line N [0|1]                          read a line of the board, or set it (no hot key)\n"
    "  gear on|off                           reverse gear (line 93, VK_F22/VK_F24 to the shell)\n"
    "  camera on|off                         the video input's signal (\"VIP0:\" status bit 3)\n"
    "  earphone in|out                       the earphone (line 89, VK_F11/VK_F12)\n"
    "  storage sd|usb in|out                 insert or remove the SD card or the USB disk\n"
    "  storage sd lock|unlock                the card's lock switch: line 46, VK_F21, writes refused\n"
    "  board                                 the board's state: lines, backlight, FM, codec,\n"
    "                                        volume, equalizer, planes, the transport-stream\n"
    "                                        port (packets out, in, bad, CRC-32 of what came in)\n"
    "  sound [--clear]                       what the mixer's recording sink heard: source, frames,\n"
    "                                        peak level, route\n"
    "  air                                   the air and the tuner: frequency, selections, packet\n"
    "                                        data (MSC bytes, buffers, drops)\n"
    "  air load DIR                          receive the air described in DIR (air.txt); a bad\n"
    "                                        air is refused and the old one kept\n"
    "  signal [BLOCK] N                      the level (0-100) of a block (7A ... 13C), or of the\n"
    "                                        tuned block\n"
    "numbers are decimal, or hex after 0x\n"
    "exit status: 0 done, 1 value missing, refused, timed out or the socket refused the\n"
    "connection, 2 bad command line, 3 unit not running\n";

// Decimal, or hex after "0x": a leading zero is no octal mark ("010" is ten).
std::optional<uint32_t> ParseNumber(const std::string& text)
{
    // Hex needs more than two characters, so a bare "0x" takes the decimal path and is rejected at
    // the 'x'. For example, "0x1F" gives 31 and "010" gives 10.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    // Checking the first digit rejects a leading sign or blank that strtoull would accept: " 5"
    // would be skipped to 5 and "-1" would wrap around. An empty text fails here as well, because
    // *digits is the terminating '\0'.
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(*digits))
              : std::isdigit(static_cast<unsigned char>(*digits)))) {
        return std::nullopt;
    }
    // Cleared first so that an ERANGE seen below comes from this conversion alone.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(digits, &end, hex ? 16 : 10);
    // The whole text must be consumed and the value must fit 32 bits, so "4294967296" and "12ab"
    // are both refused.
    if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(v);
}

// Two lowercase digits per byte with no separator: {0x0A, 0xFF} becomes "0aff". The 4-byte buffer
// holds two digits and the terminator.
std::string Hex(std::span<const uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const uint8_t b : bytes) {
        char text[4];
        std::snprintf(text, sizeof text, "%02x", b);
        out += text;
    }
    return out;
}

// One line per entry: the sequence, pid, device, the code as 8 hex digits, ok or failed with its
// error (marked when injected), the input size, then the input bytes the entry carries.
void PrintLog(std::ostream& out, const std::vector<unit::RequestLogEntry>& entries)
{
    for (const auto& e : entries) {
        char head[128];
        // snprintf cuts the head at 128 bytes, so a very long device name is truncated rather than
        // overflowing.
        std::snprintf(head, sizeof head, "%llu pid %u %s 0x%08X ", static_cast<unsigned long long>(e.sequence), e.pid,
                      e.device.c_str(), e.code);
        out << head;
        if (e.result) {
            out << "ok";
        } else {
            out << "failed " << e.error << (e.injected ? " injected" : "");
        }
        out << " input " << e.inputSize << " bytes";
        // "..." marks an entry whose stored input is shorter than inputSize, meaning only a prefix
        // of the input is shown.
        if (!e.input.empty()) out << ": " << Hex(e.input) << (e.input.size() < e.inputSize ? "..." : "");
        out << "\n";
    }
}

// Handles "get SECTION NAME", "set SECTION NAME NUMBER" and "set SECTION NAME --string TEXT". Any
// other shape prints the usage text.
int Setting(UnitControl& unit, std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    if (args.size() == 3 && args[0] == "get") {
        const auto value = unit.Get(ToUtf16(args[1]), ToUtf16(args[2]));
        if (!value) {
            err << "unitctl: no value \"" << args[2] << "\" in section \"" << args[1] << "\"\n";
            return kExitFailed;
        }
        // Get returns whichever kind was written, so a number is printed in decimal and a text as
        // UTF-8.
        if (const auto* number = std::get_if<uint32_t>(&*value)) {
            out << *number << "\n";
        } else {
            out << ToUtf8(std::get<std::u16string>(*value)) << "\n";
        }
        return kExitOk;
    }
    DeviceResult result;
    if (args.size() == 4 && args[0] == "set") {
        // A set without --string must be a number. Text such as "abc" is refused, not stored as a
        // string.
        const auto number = ParseNumber(args[3]);
        if (!number) {
            err << "unitctl: not a 32-bit number: " << args[3] << " (use --string for a text)\n";
            return kExitUsage;
        }
        result = unit.Set(ToUtf16(args[1]), ToUtf16(args[2]), *number);
    } else if (args.size() == 5 && args[0] == "set" && args[3] == "--string") {
        result = unit.Set(ToUtf16(args[1]), ToUtf16(args[2]), ToUtf16(args[4]));
    } else {
        err << kUsage;
        return kExitUsage;
    }
    // Stored only when the call succeeded and its first 4 output bytes hold a nonzero word. An ok
    // answer with a zero word or a shorter output falls through and is reported as not stored.
    if (result.ok && result.output.size() >= 4 && unit::LoadU32(result.output.data()) != 0) return kExitOk;
    // A full store is the one error named, because values already held can still be changed.
    if (!result.ok && result.error == ERROR_DISK_FULL) {
        err << "unitctl: the settings store is full: it takes no new value (a value it holds can still change)\n";
    } else {
        err << "unitctl: the unit did not store the value (error " << result.error << ")\n";
    }
    return kExitFailed;
}

// Signed decimal that fits 32 bits. strtol still allows a leading blank or sign, so "-5" gives -5.
std::optional<int32_t> ParseCoordinate(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The empty check is needed because strtol on "" gives 0 with `end` at the terminator, which
    // would otherwise pass as 0.
    if (text.empty() || errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(v);
}

// Seconds, as a time-out in milliseconds.
std::optional<int> ParseSeconds(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // !(v >= 0) rejects both negatives and NaN ("nan" parses). The 86400-second cap rejects "inf"
    // and keeps v * 1000 within an int.
    if (text.empty() || errno != 0 || *end != '\0' || !(v >= 0) || v > 86400) return std::nullopt;
    // Truncates toward zero: "1.5" gives 1500 and "0.0005" gives 0.
    return static_cast<int>(v * 1000);
}

// A virtual-key code by its number or its name without "VK_".
std::optional<uint32_t> ParseKey(std::string text)
{
    // A plain number from 1 to 0xFF is taken as the code itself ("0x79" gives 0x79). Zero or a
    // larger number falls through to the names and then fails.
    if (const auto number = ParseNumber(text); number && *number > 0 && *number <= 0xFF) return number;
    // Upper-casing makes names case-insensitive, and the prefix strip lets "vk_return" match
    // "RETURN".
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (text.rfind("VK_", 0) == 0) text = text.substr(3);
    static const struct {
        const char* name;
        uint32_t vk;
    } kNames[] = {{"BACK", 0x08},    {"TAB", 0x09},  {"RETURN", 0x0D}, {"ENTER", 0x0D}, {"SHIFT", 0x10},
                  {"CONTROL", 0x11}, {"MENU", 0x12}, {"ESCAPE", 0x1B}, {"SPACE", 0x20}, {"END", 0x23},
                  {"HOME", 0x24},    {"LEFT", 0x25}, {"UP", 0x26},     {"RIGHT", 0x27}, {"DOWN", 0x28}};
    for (const auto& k : kNames) {
        if (text == k.name) return k.vk;
    }
    // Exactly one digit after NUMPAD: "NUMPAD3" gives 0x63. "NUMPAD10" is refused.
    if (text.rfind("NUMPAD", 0) == 0 && text.size() == 7 && text[6] >= '0' && text[6] <= '9') {
        return 0x60 + static_cast<uint32_t>(text[6] - '0');
    }
    // F1 to F24 map to 0x70 to 0x87, so "F10" gives 0x79. The text[1] != '0' test rejects "F01"
    // and also hex forms such as "F0x5", which ParseNumber would otherwise accept.
    if (text.size() >= 2 && text[0] == 'F') {
        const auto n = ParseNumber(text.substr(1));
        if (n && *n >= 1 && *n <= 24 && text[1] != '0') return 0x70 + *n - 1;
    }
    return std::nullopt;
}

// Shared exit path for bad arguments in the helpers below.
int Usage(std::ostream& err)
{
    err << kUsage;
    return kExitUsage;
}

// Children are indented two spaces per depth level. Title and class are streamed after the
// formatted part, so long ones are never cut by the buffer.
int Windows(UnitControl& unit, std::ostream& out)
{
    for (const auto& w : unit.Windows()) {
        char line[160];
        // A very deep window would have its fixed fields truncated at 160 bytes, since the
        // indentation shares this buffer.
        std::snprintf(line, sizeof line, "%s0x%08X pid %u tid %u %d,%d %dx%d %s z %u%s ",
                      std::string(2 * w.depth, ' ').c_str(), w.hwnd, w.pid, w.tid, w.x, w.y, w.cx, w.cy,
                      w.visible ? "visible" : "hidden", w.z, w.topmost ? " topmost" : "");
        out << line << "\"" << w.title << "\" class \"" << w.className << "\"\n";
    }
    return kExitOk;
}

// Same layout as Windows: the fixed numeric fields go through snprintf, and the free-form program
// and title are streamed after them.
int Plane(UnitControl& unit, std::ostream& out)
{
    for (const auto& p : unit.PlaneStamps()) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "%s pid %u window 0x%08X target %d,%d %dx%d shown %d,%d %dx%d unit-ms %llu real-us %llu ",
                      p.showing ? "showing" : "ended", p.pid, p.hwnd, p.target.x, p.target.y, p.target.width,
                      p.target.height, p.shown.x, p.shown.y, p.shown.width, p.shown.height,
                      static_cast<unsigned long long>(p.unitMs), static_cast<unsigned long long>(p.realUs));
        out << line << "program \"" << p.program << "\" title \"" << p.title << "\"\n";
    }
    return kExitOk;
}

// args[0] is the title. --gone and --timeout may follow in any order. A --timeout whose value does
// not parse is a usage error rather than being ignored. Running out of time surfaces as a
// RequestError from WaitWindow, which gives exit status 1.
int WaitWindow(UnitControl& unit, std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) return Usage(err);
    bool gone = false;
    int timeoutMs = UnitControl::kDefaultTimeoutMs;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--gone") {
            gone = true;
        } else if (args[i] == "--timeout" && i + 1 < args.size() && ParseSeconds(args[i + 1])) {
            // ParseSeconds runs twice: once in the condition as a check, and once here for the
            // value, with i stepped past it.
            timeoutMs = *ParseSeconds(args[++i]);
        } else {
            return Usage(err);
        }
    }
    // 16 bytes fit "0x", 8 hex digits and the terminator.
    char handle[16];
    std::snprintf(handle, sizeof handle, "0x%08X", unit.WaitWindow(args[0], gone, timeoutMs));
    // With --gone the result is 0, so nothing is printed.
    if (!gone) out << handle << "\n";
    return kExitOk;
}

// Exactly two coordinates are required. RunCommand only calls this for the four finger words, so
// one of the calls below always runs.
int Finger(UnitControl& unit, const std::string& command, std::span<const std::string> args, std::ostream& err)
{
    const auto x = args.size() == 2 ? ParseCoordinate(args[0]) : std::nullopt;
    const auto y = args.size() == 2 ? ParseCoordinate(args[1]) : std::nullopt;
    if (!x || !y) return Usage(err);
    if (command == "tap") unit.Tap(*x, *y);
    if (command == "press") unit.Press(*x, *y);
    if (command == "move") unit.Move(*x, *y);
    if (command == "release") unit.Release(*x, *y);
    return kExitOk;
}

// The key must parse, and at most one more word may follow, which must be --down or --up. Without
// it, Both sends a press and a release.
int Key(UnitControl& unit, std::span<const std::string> args, std::ostream& err)
{
    const auto vk = args.empty() ? std::nullopt : ParseKey(args[0]);
    if (!vk || args.size() > 2) return Usage(err);
    KeyEdge edge = KeyEdge::Both;
    if (args.size() == 2) {
        if (args[1] == "--down") {
            edge = KeyEdge::Down;
        } else if (args[1] == "--up") {
            edge = KeyEdge::Up;
        } else {
            return Usage(err);
        }
    }
    unit.Key(*vk, edge);
    return kExitOk;
}

// The PNG is fetched before any file is touched, so a failed request leaves no file behind.
int Screenshot(UnitControl& unit, std::span<const std::string> args, std::ostream& err)
{
    if (args.size() != 1) return Usage(err);
    const auto png = unit.ScreenshotPng();
    // Whole or not at all: a file beside the target replaces it.
    const std::filesystem::path target = args[0];
    // The ".part" file sits in the target's directory, so the rename stays on one filesystem and a
    // reader never sees a half-written target.
    const std::filesystem::path temporary = target.string() + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // flush() reports the stream's overall state, which also catches a failed open or a failed
        // write above.
        if (!file.flush()) {
            err << "unitctl: cannot write " << temporary.string() << "\n";
            return kExitFailed;
        }
    }
    std::error_code ec;
    // rename replaces an existing target. If it fails, the .part file is removed; `ec` is reused
    // because the removal result is not checked.
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        err << "unitctl: cannot write " << target.string() << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

// "board", "sound" and "line" read or set directly. The remaining commands are turned into an
// input and an on/off state, then sent through one BoardInput call at the end.
int Board(UnitControl& unit, const std::string& command, std::span<const std::string> args, std::ostream& out,
          std::ostream& err)
{
    namespace b = unit::board;
    // Matches only when there is exactly one argument and it is one of the two words.
    const auto onOff = [&](const std::string& on, const std::string& off) -> std::optional<bool> {
        if (args.size() != 1) return std::nullopt;
        if (args[0] == on) return true;
        if (args[0] == off) return false;
        return std::nullopt;
    };
    if (command == "board" && args.empty()) {
        for (const auto& value : unit.BoardState()) out << value.name << ": " << value.value << "\n";
        return kExitOk;
    }
    if (command == "sound" && (args.empty() || (args.size() == 1 && args[0] == "--clear"))) {
        // "--clear" empties the recording sink after this read.
        for (const auto& sound : unit.SoundsHeard(!args.empty())) {
            out << sound.source << "\t" << sound.frames << " frames\tpeak " << sound.peak << "\t" << sound.route
                << "\n";
        }
        return kExitOk;
    }
    if (command == "line" && (args.size() == 1 || args.size() == 2)) {
        const auto line = ParseNumber(args[0]);
        const auto value = args.size() == 2 ? ParseNumber(args[1]) : std::optional<uint32_t>(0);
        if (!line || !value || *value > 1) return Usage(err);
        if (args.size() == 2) {
            unit.BoardInput(b::kBoardLine, *value != 0, *line);
        } else {
            out << unit.BoardValue("line " + std::to_string(*line)) << "\n";
        }
        return kExitOk;
    }
    std::optional<bool> on;
    uint32_t input = 0;
    if (command == "gear" || command == "camera") {
        on = onOff("on", "off");
        input = command == "gear" ? b::kBoardGear : b::kBoardCamera;
    } else if (command == "earphone") {
        on = onOff("in", "out");
        input = b::kBoardEarphone;
    } else if (command == "storage" && args.size() == 2) {
        const std::string& medium = args[0];
        args = args.subspan(1);
        if (medium == "sd") {
            on = onOff("in", "out");
            input = b::kBoardSdCard;
            // For sd, in/out is tried first, then lock/unlock. A word matching neither leaves `on`
            // empty.
            if (!on) {
                on = onOff("lock", "unlock");
                input = b::kBoardSdLock;
            }
        } else if (medium == "usb") {
            on = onOff("in", "out");
            input = b::kBoardUsbDisk;
        }
    }
    // An unknown command shape ends here as a usage error: a wrong word, a wrong count, an unknown
    // medium, or "board"/"sound" with stray arguments.
    if (!on) return Usage(err);
    unit.BoardInput(input, *on);
    return kExitOk;
}

// air, air load DIR, signal [BLOCK] N: the tuner's own codes.
int Air(UnitControl& unit, const std::string& command, std::span<const std::string> args, std::ostream& out,
        std::ostream& err)
{
    namespace b = unit::board;
    constexpr const char* kTuner = "DMB1:";
    if (command == "air" && args.empty()) {
        // The reply text is printed as received, with no newline added, into a buffer of the
        // largest size a device request allows.
        const auto result = unit.Request(kTuner, b::kTunerAirText, {}, static_cast<uint32_t>(unit::kMaxDeviceBuffer));
        if (!result.ok) throw RequestError("the tuner did not answer", result.error);
        out << std::string(result.output.begin(), result.output.end());
        return kExitOk;
    }
    if (command == "air" && args.size() == 2 && args[0] == "load") {
        // The path is made absolute and normalized against unitctl's own working directory, so
        // what is sent names one fixed folder.
        const std::string folder = std::filesystem::absolute(args[1]).lexically_normal().string();
        const std::vector<uint8_t> input(folder.begin(), folder.end());
        // 4096 bytes leave room for the unit's refusal text, which is printed on failure.
        const auto result = unit.Request(kTuner, b::kTunerAirLoad, input, 4096);
        if (result.ok) return kExitOk;
        err << "unitctl: air refused: " << std::string(result.output.begin(), result.output.end()) << "\n";
        return kExitFailed;
    }
    if (command == "signal" && (args.size() == 1 || args.size() == 2)) {
        // The level is always the last argument. Block -1 means the tuned block. An unknown block
        // name gives an empty optional and a usage error.
        const auto level = ParseNumber(args.back());
        std::optional<int> block = -1;
        if (args.size() == 2) block = air::BlockIndexOfName(args[0]);
        if (!level || !block) return Usage(err);
        // The 8-byte input holds the block index then the level, each stored by StoreU32. The -1
        // block goes out as 0xFFFFFFFF. The level's range is left for the unit to judge.
        std::vector<uint8_t> input(8);
        unit::StoreU32(input.data(), static_cast<uint32_t>(*block));
        unit::StoreU32(input.data() + 4, *level);
        const auto result = unit.Request(kTuner, b::kTunerSignal, input, 0);
        if (!result.ok) throw RequestError("the level was refused (no such level, or nothing tuned)", result.error);
        return kExitOk;
    }
    return Usage(err);
}

// fail DEVICE CODE [N]: the next N requests (every one without N) fail; fail DEVICE CODE on|off.
int Fail(UnitControl& unit, std::span<const std::string> args, std::ostream& err)
{
    // args[0] is the device and args[1] the code. Any count other than 2 or 3 arguments, or a bad
    // code, is a usage error.
    const auto code = args.size() == 2 || args.size() == 3 ? ParseNumber(args[1]) : std::nullopt;
    if (!code) {
        err << kUsage;
        return kExitUsage;
    }
    // With no third word, or with "on", every request of the code fails until turned off, because
    // the count defaults to 0.
    if (args.size() == 2 || args[2] == "on") {
        unit.SetFailure(args[0], *code, true);
        return kExitOk;
    }
    if (args[2] == "off") {
        unit.SetFailure(args[0], *code, false);
        return kExitOk;
    }
    const auto count = ParseNumber(args[2]);
    // An explicit count of 0 is refused, since SetFailure would read 0 as "every request".
    if (!count || *count == 0) {
        err << kUsage;
        return kExitUsage;
    }
    unit.SetFailure(args[0], *code, true, *count);
    return kExitOk;
}

}  // namespace

// "--socket" is recognised only as the very first argument. Without it, DefaultSocketPath decides
// the socket.
int RunCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    std::filesystem::path socket;
    if (args.size() >= 2 && args[0] == "--socket") {
        socket = args[1];
        args = args.subspan(2);
    } else {
        socket = DefaultSocketPath();
    }
    // No command gives the usage text on `err` with status 2. --help or -h gives it on `out` with
    // status 0.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? err : out) << kUsage;
        return args.empty() ? kExitUsage : kExitOk;
    }
    UnitControl unit(socket);
    const std::string& command = args[0];
    const auto rest = args.subspan(1);
    try {
        if (command == "ping" && rest.empty()) {
            unit.ServerPid();  // connects: "not running" is told apart from "not answering"
            // Reaching here means the connection was made but no answer came in time, which
            // becomes a UnitError and exit status 3.
            if (!unit.Ping()) throw UnitError("the unit does not answer (socket " + socket.string() + ")");
            out << "unit answers (unitd pid " << unit.ServerPid() << ")\n";
            return kExitOk;
        }
        // Setting checks its own argument shapes and prints usage itself.
        if (command == "setting" && !rest.empty()) return Setting(unit, rest, out, err);
        if (command == "log" && rest.size() <= 1) {
            PrintLog(out, unit.Log(rest.empty() ? std::string_view() : std::string_view(rest[0])));
            return kExitOk;
        }
        // Fail is reached whatever the argument count, because it does its own validation.
        if (command == "fail") return Fail(unit, rest, err);
        if (command == "shutdown" && rest.empty()) {
            unit.Shutdown();
            return kExitOk;
        }
        if (command == "windows" && rest.empty()) return Windows(unit, out);
        if (command == "plane" && rest.empty()) return Plane(unit, out);
        if (command == "wait-window") return WaitWindow(unit, rest, out, err);
        if (command == "tap" || command == "press" || command == "move" || command == "release") {
            return Finger(unit, command, rest, err);
        }
        if (command == "key") return Key(unit, rest, err);
        if (command == "event") {
            // Both numbers must parse and there must be exactly two; otherwise it is a usage
            // error.
            const auto id = rest.size() == 2 ? ParseNumber(rest[0]) : std::nullopt;
            const auto lParam = rest.size() == 2 ? ParseNumber(rest[1]) : std::nullopt;
            if (!id || !lParam) return Usage(err);
            unit.Event(*id, *lParam);
            return kExitOk;
        }
        if (command == "clock" && rest.size() == 2 && rest[0] == "advance") {
            const auto ms = ParseNumber(rest[1]);
            if (!ms) return Usage(err);
            // Prints the unit time after the advance. A real clock throws RequestError, which
            // gives status 1.
            out << unit.ClockAdvance(*ms) << "\n";
            return kExitOk;
        }
        if (command == "screenshot") return Screenshot(unit, rest, err);
        if (command == "board" || command == "sound" || command == "line" || command == "gear" || command == "camera" ||
            command == "earphone" || command == "storage") {
            return Board(unit, command, rest, out, err);
        }
        if (command == "air" || command == "signal") return Air(unit, command, rest, out, err);
        if (command == "idle") {
            // Only the exact form "--timeout S" is accepted. Any other non-empty rest, or an
            // unparsable S, is a usage error.
            const auto timeout = rest.size() == 2 && rest[0] == "--timeout" ? ParseSeconds(rest[1]) : std::nullopt;
            if (!rest.empty() && !timeout) return Usage(err);
            // Running out of time is reported and gives status 1, not a usage error.
            if (!unit.Idle(timeout.value_or(UnitControl::kDefaultTimeoutMs))) {
                err << "unitctl: the unit did not become idle in time\n";
                return kExitFailed;
            }
            return kExitOk;
        }
    } catch (const UnreachableError& e) {
        err << "unitctl: " << e.what() << "\n";
        return kExitFailed;
    } catch (const UnitError& e) {
        err << "unitctl: " << e.what() << "\n";
        return kExitNotRunning;
    } catch (const RequestError& e) {
        err << "unitctl: " << e.what() << "\n";
        return kExitFailed;
    } catch (const std::invalid_argument& e) {
        err << "unitctl: " << e.what() << "\n";
        return kExitUsage;
    }
    // Reached for an unknown command, or a known one whose inline arguments did not match any form
    // above.
    err << kUsage;
    return kExitUsage;
}

}  // namespace oz::unitctl
