#include "standin_support.h"

#include <cstdlib>
#include <fstream>

#include "test_unit.h"

namespace oz::test {

std::filesystem::path Program()
{
    if (const char* env = std::getenv("OZ_STANDIN"); env && *env) return env;
    return OZ_STANDIN_PROGRAM;
}

void Lay(const std::filesystem::path& root, std::string_view program)
{
    // For example, "OzMain" becomes "\NAND Flash\OzMain.exe".
    oz::test::LayProgram(root, "\\NAND Flash\\" + std::string(program) + ".exe", Program());
}

std::vector<Entry> ReadLog(const std::filesystem::path& root, std::string_view window)
{
    static constexpr std::string_view kPrefix = "[STANDIN] ";
    std::vector<Entry> entries;
    // The older half first, when the log has been moved aside.
    for (const char* name : {"debug.log.1", "debug.log"}) {
        std::ifstream in(root / ".board" / name);
        std::string line;
        while (std::getline(in, line)) {
            // The prefix may come anywhere in the line; any text before it is skipped.
            const size_t at = line.find(kPrefix);
            if (at == std::string::npos) continue;
            const std::string rest = line.substr(at + kPrefix.size());
            const size_t first = rest.find(' ');
            const size_t second = first == std::string::npos ? first : rest.find(' ', first + 1);
            if (second == std::string::npos) continue;
            // "[STANDIN] OzMain 42 msg X 3 0" gives window "OzMain", number 42 (strtoull stops at
            // the space) and what "msg X 3 0"; lines with fewer than two spaces after the prefix
            // are skipped.
            Entry entry{rest.substr(0, first), std::strtoull(rest.c_str() + first + 1, nullptr, 10),
                        rest.substr(second + 1)};
            // An empty window keeps every entry.
            if (window.empty() || entry.window == window) entries.push_back(std::move(entry));
        }
    }
    return entries;
}

}  // namespace oz::test
