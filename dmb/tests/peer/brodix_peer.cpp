// A second process of the unit with its own receiver, for the tests of what two processes
// share: brodix_peer --log FILE COMMAND. Each step it has done is one line of the log.
//   scan          takes the tuner and starts a scan, then waits to be killed
//   report        the shared counts and scan state as this process finds them, then ends
//   load-hold     loads and parses the channel file, reports, then waits to be killed
//   hold-mutex    holds "OZ:MUTEX:BRODIX" until killed
//   try-table     "table busy" when another process holds the table lock, else "table free"
//   save-loop     saves two tables in turn for ever ("saved N" after every save)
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::strcmp(argv[1], "--log") != 0) return 2;
    g_log.open(argv[2], std::ios::app);
    const std::string command = argv[3];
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
