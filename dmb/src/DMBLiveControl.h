// The tuner driver ("DMB1:" or "DMB2:"), through the board's tuner codes.
#pragma once

#include <cstdint>

#include "brodix/ChannelTable.h"
#include "ozkernel.h"

class CDMBLiveControl {
public:
    explicit CDMBLiveControl(int number);
    ~CDMBLiveControl();
    CDMBLiveControl(const CDMBLiveControl&) = delete;
    CDMBLiveControl& operator=(const CDMBLiveControl&) = delete;

    // The driver's status after the init call, or -1 when the device is not open or the call
    // fails.
    int Init();
    void Deinit();
    BOOL GetSignal(uint8_t (&reply)[8]);
    BOOL Tune(uint32_t frequency);
    BOOL ScanFrequency(uint32_t frequency, brodix::EnsembleRecord* record);
    BOOL SetOnOff(bool on);
    DWORD GetValue();
    BOOL SelectService(int serviceType, int subChannel);
    BOOL SelectPacketChannel(int serviceType, int subChannel, int flag);

    // INVALID_HANDLE_VALUE when the constructor could not open the device.
    HANDLE m_hDevice;
    bool m_bInitialized = false;
    bool m_bOpened = false;

private:
    // True only after a successful Init and before a successful Deinit.
    bool Ready() const { return m_bOpened && m_bInitialized; }
    BOOL Control(DWORD code, const void* in, DWORD inBytes, void* out, DWORD outBytes);
};
