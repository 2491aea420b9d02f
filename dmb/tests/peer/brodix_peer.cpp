// A second process of the unit with its own receiver, for the tests of what two processes
// share: brodix_peer --log FILE COMMAND. Each step it has done is one line of the log.
//   scan          takes the tuner and starts a scan, then waits to be killed
//   report        the shared counts and scan state as this process finds them, then ends
//   load-hold     loads and parses the channel file, reports, then waits to be killed
//   hold-mutex    holds "OZ:MUTEX:BRODIX" until killed
//   try-table     "table busy" when another process holds the table lock, else "table free"
//   save-loop     saves two tables in turn for ever ("saved N" after every save)
//   full-flash    in a mount namespace of its own, puts a 1000-byte channel file on a full
//                 flash, loads and saves, and reports what the file holds after each
//                 ("flash unavailable" where no namespace may be made)
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Brodix.h"
#include "BrodixShared.h"
#include "ozkernel.h"

namespace {

std::ofstream g_log;

void Log(const std::string& line) { g_log << line << std::endl; }

[[noreturn]] void WaitToBeKilled()
{
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    for (;;) WaitForSingleObject(never, INFINITE);
}

void Report(CBrodix& receiver)
{
    Log("count " + std::to_string(receiver.GetCount()) + " index " + std::to_string(receiver.GetScanIndex()) +
        " scanning " + std::to_string(receiver.IsScanEnd() ? 0 : 1));
}

constexpr size_t kShortFileBytes = 1000;

bool WriteText(const char* path, const std::string& text)
{
    std::ofstream out(path);
    return static_cast<bool>(out << text << std::flush);
}

// A private mount namespace, as root or else as root of a user namespace of its own; the flash
// folder there becomes a small tmpfs holding the short channel file and a filler up to the last
// byte. Must run before the process has a second thread.
bool MakeFullFlash(const std::string& flash)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !WriteText("/proc/self/setgroups", "deny") ||
            !WriteText("/proc/self/uid_map", "0 " + uid + " 1") || !WriteText("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", flash.c_str(), "tmpfs", 0, "size=256k") != 0)
        return false;
    std::ofstream(flash + "/dmb.chi", std::ios::binary) << std::string(kShortFileBytes, 'x');
    const int filler = ::open((flash + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (filler < 0) return false;
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {}
    while (::write(filler, block.data(), 1) > 0) {}
    ::close(filler);
    return true;
}

// Whether the channel file is still the short one as it was laid.
std::string ShortFileState(const std::string& flash)
{
    std::ifstream in(flash + "/dmb.chi", std::ios::binary);
    std::string bytes(2 * kShortFileBytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes == std::string(kShortFileBytes, 'x') ? "file unchanged"
                                                      : "file changed to " + std::to_string(bytes.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::strcmp(argv[1], "--log") != 0) return 2;
    g_log.open(argv[2], std::ios::app);
    const std::string command = argv[3];
    if (command == "full-flash") {
        const char* root = std::getenv("OZ_UNIT_ROOT");
        const std::string flash = std::string(root ? root : ".") + "/NAND Flash";
        if (!MakeFullFlash(flash)) {
            Log("flash unavailable");
            return 0;
        }
        Log("flash full");
        CBrodix receiver;
        Log("loaded " + std::to_string(receiver.LoadChannelList()));
        Log(ShortFileState(flash));
        Log("saved " + std::to_string(receiver.SaveChannelList()));
        Log(ShortFileState(flash));
        return 0;
    }
    CBrodix receiver;
    if (command == "scan") {
        receiver.InitTpegModule(nullptr, nullptr);
        receiver.ScanChannel(30);
        Log("scanning");
        WaitToBeKilled();
    }
    if (command == "report") {
        Report(receiver);
        return 0;
    }
    if (command == "load-hold") {
        Log("loaded " + std::to_string(receiver.LoadChannelList()));
        receiver.ParseChannelInfo();
        Report(receiver);
        WaitToBeKilled();
    }
    if (command == "hold-mutex") {
        HANDLE mutex = CreateMutex(nullptr, FALSE, u"OZ:MUTEX:BRODIX");
        WaitForSingleObject(mutex, INFINITE);
        Log("held");
        WaitToBeKilled();
    }
    if (command == "try-table") {
        HANDLE mutex = UnitMutex(u"OZ:MUTEX:BRODIXTABLE");
        const DWORD wait = WaitForSingleObject(mutex, 0);
        Log(wait == WAIT_TIMEOUT ? "table busy" : "table free");
        if (wait != WAIT_TIMEOUT) ReleaseMutex(mutex);
        return 0;
    }
    if (command == "save-loop") {
        // Table A: every byte 0xA1; table B: 0xB2 (labels without NUL are read within their fields).
        DmbSharedData& shared = Shared();
        for (unsigned n = 1;; ++n) {
            {
                TableLock lock;
                std::memset(shared.ensembles, n % 2 ? 0xA1 : 0xB2, brodix::kTableBytes);
            }
            receiver.SaveChannelList();
            Log("saved " + std::to_string(n));
        }
    }
    return 2;
}
