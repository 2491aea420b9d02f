// The graph interfaces the unit's programs use, with the device's names and signatures. Only
// the methods the programs call are declared; an interface's id is its kIid. The interface ids
// are ours; CLSID_FilterGraph is the device's.
//
// One filter graph object answers IFilterGraph, IGraphBuilder, IMediaControl, IMediaSeeking,
// IMediaEventEx, IBasicAudio, IVideoWindow and IBasicVideo. Its methods may be called from any
// thread; events arrive from the graph's own threads.
#pragma once

#include "oz/com/unknown.h"
#include "oz/media/graph_types.h"

OZ_DEFINE_GUID(CLSID_FilterGraph, 0xE436EBB3, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);

OZ_DEFINE_GUID(IID_IPin, 0x4F5A4D01, 0x6D65, 0x4469, 0x8A, 0x00, 0x6F, 0x7A, 0x6D, 0x65, 0x64, 0x00);
OZ_DEFINE_GUID(IID_IEnumPins, 0x4F5A4D02, 0x6D65, 0x4469, 0x8A, 0x00, 0x6F, 0x7A, 0x6D, 0x65, 0x64, 0x00);
OZ_DEFINE_GUID(IID_IBaseFilter, 0x4F5A4D03, 0x6D65, 0x4469, 0x8A, 0x00, 0x6F, 0x7A, 0x6D, 0x65, 0x64, 0x00);
OZ_DEFINE_GUID(IID_IFilterGraph, 0x4F5A4D04, 0x6D65, 0x4469, 0x8A, 0x00, 0x6F, 0x7A, 0x6D, 0x65, 0x64, 0x00);
OZ_DEFINE_GUID(IID_IGraphBuilder, 0x4F5A4D05, 0x6D65, 0x4469, 0x8A, 0x00, 0x6F, 0x7A, 0x6D, 0x65, 0x64, 0x00);
OZ_DEFINE_GUID(IID_IMediaControl, 0x4F5A4D06, 0x6D65, 0x4469, 0x8A, 0x00, 0x6F, 0x7A, 0x6D, 0x65, 0x64, 0x00);
OZ_DEFINE_GUID(IID_IMediaSeeking, 0x4F5A4D07, 0x6D65, 0x4469, 0x8A, 0x00, 0x6F, 0x7A, 0x6D, 0x65, 0x64, 0x00);
OZ_DEFINE_GUID(IID_IMediaEventEx, 0x4F5A4D08, 0x6D65, 0x4469, 0x8A, 0x00, 0x6F, 0x7A, 0x6D, 0x65, 0x64, 0x00);
OZ_DEFINE_GUID(IID_IBasicAudio, 0x4F5A4D09, 0x6D65, 0x4469, 0x8A, 0x00, 0x6F, 0x7A, 0x6D, 0x65, 0x64, 0x00);
OZ_DEFINE_GUID(IID_IVideoWindow, 0x4F5A4D0A, 0x6D65, 0x4469, 0x8A, 0x00, 0x6F, 0x7A, 0x6D, 0x65, 0x64, 0x00);
OZ_DEFINE_GUID(IID_IBasicVideo, 0x4F5A4D0B, 0x6D65, 0x4469, 0x8A, 0x00, 0x6F, 0x7A, 0x6D, 0x65, 0x64, 0x00);

struct IPin : IUnknown {
    static constexpr const IID& kIid = IID_IPin;

    // The pin this one is connected to (a reference), or VFW_E_NOT_CONNECTED.
    virtual HRESULT ConnectedTo(IPin** pin) = 0;
    // Breaks the connection on both ends; only while the graph is stopped. S_FALSE when the pin
    // was not connected.
    virtual HRESULT Disconnect() = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;

protected:
    ~IPin() = default;
};

// Walks a filter's pins in their fixed order.
struct IEnumPins : IUnknown {
    static constexpr const IID& kIid = IID_IEnumPins;

    // Hands out up to `count` pins (references); S_FALSE when fewer were left. `fetched` may be
    // null only when count is 1.
    virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumPins() = default;
};

struct IBaseFilter : IUnknown {
    static constexpr const IID& kIid = IID_IBaseFilter;

    virtual HRESULT GetClassID(CLSID* classId) = 0;
    virtual HRESULT EnumPins(IEnumPins** pins) = 0;
    // The pin of exactly that name, or VFW_E_NOT_FOUND.
    virtual HRESULT FindPin(LPCWSTR id, IPin** pin) = 0;
    // The name the filter was added under (empty outside a graph) and its graph.
    virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;

protected:
    ~IBaseFilter() = default;
};

struct IFilterGraph : IUnknown {
    static constexpr const IID& kIid = IID_IFilterGraph;

    // Keeps the caller's name; a name already in the graph gives VFW_E_DUPLICATE_NAME. Only
    // while the graph is stopped.
    virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
    // Disconnects the filter's pins first; only while the graph is stopped.
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
    // The filter added under exactly that name (a reference), or VFW_E_NOT_FOUND.
    virtual HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) = 0;
    // As IPin::Disconnect: both ends at once, so that the second end's call finds nothing to do
    // (S_FALSE). Only while the graph is stopped.
    virtual HRESULT Disconnect(IPin* pin) = 0;

protected:
    ~IFilterGraph() = default;
};

struct IGraphBuilder : IFilterGraph {
    static constexpr const IID& kIid = IID_IGraphBuilder;

    // Connects an output pin to an input pin of filters in this graph when they carry the same
    // kind of media; only while the graph is stopped.
    virtual HRESULT Connect(IPin* out, IPin* in) = 0;
    // Builds the playback graph of a file given by its device path: the file's streams, the
    // sound filter already in the graph placed in the audio path, the audio renderer and the
    // board's video renderer (named "MES VIDRenderer Filter"). A missing, unreadable or
    // unsupported file fails (never hangs). S_OK when the file was opened and prepared within a
    // short wait; S_FALSE when its opening goes on by itself: the graph then takes Run, Pause and
    // Stop, GetState waits for it (and reports a failed opening's reason), and an opening that
    // fails is told as a failed stream (EC_ERRORABORT, then EC_COMPLETE). The play list must be
    // null.
    virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) = 0;

protected:
    ~IGraphBuilder() = default;
};

struct IMediaControl : IUnknown {
    static constexpr const IID& kIid = IID_IMediaControl;

    virtual HRESULT Run() = 0;
    // S_OK once the graph holds its first data; S_FALSE when that takes longer than a short wait:
    // the graph goes on preparing by itself, and one that never gets ready is told as a failed
    // stream (EC_ERRORABORT, then EC_COMPLETE once it was run).
    virtual HRESULT Pause() = 0;
    // Stops the data; the position stays where it was.
    virtual HRESULT Stop() = 0;
    // The state asked last; waits up to msTimeout (INFINITE: no limit) for the graph to get
    // there. VFW_S_STATE_INTERMEDIATE when it did not in time, a failed opening's reason.
    virtual HRESULT GetState(LONG msTimeout, OAFilterState* state) = 0;

protected:
    ~IMediaControl() = default;
};

struct IMediaSeeking : IUnknown {
    static constexpr const IID& kIid = IID_IMediaSeeking;

    // Only TIME_FORMAT_MEDIA_TIME (and null for it).
    virtual HRESULT SetTimeFormat(const GUID* format) = 0;
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;
    // After the end of the stream this is the duration.
    virtual HRESULT GetCurrentPosition(LONGLONG* position) = 0;
    // Exact seeks; the graph gets data of the new position as Pause does (GetState waits for
    // it). VFW_E_WRONG_STATE while the file is still being opened. The stop position is accepted
    // only as AM_SEEKING_NoPositioning.
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
    // Positive rates only.
    virtual HRESULT SetRate(double rate) = 0;
    virtual HRESULT GetRate(double* rate) = 0;

protected:
    ~IMediaSeeking() = default;
};

struct IMediaEventEx : IUnknown {
    static constexpr const IID& kIid = IID_IMediaEventEx;

    // The oldest pending event; waits up to msTimeout (INFINITE: for ever) and gives E_ABORT
    // when none came.
    virtual HRESULT GetEvent(LONG* eventCode, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) = 0;
    virtual HRESULT FreeEventParams(LONG eventCode, LONG_PTR param1, LONG_PTR param2) = 0;
    // From now on every event that is queued also posts `message` (wParam 0, lParam
    // `instanceData`) to the window; a null window stops the posting.
    virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) = 0;

protected:
    ~IMediaEventEx() = default;
};

struct IBasicAudio : IUnknown {
    static constexpr const IID& kIid = IID_IBasicAudio;

    // 1/100 dB, -10000 (silence) .. 0.
    virtual HRESULT put_Volume(LONG volume) = 0;
    virtual HRESULT get_Volume(LONG* volume) = 0;
    // 1/100 dB by which the other side is lowered: -10000 (left only) .. 10000 (right only).
    virtual HRESULT put_Balance(LONG balance) = 0;
    virtual HRESULT get_Balance(LONG* balance) = 0;

protected:
    ~IBasicAudio() = default;
};

// The picture's place: the board's renderer shows it on the video plane at the video window's
// rectangle, which lies in the owner window's client area.
struct IVideoWindow : IUnknown {
    static constexpr const IID& kIid = IID_IVideoWindow;

    virtual HRESULT put_Owner(OAHWND owner) = 0;
    virtual HRESULT put_WindowStyle(LONG style) = 0;
    virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
    // Left, top, width, height in the owner's client coordinates; may exceed the screen. Until
    // it is set, the video window fills the owner's client area (the screen without an owner).
    virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
    virtual HRESULT SetWindowForeground(LONG focus) = 0;
    virtual HRESULT put_Visible(LONG visible) = 0;
    virtual HRESULT get_Visible(LONG* visible) = 0;

protected:
    ~IVideoWindow() = default;
};

struct IBasicVideo : IUnknown {
    static constexpr const IID& kIid = IID_IBasicVideo;

    // The picture's rectangle inside the video window (left, top, width, height).
    virtual HRESULT SetDestinationPosition(LONG left, LONG top, LONG width, LONG height) = 0;
    // The decoded picture's size (0 before the first picture's format is known).
    virtual HRESULT get_SourceWidth(LONG* width) = 0;
    virtual HRESULT get_SourceHeight(LONG* height) = 0;

protected:
    ~IBasicVideo() = default;
};
