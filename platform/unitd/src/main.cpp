// unitd: the unit's operating system and board. Programs of the unit connect to its socket.
#include <cstdio>
#include <memory>
#include <string>

#include "options.h"
#include "server.h"
#include "server_log.h"

int main(int argc, char** argv)
{
    std::string error;
    const auto options = oz::unitd::ParseOptions(argc, argv, error);
    if (!options) {
        if (!error.empty()) std::fprintf(stderr, "unitd: %s\n", error.c_str());
        std::fputs(oz::unitd::kUsage, error.empty() ? stdout : stderr);
        return error.empty() ? 0 : 2;
    }
    auto server = std::make_unique<oz::unitd::Server>();
    if (!server->Start(*options, error)) {
        oz::unitd::LogLine(error);
        return 1;
    }
    oz::unitd::LogLine("unit root " + options->root.string() + ", listening on " + options->socket.string() +
                       (options->headless ? " (headless)" : ""));
    const int status = server->Run();
    server.reset();  // removes the socket before the last line says so
    oz::unitd::LogLine("stopped");
    return status;
}
