// The demo air as built: it loads, it has every station the unit's programs are shown with, and
// its media really are what the board's sources expect to play.
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "oz/air/air.h"
#include "oz/base/codepage.h"
#include "oz/base/utf.h"

namespace oz::air {
namespace {

namespace fs = std::filesystem;

// On a LoadError it records a non-fatal failure and returns an empty Air, so the size assertion
// that follows fails instead of the test crashing.
Air Demo()
{
    auto loaded = LoadAir(OZ_DEMO_AIR_DIR);
    if (auto* error = std::get_if<LoadError>(&loaded)) {
        ADD_FAILURE() << error->where << ": " << error->message;
        return {};
    }
    return std::get<Air>(std::move(loaded));
}

// Ensemble and service labels are held as CP949 bytes and converted before comparison.
std::u16string Text(const std::string& cp949) { return Cp949ToUtf16(cp949); }

// Reads the bytes as big-endian 16-bit units, so 0x00 0x41 gives u'A'. A trailing odd byte is
// dropped.
std::u16string Ucs2Be(const std::string& bytes)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) << 8 | static_cast<uint8_t>(bytes[i + 1]));
    return text;
}

// The width and height of a baseline JPEG's frame header.
std::pair<int, int> JpegSize(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Scanning starts after the 2-byte start-of-image marker. Each segment begins with 0xFF and a
    // marker, and its 2-byte length counts itself, so the next segment lies 2 + length further on.
    // The bound keeps at(8) inside the file.
    for (size_t i = 2; i + 9 < bytes.size();) {
        // A byte other than 0xFF where a segment should start ends the scan with {0, 0}.
        if (static_cast<uint8_t>(bytes[i]) != 0xFF) break;
        const uint8_t marker = static_cast<uint8_t>(bytes[i + 1]);
        const auto at = [&](size_t k) { return static_cast<uint8_t>(bytes[i + k]); };
        // In a baseline frame header, bytes 5–6 hold the height and 7–8 the width. The result is
        // {width, height}.
        if (marker == 0xC0) return {at(7) << 8 | at(8), at(5) << 8 | at(6)};
        i += 2 + static_cast<size_t>(at(2) << 8 | at(3));
    }
    return {0, 0};
}

TEST(DemoAir, HasItsStationsServicesAndMedia)
{
    const Air air = Demo();
    ASSERT_EQ(air.ensembles.size(), 3u);
    struct Expected {
        const char* block;
        std::u16string label;
        int level;
    };
    // Each entry gives the block name, the ensemble label and the signal level, in the order the
    // loop checks them.
    const Expected ensembles[] = {{"8A", u"누리방송", 55}, {"8C", u"가람 DMB", 45}, {"12B", u"솔빛미디어", 35}};
    std::map<ServiceKind, int> kinds;
    const Service* tpeg = nullptr;
    std::vector<const Service*> radios;
    for (const Expected& e : ensembles) {
        SCOPED_TRACE(e.block);
        // The block names listed are taken to resolve, since the optional is dereferenced
        // unchecked.
        const Ensemble* ensemble = air.AtBlock(*BlockIndexOfName(e.block));
        ASSERT_NE(ensemble, nullptr);
        EXPECT_EQ(Text(ensemble->label), e.label);
        EXPECT_EQ(ensemble->level, e.level);
        for (const Service& s : ensemble->services) {
            SCOPED_TRACE(ToUtf8(Text(s.label)));
            ++kinds[s.kind];
            EXPECT_TRUE(s.loops);
            EXPECT_GT(fs::file_size(s.media), 0u);
            ASSERT_FALSE(s.components.empty());
            // The service's last component must carry the service's own subchannel.
            EXPECT_EQ(s.components.back().subChId, s.subchannel);
            if (s.id == 0xF1E00445) tpeg = &s;
            if (s.kind == ServiceKind::Radio) radios.push_back(&s);
            if (s.kind == ServiceKind::Packet) {
                // Packet streams must be whole multiples of 24 bytes.
                EXPECT_EQ(fs::file_size(s.media) % 24, 0u);
            }
        }
    }
    // 4 TV, 3 radio and 2 packet services make 9 in all.
    EXPECT_EQ(kinds[ServiceKind::Tv], 4);
    EXPECT_EQ(kinds[ServiceKind::Radio], 3);
    EXPECT_EQ(kinds[ServiceKind::Packet], 2);

    ASSERT_NE(tpeg, nullptr);
    EXPECT_EQ(tpeg->kind, ServiceKind::Packet);
    EXPECT_EQ(tpeg->packetAddress, 1u);
    EXPECT_EQ(tpeg->bitRate, 64u);

    ASSERT_EQ(radios.size(), 3u);
    // Radios are collected in ensemble order. The first is expected to use charset 4 (UCS-2, read
    // big-endian) and the second charset 0 (read as CP949).
    const Service& ucs2 = *radios[0];
    const Service& cp949 = *radios[1];
    ASSERT_FALSE(ucs2.labels.empty());
    for (const DynamicLabel& l : ucs2.labels) EXPECT_EQ(l.charset, 4u);
    EXPECT_EQ(Ucs2Be(ucs2.labels[0].bytes), u"누리 FM 아침을 여는 음악");
    ASSERT_FALSE(cp949.labels.empty());
    for (const DynamicLabel& l : cp949.labels) EXPECT_EQ(l.charset, 0u);
    EXPECT_EQ(Text(cp949.labels[0].bytes), u"가람 음악 - 하루 종일 좋은 노래");

    std::set<std::pair<int, int>> slideSizes;
    int withSlides = 0;
    for (const Service* r : radios) {
        // The bool adds 1 for each radio that has slides.
        withSlides += !r->slides.empty();
        for (const Slide& s : r->slides) slideSizes.insert(JpegSize(s.jpeg));
    }
    EXPECT_EQ(withSlides, 2);
    // The set merges equal sizes, so slides of two sizes give exactly these two pairs.
    EXPECT_EQ(slideSizes, (std::set<std::pair<int, int>>{{320, 240}, {400, 300}}));
}

struct Stream {
    std::string caps;  // the stream's caps, as text
    // Only video streams fill width, height and fps. Audio leaves them 0, which the test uses to
    // tell the two apart.
    int width = 0, height = 0, fps = 0;
};

// What the discoverer finds in FILE, and how long it plays.
std::vector<Stream> Discover(const fs::path& file, GstClockTime& duration)
{
    // gst_init may be called again after the first call, so each helper can call it itself.
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstDiscoverer* discoverer = gst_discoverer_new(30 * GST_SECOND, &error);
    EXPECT_NE(discoverer, nullptr);
    if (discoverer == nullptr) return {};
    gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri, &error);
    g_free(uri);
    std::vector<Stream> streams;
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    if (error) g_error_free(error);
    if (info) {
        duration = gst_discoverer_info_get_duration(info);
        GList* list = gst_discoverer_info_get_stream_list(info);
        for (GList* l = list; l; l = l->next) {
            auto* s = static_cast<GstDiscovererStreamInfo*>(l->data);
            // Container entries are skipped, so only the elementary streams are returned.
            if (GST_IS_DISCOVERER_CONTAINER_INFO(s)) continue;
            Stream out;
            GstCaps* caps = gst_discoverer_stream_info_get_caps(s);
            gchar* text = gst_caps_to_string(caps);
            out.caps = text;
            g_free(text);
            gst_caps_unref(caps);
            if (GST_IS_DISCOVERER_VIDEO_INFO(s)) {
                auto* v = GST_DISCOVERER_VIDEO_INFO(s);
                out.width = static_cast<int>(gst_discoverer_video_info_get_width(v));
                out.height = static_cast<int>(gst_discoverer_video_info_get_height(v));
                const guint denominator = gst_discoverer_video_info_get_framerate_denom(v);
                // The frame rate is num / den in whole frames, so 15/1 gives 15. A zero
                // denominator gives 0.
                out.fps =
                    denominator ? static_cast<int>(gst_discoverer_video_info_get_framerate_num(v) / denominator) : 0;
            }
            streams.push_back(out);
        }
        gst_discoverer_stream_info_list_free(list);
        gst_discoverer_info_unref(info);
    }
    g_object_unref(discoverer);
    return streams;
}

// Where the last frame of the MPEG audio FILE ends. The radio files carry no length header, so
// the discoverer's figure for them is an estimate from the frames its parser has read when it
// asks, which may be none yet; every frame parsed to the end is no estimate.
GstClockTime AudioLength(const fs::path& file)
{
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    // Escaping quotes and backslashes lets the path sit inside the quoted location property.
    gchar* location = g_strescape(file.c_str(), nullptr);
    const std::string description =
        std::string("filesrc location=\"") + location + "\" ! mpegaudioparse ! fakesink name=sink sync=false";
    g_free(location);
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    if (error) g_error_free(error);
    if (!pipeline) return 0;
    GstClockTime end = 0;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    // The probe sees every buffer reaching the sink and keeps the largest PTS + duration in END.
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            if (GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DURATION_IS_VALID(buffer)) {
                auto* last = static_cast<GstClockTime*>(data);
                *last = std::max(*last, GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer));
            }
            return GST_PAD_PROBE_OK;
        },
        &end, nullptr);
    gst_object_unref(pad);
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // The wait above has no time limit, so the test hangs rather than passing early if neither end
    // of stream nor an error ever arrives.
    EXPECT_EQ(GST_MESSAGE_TYPE(message), GST_MESSAGE_EOS);
    gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return end;
}

TEST(DemoAir, TvIsH264AndAacInTsRadioIsMp3)
{
    struct Expected {
        const char* file;
        int width, height;
    };
    const Expected tv[] = {
        {"nuri_tv.ts", 320, 240}, {"nuri_drama.ts", 352, 288}, {"garam_tv.ts", 320, 240}, {"solbit_tv.ts", 320, 240}};
    for (const Expected& e : tv) {
        SCOPED_TRACE(e.file);
        GstClockTime duration = 0;
        const std::vector<Stream> streams = Discover(fs::path(OZ_DEMO_AIR_DIR) / e.file, duration);
        ASSERT_EQ(streams.size(), 2u);
        // The video stream is whichever of the two reports a width.
        const Stream& video = streams[0].width ? streams[0] : streams[1];
        const Stream& audio = streams[0].width ? streams[1] : streams[0];
        EXPECT_TRUE(video.caps.starts_with("video/x-h264")) << video.caps;
        EXPECT_EQ(video.width, e.width);
        EXPECT_EQ(video.height, e.height);
        EXPECT_EQ(video.fps, 15);
        // AAC is announced as audio/mpeg with mpegversion 4.
        EXPECT_TRUE(audio.caps.starts_with("audio/mpeg") && audio.caps.find("mpegversion=(int)4") != std::string::npos)
            << audio.caps;
        EXPECT_NEAR(static_cast<double>(duration) / GST_SECOND, 20.0, 0.5);
    }
    for (const char* file : {"nuri_fm.mp3", "garam_music.mp3", "solbit_radio.mp3"}) {
        SCOPED_TRACE(file);
        GstClockTime duration = 0;
        const std::vector<Stream> streams = Discover(fs::path(OZ_DEMO_AIR_DIR) / file, duration);
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_NE(streams[0].caps.find("layer=(int)3"), std::string::npos) << streams[0].caps;
        // The length is taken from the parsed frames, not from the discoverer's duration.
        EXPECT_NEAR(static_cast<double>(AudioLength(fs::path(OZ_DEMO_AIR_DIR) / file)) / GST_SECOND, 20.0, 0.5);
    }
}

}  // namespace
}  // namespace oz::air
