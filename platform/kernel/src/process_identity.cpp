// Which program file a process runs. Window titles are anybody's to take, so a program that
// looks for a window of the unit's own programs checks the process behind it too.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <system_error>

#include "oz/kernel/paths.h"
#include "oz/kernel/process.h"

namespace oz::kernel {

namespace {

// The program file of a running process, as a file (device and inode), so that a link to the
// program and the program itself compare equal.
bool ProgramFileOf(DWORD processId, struct stat& file)
{
    if (processId == 0) return false;
    const std::string exe = "/proc/" + std::to_string(processId) + "/exe";
    return ::stat(exe.c_str(), &file) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool IsProgramName(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string suffix = name.substr(name.size() - 4);
    for (char& c : suffix) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return suffix == ".exe";
}

}  // namespace

bool RunsThisProgram(DWORD processId)
{
    struct stat theirs = {}, mine = {};
    return ProgramFileOf(processId, theirs) && ::stat("/proc/self/exe", &mine) == 0 && SameFile(theirs, mine);
}

bool RunsProgramIn(DWORD processId, std::u16string_view deviceFolder)
{
    struct stat theirs = {};
    if (!ProgramFileOf(processId, theirs)) return false;
    const auto folder = HostPath(deviceFolder);
    if (!folder) return false;
    std::error_code error;
    for (std::filesystem::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
        if (!IsProgramName(it->path().filename().string())) continue;
        struct stat program = {};
        if (::stat(it->path().c_str(), &program) == 0 && S_ISREG(program.st_mode) && SameFile(program, theirs))
            return true;
    }
    return false;
}

}  // namespace oz::kernel
