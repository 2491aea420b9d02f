// The board's decoders and live sources as the DMB library and the capture program build graphs
// from them. The live sources play what their feeds give; the television and camera content
// comes with the tuner and the video input, so for now those sources are silent.
#include <gst/app/gstappsrc.h>

#include <array>
#include <map>
#include <utility>

#include "filters.h"
#include "gst_support.h"
#include "oz/media/live_feed.h"

namespace oz::media {

namespace {

constexpr const char* kPcmCaps = "audio/x-raw,format=S16LE,layout=interleaved";
constexpr size_t kFeedChunk = 4096;

// A live source that has nothing to send yet.
GstElement* MakeSilentSource(const char* caps)
{
    GstElement* source = gst_element_factory_make("appsrc", nullptr);
    if (source == nullptr) return nullptr;
    CapsPtr sourceCaps(gst_caps_from_string(caps));
    g_object_set(source, "is-live", TRUE, "format", GST_FORMAT_TIME, "caps", sourceCaps.get(), nullptr);
    return source;
}

GstElement* SingleElementBin(const char* name, GstElement* element, std::initializer_list<std::pair<const char*, int>> pads)
{
    GstElement* bin = MakeChainBin(name, {element});
    if (bin == nullptr) return nullptr;
    for (const auto& [pad, index] : pads) {
        if (!ExposeElementPad(bin, element, pad, index)) {
            gst_object_unref(gst_object_ref_sink(bin));
            return nullptr;
        }
    }
    return bin;
}

// ---- MP3 decoder ----------------------------------------------------------------------------

class Mp3Decoder final : public FilterBase {
public:
    Mp3Decoder() : FilterBase(CLSID_Mp3DecoderFilter)
    {
        AddPin(u"In", PINDIR_INPUT, MediaKind::MpegAudio);
        AddPin(u"Out", PINDIR_OUTPUT, MediaKind::Pcm);
    }

    GstElement* MakeFragment() override
    {
        GstElement* parse = gst_element_factory_make("mpegaudioparse", nullptr);
        GstElement* caps = MakeCapsFilter(kPcmCaps);
        GstElement* bin = MakeChainBin("mp3-decoder", {parse, gst_element_factory_make("mpg123audiodec", nullptr),
                                                       gst_element_factory_make("audioconvert", nullptr), caps});
        if (bin == nullptr) return nullptr;
        if (!ExposeElementPad(bin, parse, "sink", 0) || !ExposeElementPad(bin, caps, "src", 1)) {
            gst_object_unref(gst_object_ref_sink(bin));
            return nullptr;
        }
        return bin;
    }
};

// ---- DAB source -----------------------------------------------------------------------------

struct FeedContext {
    std::unique_ptr<ByteFeed> feed;
};

void FeedNeedsData(GstAppSrc* source, guint /*length*/, gpointer data)
{
    auto* context = static_cast<FeedContext*>(data);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, kFeedChunk, nullptr);
    GstMapInfo map;
    size_t count = 0;
    if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        count = context->feed->Read(std::span<std::byte>(reinterpret_cast<std::byte*>(map.data), kFeedChunk));
        gst_buffer_unmap(buffer, &map);
    }
    if (count == 0) {
        gst_buffer_unref(buffer);
        gst_app_src_end_of_stream(source);
        return;
    }
    gst_buffer_set_size(buffer, static_cast<gssize>(count));
    gst_app_src_push_buffer(source, buffer);
}

void FreeFeed(gpointer data)
{
    delete static_cast<FeedContext*>(data);
}

class DabSource final : public FilterWith<IMesDabSource> {
public:
    DabSource() : FilterWith(CLSID_MesDabSource) { AddPin(u"1", PINDIR_OUTPUT, MediaKind::MpegAudio); }

    HRESULT GetDlsBlock(BYTE** block) override
    {
        Record("GetDlsBlock", {});
        if (block == nullptr) return E_POINTER;
        *block = m_dls.data();
        return S_OK;
    }

    GstElement* MakeFragment() override
    {
        const FeedFactory factory = GetDabFeedFactory();
        std::unique_ptr<ByteFeed> feed = factory ? factory() : nullptr;
        if (feed == nullptr) return SingleElementBin("dab-source", MakeSilentSource("audio/mpeg,mpegversion=1"), {{"src", 0}});
        GstElement* source = gst_element_factory_make("appsrc", nullptr);
        if (source == nullptr) return nullptr;
        CapsPtr caps(gst_caps_from_string("audio/mpeg,mpegversion=1"));
        g_object_set(source, "caps", caps.get(), "format", GST_FORMAT_BYTES, nullptr);
        GstAppSrcCallbacks callbacks{};
        callbacks.need_data = &FeedNeedsData;
        gst_app_src_set_callbacks(GST_APP_SRC(source), &callbacks, new FeedContext{std::move(feed)}, &FreeFeed);
        return SingleElementBin("dab-source", source, {{"src", 0}});
    }

private:
    std::array<BYTE, kDlsBlockSize> m_dls{};
};

// ---- DMB television filters -----------------------------------------------------------------

class DmbParser final : public FilterWith<IMesDmbParser> {
public:
    DmbParser() : FilterWith(CLSID_MesDmbParser)
    {
        AddPin(u"Video Out", PINDIR_OUTPUT, MediaKind::CompressedVideo);
        AddPin(u"Audio Out", PINDIR_OUTPUT, MediaKind::DmbAudio);
    }

    HRESULT SetParameter(DWORD id, const LONG* values) override
    {
        if (values == nullptr) return E_POINTER;
        Record("SetParameter", {id, values[0], values[1]});
        std::lock_guard guard(m_lock);
        m_parameters[id] = {values[0], values[1]};
        return S_OK;
    }

    HRESULT GetParameter(DWORD id, LONG* values) override
    {
        Record("GetParameter", {id});
        if (values == nullptr) return E_POINTER;
        std::lock_guard guard(m_lock);
        const auto found = m_parameters.find(id);
        values[0] = found != m_parameters.end() ? found->second.first : 0;
        values[1] = found != m_parameters.end() ? found->second.second : 0;
        return S_OK;
    }

    GstElement* MakeFragment() override
    {
        GstElement* video = MakeSilentSource("video/x-h264,stream-format=byte-stream");
        GstElement* audio = MakeSilentSource("audio/mpeg,mpegversion=4");
        if (video == nullptr || audio == nullptr) {
            if (video != nullptr) gst_object_unref(gst_object_ref_sink(video));
            if (audio != nullptr) gst_object_unref(gst_object_ref_sink(audio));
            return nullptr;
        }
        GstElement* bin = gst_bin_new("dmb-parser");
        gst_bin_add_many(GST_BIN(bin), video, audio, nullptr);
        if (!ExposeElementPad(bin, video, "src", 0) || !ExposeElementPad(bin, audio, "src", 1)) {
            gst_object_unref(gst_object_ref_sink(bin));
            return nullptr;
        }
        return bin;
    }

private:
    std::mutex m_lock;
    std::map<DWORD, std::pair<LONG, LONG>> m_parameters;
};

// A decoder of the television graph: passes what it gets until the stream's decoding exists.
class PassDecoder final : public FilterBase {
public:
    PassDecoder(const CLSID& classId, MediaKind in, MediaKind out) : FilterBase(classId)
    {
        AddPin(u"In", PINDIR_INPUT, in);
        AddPin(u"Out", PINDIR_OUTPUT, out);
    }

    GstElement* MakeFragment() override
    {
        return SingleElementBin("dmb-decoder", gst_element_factory_make("identity", nullptr), {{"sink", 0}, {"src", 1}});
    }
};

// ---- Video-input source ---------------------------------------------------------------------

class VipSource final : public FilterWith<IVipControl> {
public:
    VipSource() : FilterWith(CLSID_MesVipSource) { AddPin(u"Capture", PINDIR_OUTPUT, MediaKind::RawVideo); }

    HRESULT SetSourceControl(DWORD value) override
    {
        Record("SetSourceControl", {value});
        return S_OK;
    }

    GstElement* MakeFragment() override
    {
        return SingleElementBin("vip-source", MakeSilentSource("video/x-raw,format=RGB16,width=720,height=480"),
                                {{"src", 0}});
    }
};

}  // namespace

HRESULT CreateMp3Decoder(REFIID iid, void** object)
{
    return MakeAndQuery<Mp3Decoder>(iid, object);
}

HRESULT CreateDabSource(REFIID iid, void** object)
{
    return MakeAndQuery<DabSource>(iid, object);
}

HRESULT CreateDmbParser(REFIID iid, void** object)
{
    return MakeAndQuery<DmbParser>(iid, object);
}

HRESULT CreateBsacDecoder(REFIID iid, void** object)
{
    return MakeAndQuery<PassDecoder>(iid, object, CLSID_MesBsacDecoder, MediaKind::DmbAudio, MediaKind::Pcm);
}

HRESULT CreateVideoDecoder(REFIID iid, void** object)
{
    return MakeAndQuery<PassDecoder>(iid, object, CLSID_MesVideoDecoder, MediaKind::CompressedVideo,
                                     MediaKind::RawVideo);
}

HRESULT CreateVipSource(REFIID iid, void** object)
{
    return MakeAndQuery<VipSource>(iid, object);
}

}  // namespace oz::media
