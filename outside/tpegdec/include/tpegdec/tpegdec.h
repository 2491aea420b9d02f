// Tpegdec_tdc: the TPEG decoder library. Its thread reads the transport frames that the
// packet-data kit queues (`SetTDCQueue` takes what the kit's `GetTpegQueue` gives), checks every
// CRC, maps service components to applications through the SNI and raises one event per message
// (6124 ... 6136, by application: oz/tpeg/applications.h) with the message's bytes as its data.
//
// Events are raised on the decoder's thread; a handler may block (it sends to a UI thread). An
// event's record and data stay valid until `TTBEventComplete`, which takes each event once.
// `StopTpegDecoder` and `UninitTpegLibrary` wait for the thread to end; called on the thread
// that owns the window given to `InitTpegLibrary`, they handle the messages sent to that thread
// meanwhile, so a handler blocked sending there is served and the stop returns. No event is
// raised after they return.
//
// Bad frames and components are counted in the unit's debug log and skipped.
//
// For tests every call can be made to fail: the environment variable OZ_TPEG_FAIL, read at each
// call, lists export names separated by commas ("InitTpegLibrary,SetTransferDataPath"); a named
// call does nothing and returns -1 (null for pointers). The packet-data kit reads the same variable.
#pragma once

#include <cstdint>

#include "oz/base/types.h"

extern "C" {

// The record of one event. The receiver library reads only the data and its length. On the
// device the data pointer sat at offset 8 and the length at offset 12 of a 32-bit record; a
// pointer does not fit there on this platform, so the record keeps that field order with a
// pointer-sized data field (offset 8, length at 16).
struct TpegEvent {
    uint32_t code;        // the event, 6124 ... 6136
    uint32_t sequence;    // counts the decoder's events from 1
    const uint8_t* data;  // the message's bytes
    uint32_t length;
    uint16_t application;  // application id the SNI named
    uint8_t scid;
    uint32_t serviceId;
};

// Called on the decoder's thread with the window given to `InitTpegLibrary`.
using TpegEventHandler = void (*)(HWND window, int code, TpegEvent* event);
// Log values: what was counted (TpegLogKind) and its total so far.
using TpegLogHandler = void (*)(HWND window, uint32_t kind, uint32_t total);

enum TpegLogKind : uint32_t {
    kTpegLogBadHeader = 1,
    kTpegLogBadLength = 2,
    kTpegLogBadComponent = 3,
    kTpegLogBadData = 4,
    kTpegLogEncrypted = 5,
    kTpegLogGarbage = 6,
};

// The version block: nine words.
struct TpegModuleVersion {
    uint32_t major;
    uint32_t minor;
    uint32_t platform;
    uint32_t coreType;
    uint32_t transferMode;
    uint32_t processMode;
    uint32_t supportMap;  // parser bits of the applications this decoder knows
    uint32_t restriction;
    uint32_t reserved;
};

// 0 on success, -1 on failure, for every call that returns int.
int InitTpegLibrary(HWND window);
int RegisterEventHandler(TpegEventHandler handler);
int RegisterLogHandler(TpegLogHandler handler);
// 0: no log calls; 1 and above: the log handler hears of every counted fault.
int SetLogLevel(int level);
// TSP, a flag the decoder keeps (on at start); 1 when on, 0 when off, -1 before InitTpegLibrary.
int GetTSP();
int SetTSP(int on);
// A unit path ("\Windows\TPEGDATA"); -1 unless it names an existing folder.
int SetTransferDataPath(LPCWSTR path);
// Bit (event - 6124) selects an application's events; 0x7FFF selects every one.
int SetSelectParser(uint32_t mask);
// Event 6136 is raised only while this flag is on (and its parser bit is set).
int SetPoiOpsFlag(int on);
int SetTDCQueue(void* queue);
// Fills 36 bytes (TpegModuleVersion).
int GetModuleVersion(void* block);
// Needs the window, a queue and an event handler.
int StartTpegDecoder();
int StopTpegDecoder();
// -1 for an event that is not outstanding (already completed, never raised, freed by the
// uninit) or a code that is not its own.
int TTBEventComplete(TpegEvent* event, int code);
// Stops, then frees every event not yet completed and forgets the setup.
int UninitTpegLibrary();
}
