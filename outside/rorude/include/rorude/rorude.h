// Rorude: the packet-data kit. It takes the MSC packet data that the tuner hands out, decodes
// packet mode and the MSC data groups of one packet address (ETSI EN 300 401) and queues the
// transparent data channel's TPEG transport frames (ETSI TS 101 759) for the TPEG decoder.
//
// `FillMSCData` only copies into a bounded input and returns; the kit's own thread decodes. A
// buffer that does not fit beside the input not yet decoded is dropped whole (and logged). Bad
// packets and groups are counted in the unit's debug log and skipped; a full frame queue drops
// whole frames.
//
// For tests every call can be made to fail: the environment variable OZ_TPEG_FAIL, read at each
// call, lists export names separated by commas ("InitTDC,StartRORUdeode"); a named call does
// nothing and returns its failure value. The TPEG decoder library reads the same variable.
#pragma once

#include <cstdint>

extern "C" {

// What `InitTDC` is given: three words.
struct TdcSetup {
    uint32_t queueBytes;    // bound of the frame queue (0x20000)
    uint32_t largestGroup;  // largest data-group payload taken (0x4000)
    uint32_t address;       // packet address of the TPEG service (1 ... 1023)
};

// States `GetTDCState` answers.
enum : int { kTdcNone = 0, kTdcReady = 1, kTdcDecoding = 2 };

// Non-zero when ready; 0 for a missing or bad block (nothing changes then).
int InitTDC(const uint32_t* setup);
// The queue of transport frames for `SetTDCQueue`; null before `InitTDC` or after `UninitTDC`.
void* GetTpegQueue();
int GetTDCState();
// 1 when decoding runs (also when it already ran); 0 before `InitTDC`.
int StartRORUdeode();
// Copies LENGTH bytes of packets (any split of the stream) for the kit's thread; 1 when taken,
// 0 when not initialised, refused or dropped because the input is full.
int FillMSCData(const uint8_t* data, uint32_t length);
// 1 when decoding stopped (also when it did not run); 0 before `InitTDC`. Drops the input not
// yet decoded.
int StopRORUdeode();
// Stops and forgets the setup; 1, or 0 when it was not initialised.
int UninitTDC();
}
