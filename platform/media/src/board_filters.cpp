// The board's decoders and live sources as the DMB library and the capture program build graphs
// from them. The DMB sources play what the tuner receives (live_stream.h), the capture source
// what the board's video input delivers (vip_feed.h).
#include <gst/app/gstappsrc.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "filters.h"
#include "gst_support.h"
#include "live_stream.h"
#include "oz/kernel/device.h"
#include "oz/kernel/files.h"
#include "oz/kernel/handles.h"
#include "oz/kernel/paths.h"
#include "oz/media/live_feed.h"
#include "oz/unit/board_protocol.h"
#include "renderers.h"
#include "vip_feed.h"

namespace oz::media {

namespace {

constexpr const char* kPcmCaps = "audio/x-raw,format=S16LE,layout=interleaved";

// A live source that has nothing to send yet.
GstElement* MakeSilentSource(const char* caps)
{
    GstElement* source = gst_element_factory_make("appsrc", nullptr);
    if (source == nullptr) return nullptr;
    CapsPtr sourceCaps(gst_caps_from_string(caps));
    g_object_set(source, "is-live", TRUE, "format", GST_FORMAT_TIME, "caps", sourceCaps.get(), nullptr);
    return source;
}

GstElement* SingleElementBin(const char* name, GstElement* element,
                             std::initializer_list<std::pair<const char*, int>> pads)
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

// ---- Live sources ---------------------------------------------------------------------------

// A live output of a source: stamped by the source's stream, carrying what its caps say.
GstElement* MakeLiveOutput(const char* caps)
{
    GstElement* source = MakeSilentSource(caps);
    if (source == nullptr) return nullptr;
    // The stream keeps itself little ahead of the pipeline; the queue only has to hold that.
    g_object_set(source, "max-bytes", guint64{8} << 20, "block", FALSE, nullptr);
    return source;
}

// A filter whose pins carry what the tuner receives: its stream lives with the pipeline and
// streams while the graph runs.
template <typename Private>
class LiveFilter : public FilterWith<Private> {
public:
    using FilterWith<Private>::FilterWith;

    void DropFragment() override { m_stream.reset(); }

    void StateChanged(FILTER_STATE state) override
    {
        if (m_stream == nullptr) return;
        if (state == State_Running)
            m_stream->Start();
        else if (state == State_Stopped)
            m_stream->Stop();
    }

    bool LiveSource() const override { return true; }

protected:
    // Makes the bin of the given outputs (pin index = position) and the stream that feeds them.
    GstElement* MakeLiveFragment(const char* name, LiveMedia media, std::initializer_list<const char*> caps,
                                 LiveStream::Hooks hooks)
    {
        std::vector<GstElement*> outputs;
        for (const char* each : caps) {
            GstElement* output = MakeLiveOutput(each);
            if (output == nullptr) {
                for (GstElement* made : outputs) gst_object_unref(gst_object_ref_sink(made));
                return nullptr;
            }
            outputs.push_back(output);
        }
        GstElement* bin = gst_bin_new(name);
        for (GstElement* output : outputs) gst_bin_add(GST_BIN(bin), output);
        for (size_t i = 0; i < outputs.size(); ++i) {
            if (!ExposeElementPad(bin, outputs[i], "src", static_cast<int>(i))) {
                gst_object_unref(gst_object_ref_sink(bin));
                return nullptr;
            }
        }
        hooks.raise = [this](LONG code) {
            if (GraphSite* site = this->Site()) site->RaiseEvent(code, 0, 0);
        };
        m_stream = std::make_unique<LiveStream>(media, std::move(outputs), std::move(hooks));
        return bin;
    }

    void Raise(LONG code)
    {
        if (GraphSite* site = this->Site()) site->RaiseEvent(code, 0, 0);
    }

private:
    std::unique_ptr<LiveStream> m_stream;
};

// ---- DAB source -----------------------------------------------------------------------------

class DabSource final : public LiveFilter<IMesDabSource> {
public:
    DabSource() : LiveFilter(CLSID_MesDabSource) { AddPin(u"1", PINDIR_OUTPUT, MediaKind::MpegAudio); }

    HRESULT GetDlsBlock(BYTE** block) override
    {
        Record("GetDlsBlock", {});
        if (block == nullptr) return E_POINTER;
        std::lock_guard guard(m_dlsLock);
        *block = m_dls[m_current].data();
        return S_OK;
    }

    GstElement* MakeFragment() override
    {
        LiveStream::Hooks hooks;
        hooks.tick = [this](const LiveTune& tune, uint64_t sinceStartMs, bool fresh) {
            Schedule(tune, sinceStartMs, fresh);
        };
        return MakeLiveFragment("dab-source", LiveMedia::Radio, {"audio/mpeg,mpegversion=1"}, std::move(hooks));
    }

private:
    // The service's labels and slides, each at its time from the start of its streaming.
    void Schedule(const LiveTune& tune, uint64_t sinceStartMs, bool fresh)
    {
        if (!tune.service) {
            m_service.reset();
            return;
        }
        if (fresh || !m_service) {
            m_service = tune.service;
            m_nextLabel = 0;
            m_nextSlide = 0;
        }
        const air::Service& service = *m_service;
        while (m_nextLabel < service.labels.size() && service.labels[m_nextLabel].atMs <= sinceStartMs) {
            PublishLabel(service.labels[m_nextLabel++]);
            Raise(EC_MES_DLS_CHANGED);
        }
        while (m_nextSlide < service.slides.size() && service.slides[m_nextSlide].atMs <= sinceStartMs) {
            if (PublishSlide(service.slides[m_nextSlide++].jpeg)) Raise(EC_MES_SLIDE_READY);
        }
    }

    // The next block of the ring is filled whole and then becomes the current one: a reader
    // still holding the block handed out before never sees it change under it.
    void PublishLabel(const air::DynamicLabel& label)
    {
        std::lock_guard guard(m_dlsLock);
        const size_t next = (m_current + 1) % m_dls.size();
        std::array<BYTE, kDlsBlockSize>& block = m_dls[next];
        block.fill(0);
        const size_t length = std::min(label.bytes.size(), kDlsTextSize);
        std::memcpy(block.data() + kDlsTextOffset, label.bytes.data(), length);
        const auto length32 = static_cast<int32_t>(length);
        const auto charset32 = static_cast<int32_t>(label.charset);
        std::memcpy(block.data() + kDlsLengthOffset, &length32, sizeof length32);
        std::memcpy(block.data() + kDlsCharsetOffset, &charset32, sizeof charset32);
        m_current = next;
    }

    // "\MotBody.dat" is replaced in one step: a reader opens the old picture or the new one.
    static bool PublishSlide(const std::filesystem::path& jpeg)
    {
        const auto target = kernel::HostPath(u"\\MotBody.dat");
        if (!target) return false;
        std::filesystem::path aside = *target;
        aside += ".part";
        std::error_code error;
        std::filesystem::copy_file(jpeg, aside, std::filesystem::copy_options::overwrite_existing, error);
        if (!error) std::filesystem::rename(aside, *target, error);
        if (error) std::filesystem::remove(aside, error);
        return !error;
    }

    std::mutex m_dlsLock;
    std::array<std::array<BYTE, kDlsBlockSize>, 4> m_dls{};
    size_t m_current = 0;
    // The stream's thread only.
    std::optional<air::Service> m_service;
    size_t m_nextLabel = 0;
    size_t m_nextSlide = 0;
};

// ---- DMB television filters -----------------------------------------------------------------

// The parser's parameters: 19 reads the received picture's size, 3 the size the program has
// configured; a received size that differs from 3 is announced once per tune and size.
constexpr DWORD kParamConfiguredSize = 3;
constexpr DWORD kParamPictureSize = 19;

class DmbParser final : public LiveFilter<IMesDmbParser> {
public:
    DmbParser() : LiveFilter(CLSID_MesDmbParser)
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
        LiveStream::Hooks hooks;
        hooks.pictureSize = [this](int width, int height, uint32_t tune) { PictureSize(width, height, tune); };
        hooks.blank = [this](GstClockTime sentUntil) { Blank(sentUntil); };
        return MakeLiveFragment("dmb-parser", LiveMedia::Television,
                                {"video/x-h264,stream-format=byte-stream", "audio/mpeg,mpegversion=4"},
                                std::move(hooks));
    }

private:
    void PictureSize(int width, int height, uint32_t tune)
    {
        const std::pair<LONG, LONG> size{width, height};
        {
            std::lock_guard guard(m_lock);
            m_parameters[kParamPictureSize] = size;
            if (tune != m_announcedTune) {
                m_announcedTune = tune;
                m_announced.reset();
            }
            const auto configured = m_parameters.find(kParamConfiguredSize);
            if ((configured != m_parameters.end() && configured->second == size) || m_announced == size) return;
            m_announced = size;
        }
        Raise(EC_MES_FORMAT_CHANGED);
    }

    // Nothing is received: the sound stops and the picture goes black, in that order, so that
    // no late sound comes once the picture is black. The renderers are found downstream,
    // behind the decoders and whatever the graph put after them.
    void Blank(GstClockTime sentUntil)
    {
        std::vector<VideoRenderer*> pictures;
        std::vector<AudioRenderer*> sounds;
        FindRenderers(*this, pictures, sounds, 0);
        for (AudioRenderer* sound : sounds) sound->Blank(sentUntil);
        for (VideoRenderer* picture : pictures) picture->Blank(sentUntil);
    }

    static void FindRenderers(FilterBase& filter, std::vector<VideoRenderer*>& pictures,
                              std::vector<AudioRenderer*>& sounds, int depth)
    {
        constexpr int kDeepest = 8;  // a graph is a few filters long; a loop must not recurse
        if (depth > kDeepest) return;
        for (size_t i = 0; i < filter.PinCount(); ++i) {
            Pin& pin = filter.PinAt(i);
            if (pin.Direction() != PINDIR_OUTPUT || pin.Peer() == nullptr) continue;
            FilterBase& next = pin.Peer()->Owner();
            if (VideoRenderer* picture = next.AsVideoRenderer())
                pictures.push_back(picture);
            else if (AudioRenderer* sound = next.AsAudioRenderer())
                sounds.push_back(sound);
            else
                FindRenderers(next, pictures, sounds, depth + 1);
        }
    }

    std::mutex m_lock;
    std::map<DWORD, std::pair<LONG, LONG>> m_parameters;
    uint32_t m_announcedTune = 0;
    std::optional<std::pair<LONG, LONG>> m_announced;
};

// A decoder of the television graph.
class DmbDecoder final : public FilterBase {
public:
    using Chain = std::vector<GstElement*> (*)();
    DmbDecoder(const CLSID& classId, MediaKind in, MediaKind out, Chain chain, const char* caps)
        : FilterBase(classId), m_chain(chain), m_caps(caps)
    {
        AddPin(u"In", PINDIR_INPUT, in);
        AddPin(u"Out", PINDIR_OUTPUT, out);
    }

    GstElement* MakeFragment() override
    {
        std::vector<GstElement*> elements = m_chain();
        if (m_caps != nullptr) elements.push_back(MakeCapsFilter(m_caps));
        GstElement* bin = MakeChainBin("dmb-decoder", elements);
        if (bin == nullptr) return nullptr;
        if (!ExposeElementPad(bin, elements.front(), "sink", 0) || !ExposeElementPad(bin, elements.back(), "src", 1)) {
            gst_object_unref(gst_object_ref_sink(bin));
            return nullptr;
        }
        return bin;
    }

private:
    Chain m_chain;
    const char* m_caps;
};

// ---- Video-input source ---------------------------------------------------------------------

// False only when the driver is there and refuses its status request: the layer used without a
// board (no driver at all) captures as before.
bool VipDriverAnswers()
{
    const HANDLE device = ::CreateFile(u"VIP0:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return true;
    DWORD query = unit::board::kVipStatusQuery, status = 0, returned = 0;
    const BOOL answered = ::DeviceIoControl(device, unit::board::kVipStatus, &query, sizeof query, &status,
                                            sizeof status, &returned, nullptr);
    ::CloseHandle(device);
    return answered != FALSE;
}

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
        // The capture starts only on a driver that answers: a board whose video input is
        // broken fails the graph's start, as the device's capture filter does.
        if (!VipDriverAnswers()) return nullptr;
        GstElement* source = MakeSilentSource("video/x-raw,format=RGB16,width=720,height=480,framerate=25/1");
        if (source == nullptr) return nullptr;
        g_object_set(source, "do-timestamp", TRUE, nullptr);
        GstElement* bin = SingleElementBin("vip-source", source, {{"src", 0}});
        if (bin != nullptr) m_feed = std::make_unique<VipFeed>(source);
        return bin;
    }

    std::span<const char* const> FragmentPlugins() const override
    {
        static constexpr const char* kPlugins[] = {"app"};
        return kPlugins;
    }

    void DropFragment() override { m_feed.reset(); }

    void StateChanged(FILTER_STATE state) override
    {
        if (m_feed == nullptr) return;
        // A paused capture takes no pictures, so none pile up before it runs again.
        if (state == State_Running)
            m_feed->Start();
        else
            m_feed->Stop();
    }

    bool LiveSource() const override { return true; }

private:
    // Begun with the source, which a graph makes well before it runs.
    VipCaptionAhead m_captionAhead;
    std::unique_ptr<VipFeed> m_feed;
};

}  // namespace

HRESULT CreateMp3Decoder(REFIID iid, void** object) { return MakeAndQuery<Mp3Decoder>(iid, object); }

HRESULT CreateDabSource(REFIID iid, void** object) { return MakeAndQuery<DabSource>(iid, object); }

HRESULT CreateDmbParser(REFIID iid, void** object) { return MakeAndQuery<DmbParser>(iid, object); }

HRESULT CreateBsacDecoder(REFIID iid, void** object)
{
    // AAC stands in for the broadcast's BSAC.
    // The general decoders' library, whose first use loads a large tree of others, is the
    // fallback only: the television's start would wait for it.
    return MakeAndQuery<DmbDecoder>(
        iid, object, CLSID_MesBsacDecoder, MediaKind::DmbAudio, MediaKind::Pcm,
        +[] {
            return std::vector<GstElement*>{
                gst_element_factory_make("aacparse", nullptr), MakeFirstOf({"faad", "avdec_aac"}),
                gst_element_factory_make("audioconvert", nullptr), gst_element_factory_make("audioresample", nullptr)};
        },
        kPcmCaps);
}

HRESULT CreateVideoDecoder(REFIID iid, void** object)
{
    // The broadcasts' profiles go to the light decoder; what it refuses (High 4:4:4, say) to the
    // general one.
    return MakeAndQuery<DmbDecoder>(
        iid, object, CLSID_MesVideoDecoder, MediaKind::CompressedVideo, MediaKind::RawVideo,
        +[] {
            return std::vector<GstElement*>{
                MakeProfileDecoder("h264-decoder", "h264parse", {"openh264dec", "avdec_h264"})};
        },
        nullptr);
}

HRESULT CreateVipSource(REFIID iid, void** object) { return MakeAndQuery<VipSource>(iid, object); }

}  // namespace oz::media
