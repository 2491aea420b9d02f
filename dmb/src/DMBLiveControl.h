// The tuner driver ("DMB1:" or "DMB2:") and its control codes.
#pragma once

#include <cstdint>

#include "brodix/ChannelTable.h"
#include "ozkernel.h"

inline constexpr DWORD IOCTL_DMB_INIT = 0xB9002004;
inline constexpr DWORD IOCTL_DMB_DEINIT = 0xB9002008;
inline constexpr DWORD IOCTL_DMB_SCAN = 0xB900200C;
inline constexpr DWORD IOCTL_DMB_GET_SIGNAL = 0xB9002010;
inline constexpr DWORD IOCTL_DMB_TUNE = 0xB9002014;
inline constexpr DWORD IOCTL_DMB_GET_VALUE = 0xB9002018;
inline constexpr DWORD IOCTL_DMB_SELECT_SERVICE = 0xB900201C;
inline constexpr DWORD IOCTL_DMB_SELECT_PACKET = 0xB9002020;
inline constexpr DWORD IOCTL_DMB_SET_ONOFF = 0xB9002044;

class CDMBLiveControl {
public:
    explicit CDMBLiveControl(int number);
    ~CDMBLiveControl();
    CDMBLiveControl(const CDMBLiveControl&) = delete;
    CDMBLiveControl& operator=(const CDMBLiveControl&) = delete;

    int Init();
    void Deinit();
    BOOL GetSignal(uint8_t (&reply)[8]);
    BOOL Tune(uint32_t frequency);
    BOOL ScanFrequency(uint32_t frequency, brodix::EnsembleRecord* record);
    BOOL SetOnOff(bool on);
    DWORD GetValue();
    BOOL SelectService(int serviceType, int subChannel);
    BOOL SelectPacketChannel(int serviceType, int subChannel, int flag);

    HANDLE m_hDevice;
    bool m_bInitialized = false;
    bool m_bOpened = false;

private:
    bool Ready() const { return m_bOpened && m_bInitialized; }
    BOOL Control(DWORD code, const void* in, DWORD inBytes, void* out, DWORD outBytes);
};
