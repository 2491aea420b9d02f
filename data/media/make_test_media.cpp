// Makes the unit's test media with GStreamer's own encoders: tones and test pictures, a few
// seconds each, in every format the players open (MP3, WMA, AVI, WMV, MPG); the MP3s get ID3v1
// tags with Korean titles in code page 949.
//
//   make_test_media OUTPUT-FOLDER
#include <gst/gst.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "id3v1.h"

namespace {

// 3 s of a 440 Hz tone, 44.1 kHz stereo (30 buffers of 0.1 s); the 10 s one feeds the benchmark.
#define OZ_TONE(buffers) OZ_TONE_FROM(buffers, "0")
#define OZ_TONE_FROM(buffers, offset) \
    "audiotestsrc wave=sine freq=440 volume=0.5 num-buffers=" buffers " samplesperbuffer=4410 timestamp-offset=" offset \
    " ! audio/x-raw,rate=44100,channels=2 ! "
// The video encoders start their timestamps 1000 hours on (room for decoding times before the
// first picture); asfmux writes timestamps as they come, so the sound of a WMV starts there too.
#define OZ_WMV_SOUND_OFFSET "3600000000000000"
// 3 s of colour bars, 320 x 240 at 25 pictures a second.
#define OZ_BARS \
    "videotestsrc pattern=smpte num-buffers=75 ! video/x-raw,width=320,height=240,framerate=25/1 ! videoconvert ! "

struct Medium {
    const char* name;
    const char* pipeline;  // ends in a filesink named "out"
    std::optional<oz::data::Id3v1Tag> tag;
};

const Medium kMedia[] = {
    {"tone.mp3", OZ_TONE("30") "lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink name=out",
     oz::data::Id3v1Tag{u"시험 신호음 라", u"오즈 유닛", u"똠방각하", u"2024", u"", 1, 255}},
    {"tone10s.mp3", OZ_TONE("100") "lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink name=out",
     oz::data::Id3v1Tag{u"긴 시험 신호음", u"오즈 유닛", u"", u"", u"", 0, 255}},
    {"tone.wma", OZ_TONE("30") "avenc_wmav2 bitrate=128000 ! asfmux ! filesink name=out", std::nullopt},
    {"bars.avi",
     OZ_BARS "avenc_mpeg4 bitrate=800000 ! avimux name=mux ! filesink name=out "
     OZ_TONE("30") "lamemp3enc target=bitrate bitrate=128 cbr=true ! mux.",
     std::nullopt},
    {"clip.wmv",
     OZ_BARS "avenc_wmv2 bitrate=800000 ! queue ! asfmux name=mux ! filesink name=out "
     OZ_TONE_FROM("30", OZ_WMV_SOUND_OFFSET) "avenc_wmav2 bitrate=128000 ! queue ! mux.",
     std::nullopt},
    {"clip.mpg",
     OZ_BARS "mpeg2enc format=0 bitrate=1000 ! mpegvideoparse ! avmux_mpeg name=mux ! filesink name=out "
     OZ_TONE("30") "avenc_mp2 bitrate=128000 ! mpegaudioparse ! mux.",
     std::nullopt},
};

bool RunToEnd(const char* description, const std::filesystem::path& output)
{
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description, &error);
    if (pipeline == nullptr || error != nullptr) {
        std::fprintf(stderr, "make_test_media: %s\n", error != nullptr ? error->message : "cannot build");
        if (error != nullptr) g_error_free(error);
        if (pipeline != nullptr) gst_object_unref(pipeline);
        return false;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_object_set(sink, "location", output.c_str(), nullptr);
    gst_object_unref(sink);

    bool ok = gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    if (ok) {
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, 120 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        ok = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
        if (message != nullptr && !ok) {
            GError* failure = nullptr;
            gst_message_parse_error(message, &failure, nullptr);
            std::fprintf(stderr, "make_test_media: %s\n", failure != nullptr ? failure->message : "error");
            if (failure != nullptr) g_error_free(failure);
        }
        if (message != nullptr) gst_message_unref(message);
        gst_object_unref(bus);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_media OUTPUT-FOLDER\n");
        return 2;
    }
    gst_init(&argc, &argv);
    const std::filesystem::path folder = argv[1];
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    for (const Medium& medium : kMedia) {
        // Written aside and renamed, so a failed run never leaves a half file behind.
        const std::filesystem::path target = folder / medium.name;
        const std::filesystem::path part = folder / (std::string(medium.name) + ".part");
        if (!RunToEnd(medium.pipeline, part) || (medium.tag && !oz::data::AppendId3v1(part, *medium.tag))) {
            std::fprintf(stderr, "make_test_media: %s failed\n", medium.name);
            std::filesystem::remove(part, code);
            return 1;
        }
        std::filesystem::rename(part, target, code);
        if (code) {
            std::fprintf(stderr, "make_test_media: %s: %s\n", medium.name, code.message().c_str());
            return 1;
        }
    }
    return 0;
}
