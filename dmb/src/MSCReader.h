// CMSCReader: the tuner's filled MSC packet-data buffers, one at a time. No window header.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "ozkernel.h"

// Statuses of CMSCReader::Read.
inline constexpr DWORD MSC_READ_OK = 0;
inline constexpr DWORD MSC_READ_SETUP_FAILED = 0x80000000;
inline constexpr DWORD MSC_READ_START_FAILED = 0x80000001;
inline constexpr DWORD MSC_READ_FAILED = 0x80000011;
inline constexpr DWORD MSC_READ_TIMEOUT = 0x80000020;

class CMSCReader {
public:
    static constexpr DWORD kMaxBuffers = 5;
    static constexpr DWORD kMinBufferSize = 1128;
    static constexpr DWORD kMaxBufferSize = 0x100000;
    static constexpr DWORD kWaitMs = 2000;

    // Instance 1 reads "DMB1:", any other "DMB2:"; stream 1 takes the first set of control
    // codes, any other the second.
    CMSCReader(int instance, int stream);
    ~CMSCReader();
    CMSCReader(const CMSCReader&) = delete;
    CMSCReader& operator=(const CMSCReader&) = delete;

    BOOL Setup(DWORD count, DWORD size, DWORD threshold);
    BOOL Start();
    // 0 with the next filled buffer (the reader's own memory, valid until the next Read) and its
    // length, or a failure status.
    DWORD Read(uint8_t** buffer, DWORD* length);
    BOOL Stop();
    void Close();

    // Ends a Read that waits now, and every later one, with a failed status: the reader is
    // about to be deleted. Safe from any thread while another is inside Read.
    void Wake();

private:
    MscBufferSetup m_setup{};
    std::unique_ptr<BYTE[]> m_buffers[kMaxBuffers];
    LPVOID m_mapped[kMaxBuffers] = {};
    HANDLE m_hDriver = INVALID_HANDLE_VALUE;
    BOOL m_bStarted = FALSE;
    BOOL m_bSetup = FALSE;
    int m_nInstance;
    DWORD m_dwStartCode;
    DWORD m_dwStopCode;
    DWORD m_dwWaitCode;
    DWORD m_dwSetupCode;
    std::atomic<bool> m_bWoken{false};
};
