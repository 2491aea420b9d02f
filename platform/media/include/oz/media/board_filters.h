// The board's filters: class ids, pin names and private interfaces. Each filter is created with
// CoCreateInstance (in-process, IID_IBaseFilter) and named by AddFilter as the caller says.
// The private interfaces' methods are named operations; the comment of each gives the
// method's place in the device's table, counting QueryInterface as 0.
//
//   filter (class id)                            pins (direction)
//   video renderer            CLSID_MesVidRenderer     "In" (in)
//   "Audio Renderer"          CLSID_AudioRender        "Audio Input pin (rendered)" (in)
//   "MP3 Decoder Filter"      CLSID_Mp3DecoderFilter   "In" (in), "Out" (out)
//   "MES DAB Source Filter"   CLSID_MesDabSource       "1" (out)
//   "MES DMB Parser Filter"   CLSID_MesDmbParser       "Video Out" (out), "Audio Out" (out)
//   "MES BSAC Decoder"        CLSID_MesBsacDecoder     "In" (in), "Out" (out)
//   "MES Video Decoder"       CLSID_MesVideoDecoder    "In" (in), "Out" (out)
//   video-input source        CLSID_MesVipSource       "Capture" (out)
//   sound filter              CLSID_OzASoundFilter     "In" (in), "Out" (out)
//
// Every call of a private interface is recorded (IFilterCallLog).
#pragma once

#include <string>
#include <vector>

#include "oz/com/unknown.h"
#include "oz/media/graph_types.h"

OZ_DEFINE_GUID(CLSID_MesVidRenderer, 0x512B4798, 0xD3D0, 0x47F9, 0x86, 0x37, 0x9C, 0xDF, 0x15, 0xE4, 0x45, 0xA0);
OZ_DEFINE_GUID(CLSID_AudioRender, 0xE30629D1, 0x27E5, 0x11CE, 0x87, 0x5D, 0x00, 0x60, 0x8C, 0xB7, 0x80, 0x66);
OZ_DEFINE_GUID(CLSID_Mp3DecoderFilter, 0x1AA69151, 0x3727, 0x4408, 0xAF, 0x40, 0xF0, 0x21, 0x22, 0x28, 0xE9, 0x43);
OZ_DEFINE_GUID(CLSID_MesDabSource, 0xA940F639, 0xF1C5, 0x4F9C, 0x9E, 0x90, 0xB9, 0xC8, 0x63, 0x7E, 0x9C, 0xAB);
OZ_DEFINE_GUID(CLSID_MesDmbParser, 0x92461D2E, 0xF438, 0x415A, 0x8E, 0x67, 0xA7, 0x88, 0x59, 0x97, 0xBC, 0x26);
OZ_DEFINE_GUID(CLSID_MesBsacDecoder, 0x58E7E569, 0x3473, 0x4B1B, 0xA5, 0x4A, 0x02, 0xD6, 0xEF, 0x6A, 0x40, 0x49);
OZ_DEFINE_GUID(CLSID_MesVideoDecoder, 0x78766964, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
OZ_DEFINE_GUID(CLSID_MesVipSource, 0x66B0B301, 0xA435, 0x41F2, 0x82, 0xC0, 0x01, 0xD0, 0x16, 0xE8, 0x30, 0x6A);
OZ_DEFINE_GUID(CLSID_OzASoundFilter, 0x6274E85B, 0x968A, 0x4B30, 0xA2, 0xB3, 0x50, 0x97, 0x7A, 0xA6, 0x19, 0xD2);

OZ_DEFINE_GUID(IID_IMES_VID_RENDERER, 0x446B639C, 0x16BC, 0x4B92, 0xAA, 0x88, 0x6F, 0x88, 0x75, 0x16, 0x3E, 0x5E);
OZ_DEFINE_GUID(IID_IMesDmbParser, 0x3DAAD846, 0xACF3, 0x44D8, 0xA9, 0xA5, 0xDF, 0x8F, 0xEF, 0xD7, 0xFE, 0x06);
OZ_DEFINE_GUID(IID_IMesDabSource, 0x9B950C76, 0x1555, 0x4198, 0xAE, 0x8C, 0x16, 0x4A, 0x79, 0x8F, 0xCC, 0x7F);
OZ_DEFINE_GUID(IID_VipControl, 0xA1556A4C, 0xAF59, 0x4EBB, 0x92, 0x55, 0xAF, 0x15, 0xA7, 0x2C, 0xBE, 0x93);
OZ_DEFINE_GUID(IID_IOzASoundFilter, 0xA4C2A0C9, 0x3BBB, 0x4786, 0xAF, 0x80, 0x48, 0x74, 0xC9, 0x21, 0x32, 0x6B);
// Ours: the record of private-interface calls that every board filter keeps.
OZ_DEFINE_GUID(IID_IFilterCallLog, 0x4F5A4D20, 0x6D65, 0x4469, 0x8A, 0x00, 0x6F, 0x7A, 0x6D, 0x65, 0x64, 0x00);

// The name RenderFile gives the video renderer it inserts; the same filter added by hand keeps
// whatever name the caller gives ("MES VID Renderer", "MES_VID_Renderer").
inline constexpr const WCHAR* kRenderFileVideoRendererName = u"MES VIDRenderer Filter";
inline constexpr const WCHAR* kAudioRendererName = u"Audio Renderer";

// The video renderer's controls. The aspect mode and the second display's output and
// rectangle are handed to the video output as they are (VideoPlacement).
struct IMesVidRenderer : IUnknown {
    static constexpr const IID& kIid = IID_IMES_VID_RENDERER;

    // Method 6: the picture's aspect-ratio mode.
    virtual HRESULT SetAspectMode(INT mode) = 0;
    // Method 21: picture output on a display on or off (display 2 is the second display).
    virtual HRESULT SetDisplayOutput(INT display, INT on) = 0;
    // Method 22: the output rectangle on a display.
    virtual HRESULT SetOutputRect(INT x, INT y, INT width, INT height, INT aspect, INT a, INT display) = 0;

protected:
    ~IMesVidRenderer() = default;
};

// The DMB parser's parameters: two 32-bit values per parameter id.
struct IMesDmbParser : IUnknown {
    static constexpr const IID& kIid = IID_IMesDmbParser;

    // Method 3.
    virtual HRESULT SetParameter(DWORD id, const LONG* values) = 0;
    // Method 4: a parameter never set reads as two zeros.
    virtual HRESULT GetParameter(DWORD id, LONG* values) = 0;

protected:
    ~IMesDmbParser() = default;
};

// The DAB source's dynamic label block: text bytes at offset 780 (192 bytes), the text length
// (int32) at 972, the character set (int32) at 976 (4 = UCS-2 big-endian).
inline constexpr size_t kDlsBlockSize = 1024;
inline constexpr size_t kDlsTextOffset = 780;
inline constexpr size_t kDlsTextSize = 192;
inline constexpr size_t kDlsLengthOffset = 972;
inline constexpr size_t kDlsCharsetOffset = 976;

struct IMesDabSource : IUnknown {
    static constexpr const IID& kIid = IID_IMesDabSource;

    // Method 5: the source's current label block (kDlsBlockSize bytes, owned by the filter and
    // valid while it lives).
    virtual HRESULT GetDlsBlock(BYTE** block) = 0;

protected:
    ~IMesDabSource() = default;
};

struct IVipControl : IUnknown {
    static constexpr const IID& kIid = IID_VipControl;

    // Method 13: one 32-bit value (the capture program passes 0).
    virtual HRESULT SetSourceControl(DWORD value) = 0;

protected:
    ~IVipControl() = default;
};

// Called on the streaming thread for every buffer of PCM that passes the sound filter: the
// registered context, the buffer's bytes (16-bit little-endian interleaved), their count and the
// stream's format. The bytes go on unchanged.
using SOUNDSAMPLEPROC = void (*)(LPVOID context, const BYTE* data, LONG length, const WAVEFORMATEX* format);

struct SOUND_SAMPLE_CALLBACK {
    LPVOID context;
    SOUNDSAMPLEPROC function;
};

struct IOzASoundFilter : IUnknown {
    static constexpr const IID& kIid = IID_IOzASoundFilter;

    // Method 5: registers (copies) the record; a null function stops the calls. Returns once no
    // call of the previous function is running.
    virtual HRESULT SetSampleCallback(const SOUND_SAMPLE_CALLBACK* callback) = 0;

protected:
    ~IOzASoundFilter() = default;
};

// One recorded call: the method's name as declared above and its integer arguments.
struct FilterCall {
    std::string method;
    std::vector<long long> args;

    bool operator==(const FilterCall&) const = default;
};

struct IFilterCallLog : IUnknown {
    static constexpr const IID& kIid = IID_IFilterCallLog;

    virtual std::vector<FilterCall> RecordedCalls() = 0;

protected:
    ~IFilterCallLog() = default;
};
