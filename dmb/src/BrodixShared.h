// The block every process that loads Brodix shares, and the lock of the library's own that
// guards its tables. Counters and flags are single aligned words read and written whole with
// atomics; the tables (ensembles, channel list, scan label) change only under the table lock,
// which is never held across a driver call or a send.
#pragma once

#include <atomic>
#include <cstdint>

#include "brodix/ChannelTable.h"
#include "ozafx.h"

struct DmbSharedData {
    uint64_t hNaviWnd;  // the navigation window's handle (system-wide), 0 = none
    int32_t nVideoCount;
    int32_t nAudioCount;
    uint32_t nSignal;
    int32_t bDataFlowing;
    int32_t bTpegChannel;
    int32_t nScanCount;
    int32_t nScanIndex;
    int32_t bScanning;
    brodix::EnsembleRecord ensembles[brodix::kEnsembleSlots];
    brodix::ChannelEntry channels[brodix::kMaxChannels];
    int32_t g_bDMB;
    uint32_t nChannelCount;
    uint32_t nScanDwell;
    uint32_t crcTable[256];
    char16_t szScanEnsemble[50];
    uint32_t nMscFailures;
};

// The unit's one block (the process's own zeroed copy when the unit has none to give).
DmbSharedData& Shared();

template <typename T>
T SharedLoad(T& word)
{
    return std::atomic_ref<T>(word).load(std::memory_order_acquire);
}
template <typename T>
void SharedStore(T& word, T value)
{
    std::atomic_ref<T>(word).store(value, std::memory_order_release);
}
template <typename T>
T SharedAdd(T& word, T value)
{
    return std::atomic_ref<T>(word).fetch_add(value, std::memory_order_acq_rel);
}

// The named mutex `name` of the unit the process belongs to now (null when it cannot be made).
// Asked for at every use, as Shared() is: a process that moves to another unit must exclude
// that unit's processes, not those of the unit it left.
HANDLE UnitMutex(const char16_t* name);

// Held while a table of the shared block is written or an entry read, by any process of the
// unit.
class TableLock {
public:
    TableLock();
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    HANDLE m_mutex;  // the one taken, released even if the process has moved since
};

// The entry at `index`, copied under the table lock; false when index is not below the count.
bool LookupChannel(int index, brodix::ChannelEntry& entry);

// The registered messages the library posts (and those it only registers), named at load.
extern const UINT BRODIX_MSG_DMBRUN;
extern const UINT BRODIX_MSG_DMBDLS;
extern const UINT BRODIX_MSG_DMBSLS;
extern const UINT BRODIX_MSG_DMBLOW;
extern const UINT BRODIX_MSG_DMBHIGH;
