/*
 * Drives the tuner through device I/O control calls on the "DMB1:" or "DMB2:" driver. The
 * constructor only opens the device. Init must succeed before GetSignal, Tune, ScanFrequency,
 * SetOnOff or GetValue will reach the driver, because each of these checks Ready first. The
 * destructor undoes Init if needed and closes the handle.
 */
#include "DMBLiveControl.h"

#include <cstring>
#include <vector>

#include "brodix/FicReport.h"
#include "oz/unit/board_protocol.h"

namespace {

namespace b = oz::unit::board;

}  // namespace

CDMBLiveControl::CDMBLiveControl(int number)
{
    // Share mode 0 opens the device exclusively, so a second open of the same device, in this
    // process or another, fails while this handle is open.
    m_hDevice = CreateFile(number == 1 ? u"DMB1:" : u"DMB2:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           0, nullptr);
    m_bOpened = m_hDevice != INVALID_HANDLE_VALUE;
}

CDMBLiveControl::~CDMBLiveControl()
{
    if (m_bInitialized) Deinit();
    if (m_hDevice != INVALID_HANDLE_VALUE) CloseHandle(m_hDevice);
}

BOOL CDMBLiveControl::Control(DWORD code, const void* in, DWORD inBytes, void* out, DWORD outBytes)
{
    DWORD returned = 0;
    return DeviceIoControl(m_hDevice, code, const_cast<void*>(in), inBytes, out, outBytes, &returned, nullptr);
}

int CDMBLiveControl::Init()
{
    if (!m_bOpened) return -1;
    uint32_t status = 0;
    if (!Control(b::kTunerInit, nullptr, 0, &status, sizeof(status))) return -1;
    m_bInitialized = true;
    // The driver's status word is returned as it is; -1 means the device is not open or the call
    // failed.
    return static_cast<int>(status);
}

void CDMBLiveControl::Deinit()
{
    if (!m_bOpened || !m_bInitialized) return;
    // The flags are cleared only when the driver accepts the deinit. After that m_bOpened is false
    // as well, so a later Init on this object returns -1.
    if (Control(b::kTunerDeinit, nullptr, 0, nullptr, 0)) {
        m_bInitialized = false;
        m_bOpened = false;
    }
}

BOOL CDMBLiveControl::GetSignal(uint8_t (&reply)[8])
{
    if (!Ready()) return FALSE;
    return Control(b::kTunerGetSignal, nullptr, 0, reply, sizeof(reply));
}

BOOL CDMBLiveControl::Tune(uint32_t frequency)
{
    if (!Ready()) return FALSE;
    return Control(b::kTunerTune, &frequency, sizeof(frequency), nullptr, 0);
}

BOOL CDMBLiveControl::ScanFrequency(uint32_t frequency, brodix::EnsembleRecord* record)
{
    if (!Ready()) return FALSE;
    std::vector<uint8_t> report(brodix::kFicReportBytes);
    // The output buffer starts with the frequency in its first four bytes, ahead of the driver's
    // report.
    std::memcpy(report.data(), &frequency, sizeof(frequency));
    if (!Control(b::kTunerScan, &frequency, sizeof(frequency), report.data(), static_cast<DWORD>(report.size()))) {
        return FALSE;
    }
    // record must not be null. Parsing fails only when the report is shorter than kFicReportBytes.
    return brodix::ParseFicReport(report, *record) ? TRUE : FALSE;
}

BOOL CDMBLiveControl::SetOnOff(bool on)
{
    if (!Ready()) return FALSE;
    const uint32_t value = on ? 1 : 0;
    return Control(b::kTunerSetOnOff, &value, sizeof(value), nullptr, 0);
}

DWORD CDMBLiveControl::GetValue()
{
    uint32_t value = 0;
    // Failure returns 0xFFFFFFFF, which a driver value of all ones cannot be told apart from.
    if (!Ready() || !Control(b::kTunerGetValue, nullptr, 0, &value, sizeof(value))) return static_cast<DWORD>(-1);
    return value;
}

BOOL CDMBLiveControl::SelectService(int serviceType, int subChannel)
{
    uint32_t kind = 0;
    // Each of the three service types maps to its own request code; any other type is refused
    // before the driver is called.
    switch (serviceType) {
    case brodix::kServiceDmbVideo: kind = 0x101; break;
    case brodix::kServiceDabAudio: kind = 0x102; break;
    case brodix::kServicePacketData: kind = 0x103; break;
    default: return FALSE;
    }
    const uint32_t request[4] = {kind, static_cast<uint32_t>(subChannel), 0, 0x100};
    return Control(b::kTunerSelectService, request, sizeof(request), nullptr, 0);
}

BOOL CDMBLiveControl::SelectPacketChannel(int serviceType, int subChannel, int /*flag: the driver takes 1 always*/)
{
    if (serviceType != brodix::kServicePacketData) return FALSE;
    // The flag argument is ignored, and the third request word is always 1.
    const uint32_t request[4] = {0x103, static_cast<uint32_t>(subChannel), 1, 0x100};
    return Control(b::kTunerSelectPacket, request, sizeof(request), nullptr, 0);
}
