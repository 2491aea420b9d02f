// The channel scan: a thread of the instance that owns the tuner walks the band's 21
// frequencies into a table of its own and publishes it in the shared block only when it ran to
// the end and found a television or radio service, so that a stopped or fruitless scan leaves
// the old list in place. A named mutex, held by the scanning thread for the whole scan, tells
// every process whether the scan still has a live thread behind it: a scanner whose process is
// gone leaves it abandoned, and its scan counts as ended.
#include <cstring>
#include <vector>

#include "BrodixShared.h"
#include "DMBContext.h"
#include "brodix/FicReport.h"

namespace {

constexpr DWORD kScanStartMs = 500;
constexpr DWORD kScanEndPollMs = 100;
// How long ScanEnd waits beyond the scanner's dwell for its current frequency to finish.
constexpr DWORD kScanEndSlackMs = 10000;

HANDLE ScanMutex() { return UnitMutex(u"OZ:MUTEX:BRODIXSCAN"); }

bool Acquired(DWORD wait) { return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED; }

// True while a scan thread of some process is scanning. A set flag with nobody holding the
// scan mutex is what a killed scanner leaves: cleared here.
bool ScanRunning()
{
    DmbSharedData& shared = Shared();
    if (!SharedLoad(shared.bScanning)) return false;
    HANDLE mutex = ScanMutex();
    if (!mutex || !Acquired(WaitForSingleObject(mutex, 0))) return true;
    SharedStore(shared.bScanning, 0);
    ReleaseMutex(mutex);
    return false;
}

void SetScanEnsemble(const char* label)
{
    WCHAR text[50] = {};
    const int length = static_cast<int>(brodix::LabelLength(label, brodix::kLabelField));
    if (length) MultiByteToWideChar(CP_ACP, 0, label, length, text, 49);
    DmbSharedData& shared = Shared();
    TableLock lock;
    std::memcpy(shared.szScanEnsemble, text, sizeof(shared.szScanEnsemble));
}

// Counts the television and radio services of one scanned ensemble.
void CountServices(const brodix::EnsembleRecord& record)
{
    if (brodix::LabelBlank(record.szLabel, brodix::kLabelField)) return;
    for (const brodix::ServiceRecord& service : record.services) {
        if (brodix::LabelBlank(service.szLabel, brodix::kLabelField)) break;
        if (service.nType == brodix::kServiceDabAudio || service.nType == brodix::kServiceDmbVideo) {
            SharedAdd(Shared().nScanCount, 1);
            SetScanEnsemble(record.szLabel);
        }
    }
}

struct ScanStart {
    CDMBContext* context;
    unsigned long dwell;
    HANDLE claimed;  // set once the thread holds the scan or has given up
    bool running = false;
};

DWORD DoGetChannel(LPVOID parameter)
{
    ScanStart& start = *static_cast<ScanStart*>(parameter);
    CDMBContext& context = *start.context;
    const DWORD dwell = start.dwell;
    DmbSharedData& shared = Shared();
    HANDLE mutex = ScanMutex();
    if (!mutex || !Acquired(WaitForSingleObject(mutex, 0))) {
        SetEvent(start.claimed);
        return 0;
    }
    SharedStore(shared.nScanIndex, 0);
    SharedStore(shared.nScanCount, 0);
    SetScanEnsemble("");
    SharedStore(shared.nScanDwell, static_cast<uint32_t>(dwell));
    SharedStore(shared.bScanning, 1);
    start.running = true;
    SetEvent(start.claimed);  // `start` is the caller's and gone after this

    Sleep(kScanStartMs);
    std::vector<brodix::EnsembleRecord> table(brodix::kUsedEnsembles);
    std::memset(table.data(), 0, brodix::kTableBytes);
    // The shared index is the loop counter, so that ScanEnd from any process ends the loop;
    // ScanEnd stores 21 and the step after the frequency in progress makes it 22.
    int index = SharedLoad(shared.nScanIndex);
    while (index < brodix::kFrequencyCount) {
        brodix::EnsembleRecord& record = table[index];
        if (context.m_pLive->ScanFrequency(brodix::DmbFrequency(index), &record)) {
            CountServices(record);
        } else {
            std::memset(&record, 0, sizeof(record));
        }
        Sleep(dwell);
        index = SharedAdd(shared.nScanIndex, 1) + 1;
    }
    if (index == brodix::kFrequencyCount && SharedLoad(shared.nScanCount) > 0) {
        TableLock lock;
        std::memcpy(shared.ensembles, table.data(), brodix::kTableBytes);
    }
    SharedStore(shared.bScanning, 0);
    ReleaseMutex(mutex);
    return 0;
}

}  // namespace

bool CDMBContext::StartScan(unsigned long dwell)
{
    JoinScan();
    HANDLE claimed = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!claimed) return false;
    ScanStart start{this, dwell, claimed};
    m_hScan = CreateThread(nullptr, 0, DoGetChannel, &start, 0, nullptr);
    if (m_hScan) {
        SetThreadPriority(m_hScan, THREAD_PRIORITY_NORMAL);
        WaitForSingleObject(claimed, INFINITE);
    }
    CloseHandle(claimed);
    return start.running;
}

void CDMBContext::JoinScan()
{
    if (!m_hScan) return;
    WaitForSingleObject(m_hScan, INFINITE);
    CloseHandle(m_hScan);
    m_hScan = nullptr;
}

void CBrodix::ScanChannel(unsigned long dwell)
{
    // Only the instance with the tuner scans; the others follow the shared scan state.
    if (!m_pContext->m_pLive || ScanRunning()) return;
    m_pContext->StartScan(dwell);
}

void CBrodix::ScanEnd()
{
    DmbSharedData& shared = Shared();
    SharedStore(shared.nScanIndex, brodix::kFrequencyCount);
    const DWORD bound = SharedLoad(shared.nScanDwell) + kScanEndSlackMs;
    for (DWORD waited = 0; ScanRunning() && waited < bound; waited += kScanEndPollMs) Sleep(kScanEndPollMs);
}

bool CBrodix::IsScanEnd() { return !ScanRunning(); }

int CBrodix::GetScanCount() { return SharedLoad(Shared().nScanCount); }

int CBrodix::GetScanIndex() { return SharedLoad(Shared().nScanIndex); }

CString CBrodix::GetScanEnsemble()
{
    WCHAR text[50];
    {
        DmbSharedData& shared = Shared();
        TableLock lock;
        std::memcpy(text, shared.szScanEnsemble, sizeof(text));
    }
    text[49] = 0;
    CString label(text);
    label.Trim();
    return label;
}
