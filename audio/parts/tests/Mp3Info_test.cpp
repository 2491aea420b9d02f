// CMp3Info over byte fixtures: headers of every version, the sync search's reach, a leading
// ID3v2 tag (skipped, or ignored when its size runs past the file), and ID3v1 text in code page 949.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Mp3Header.h"
#include "Mp3Info.h"

namespace {

using Bytes = std::vector<BYTE>;

// Builds four header bytes: FF, then a second byte with the 111 sync bits, the version at bits 4–3
// and the layer at bits 2–1, then the bitrate index in the high nibble and the rate index at bits
// 3–2. Header(3, 1, 9, 0) gives FF FA 90 00.
Bytes Header(int versionBits, int layerBits, int bitrateIndex, int rateIndex)
{
    return {0xFF, static_cast<BYTE>(0xE0 | versionBits << 3 | layerBits << 1),
            static_cast<BYTE>(bitrateIndex << 4 | rateIndex << 2), 0x00};
}

// Builds a 128-byte ID3v1 block: TAG, the title from offset 3 and the artist from offset 33, with
// every other byte zero. Callers keep each text within its 30 bytes.
Bytes Tag(const std::string& title, const std::string& artist)
{
    Bytes tag(128, 0);
    std::copy_n("TAG", 3, tag.begin());
    std::copy(title.begin(), title.end(), tag.begin() + 3);
    std::copy(artist.begin(), artist.end(), tag.begin() + 33);
    return tag;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Zeros(size_t n) { return Bytes(n, 0); }

// An ID3v2 header whose body is `size` bytes (sync-safe).
Bytes Id3v2(uint32_t size)
{
    // Version 4, revision 0 and no flags, then the size as four 7-bit groups, highest first: 12000
    // gives 00 00 5D 60.
    return {'I',
            'D',
            '3',
            4,
            0,
            0,
            static_cast<BYTE>(size >> 21 & 0x7F),
            static_cast<BYTE>(size >> 14 & 0x7F),
            static_cast<BYTE>(size >> 7 & 0x7F),
            static_cast<BYTE>(size & 0x7F)};
}

struct Expect {
    int bitrate, rate;
    DWORD flags;
};

// ReadBytes is expected to succeed on every fixture, even an empty one. What it found shows only
// in the bitrate, the rate and the flags.
void Check(const Bytes& file, Expect expect, const char* what)
{
    CMp3Info info(_T(""));
    EXPECT_TRUE(info.ReadBytes(file)) << what;
    EXPECT_EQ(info.GetBitrate(), expect.bitrate) << what;
    EXPECT_EQ(info.GetSampleRate(), expect.rate) << what;
    EXPECT_EQ(info.GetFlags(), expect.flags) << what;
}

TEST(Mp3InfoTest, FrameHeadersOfEveryVersionAndTheBadIndexes)
{
    constexpr DWORD H = CMp3Info::kHasHeader;
    Check(Header(3, 1, 9, 0), {128, 44100, H}, "MPEG-1 Layer III 128k 44.1k");
    Check(Header(2, 1, 9, 1), {80, 24000, H}, "MPEG-2 Layer III 80k 24k");
    Check(Header(0, 1, 9, 2), {80, 8000, H}, "MPEG-2.5 8k");
    Check(Header(0, 1, 4, 1), {32, 12000, H}, "MPEG-2.5 12k");
    Check(Header(2, 1, 5, 0), {40, 22050, H}, "MPEG-2 22.05k");
    Check(Header(3, 1, 1, 2), {32, 32000, H}, "MPEG-1 32k");
    Check(Header(3, 3, 14, 0), {448, 44100, H}, "MPEG-1 Layer I");
    Check(Header(3, 2, 14, 1), {384, 48000, H}, "MPEG-1 Layer II");
    Check(Header(2, 3, 14, 0), {256, 22050, H}, "MPEG-2 Layer I");
    // Bitrate index 0 (free format), index 15 and the reserved layer 0 each leave the bitrate at 0
    // but keep the rate and the header flag.
    Check(Header(3, 1, 0, 0), {0, 44100, H}, "free format: rate kept, header counted");
    Check(Header(3, 1, 15, 0), {0, 44100, H}, "bad index");
    Check(Header(3, 0, 9, 0), {0, 44100, H}, "reserved layer");
    // A reserved rate index 3 or version 1 makes the four bytes no header at all, so the rate and
    // the flags stay 0.
    Check(Header(3, 1, 9, 3), {0, 0, 0}, "reserved rate index: not counted");
    Check(Header(1, 1, 9, 0), {0, 0, 0}, "reserved version: not counted");
    Check({}, {0, 0, 0}, "empty file");
    Check({0xFF, 0xFB}, {0, 0, 0}, "a header cut short");
}

TEST(Mp3InfoTest, TheSyncSearchLooksAtTheFirst10001PositionsAfterAnId3v2Tag)
{
    constexpr DWORD H = CMp3Info::kHasHeader;
    // A header at offset 10000 is found and one at 10001 is not, so offsets 0 to 10000 are tried.
    Check(Join({Zeros(10000), Header(3, 1, 9, 0)}), {128, 44100, H}, "sync at the last position searched");
    Check(Join({Zeros(10001), Header(3, 1, 9, 0)}), {0, 0, 0}, "sync one byte further");
    // A tag of over 10 000 bytes holding FF Ex bytes: skipped, the frame behind it is found.
    Bytes body(12000, 0);
    // Each FF E3 pair every 50 bytes, with the zeros after it, would pass as a header if the
    // search began inside the tag.
    for (size_t i = 0; i < body.size(); i += 50) {
        body[i] = 0xFF;
        body[i + 1] = 0xE3;
    }
    // The tag spans 10 + 12000 bytes, which puts the frame at offset 12010. That is beyond a
    // 10000-byte reach from the file's start, so the frame is found only when the search begins
    // after the tag.
    Check(Join({Id3v2(12000), body, Header(2, 1, 9, 1)}), {80, 24000, H}, "ID3v2 tag skipped");
    // A size past the file's end is no tag: the search starts at 0 and meets the tag's FF E3 00 00
    // (MPEG-2.5 Layer III, 11025 Hz) instead of jumping past the end.
    const Bytes lying = Join({Id3v2(50000), body, Header(2, 1, 9, 1)});
    // The file is 12014 bytes long against a claimed 50000, so the length is 0.
    EXPECT_EQ(oz::audio::Id3v2Length(lying, lying.size()), 0u);
    // The first FF E3 is body[0] at offset 10. Its bitrate index 0 yields bitrate 0 with the
    // header flag set.
    Check(lying, {0, 11025, H}, "ID3v2 size past the end");
    Bytes footer = Id3v2(20);
    // Byte 5 holds the flags, and 0x10 announces a 10-byte footer, so the length is 10 + 20 + 10 =
    // 40.
    footer[5] = 0x10;
    EXPECT_EQ(oz::audio::Id3v2Length(footer, 100), 40u) << "header, body and footer";
    // Each size byte may carry only 7 bits, so 0x80 makes the whole length 0.
    footer[8] = 0x80;
    EXPECT_EQ(oz::audio::Id3v2Length(footer, 100), 0u) << "a size byte with its top bit set";
}

TEST(Mp3InfoTest, Id3v1TitleAndArtistInCodePage949)
{
    // Reads the bytes into a fresh info and returns it, ignoring ReadBytes' result.
    const auto read = [](const Bytes& file) {
        CMp3Info info(_T(""));
        info.ReadBytes(file);
        return info;
    };
    // "똠양꿍" (an extended syllable first) and "가수".
    const std::string ttom = "\x8C\x63\xBE\xE7\xB2\xE1";
    // The tag is the file's last 128 bytes, found behind a frame header and 200 zero bytes.
    const CMp3Info korean = read(Join({Header(3, 1, 9, 0), Zeros(200), Tag(ttom, "\xB0\xA1\xBC\xF6")}));
    EXPECT_EQ(std::u16string(korean.GetTitle()), u"똠양꿍");
    EXPECT_EQ(std::u16string(korean.GetArtist()), u"가수");
    EXPECT_EQ(korean.GetFlags(), DWORD{CMp3Info::kHasTag | CMp3Info::kHasHeader});

    // The ten zero bytes in front give no frame header. Both fields fill all 30 bytes, so the
    // reader has to stop at the field's end rather than at a zero.
    const CMp3Info full = read(Join({Zeros(10), Tag(std::string(30, 'T'), std::string(30, 'A'))}));
    EXPECT_EQ(std::u16string(full.GetTitle()), std::u16string(30, u'T')) << "30 bytes without a zero taken whole";
    EXPECT_EQ(std::u16string(full.GetArtist()), std::u16string(30, u'A')) << "and not run into the album";

    // The file is only the 128-byte tag. Text after the leading zero is not read, and with no
    // frame header only the tag flag is set.
    const CMp3Info empty = read(Tag(std::string("\0Hidden", 7), "x"));
    EXPECT_EQ(std::u16string(empty.GetTitle()), u"") << "a title starting with a zero byte";
    EXPECT_EQ(empty.GetFlags(), DWORD{CMp3Info::kHasTag});

    // The literal is split so that B is not taken into the \xFF escape as a further hex digit.
    const CMp3Info undefined =
        read(Tag("A\xFF\xFF"
                 "B",
                 ""));
    EXPECT_EQ(std::u16string(undefined.GetTitle()), u"A\uFFFD\uFFFDB") << "undefined bytes read as U+FFFD";

    Bytes shortFile = Tag("Title", "Artist");
    // 127 bytes: one short of a full ID3v1 block.
    shortFile.pop_back();
    EXPECT_EQ(read(shortFile).GetFlags(), 0u) << "under 128 bytes: no tag";
    Bytes notTag = Tag("Title", "");
    // A lowercase t breaks the TAG signature.
    notTag[0] = 't';
    EXPECT_EQ(read(notTag).GetFlags(), 0u);
}

// OZ_UNIT_ROOT points the reader's backslash paths at a temporary directory. The path used differs
// in case from the directory and file on disk, yet the file is still read, and GetPath keeps the
// path as written.
TEST(Mp3InfoTest, ReadsAFileOnTheUnitRootAndFailsOnlyWhenItCannotBeOpened)
{
    const char* tmp = std::getenv("TMPDIR");
    // Uses TMPDIR when it is set and not empty, else /tmp. mkdtemp replaces the six X's in place
    // through pattern.data().
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/oz-mp3info-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    ::setenv("OZ_UNIT_ROOT", root.c_str(), 1);
    std::filesystem::create_directories(root / "SDMMC Card" / "AUDIO");
    // Id3v2(300) and the 300 zeros form one 310-byte tag, so the MPEG-2 header sits right at
    // offset 310. The ID3v1 tag ends the file.
    const Bytes file = Join({Id3v2(300), Zeros(300), Header(2, 1, 9, 1), Zeros(5000), Tag("Song", "Band")});
    std::ofstream(root / "SDMMC Card" / "AUDIO" / "song.mp3", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    // Constructing with a path reads the file at once.
    CMp3Info info(_T("\\SDMMC Card\\audio\\SONG.mp3"));
    EXPECT_EQ(info.GetBitrate(), 80);
    EXPECT_EQ(info.GetSampleRate(), 24000);
    EXPECT_EQ(std::u16string(info.GetTitle()), u"Song");
    EXPECT_EQ(std::u16string(info.GetPath()), u"\\SDMMC Card\\audio\\SONG.mp3");

    // A failed Read clears what the earlier read found.
    EXPECT_FALSE(info.Read(_T("\\SDMMC Card\\AUDIO\\missing.mp3")));
    EXPECT_EQ(info.GetFlags(), 0u);
    EXPECT_TRUE(std::u16string(info.GetTitle()).empty()) << "the reset state";
    std::filesystem::remove_all(root);
}

TEST(Mp3InfoTest, ReverseBytes)
{
    // ReverseBytes reverses the given count of bytes in place.
    BYTE word[4] = {1, 2, 3, 4};
    CMp3Info::ReverseBytes(word, 4);
    EXPECT_EQ(std::vector<BYTE>(word, word + 4), (std::vector<BYTE>{4, 3, 2, 1}));
}

}  // namespace

// Every file the build makes for the player, read as the player reads it before it shows the
// bitrate and the rate: what each was encoded with, and nothing (the display's own defaults)
// where there is no MPEG frame to read.
TEST(Mp3InfoTest, EveryGeneratedFileGivesTheBitrateAndRateItWasMadeWith)
{
    ::setenv("OZ_UNIT_ROOT", OZ_TEST_MEDIA_DIR, 1);
    // Paths are under OZ_TEST_MEDIA_DIR. Files with no MPEG frame (the .wma, text and empty ones)
    // still read true but give 0 for both figures.
    struct Made {
        const char16_t* path;
        bool read;
        int bitrate, rate;
    } const made[] = {
        {u"\\tone.mp3", true, 128, 44100},
        {u"\\tone60s.mp3", true, 128, 44100},
        {u"\\AUDIO\\01 저음.mp3", true, 128, 44100},
        {u"\\AUDIO\\04 고음.mp3", true, 128, 44100},
        {u"\\AUDIO\\07 태그 없음.mp3", true, 128, 44100},
        {u"\\AUDIO\\모음\\08 모음 곡.mp3", true, 128, 44100},
        {u"\\formats\\mpeg1_32k.mp3", true, 128, 32000},
        {u"\\formats\\mpeg2_22k.mp3", true, 64, 22050},
        {u"\\formats\\mpeg2_24k.mp3", true, 64, 24000},
        {u"\\formats\\mpeg25_8k.mp3", true, 32, 8000},
        {u"\\formats\\mpeg25_11k.mp3", true, 32, 11025},
        {u"\\bad\\id3v2_big.mp3", true, 128, 44100},
        {u"\\bad\\id3v2_past_end.mp3", true, 128, 44100},
        {u"\\bad\\cut_mid_frame.mp3", true, 128, 44100},
        {u"\\AUDIO\\06 윈도우 미디어.wma", true, 0, 0},
        {u"\\bad\\text.mp3", true, 0, 0},
        {u"\\bad\\empty.mp3", true, 0, 0},
    };
    for (const Made& m : made) {
        // Puts the path, converted from UTF-16 to a narrow string, in each failure message.
        SCOPED_TRACE(std::string(std::filesystem::path(std::u16string(m.path)).string()));
        CMp3Info info(_T(""));
        // Read returns a BOOL, compared through != FALSE so that any nonzero value counts as
        // success.
        EXPECT_EQ(info.Read(m.path) != FALSE, m.read);
        EXPECT_EQ(info.GetBitrate(), m.bitrate);
        EXPECT_EQ(info.GetSampleRate(), m.rate);
    }
    ::unsetenv("OZ_UNIT_ROOT");
}
