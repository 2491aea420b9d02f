// Makes the unit's test media with GStreamer's own encoders: tones and test pictures, a few
// seconds each, in every format the players open (MP3, WMA, AVI, WMV, MPG); the MP3s get ID3v1
// tags with Korean titles in code page 949. Beside them the audio player's set: the demo folder
// "AUDIO" (tones at the equaliser's band centres with Korean titles, a WMA, a subfolder, an
// untagged file), the MPEG versions and rates in "formats", and damaged files in "bad".
//
//   make_test_media OUTPUT-FOLDER
#include <gst/gst.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "id3v1.h"

namespace {

// 3 s of a 440 Hz tone, 44.1 kHz stereo (30 buffers of 0.1 s); the 10 s one feeds the benchmark.
#define OZ_TONE(buffers) OZ_TONE_FROM(buffers, "0")
#define OZ_TONE_FROM(buffers, offset)                                 \
    "audiotestsrc wave=sine freq=440 volume=0.5 num-buffers=" buffers \
    " samplesperbuffer=4410 timestamp-offset=" offset " ! audio/x-raw,rate=44100,channels=2 ! "
// The video encoders start their timestamps 1000 hours on (room for decoding times before the
// first picture); asfmux writes timestamps as they come, so the sound of a WMV starts there too.
#define OZ_WMV_SOUND_OFFSET "3600000000000000"
// 3 s of colour bars, 320 x 240 at 25 pictures a second.
#define OZ_BARS \
    "videotestsrc pattern=smpte num-buffers=75 ! video/x-raw,width=320,height=240,framerate=25/1 ! videoconvert ! "

// A steady tone of `seconds` at `rate`, raw, ready for an encoder.
#define OZ_AUDIO_TONE_RAW(freq, seconds, rate)                                                       \
    "audiotestsrc wave=sine freq=" freq " volume=0.5 num-buffers=" seconds " samplesperbuffer=" rate \
    " ! audio/x-raw,rate=" rate ",channels=2 ! "
// A steady tone of `seconds` (buffers of one second) at `freq` Hz, encoded as MP3 at the given rate and bitrate.
#define OZ_AUDIO_TONE(freq, seconds, rate, kbps)                                                     \
    "audiotestsrc wave=sine freq=" freq " volume=0.5 num-buffers=" seconds " samplesperbuffer=" rate \
    " ! audio/x-raw,rate=" rate ",channels=2 ! lamemp3enc target=bitrate bitrate=" kbps              \
    " cbr=true ! filesink name=out"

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
     OZ_BARS "avenc_mpeg4 bitrate=800000 ! avimux name=mux ! filesink name=out " OZ_TONE(
         "30") "lamemp3enc target=bitrate bitrate=128 cbr=true ! mux.",
     std::nullopt},
    {"clip.wmv",
     OZ_BARS "avenc_wmv2 bitrate=800000 ! queue ! asfmux name=mux ! filesink name=out " OZ_TONE_FROM(
         "30", OZ_WMV_SOUND_OFFSET) "avenc_wmav2 bitrate=128000 ! queue ! mux.",
     std::nullopt},
    // Larger than the 320 x 240 that the video window plays of a WMV without asking.
    {"cif.wmv",
     "videotestsrc pattern=smpte num-buffers=25 ! video/x-raw,width=352,height=288,framerate=25/1 ! videoconvert ! "
     "avenc_wmv2 bitrate=400000 ! asfmux ! filesink name=out",
     std::nullopt},
    {"clip.mpg",
     OZ_BARS "mpeg2enc format=0 bitrate=1000 ! mpegvideoparse ! avmux_mpeg name=mux ! filesink name=out " OZ_TONE(
         "30") "avenc_mp2 bitrate=128000 ! mpegaudioparse ! mux.",
     std::nullopt},
    // The audio player's demo folder, shipped as "\\SDMMC Card\\AUDIO\\".
    {"AUDIO/01 저음.mp3", OZ_AUDIO_TONE("105", "5", "44100", "128"),
     oz::data::Id3v1Tag{u"첫째 곡 저음 105", u"오즈 악단", u"시험 음반", u"2024", u"", 1, 255}},
    {"AUDIO/02 중저음.mp3", OZ_AUDIO_TONE("300", "5", "44100", "128"),
     oz::data::Id3v1Tag{u"둘째 곡 중저음 300", u"오즈 악단", u"시험 음반", u"2024", u"", 2, 255}},
    {"AUDIO/03 중음.mp3", OZ_AUDIO_TONE("850", "5", "44100", "128"),
     oz::data::Id3v1Tag{u"셋째 곡 중음 850", u"오즈 악단", u"시험 음반", u"2024", u"", 3, 255}},
    {"AUDIO/04 고음.mp3", OZ_AUDIO_TONE("2400", "5", "44100", "128"),
     oz::data::Id3v1Tag{u"넷째 곡 똠방 고음 2400", u"오즈 악단", u"시험 음반", u"2024", u"", 4, 255}},
    {"AUDIO/05 최고음.mp3", OZ_AUDIO_TONE("6900", "5", "44100", "128"),
     oz::data::Id3v1Tag{u"다섯째 곡 최고음 6900", u"오즈 악단", u"시험 음반", u"2024", u"", 5, 255}},
    {"AUDIO/06 윈도우 미디어.wma", OZ_TONE("30") "avenc_wmav2 bitrate=128000 ! asfmux ! filesink name=out",
     std::nullopt},
    {"AUDIO/07 태그 없음.mp3", OZ_AUDIO_TONE("440", "3", "44100", "128"), std::nullopt},
    {"AUDIO/모음/08 모음 곡.mp3", OZ_AUDIO_TONE("600", "3", "44100", "128"),
     oz::data::Id3v1Tag{u"모음 속 노래", u"오즈 악단", u"", u"", u"", 0, 255}},
    // Every MPEG version and its rates.
    {"formats/mpeg1_32k.mp3", OZ_AUDIO_TONE("440", "2", "32000", "128"), std::nullopt},
    {"formats/mpeg2_22k.mp3", OZ_AUDIO_TONE("440", "2", "22050", "64"), std::nullopt},
    {"formats/mpeg2_24k.mp3", OZ_AUDIO_TONE("440", "2", "24000", "64"), std::nullopt},
    {"formats/mpeg25_8k.mp3", OZ_AUDIO_TONE("440", "2", "8000", "32"), std::nullopt},
    {"formats/mpeg25_11k.mp3", OZ_AUDIO_TONE("440", "2", "11025", "32"), std::nullopt},
    // A minute for the player's benchmark.
    {"tone60s.mp3", OZ_AUDIO_TONE("440", "60", "44100", "128"), std::nullopt},
    // 2.9 s: a track whose end falls between two whole seconds.
    {"tone2_9s.mp3", OZ_TONE("29") "lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink name=out", std::nullopt},
    // 62 minutes, as small as MPEG audio goes: a track with hours.
    {"tone62min.mp3", OZ_AUDIO_TONE("440", "3720", "8000", "8"), std::nullopt},
    // The video player's demo folder, shipped as "\\SDMMC Card\\VIDEO\\": a minute of a moving
    // ball at a low rate (long enough to resume inside), with its subtitles beside it, and the
    // bars as WMV and MPG.
    {"VIDEO/도로 주행.avi",
     "videotestsrc pattern=ball num-buffers=600 ! video/x-raw,width=320,height=240,framerate=10/1 ! videoconvert ! "
     "avenc_mpeg4 bitrate=200000 ! avimux name=mux ! filesink name=out " OZ_AUDIO_TONE_RAW(
         "330", "60", "22050") "lamemp3enc target=bitrate bitrate=32 cbr=true ! mux.",
     std::nullopt},
    {"VIDEO/색 막대.wmv",
     OZ_BARS "avenc_wmv2 bitrate=800000 ! queue ! asfmux name=mux ! filesink name=out " OZ_TONE_FROM(
         "30", OZ_WMV_SOUND_OFFSET) "avenc_wmav2 bitrate=128000 ! queue ! mux.",
     std::nullopt},
    {"VIDEO/색 막대.mpg",
     OZ_BARS "mpeg2enc format=0 bitrate=1000 ! mpegvideoparse ! avmux_mpeg name=mux ! filesink name=out " OZ_TONE(
         "30") "avenc_mp2 bitrate=128000 ! mpegaudioparse ! mux.",
     std::nullopt},
};

// The demo clip's subtitles in code page 949: two lines, a blank ("&nbsp;") and a text tag of the
// other kind ("TL>").
constexpr char kDemoSubtitle[] =
    "<SAMI>\r\n<HEAD><TITLE>\xB5\xB5\xB7\xCE \xC1\xD6\xC7\xE0</TITLE></HEAD>\r\n<BODY>\r\n"
    "<SYNC Start=1000><P Class=KRCC>\xBE\xC8\xC0\xFC \xBF\xEE\xC0\xFC\xC7\xCF\xBC\xBC\xBF\xE4<br>"
    "\xB0\xF8\xC0\xCC \xB1\xBC\xB7\xAF\xB0\xA9\xB4\xCF\xB4\xD9\r\n"
    "<SYNC Start=5000><P Class=KRCC>&nbsp;\r\n"
    "<SYNC Start=8000><P Class=ENCC>Drive safely<br>the ball rolls on\r\n"
    "<SYNC Start=12000><P Class=KRCC>&nbsp;\r\n"
    "<SYNC Start=20000><P Class=KRCC>\xB0\xF8\xC0\xBA \xB8\xD8\xC3\xDF\xC1\xF6 \xBE\xCA\xBD\xC0\xB4\xCF\xB4\xD9\r\n"
    "<SYNC Start=26000><P Class=KRCC>&nbsp;\r\n"
    "</BODY>\r\n</SAMI>\r\n";

using Bytes = std::vector<unsigned char>;

Bytes ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An ID3v2.3 header announcing `size` bytes of tag (syncsafe), without the tag itself.
Bytes Id3v2Header(std::uint32_t size)
{
    return {'I',
            'D',
            '3',
            3,
            0,
            0,
            static_cast<unsigned char>((size >> 21) & 0x7F),
            static_cast<unsigned char>((size >> 14) & 0x7F),
            static_cast<unsigned char>((size >> 7) & 0x7F),
            static_cast<unsigned char>(size & 0x7F)};
}

// A raw ID3v1 record: the fields exactly as given, no code-page conversion, no terminators.
Bytes RawId3v1(const Bytes& title, const Bytes& artist)
{
    Bytes tag(128, 0);
    tag[0] = 'T';
    tag[1] = 'A';
    tag[2] = 'G';
    std::copy_n(title.begin(), std::min<std::size_t>(title.size(), 30), tag.begin() + 3);
    std::copy_n(artist.begin(), std::min<std::size_t>(artist.size(), 30), tag.begin() + 33);
    tag[127] = 255;
    return tag;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Damaged and odd files, made from a good MP3's bytes: every one must open without harm.
std::vector<std::pair<const char*, Bytes>> DamagedFiles(const Bytes& mp3)
{
    const Bytes frames(mp3.begin(), mp3.end() - 128);  // without its ID3v1 record
    Bytes bigTag = Id3v2Header(12000);
    for (int i = 0; i < 12000; ++i) bigTag.push_back(i % 2 == 0 ? 0xFF : static_cast<unsigned char>(0xE0 + i % 16));
    const Bytes letters(30, 'A');
    return {
        {"bad/id3v2_big.mp3", Join({bigTag, frames})},
        {"bad/id3v2_past_end.mp3", Join({Id3v2Header(0x0FFFFFFF), Bytes(frames.begin(), frames.begin() + 4000)})},
        {"bad/cut_mid_frame.mp3", Bytes(frames.begin(), frames.begin() + 1000)},
        {"bad/under_128.mp3", Bytes(frames.begin(), frames.begin() + 100)},
        {"bad/empty.mp3", Bytes()},
        {"bad/text.mp3",
         Bytes{'T', 'h', 'i', 's', ' ', 'i', 's', ' ', 'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c', '.', '\n'}},
        {"bad/no_zero_byte.mp3", Join({frames, RawId3v1(letters, letters)})},
        {"bad/undefined_cp949.mp3",
         Join({frames, RawId3v1(Bytes{0xC9, 0x41, 0xFF, 0xFE, 0x80, 'o', 'k'}, Bytes{0xA2, 0xE8})})},
        {"bad/title_zero_first.mp3", Join({frames, RawId3v1(Bytes{0, 'h', 'i', 'd', 'd', 'e', 'n'}, Bytes{'o', 'z'})})},
    };
}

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
        std::filesystem::create_directories(target.parent_path(), code);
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
    std::filesystem::create_directories(folder / "bad", code);
    for (const auto& [name, bytes] : DamagedFiles(ReadAll(folder / "tone.mp3"))) {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_test_media: %s failed\n", name);
            return 1;
        }
    }
    std::ofstream subtitle(folder / "VIDEO" / "도로 주행.smi", std::ios::binary | std::ios::trunc);
    subtitle << kDemoSubtitle;
    if (!subtitle) {
        std::fprintf(stderr, "make_test_media: the demo subtitle failed\n");
        return 1;
    }
    return 0;
}
