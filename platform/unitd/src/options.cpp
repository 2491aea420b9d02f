/*
 * Turns unitd's command line into Options in one left-to-right pass. Flags set booleans, and
 * options that take a value consume the next argument, so a repeated option keeps its last value.
 * After the loop, root falls back to OZ_UNIT_ROOT. The socket falls back to OZ_UNIT_SOCKET and
 * then to unitd.sock in the board folder under the root. Both paths are then made absolute.
 */
#include "options.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "oz/unit/paths.h"

namespace oz::unitd {

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error)
{
    Options options;
    error.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--manual-clock") {
            options.manualClock = true;
        } else if (arg == "--help" || arg == "-h") {
            return std::nullopt;
        } else if (arg == "--hello-timeout") {
            uint32_t ms = 0;
            const char* text = i + 1 < argc ? argv[i + 1] : "";
            // from_chars stops at the first non-digit and leaves end there, so "12ms" parses 12
            // with end at 'm', which the *end check rejects. A missing value reads as "", which
            // the !*text check catches.
            const auto [end, ec] = std::from_chars(text, text + std::strlen(text), ms);
            if (!*text || ec != std::errc() || *end || ms == 0) {
                error = "--hello-timeout needs a number of milliseconds above 0";
                return std::nullopt;
            }
            options.helloTimeoutMs = ms;
            ++i;
        } else if (arg == "--boot") {
            if (i + 1 >= argc || !*argv[i + 1]) {
                error = "--boot needs the unit path of a program";
                return std::nullopt;
            }
            options.boot = argv[++i];
        } else if (arg == "--root" || arg == "--socket") {
            if (i + 1 >= argc || !*argv[i + 1]) {
                error = std::string(arg) + " needs a value";
                return std::nullopt;
            }
            (arg == "--root" ? options.root : options.socket) = argv[++i];
        } else {
            error = "unknown argument: " + std::string(arg);
            return std::nullopt;
        }
    }
    // Root is settled first because the socket's last default is built under it.
    if (options.root.empty()) {
        const char* env = std::getenv("OZ_UNIT_ROOT");
        if (!env || !*env) {
            error = "no unit root: give --root DIR or set OZ_UNIT_ROOT";
            return std::nullopt;
        }
        options.root = env;
    }
    if (options.socket.empty()) {
        const char* env = std::getenv("OZ_UNIT_SOCKET");
        options.socket =
            env && *env ? std::filesystem::path(env) : options.root / unit::kBoardFolderName / "unitd.sock";
    }
    std::error_code ec;
    // The error_code overloads keep absolute() from throwing.
    options.root = std::filesystem::absolute(options.root, ec);
    options.socket = std::filesystem::absolute(options.socket, ec);
    return options;
}

}  // namespace oz::unitd
