// The air's description: everything a good file says is read into the model as the tuner and the
// sources need it (labels as broadcast bytes); every bad file is refused at the line at fault.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "oz/air/air.h"

namespace oz::air {
namespace {

namespace fs = std::filesystem;

// Each test gets a new temporary folder that holds the files the descriptions name, and TearDown
// removes it. Paths in a description are resolved against this folder, so a test that needs a
// missing file simply names one that SetUp never writes.
class AirFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "oz-air-XXXXXX").string();
        // mkdtemp replaces the XXXXXX of the pattern in place, so afterwards the string holds the
        // created folder's name. A fatal assertion here ends SetUp, and gtest then skips the test
        // body.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        Write("tv.ts", "ts");
        Write("song.mp3", "mp3");
        Write("a.jpg", "\xFF\xD8\xFF\xD9");
        Write("tpeg.pkt", std::string(96, '\0'));
        // report.bin is exactly kFicReportBytes long and short.bin is one byte shorter; the "raw
        // report of the wrong size" case is refused on short.bin.
        Write("report.bin", std::string(kFicReportBytes, '\1'));
        Write("short.bin", std::string(kFicReportBytes - 1, '\1'));
        Write("huge.ts", "");
        // This file is one byte past kMaxMediaBytes, for the "media over 64 MiB" case.
        fs::resize_file(folder_ / "huge.ts", kMaxMediaBytes + 1);  // a hole: no room taken
    }
    void TearDown() override { fs::remove_all(folder_); }

    void Write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before the next line. Writing a name again truncates the old contents, as the
        // LoadAir test does with air.txt.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

    fs::path folder_;
};

constexpr const char* kHead = "[air]\nscan-time = 250\ninit-status = 0\n";

// Builds text at exact byte limits; n of 0 or less gives an empty string. Each 가 takes two bytes
// in charset 0 and in charset 4, as the expected bytes of "가A" below show.
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(AirFolder, EveryKeyIsReadIntoTheModel)
{
    // The text starts with a UTF-8 byte order mark and a comment line, mixes \r\n and \n endings,
    // writes init-status in hexadecimal, and quotes a label whose outer spaces must survive.
    const std::string text =
        "\xEF\xBB\xBF# the whole form\r\n"
        "[air]\r\nscan-time = 250\ninit-status = 0x7\n\n"
        "[ensemble 8A]\nlabel = 누리방송\nlevel = 55\nraw-report = report.bin\n"
        "[service]\nlabel = \" 누리 TV \"\nkind = tv\nid = 0xF1E00001\nsubchannel = 63\nbitrate = 544\n"
        "component = 1 0 63 24\ncomponent = 0 0 63 0\nmedia = tv.ts\nloop = no\n"
        "[service]\nlabel = 누리 FM\nkind = radio\nid = 4001\nsubchannel = 2\nbitrate = 128\nmedia = song.mp3\n"
        "dls = 0 4 가A\ndls = 1500 0 가A\ndls = 1500 0 \"  \"\ndls = 3000 0 " +
        Repeat("가", 96) +
        "\n"
        "slide = 2000 a.jpg\n"
        "[ensemble 13C]\nlabel = X\nlevel = 0\n"
        "[service]\nlabel = TPEG\nkind = packet\nid = 0xF1E00445\nsubchannel = 0\nbitrate = 64\n"
        "component = 3 0 0 5\nmedia = tpeg.pkt\naddress = 1023\nwait-index = 9\n";
    auto result = ParseAir(text, folder_);
    // The streamed message is evaluated only when the assertion fails, so std::get<LoadError> runs
    // only when the variant really holds a LoadError.
    ASSERT_TRUE(std::holds_alternative<Air>(result))
        << std::get<LoadError>(result).where << " " << std::get<LoadError>(result).message;
    const Air& air = std::get<Air>(result);
    EXPECT_EQ(air.folder, folder_);
    EXPECT_EQ(air.scanTimeMs, 250u);
    EXPECT_EQ(air.initStatus, 7u);
    ASSERT_EQ(air.ensembles.size(), 2u);

    const Ensemble& nuri = air.ensembles[0];
    EXPECT_EQ(nuri.block, *BlockIndexOfName("8A"));
    // Labels are stored as broadcast bytes in code page 949, not as the UTF-8 of the file.
    EXPECT_EQ(nuri.label, "\xB4\xA9\xB8\xAE\xB9\xE6\xBC\xDB");  // 누리방송 in 949
    EXPECT_EQ(nuri.level, 55);
    EXPECT_EQ(nuri.rawReport, folder_ / "report.bin");
    ASSERT_EQ(nuri.services.size(), 2u);

    const Service& tv = nuri.services[0];
    // The quotes are dropped and the spaces inside them are kept.
    EXPECT_EQ(tv.label, " \xB4\xA9\xB8\xAE TV ");
    EXPECT_EQ(tv.kind, ServiceKind::Tv);
    EXPECT_EQ(tv.id, 0xF1E00001u);
    EXPECT_EQ(tv.subchannel, 63);
    EXPECT_EQ(tv.bitRate, 544u);
    ASSERT_EQ(tv.components.size(), 2u);
    EXPECT_EQ(tv.components[0].tmId, 1);
    EXPECT_EQ(tv.components[0].subChId, 63);
    EXPECT_EQ(tv.components[0].dscTy, 24);
    EXPECT_EQ(tv.media, folder_ / "tv.ts");
    EXPECT_FALSE(tv.loops);
    EXPECT_FALSE(tv.waitIndex);

    const Service& fm = nuri.services[1];
    // The FM service has no loop key, so it loops by default; only "loop = no" on the TV service
    // turned looping off.
    EXPECT_TRUE(fm.loops);
    ASSERT_EQ(fm.labels.size(), 4u);
    EXPECT_EQ(fm.labels[0].atMs, 0u);
    // Charset 4 stores each UTF-16 unit with its high byte first: 가 is U+AC00 and A is U+0041.
    EXPECT_EQ(fm.labels[0].charset, 4u);
    // The explicit length of 4 is needed because the bytes contain zeros, which would end a plain
    // literal early.
    EXPECT_EQ(fm.labels[0].bytes, std::string("\xAC\x00\x00\x41", 4));
    EXPECT_EQ(fm.labels[1].atMs, 1500u);
    EXPECT_EQ(fm.labels[1].charset, 0u);
    // The literal is split because "\xA1A" would be read as a single hex escape that swallows the
    // A.
    EXPECT_EQ(fm.labels[1].bytes,
              "\xB0\xA1"
              "A");
    // A label of spaces only is accepted, as long as it is quoted.
    EXPECT_EQ(fm.labels[2].bytes, "  ");
    // 96 syllables at two bytes each make 192 bytes, which fills kDlsTextBytes exactly; one more
    // byte is refused in the bad cases. Two labels at 1500 ms show that equal times are allowed,
    // while a decreasing time is not.
    EXPECT_EQ(fm.labels[3].bytes.size(), kDlsTextBytes);
    ASSERT_EQ(fm.slides.size(), 1u);
    EXPECT_EQ(fm.slides[0].atMs, 2000u);
    EXPECT_EQ(fm.slides[0].jpeg, folder_ / "a.jpg");

    const Ensemble& last = air.ensembles[1];
    // 13C is the last block index, and 7A is index 0 in the LoadAir test.
    EXPECT_EQ(last.block, kBlockCount - 1);
    // An ensemble without a raw-report key gets an empty path.
    EXPECT_TRUE(last.rawReport.empty());
    // at(0) stops the test with an exception instead of reading past an empty list.
    const Service& tpeg = last.services.at(0);
    EXPECT_EQ(tpeg.kind, ServiceKind::Packet);
    EXPECT_EQ(tpeg.id, 0xF1E00445u);
    // 1023 is the top of the 1 to 1023 range that the "packet address 0" case refers to.
    EXPECT_EQ(tpeg.packetAddress, 1023u);
    EXPECT_EQ(tpeg.waitIndex, 9u);
}

// LoadAir reads air.txt from the folder, and on refusal its where gives that file's path and the
// line number.
TEST_F(AirFolder, LoadAirReadsTheFolderAndNamesTheFileOnRefusal)
{
    Write("air.txt", std::string(kHead) + "[ensemble 7A]\nlabel = A\nlevel = 10\n");
    auto good = LoadAir(folder_);
    ASSERT_TRUE(std::holds_alternative<Air>(good));
    EXPECT_EQ(std::get<Air>(good).ensembles.at(0).block, 0);

    Write("air.txt", std::string(kHead) + "[ensemble 7A]\nlabel = A\nlevel = 101\n");
    auto bad = LoadAir(folder_);
    ASSERT_TRUE(std::holds_alternative<LoadError>(bad));
    EXPECT_EQ(std::get<LoadError>(bad).where, (folder_ / "air.txt").string() + ":6");

    fs::remove(folder_ / "air.txt");
    // A folder without air.txt is refused, not loaded empty.
    EXPECT_TRUE(std::holds_alternative<LoadError>(LoadAir(folder_)));
}

// A service of each kind that the cases below start from.
const std::string kTv = "[service]\nlabel = TV\nkind = tv\nid = 1\nsubchannel = 1\nbitrate = 544\nmedia = tv.ts\n";
// A complete ensemble whose block 8A is the one the "second ensemble on a block" case repeats.
const std::string kEnsemble = "[ensemble 8A]\nlabel = A\nlevel = 50\n";

// Builds a complete service whose subchannel equals its id, so services with different ids never
// clash on id or subchannel. extra is appended after the media line.
std::string Service(int id, const std::string& extra = "", const std::string& kind = "radio",
                    const std::string& media = "song.mp3")
{
    return "[service]\nlabel = S" + std::to_string(id) + "\nkind = " + kind + "\nid = " + std::to_string(id) +
           "\nsubchannel = " + std::to_string(id) + "\nbitrate = 128\nmedia = " + media + "\n" + extra;
}

// Each case is a description after kHead whose faulty line starts with '!'.
struct BadCase {
    const char* name;
    std::string body;
    // Only a substring of the message is checked, so the wording around it may change.
    const char* says;  // a piece of the message
};

TEST_F(AirFolder, BadDescriptionsAreRefusedAtTheirLine)
{
    // Ten services reach the limit; the '!' falls on the eleventh service's header, where the
    // refusal is expected.
    std::string elevenServices = kEnsemble;
    for (int i = 1; i <= 10; ++i) elevenServices += Service(i);
    elevenServices += "!" + Service(11);
    // Twelve components fit, and the thirteenth is the marked line.
    std::string thirteenComponents = kEnsemble + Service(1);
    for (int i = 0; i < 12; ++i) thirteenComponents += "component = 0 0 1 0\n";
    thirteenComponents += "!component = 0 0 1 0\n";

    // clang-format off
    const BadCase cases[] = {
        {"17-byte label", "[ensemble 8A]\n!label = 가나다라마바사아B\nlevel = 50\n", "17 bytes"},
        {"16-byte label is the limit", "[ensemble 8A]\nlabel = 가나다라마바사아\n!level = 101\n", "0 to 100"},
        {"empty label", "[ensemble 8A]\n!label = \"\"\nlevel = 50\n", "empty"},
        {"label outside 949", "[ensemble 8A]\n!label = กข\nlevel = 50\n", "949"},
        {"11 services", elevenServices, "more than 10 services"},
        {"13 components", thirteenComponents, "more than 12 components"},
        {"subchannel 64", kEnsemble + "[service]\nlabel = S\nkind = tv\nid = 1\n!subchannel = 64\n", "0 to 63"},
        {"component subchannel 64", kEnsemble + Service(1) + "!component = 0 0 64 0\n", "SubChId"},
        {"TMId 4", kEnsemble + Service(1) + "!component = 4 0 1 0\n", "TMId"},
        {"short component", kEnsemble + Service(1) + "!component = 0 0 1\n", "DSCTy"},
        {"long component", kEnsemble + Service(1) + "!component = 0 0 1 0 0\n", "TMId ASCTy"},
        {"unknown block", "!" + std::string("[ensemble 14A]\nlabel = A\nlevel = 5\n"), "unknown block"},
        {"block D", "!" + std::string("[ensemble 7D]\nlabel = A\nlevel = 5\n"), "unknown block"},
        {"second ensemble on a block", kEnsemble + "!" + kEnsemble, "second ensemble"},
        {"missing media", kEnsemble + "[service]\nlabel = S\nkind = tv\nid = 1\nsubchannel = 1\nbitrate = 9\n"
                                      "!media = nowhere.ts\n", "missing file"},
        {"missing slide", kEnsemble + Service(1) + "!slide = 0 nowhere.jpg\n", "missing file"},
        {"media over 64 MiB", kEnsemble + "[service]\nkind = tv\n!media = huge.ts\n", "larger than 64 MiB"},
        {"raw report of the wrong size", "[ensemble 8A]\nlabel = A\nlevel = 1\n!raw-report = short.bin\n", "11872"},
        {"level 101", "[ensemble 8A]\nlabel = A\n!level = 101\n", "0 to 100"},
        {"level not a number", "[ensemble 8A]\nlabel = A\n!level = 5x\n", "not a number"},
        {"id past 32 bits", kEnsemble + "[service]\n!id = 0x100000000\n", "service id"},
        {"bit rate 0", kEnsemble + "[service]\n!bitrate = 0\n", "bit rate"},
        {"unknown kind", kEnsemble + "[service]\n!kind = data\n", "tv, radio or packet"},
        {"193-byte label text", kEnsemble + Service(1) + "!dls = 0 0 " + Repeat("가", 96) + "B\n", "193 bytes"},
        {"194-byte UCS-2 text", kEnsemble + Service(1) + "!dls = 0 4 " + Repeat("가", 97) + "\n", "194 bytes"},
        {"UCS-2 outside the BMP", kEnsemble + Service(1) + "!dls = 0 4 \U0001F600\n", "UCS-2"},
        {"charset 2", kEnsemble + Service(1) + "!dls = 0 2 x\n", "charset"},
        {"labels out of time", kEnsemble + Service(1) + "dls = 10 0 a\n!dls = 9 0 b\n", "by time"},
        {"slides out of time", kEnsemble + Service(1) + "slide = 10 a.jpg\n!slide = 9 a.jpg\n", "by time"},
        {"label text on TV", kEnsemble + Service(1, "!dls = 0 0 x\n", "tv", "tv.ts"), "radio"},
        {"address on radio", kEnsemble + Service(1, "!address = 1\n"), "packet"},
        {"packet without address", kEnsemble + "!" + Service(1, "", "packet", "tpeg.pkt"), "'address'"},
        {"packet address 0", kEnsemble + Service(1, "!address = 0\n", "packet", "tpeg.pkt"), "1 to 1023"},
        {"service without media", kEnsemble + "![service]\nlabel = S\nkind = tv\nid = 1\nsubchannel = 1\nbitrate = 9\n",
         "'media'"},
        {"ensemble without level", "![ensemble 8A]\nlabel = A\n", "'level'"},
        {"key given twice", "[ensemble 8A]\nlabel = A\n!label = B\n", "twice"},
        {"subchannel taken", kEnsemble + Service(1) + "[service]\nlabel = T\nkind = tv\nid = 2\n!subchannel = 1\n"
                                                     "bitrate = 9\nmedia = tv.ts\n", "taken"},
        {"service id taken", kEnsemble + kTv + "[service]\nlabel = T\nkind = tv\n!id = 1\nsubchannel = 2\n"
                                               "bitrate = 9\nmedia = tv.ts\n", "id 1"},
        {"service before an ensemble", "!" + kTv, "before any"},
        {"unknown section", "![ensembles 8A]\n", "unknown section"},
        {"unknown key", "[ensemble 8A]\n!colour = red\n", "unknown key"},
        {"no equals sign", "[ensemble 8A]\n!label A\n", "key = value"},
        {"unclosed header", "![ensemble 8A\n", "']'"},
        {"loop maybe", kEnsemble + "[service]\n!loop = maybe\n", "yes or no"},
        {"second air", "![air]\n", "second [air]"},
        {"not UTF-8", "[ensemble 8A]\n!label = \xB0\xA1\n", "UTF-8"},
    };
    // clang-format on
    for (const BadCase& c : cases) {
        // Names the case in any failure message, since every case runs in this one test.
        SCOPED_TRACE(c.name);
        // Lines of kHead, then the case's own up to the marked one.
        const size_t mark = c.body.find('!');
        ASSERT_NE(mark, std::string::npos);
        // For "[ensemble 8A]\n!label = …" there is one newline before the mark, so the expected
        // line is 4 + 1 = 5.
        const size_t line = 4 + static_cast<size_t>(std::count(c.body.begin(), c.body.begin() + mark, '\n'));
        std::string body = c.body;
        // The marker is removed before parsing, so the parser never sees it; only the first '!' in
        // a body counts.
        body.erase(mark, 1);
        auto result = ParseAir(kHead + body, folder_);
        ASSERT_TRUE(std::holds_alternative<LoadError>(result));
        const LoadError& error = std::get<LoadError>(result);
        // ParseAir is given only text, but it still reports errors against air.txt in the folder
        // it was given.
        EXPECT_EQ(error.where, (folder_ / "air.txt").string() + ":" + std::to_string(line)) << error.message;
        EXPECT_NE(error.message.find(c.says), std::string::npos) << error.message;
    }
}

TEST_F(AirFolder, AnAirNeedsItsOwnSectionAndKeys)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ":1"},
        {"[ensemble 8A]\nlabel = A\nlevel = 1\n", ":1"},
        {"label = A\n", ":1"},
        {"[air]\nscan-time = 1\n", ":1"},
        {"[air]\ninit-status = 0\nscan-time = 60001\n", ":3"},
    };
    for (const auto& [text, where] : cases) {
        auto result = ParseAir(text, folder_);
        ASSERT_TRUE(std::holds_alternative<LoadError>(result)) << text;
        EXPECT_TRUE(std::get<LoadError>(result).where.ends_with(where)) << text;
    }
}

}  // namespace
}  // namespace oz::air
