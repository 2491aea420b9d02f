/*
 * Fills SYSTEM_INFO and MEMORYSTATUS from the host. The processor architecture comes from the
 * compile target, the page size and processor count from sysconf, and the memory figures from
 * /proc/meminfo and /proc/self/status. Every memory figure is capped so it fits the 32-bit fields,
 * and the virtual space is a fixed 32-bit program's space.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "oz/kernel/sysinfo.h"

namespace {

constexpr uint64_t kLargestReported = 0x7FFFFFFFu;
constexpr uint64_t kVirtualSpace = 0x7FFFFFFFu;  // the 2 GiB of a 32-bit program, less one byte

// For example, 8 GiB of physical memory is reported as 0x7FFFFFFF bytes.
DWORD Saturated(uint64_t value) { return static_cast<DWORD>(std::min(value, kLargestReported)); }

// A "Name: value kB" field of a /proc file, in bytes; 0 when missing.
uint64_t KilobyteField(const char* file, const std::string& name)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The name must be followed directly by a colon, so "MemTotal" does not match a line
        // starting "MemTotalX:". The first matching line wins.
        if (line.compare(0, name.size() + 1, name + ":") != 0) continue;
        std::istringstream fields(line.substr(name.size() + 1));
        uint64_t kilobytes = 0;
        fields >> kilobytes;
        // "MemTotal: 2048 kB" gives 2097152 bytes; a value that does not parse leaves 0.
        return kilobytes * 1024u;
    }
    return 0;
}

}  // namespace

void GetSystemInfo(LPSYSTEM_INFO systemInfo)
{
    if (!systemInfo) return;
    SYSTEM_INFO info = {};
#if defined(__x86_64__) || defined(__i386__)
    info.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    info.dwProcessorType = PROCESSOR_INTEL_PENTIUM;
    info.wProcessorLevel = 5;
#elif defined(__aarch64__) || defined(__arm__)
    info.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
    info.dwProcessorType = PROCESSOR_ARM_7TDMI;
    info.wProcessorLevel = 4;
#else
    info.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
    info.dwPageSize = static_cast<DWORD>(::sysconf(_SC_PAGESIZE));
    info.lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
    info.lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(kVirtualSpace));
    // Clamped to 1–32 so the count fits a 32-bit mask; a failed sysconf (-1) reports one
    // processor.
    const long processors = std::clamp(::sysconf(_SC_NPROCESSORS_ONLN), 1L, 32L);
    info.dwNumberOfProcessors = static_cast<DWORD>(processors);
    // Shifting by 32 would overflow a 32-bit value, so 32 processors take the full mask directly;
    // 4 processors give 0xF.
    info.dwActiveProcessorMask = processors == 32 ? 0xFFFFFFFFu : (1u << processors) - 1u;
    info.dwAllocationGranularity = 65536;
    *systemInfo = info;
}

void GlobalMemoryStatus(LPMEMORYSTATUS buffer)
{
    if (!buffer) return;
    const uint64_t total = KilobyteField("/proc/meminfo", "MemTotal");
    const uint64_t available = KilobyteField("/proc/meminfo", "MemAvailable");
    const uint64_t resident = KilobyteField("/proc/self/status", "VmRSS");
    MEMORYSTATUS status = {};
    status.dwLength = sizeof(MEMORYSTATUS);
    // This is the percentage in use: with 1000 MB total and 250 available, (1000-250)*100/1000 =
    // 75. Capping available at total keeps the subtraction from wrapping, and a zero total reports
    // 0.
    status.dwMemoryLoad = total == 0 ? 0 : static_cast<DWORD>((total - std::min(available, total)) * 100u / total);
    status.dwTotalPhys = Saturated(total);
    status.dwAvailPhys = Saturated(std::min(available, total));
    status.dwTotalPageFile = Saturated(KilobyteField("/proc/meminfo", "SwapTotal"));
    status.dwAvailPageFile = Saturated(KilobyteField("/proc/meminfo", "SwapFree"));
    status.dwTotalVirtual = Saturated(kVirtualSpace);
    // This is the fixed space less the resident set, floored at zero.
    status.dwAvailVirtual = Saturated(kVirtualSpace - std::min(resident, kVirtualSpace));
    *buffer = status;
}
