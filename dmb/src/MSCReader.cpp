/*
 * Receives MSC data from the tuner driver through up to kMaxBuffers buffers that the driver fills
 * and signals with one event. Setup allocates and maps the buffers, creates the event and hands
 * both to the driver. Start begins delivery. Read waits for the event and asks the driver which
 * buffer is full and how many bytes it holds. Read performs Setup and Start on first use, and Wake
 * unblocks a waiting Read. The four driver codes sit at steps of 4 from a base chosen by the
 * stream number.
 */
#include "MSCReader.h"

#include <new>

#include "oz/unit/board_protocol.h"

namespace {

struct MscWaitAnswer {
    DWORD index;
    DWORD length;
};

}  // namespace

CMSCReader::CMSCReader(int instance, int stream) : m_nInstance(instance)
{
    const DWORD base = stream == 1 ? oz::unit::board::kTunerMscFirstSet : oz::unit::board::kTunerMscSecondSet;
    m_dwStartCode = base;
    m_dwStopCode = base + 4;
    m_dwWaitCode = base + 8;
    m_dwSetupCode = base + 12;
}

CMSCReader::~CMSCReader() { Close(); }

BOOL CMSCReader::Setup(DWORD count, DWORD size, DWORD threshold)
{
    // Any failure from here on calls Close, which frees buffers already made and closes the event
    // and the handle.
    if (count > kMaxBuffers || size < kMinBufferSize || size > kMaxBufferSize || threshold > size) return FALSE;

    SetProcPermissions(0xFFFFFFFF);
    for (DWORD i = 0; i < count; ++i) {
        m_buffers[i].reset(new (std::nothrow) BYTE[size]);
        // The driver receives the mapped addresses, while Read returns the unmapped pointer of the
        // same buffer.
        m_mapped[i] = m_buffers[i] ? MapPtrToProcess(m_buffers[i].get(), nullptr) : nullptr;
        if (!m_mapped[i]) {
            Close();
            return FALSE;
        }
    }

    m_setup = MscBufferSetup{};
    m_setup.bufferSize = size;
    m_setup.bufferCount = count;
    m_setup.threshold = threshold;
    for (DWORD i = 0; i < count; ++i) m_setup.buffers[i] = m_mapped[i];
    // Auto-reset and initially clear, so each signal releases one wait.
    m_setup.event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!m_setup.event) {
        Close();
        return FALSE;
    }

    // The handle is opened once and reused until Close resets it.
    if (m_hDriver == INVALID_HANDLE_VALUE) {
        m_hDriver = CreateFile(m_nInstance == 1 ? u"DMB1:" : u"DMB2:", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    }
    if (m_hDriver == INVALID_HANDLE_VALUE ||
        !DeviceIoControl(m_hDriver, m_dwSetupCode, &m_setup, sizeof m_setup, nullptr, 0, nullptr, nullptr)) {
        Close();
        return FALSE;
    }
    m_bSetup = TRUE;
    return TRUE;
}

BOOL CMSCReader::Start()
{
    if (m_hDriver == INVALID_HANDLE_VALUE) return FALSE;
    if (!DeviceIoControl(m_hDriver, m_dwStartCode, nullptr, 0, nullptr, 0, nullptr, nullptr)) return FALSE;
    m_bStarted = TRUE;
    return TRUE;
}

DWORD CMSCReader::Read(uint8_t** buffer, DWORD* length)
{
    *length = 0;
    // First use sets up three buffers of 0x8000 bytes (32768) with a threshold of 0x6000 (24576),
    // which passes the bounds check in Setup.
    if (!m_bSetup && !Setup(3, 0x8000, 0x6000)) return MSC_READ_SETUP_FAILED;
    if (!m_bStarted && !Start()) return MSC_READ_START_FAILED;

    // A woken reader fails both before waiting and after waking, so Wake is noticed whichever
    // comes first.
    if (m_bWoken) return MSC_READ_FAILED;
    const DWORD waited = WaitForSingleObject(m_setup.event, kWaitMs);
    if (waited == WAIT_TIMEOUT) return MSC_READ_TIMEOUT;
    if (waited != WAIT_OBJECT_0 || m_bWoken) return MSC_READ_FAILED;

    MscWaitAnswer answer{};
    DWORD returned = 0;
    if (!DeviceIoControl(m_hDriver, m_dwWaitCode, nullptr, 0, &answer, sizeof answer, &returned, nullptr) ||
        returned < sizeof answer) {
        return MSC_READ_FAILED;
    }
    // The driver's answer is not trusted to name one of our buffers or to fit in it.
    if (answer.index >= m_setup.bufferCount || !m_buffers[answer.index] || answer.length > m_setup.bufferSize) {
        return MSC_READ_FAILED;
    }
    *buffer = m_buffers[answer.index].get();
    *length = answer.length;
    return MSC_READ_OK;
}

BOOL CMSCReader::Stop()
{
    if (!m_bStarted) return TRUE;
    // The flag is cleared before the driver call, so a failed stop still counts as stopped and is
    // not retried.
    m_bStarted = FALSE;
    return DeviceIoControl(m_hDriver, m_dwStopCode, nullptr, 0, nullptr, 0, nullptr, nullptr);
}

void CMSCReader::Close()
{
    // Delivery is stopped before the event and the handle are closed. A repeat call finds nothing
    // left to release.
    if (m_hDriver != INVALID_HANDLE_VALUE) Stop();
    if (m_setup.event) CloseHandle(m_setup.event);
    if (m_hDriver != INVALID_HANDLE_VALUE) CloseHandle(m_hDriver);
    m_hDriver = INVALID_HANDLE_VALUE;
    m_setup = MscBufferSetup{};
    for (DWORD i = 0; i < kMaxBuffers; ++i) {
        m_buffers[i].reset();
        m_mapped[i] = nullptr;
    }
    m_bStarted = FALSE;
    m_bSetup = FALSE;
}

void CMSCReader::Wake()
{
    // The flag is set before the event, so a Read released by this signal sees it and returns
    // without asking the driver.
    m_bWoken = true;
    if (m_setup.event) SetEvent(m_setup.event);
}
