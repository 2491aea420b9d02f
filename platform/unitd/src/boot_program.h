// The program unitd boots (unitd --boot PATH, the shell): started once the unit serves, and
// started again whenever it ends, as a car unit's watchdog restarts its shell. A program that
// keeps ending soon after its start (or cannot be started) is started again after a pause that
// doubles up to half a minute, so a broken shell never spins the board.
//
// The program runs in a process group of its own, which every program it starts shares; when
// unitd stops, every such group ends with it, as when the unit loses power.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device_driver.h"
#include "oz/unit/unique_fd.h"

namespace oz::unitd {

class BootProgram {
public:
    // `devicePath` is a unit path ("\NAND Flash\OzMain.exe"); the environment must already point
    // the unit's path mapping at the unit root, as the program's own will be.
    explicit BootProgram(std::u16string devicePath);
    ~BootProgram();
    BootProgram(const BootProgram&) = delete;
    BootProgram& operator=(const BootProgram&) = delete;

    // The descriptor to poll: readable when the running program ended; -1 while none runs.
    int Fd() const { return m_pidFd.Get(); }
    // Milliseconds until a start is due (0: now), or nothing while the program runs.
    std::optional<uint64_t> DueInMs(uint64_t nowMs) const;
    // Reaps the program when Fd() said it `ended`; starts it when a start is due.
    void Tick(uint64_t nowMs, bool ended);
    // Ends the program and everything it started: asked first, then killed.
    void Stop();

    // The running program told the watchdog it is about to end on purpose: when it ends it is
    // not started again (until unitd starts again). Another process is not heard.
    bool EndsOnPurpose(pid_t pid);

    pid_t Pid() const { return m_pid; }
    uint32_t Starts() const { return m_starts; }

private:
    void Launch(uint64_t nowMs);
    void Reap(uint64_t nowMs);
    void Retry(uint64_t nowMs, bool failed);

    std::u16string m_devicePath;
    pid_t m_pid = 0;
    unit::UniqueFd m_pidFd;
    uint64_t m_startedMs = 0;
    uint64_t m_dueMs = 0;    // when the next start is due, while none runs
    uint64_t m_pauseMs = 0;  // the pause before the next quick restart
    uint32_t m_starts = 0;
    bool m_endsOnPurpose = false;   // of the running program
    uint32_t m_quickCleanEnds = 0;  // in a row
    std::vector<pid_t> m_groups;    // of every start, for the programs an ended one left running
};

// "WDT0:", the watchdog's device, through which the booted program announces its deliberate end.
class BootWatchdogDriver : public DeviceDriver {
public:
    explicit BootWatchdogDriver(BootProgram& boot) : m_boot(boot) {}
    DeviceAnswer Control(DeviceCall& call) override;

private:
    BootProgram& m_boot;
};

}  // namespace oz::unitd
