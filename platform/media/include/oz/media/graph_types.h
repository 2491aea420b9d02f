// Types, constants, event codes and result codes of the media graphs, with the device's names.
// Values that the unit's programs do not fix are ours and stay stable.
#pragma once

#include "oz/base/types.h"
#include "oz/com/guid.h"

// ---- Automation-style types of the graph interfaces ------------------------------------------
// A window handle travels as a pointer-sized integer.
using OAHWND = LONG_PTR;
using OAFilterState = LONG;
#define OATRUE (-1)
#define OAFALSE 0

// Graph and filter states.
enum FILTER_STATE : LONG { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

enum PIN_DIRECTION : LONG { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

#define MAX_PIN_NAME 128
#define MAX_FILTER_NAME 128

struct IBaseFilter;
struct IFilterGraph;

// Both structures hand out a reference (pFilter, pGraph) that the caller releases.
struct PIN_INFO {
    IBaseFilter* pFilter;
    PIN_DIRECTION dir;
    WCHAR achName[MAX_PIN_NAME];
};

struct FILTER_INFO {
    WCHAR achName[MAX_FILTER_NAME];
    IFilterGraph* pGraph;
};

// ---- Seeking --------------------------------------------------------------------------------
// Positions are media time in 100 ns units; no other time format is known.
// Our own ids (the platform's standard graph ids are ours: {4F5A4Dxx-6D65-4469-8A00-6F7A6D656400}).
OZ_DEFINE_GUID(TIME_FORMAT_MEDIA_TIME, 0x4F5A4D40, 0x6D65, 0x4469, 0x8A, 0x00, 0x6F, 0x7A, 0x6D, 0x65, 0x64, 0x00);

// Positioning flags of IMediaSeeking::SetPositions (the low bits choose how the value is read).
#define AM_SEEKING_NoPositioning 0x0u
#define AM_SEEKING_AbsolutePositioning 0x1u
#define AM_SEEKING_RelativePositioning 0x2u
#define AM_SEEKING_PositioningBitsMask 0x3u

// ---- Graph events ---------------------------------------------------------------------------
#define EC_COMPLETE 0x01
#define EC_USERABORT 0x02
// Playback failed on the way (a decoder or the file gave up); param1 is the failure code.
#define EC_ERRORABORT 0x03
// The board's filters: the first picture is shown (or, in a graph without a picture, the first
// sound is heard) since the graph left the stopped state.
#define EC_MES_STARTED 0x49
// Events of the live DMB filters.
#define EC_MES_VENDOR_A200 0xA200
#define EC_MES_FORMAT_CHANGED 0xA201
#define EC_MES_DLS_CHANGED 0xA301
#define EC_MES_SLIDE_READY 0xA310
#define EC_MES_VENDOR_A311 0xA311
#define EC_MES_VENDOR_A312 0xA312
#define EC_MES_VENDOR_A313 0xA313
#define EC_MES_SIGNAL_WEAK 0xB100
#define EC_MES_SIGNAL_BACK 0xB101

// ---- Result codes of the graphs (values ours) -----------------------------------------------
#define VFW_E_NOT_FOUND static_cast<HRESULT>(0x80040301u)            // no such file, filter or pin
#define VFW_E_INVALID_FILE_FORMAT static_cast<HRESULT>(0x80040302u)  // the file is not media we read
#define VFW_E_UNSUPPORTED_STREAM static_cast<HRESULT>(0x80040303u)   // no decoder for a stream
#define VFW_E_CANNOT_CONNECT static_cast<HRESULT>(0x80040304u)       // the pins carry different media
#define VFW_E_ALREADY_CONNECTED static_cast<HRESULT>(0x80040305u)
#define VFW_E_NOT_CONNECTED static_cast<HRESULT>(0x80040306u)
#define VFW_E_NOT_STOPPED static_cast<HRESULT>(0x80040307u)  // only while the graph is stopped
#define VFW_E_NOT_IN_GRAPH static_cast<HRESULT>(0x80040308u)
#define VFW_E_DUPLICATE_NAME static_cast<HRESULT>(0x80040309u)
#define VFW_E_TIMEOUT static_cast<HRESULT>(0x8004030Au)  // the media did not get ready
#define VFW_E_WRONG_STATE static_cast<HRESULT>(0x8004030Bu)
#define VFW_E_NO_RENDERER static_cast<HRESULT>(0x8004030Cu)      // no renderer of that kind in the graph
#define VFW_E_PLAYBACK_FAILED static_cast<HRESULT>(0x8004030Du)  // the pipeline reported an error
#define VFW_E_NOT_SEEKABLE static_cast<HRESULT>(0x8004030Eu)
// Success: the graph is still on its way to the state asked.
#define VFW_S_STATE_INTERMEDIATE static_cast<HRESULT>(0x00040237u)

// ---- Audio format record --------------------------------------------------------------------
#define WAVE_FORMAT_PCM 1

#pragma pack(push, 1)
// 18 bytes, little-endian, as files and the device lay it out: the sample rate sits at bytes
// 4..7 whatever the record's alignment.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
