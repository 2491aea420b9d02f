// Makes the demo air's media: for each TV service an animated station card (its Korean name and a
// colour band that tells the services apart on a screenshot) as an MPEG-2 TS of H.264 and AAC, for
// each radio service an MP3, and the radio slides as JPEG pictures with Korean headlines. Every
// loop is 20 s long. Pictures are drawn with the skin generator's canvas and text.
//
//   make_demo_air OUTPUT-FOLDER
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "canvas.h"
#include "files.h"
#include "shapes.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;
using oz::skins::Canvas;
using oz::skins::Rgb;

constexpr int kLoopSeconds = 20;
constexpr int kFramesPerSecond = 15;

struct Station {
    const char* file;
    std::u16string station;  // the ensemble's name
    std::u16string service;
    Rgb band;
    int width, height;
    int toneHz;
};

const Station kTv[] = {
    {"nuri_tv.ts", u"누리방송", u"누리 TV", 0xE02020, 320, 240, 440},
    {"nuri_drama.ts", u"누리방송", u"누리 드라마", 0xE0C000, 352, 288, 523},
    {"garam_tv.ts", u"가람 DMB", u"가람 TV", 0x20B040, 320, 240, 659},
    {"solbit_tv.ts", u"솔빛미디어", u"솔빛 TV", 0x2060E0, 320, 240, 784},
};

struct Radio {
    const char* file;
    int toneHz;
};
const Radio kRadio[] = {{"nuri_fm.mp3", 330}, {"garam_music.mp3", 392}, {"solbit_radio.mp3", 494}};

struct SlidePicture {
    const char* file;
    std::u16string headline;
    Rgb band;
    int width, height;
};
const SlidePicture kSlides[] = {
    {"nuri_fm_1.jpg", u"누리 FM 아침 음악", 0xE04080, 320, 240},
    {"nuri_fm_2.jpg", u"오늘의 날씨: 맑음", 0x40A0E0, 320, 240},
    {"garam_music_1.jpg", u"가람 음악 신청곡", 0x80C040, 400, 300},
    {"garam_music_2.jpg", u"이번 주 인기 노래", 0xC08040, 400, 300},
};

// Fills the half-open rectangle [x0, x1) × [y0, y1), clipped to the canvas, so callers may pass
// edges that fall outside the picture. An empty rectangle, or one wholly off the canvas, sets
// nothing.
void Fill(Canvas& canvas, int x0, int y0, int x1, int y1, Rgb colour)
{
    for (int y = std::max(y0, 0); y < std::min(y1, canvas.Height()); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, canvas.Width()); ++x) canvas.Set(x, y, colour);
}

// Renders TEXT into a coverage mask of at most w × h at the given size, then blends the colour
// onto the canvas through that mask, with the mask's top-left at (x, y).
void Text(Canvas& canvas, std::u16string_view text, int x, int y, int w, int h, int size, Rgb colour)
{
    oz::skins::TextLook look;
    look.size = size;
    const oz::skins::TextMask mask = oz::skins::RenderText(text, w, h, look);
    // The mask is row-major. The size_t casts keep the index row * width + col out of int
    // arithmetic.
    for (int row = 0; row < mask.height; ++row)
        for (int col = 0; col < mask.width; ++col)
            canvas.Cover(
                x + col, y + row, colour,
                mask.coverage[static_cast<size_t>(row) * static_cast<size_t>(mask.width) + static_cast<size_t>(col)]);
}

// The still part of a card: dark ground, the band across the top third, the names below it.
Canvas Card(const Station& s)
{
    Canvas card(s.width, s.height, 0x101418);
    // The band is a third of the height. For 240 rows that is 80, so the ensemble name starts at y
    // 88 and the service name at y 132.
    const int band = s.height / 3;
    Fill(card, 0, 0, s.width, band, s.band);
    Text(card, s.station, 0, band + 8, s.width, 40, 32, 0xFFFFFF);
    Text(card, s.service, 0, band + 52, s.width, 32, 24, 0xC0C8D0);
    return card;
}

// The moving part: a block sweeping along a track once a loop, and the seconds played.
void Animate(Canvas& frame, const Station& s, int index)
{
    // The track lies 40 px above the bottom and is 16 px high. On a 240-row card that is rows 200
    // to 215.
    const int track = s.height - 40;
    const int size = 16;
    // The block moves from x 0 at frame 0 toward width − size. On a 320-wide card the last frame,
    // 299, puts it at 304 × 299 / 300 = 302 (integer division).
    const int x = (s.width - size) * index / (kLoopSeconds * kFramesPerSecond);
    // The track is repainted every frame, so each frame shows the block in one place only.
    Fill(frame, 0, track, s.width, track + size, 0x30363C);
    Fill(frame, x, track, x + size, track + size, s.band);
    char clock[8];
    // Converts the frame index to whole seconds: frame 299 gives 299 / 15 = 19 and "00:19". Eight
    // chars hold "00:NN" and its terminator.
    std::snprintf(clock, sizeof clock, "00:%02d", index / kFramesPerSecond);
    // The clock text is ASCII, so each byte is widened on its own to a char16_t.
    const std::u16string text(clock, clock + std::strlen(clock));
    Text(frame, text, 0, track - 30, s.width, 24, 18, 0xFFFFFF);
}

// Parses a launch description, points the element named "out" at OUTPUT and starts the pipeline.
// On failure it frees what it holds and throws. On success the caller owns the pipeline and hands
// it to Finish.
GstElement* Build(const std::string& description, const fs::path& output)
{
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    // The parser can return a pipeline and also set an error. Both cases are treated as failure
    // here.
    if (pipeline == nullptr || error != nullptr) {
        const std::string message = error != nullptr ? error->message : "cannot build";
        if (error != nullptr) g_error_free(error);
        if (pipeline != nullptr) gst_object_unref(pipeline);
        throw std::runtime_error(message);
    }
    // Every description passed in must name its sink "out".
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_object_set(sink, "location", output.c_str(), nullptr);
    gst_object_unref(sink);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        gst_object_unref(pipeline);
        throw std::runtime_error("cannot start");
    }
    return pipeline;
}

// Takes ownership of PIPELINE. It waits up to 120 s for end of stream or an error, then stops and
// releases the pipeline, and only after that throws the error's text or "timed out".
void Finish(GstElement* pipeline)
{
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    std::string failure;
    if (message == nullptr) {
        failure = "timed out";
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        failure = error != nullptr ? error->message : "error";
        if (error != nullptr) g_error_free(error);
    }
    if (message != nullptr) gst_message_unref(message);
    gst_object_unref(bus);
    // The pipeline goes to the NULL state before its last reference is dropped.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (!failure.empty()) throw std::runtime_error(failure);
}

// 20 s of a tone, in buffers of 20 ms.
std::string Tone(int rate, int hz)
{
    // rate / 50 samples make a 20 ms buffer, for example 48000 / 50 = 960, and 20 × 50 = 1000
    // buffers make the 20 s. The trailing "! " lets the caller append an encoder.
    return "audiotestsrc wave=sine volume=0.3 freq=" + std::to_string(hz) +
           " samplesperbuffer=" + std::to_string(rate / 50) + " num-buffers=" + std::to_string(kLoopSeconds * 50) +
           " ! audio/x-raw,rate=" + std::to_string(rate) + ",channels=2 ! ";
}

// The video comes from an appsrc fed frame by frame and the audio from a test tone. Both go into
// the muxer named "mux", whose output is the file.
void MakeTv(const Station& s, const fs::path& output)
{
    // These caps must match the packed 3-byte RGB buffers filled below.
    const std::string caps = "video/x-raw,format=RGB,width=" + std::to_string(s.width) +
                             ",height=" + std::to_string(s.height) + ",framerate=" + std::to_string(kFramesPerSecond) +
                             "/1";
    // The tone branch starts after the filesink, and "mux." links its AAC stream into the same
    // muxer. key-int-max = 15 keeps key frames at most one second apart.
    GstElement* pipeline =
        Build("appsrc name=src format=time block=true caps=" + caps +
                  " ! videoconvert ! video/x-raw,format=I420 ! x264enc speed-preset=ultrafast bitrate=384 "
                  "key-int-max=" +
                  std::to_string(kFramesPerSecond) +
                  " ! video/x-h264,profile=constrained-baseline ! h264parse ! queue ! mpegtsmux name=mux ! filesink "
                  "name=out " +
                  Tone(48000, s.toneHz) + "voaacenc bitrate=96000 ! aacparse ! queue ! mux.",
              output);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    const Canvas card = Card(s);
    const int frames = kLoopSeconds * kFramesPerSecond;
    for (int i = 0; i < frames; ++i) {
        // Each frame starts from a fresh copy of the still card, so no earlier frame's block or
        // clock remains.
        Canvas frame = card;
        Animate(frame, s, i);
        // 3 bytes per pixel, so 320 × 240 gives 230400 bytes.
        const size_t bytes = static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 3;
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        uint8_t* out = map.data;
        // Rgb holds 0xRRGGBB, written out as the bytes R, G, B.
        for (const Rgb c : frame.Pixels()) {
            *out++ = static_cast<uint8_t>(c >> 16);
            *out++ = static_cast<uint8_t>(c >> 8);
            *out++ = static_cast<uint8_t>(c);
        }
        gst_buffer_unmap(buffer, &map);
        // Timestamps follow the frame index: frame 30 gets 30 / 15 = 2 s, and each frame lasts
        // 1/15 s.
        GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(static_cast<guint64>(i), GST_SECOND, kFramesPerSecond);
        GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, kFramesPerSecond);
        if (gst_app_src_push_buffer(GST_APP_SRC(src), buffer) != GST_FLOW_OK) break;  // the bus says why
    }
    // End of stream lets the muxer close the file. Finish then waits for that end of stream on the
    // bus.
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
    Finish(pipeline);
}

void MakeRadio(const Radio& r, const fs::path& output)
{
    // No video here: a 44.1 kHz tone goes straight into a constant-rate 128 kbit/s MP3 encoder.
    Finish(Build(Tone(44100, r.toneHz) + "lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink name=out", output));
}

void WriteFile(const fs::path& output, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The flush result also reflects a failed open or write, because the stream's fail state
    // persists.
    if (!out.flush()) throw std::runtime_error("cannot write");
}

void MakeSlide(const SlidePicture& s, const fs::path& output)
{
    // Light ground, the band across the top quarter, the headline below it, then a shape painted
    // in the band colour.
    Canvas picture(s.width, s.height, 0xF4F0E8);
    Fill(picture, 0, 0, s.width, s.height / 4, s.band);
    Text(picture, s.headline, 0, s.height / 4 + 20, s.width, 40, 28, 0x202020);
    oz::skins::FillShape(picture, oz::skins::Annulus({s.width * 8, s.height * 12}, s.height * 4, 0),
                         [&](int, int) { return s.band; });
    WriteFile(output, oz::skins::EncodeJpeg(picture));
}

// Written aside and renamed, so a failed run never leaves a half file behind.
template <typename Make>
void Produce(const fs::path& target, Make make)
{
    // The temporary name is the target with ".part" appended, for example nuri_tv.ts.part.
    const fs::path part = fs::path(target) += ".part";
    try {
        make(part);
        // The rename happens only after make returns without throwing.
        fs::rename(part, target);
    } catch (const std::exception& e) {
        std::error_code ignored;
        fs::remove(part, ignored);
        // The error is rethrown with the file name in front. main stops at the first failure.
        throw std::runtime_error(target.filename().string() + ": " + e.what());
    }
}

}  // namespace

// Returns 2 on wrong usage, 1 on any failure and 0 once every file is written.
int main(int argc, char** argv)
{
    try {
        if (argc != 2) {
            std::fprintf(stderr, "usage: make_demo_air OUTPUT-FOLDER\n");
            return 2;
        }
        // GStreamer must be initialised before Build parses any pipeline.
        gst_init(&argc, &argv);
        const fs::path folder = argv[1];
        fs::create_directories(folder);
        // Files are made in order: TV, then radio, then slides. A failure leaves the later ones
        // unmade.
        for (const Station& s : kTv) Produce(folder / s.file, [&](const fs::path& p) { MakeTv(s, p); });
        for (const Radio& r : kRadio) Produce(folder / r.file, [&](const fs::path& p) { MakeRadio(r, p); });
        for (const SlidePicture& s : kSlides) Produce(folder / s.file, [&](const fs::path& p) { MakeSlide(s, p); });
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_demo_air: %s\n", e.what());
        return 1;
    }
}
