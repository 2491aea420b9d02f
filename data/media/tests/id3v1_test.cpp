/*
 * Checks MakeId3v1 and AppendId3v1 against exact bytes. A parameterised suite compares the 30-byte
 * title field, padding included, with expected code page 949 bytes. Another test checks the track,
 * genre and shortened comment. The last writes a temporary file, appends a record and reads it
 * back.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <string>

#include "id3v1.h"

namespace oz::data {
namespace {

// Builds the string from a pointer and a length, so embedded zero bytes stay in it and padding is
// compared too.
std::string Field(const std::array<unsigned char, 128>& record, size_t offset, size_t size)
{
    return std::string(reinterpret_cast<const char*>(record.data()) + offset, size);
}

struct TitleCase {
    const char* label;
    std::u16string title;
    std::string bytes;  // the field, zero padding included
};

class OzMediaId3v1Title : public ::testing::TestWithParam<TitleCase> {};

TEST_P(OzMediaId3v1Title, IsCodePage949CutAtAWholeCharacter)
{
    // All other texts are empty and the track is 0, so only the marker and the title field carry
    // data.
    const auto record = MakeId3v1(Id3v1Tag{GetParam().title, u"", u"", u"", u"", 0, 255});
    EXPECT_EQ(Field(record, 0, 3), "TAG");
    EXPECT_EQ(Field(record, 3, 30), GetParam().bytes);
}

const std::string kSiHeom = "\xBD\xC3\xC7\xE8";  // 시험
const std::string kGa = "\xB0\xA1";              // 가

std::string Repeat(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

// Traced case: "a" and 15 two-byte syllables use 1 + 14 × 2 = 29 bytes, since the fifteenth would
// reach 31, and one zero byte fills the last place. Forty "x" are cut at exactly 30 with no
// padding. The lambda names each case by its label.
INSTANTIATE_TEST_SUITE_P(
    Titles, OzMediaId3v1Title,
    ::testing::Values(TitleCase{"Short", u"시험", kSiHeom + std::string(26, '\0')},
                      // 똠 lies outside EUC-KR; code page 949 has it.
                      TitleCase{"Extended", u"똠", "\x8C\x63" + std::string(28, '\0')},
                      TitleCase{"FifteenSyllablesFit", std::u16string(15, u'가'), Repeat(kGa, 15)},
                      // Half of a sixteenth syllable is never written.
                      TitleCase{"SixteenthSyllableDropped", std::u16string(16, u'가'), Repeat(kGa, 15)},
                      TitleCase{"OddStartLeavesAGap", u"a" + std::u16string(15, u'가'),
                                "a" + Repeat(kGa, 14) + std::string(1, '\0')},
                      TitleCase{"LatinFillsTheField", std::u16string(40, u'x'), std::string(30, 'x')}),
    [](const ::testing::TestParamInfo<TitleCase>& param) { return param.param.label; });

TEST(OzMediaId3v1, TrackNumberTakesTheCommentsLastByte)
{
    // Track 7 lies in 1..255, so the forty "c" are cut at 28 bytes, byte 125 is zero and byte 126
    // holds 7. Genre 12 lands unchanged in byte 127.
    const auto withTrack = MakeId3v1(Id3v1Tag{u"", u"오즈", u"앨범", u"2024", std::u16string(40, u'c'), 7, 12});
    EXPECT_EQ(Field(withTrack, 33, 4), "\xBF\xC0\xC1\xEE");
    EXPECT_EQ(Field(withTrack, 93, 4), "2024");
    EXPECT_EQ(Field(withTrack, 97, 28), std::string(28, 'c'));
    EXPECT_EQ(withTrack[125], 0);
    EXPECT_EQ(withTrack[126], 7);
    EXPECT_EQ(withTrack[127], 12);
    // Track 0 keeps the full 30-byte comment.
    const auto withoutTrack = MakeId3v1(Id3v1Tag{u"", u"", u"", u"", std::u16string(40, u'c'), 0, 255});
    EXPECT_EQ(Field(withoutTrack, 97, 30), std::string(30, 'c'));
    EXPECT_EQ(withoutTrack[127], 255);
}

TEST(OzMediaId3v1, AppendKeepsTheFileAndAddsTheRecordAtItsEnd)
{
    // mkdtemp replaces the X's in place, so `pattern` becomes the new folder's path and is removed
    // at the end.
    std::string pattern = (std::filesystem::temp_directory_path() / "ozid3-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path file = std::filesystem::path(pattern) / "song.mp3";
    const std::string audio(1000, '\x55');
    std::ofstream(file, std::ios::binary) << audio;
    ASSERT_TRUE(AppendId3v1(file, Id3v1Tag{u"시험", u"", u"", u"", u"", 0, 255}));
    std::string all(std::filesystem::file_size(file), '\0');
    std::ifstream(file, std::ios::binary).read(all.data(), static_cast<std::streamsize>(all.size()));
    // 1000 bytes of audio plus the 128-byte record.
    ASSERT_EQ(all.size(), 1128u);
    EXPECT_EQ(all.substr(0, 1000), audio);
    // The marker and the four bytes of the two-syllable title that follows it at offset 3.
    EXPECT_EQ(all.substr(1000, 7), "TAG" + kSiHeom);
    std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace oz::data
