#include "oz/unitctl/command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "oz/base/utf.h"
#include "oz/unitctl/unit_control.h"

namespace oz::unitctl {

namespace {

constexpr const char* kUsage =
    "usage: unitctl [--socket PATH] COMMAND\n"
    "  ping                                  does the unit answer?\n"
    "  setting get SECTION NAME              print a setting (a number or a text)\n"
    "  setting set SECTION NAME NUMBER       store a 32-bit number (decimal or 0x hex)\n"
    "  setting set SECTION NAME --string TEXT\n"
    "                                        store a text\n"
    "  log [DEVICE]                          the board's request log\n"
    "  fail DEVICE CODE on|off               make a device's control code fail, or work again\n"
    "  shutdown                              stop the unit\n"
    "exit status: 0 done, 1 value missing or refused, 2 bad command line, 3 unit not running\n";

std::optional<uint32_t> ParseNumber(const std::string& text)
{
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(v);
}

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

void PrintLog(std::ostream& out, const std::vector<unit::RequestLogEntry>& entries)
{
    for (const auto& e : entries) {
        char head[128];
        std::snprintf(head, sizeof head, "%llu pid %u %s 0x%08X ", static_cast<unsigned long long>(e.sequence), e.pid,
                      e.device.c_str(), e.code);
        out << head;
        if (e.result) {
            out << "ok";
        } else {
            out << "failed " << e.error << (e.injected ? " injected" : "");
        }
        out << " input " << e.inputSize << " bytes";
        if (!e.input.empty()) out << ": " << Hex(e.input) << (e.input.size() < e.inputSize ? "..." : "");
        out << "\n";
    }
}

int Setting(UnitControl& unit, std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    if (args.size() == 3 && args[0] == "get") {
        const auto value = unit.Get(ToUtf16(args[1]), ToUtf16(args[2]));
        if (!value) {
            err << "unitctl: no value \"" << args[2] << "\" in section \"" << args[1] << "\"\n";
            return kExitFailed;
        }
        if (const auto* number = std::get_if<uint32_t>(&*value)) {
            out << *number << "\n";
        } else {
            out << ToUtf8(std::get<std::u16string>(*value)) << "\n";
        }
        return kExitOk;
    }
    bool stored = false;
    if (args.size() == 4 && args[0] == "set") {
        const auto number = ParseNumber(args[3]);
        if (!number) {
            err << "unitctl: not a 32-bit number: " << args[3] << " (use --string for a text)\n";
            return kExitUsage;
        }
        stored = unit.SetNumber(ToUtf16(args[1]), ToUtf16(args[2]), *number);
    } else if (args.size() == 5 && args[0] == "set" && args[3] == "--string") {
        stored = unit.SetString(ToUtf16(args[1]), ToUtf16(args[2]), ToUtf16(args[4]));
    } else {
        err << kUsage;
        return kExitUsage;
    }
    if (!stored) {
        err << "unitctl: the unit did not store the value\n";
        return kExitFailed;
    }
    return kExitOk;
}

int Fail(UnitControl& unit, std::span<const std::string> args, std::ostream& err)
{
    const auto code = args.size() == 3 ? ParseNumber(args[1]) : std::nullopt;
    if (!code || (args[2] != "on" && args[2] != "off")) {
        err << kUsage;
        return kExitUsage;
    }
    unit.SetFailure(args[0], *code, args[2] == "on");
    return kExitOk;
}

}  // namespace

int RunCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    std::filesystem::path socket;
    if (args.size() >= 2 && args[0] == "--socket") {
        socket = args[1];
        args = args.subspan(2);
    } else {
        socket = DefaultSocketPath();
    }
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
            if (!unit.Ping()) throw UnitError("the unit does not answer (socket " + socket.string() + ")");
            out << "unit answers (unitd pid " << unit.ServerPid() << ")\n";
            return kExitOk;
        }
        if (command == "setting" && !rest.empty()) return Setting(unit, rest, out, err);
        if (command == "log" && rest.size() <= 1) {
            PrintLog(out, unit.Log(rest.empty() ? std::string_view() : std::string_view(rest[0])));
            return kExitOk;
        }
        if (command == "fail") return Fail(unit, rest, err);
        if (command == "shutdown" && rest.empty()) {
            unit.Shutdown();
            return kExitOk;
        }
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
    err << kUsage;
    return kExitUsage;
}

}  // namespace oz::unitctl
