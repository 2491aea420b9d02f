// What the system knows about its processor and memory, read from the host.
//
// The processor is reported in the device's terms: an x86 host is architecture 0 (Intel) with
// processor type 586 (Pentium), an ARM host architecture 5 with type 70001, any other host
// PROCESSOR_ARCHITECTURE_UNKNOWN. Memory sizes are DWORDs as on the device and saturate at
// 0x7FFFFFFF each, so that a program's sum of two of them never wraps. The virtual memory is a
// 2 GiB address space of which the process's resident size is in use.
#pragma once

#include "oz/base/types.h"

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF

#define PROCESSOR_INTEL_PENTIUM 586
#define PROCESSOR_ARM_7TDMI 70001

// The device's layout, with the architecture in place of the OEM id that shares its word.
struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;

void GetSystemInfo(LPSYSTEM_INFO systemInfo);
void GlobalMemoryStatus(LPMEMORYSTATUS buffer);
