// Reads the tuner's filled MSC packet buffers for the TPEG chain.
#pragma once

#include <cstdint>

#include "ozkernel.h"

class CMSCReader {
public:
    CMSCReader(int instance, int stream);
    ~CMSCReader();
    CMSCReader(const CMSCReader&) = delete;
    CMSCReader& operator=(const CMSCReader&) = delete;

    BOOL Setup(DWORD count, DWORD size, DWORD threshold);
    BOOL Start();
    // 0 with the buffer and its length, or a failure status.
    DWORD Read(uint8_t** buffer, DWORD* length);
    BOOL Stop();
    void Close();
    // Ends a Read that waits for a buffer at once (as a failed read), so that the reader can go.
    void Wake();
};
