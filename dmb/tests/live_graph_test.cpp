// The receiver's live graph on a headless unit with the demo air and a manual clock, run by the
// owner program for its window as the DMB program runs it: the television picture at its
// rectangle, the new-format walk, labels, slides and signal notices.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "owner_fixture.h"
#include "oz/gdi/jpeg_decoder.h"
#include "ozkernel.h"
#include "wait_until.h"

namespace brodix_test {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using LiveGraph = OwnerFixture;

TEST_F(LiveGraph, TelevisionShowsAtTheVideoRectangleAndWalksTheNewFormatOnce)
{
    Play(u"누리 TV");
    // Away from the owner's corner, so that an offset counted twice would show: the picture
    // fills (200, 120)-(600, 360) and nothing else.
    Command(kOwnerVideo, Pair(200, 120), Pair(400, 240));
    ASSERT_TRUE(WaitLog("DMBRUN"));
    // The station's band at the top of the picture, inside the rectangle only.
    bool shown = false;
    for (int tries = 0; !shown && tries < 2000; ++tries) {
        Control().Idle();
        const auto screen = Control().Screenshot();
        shown = Near(screen.At(400, 120 + 240 / 6), 0xE0, 0x20, 0x20) && Near(screen.At(100, 120 + 240 / 6), 0, 0, 0) &&
                Near(screen.At(700, 120 + 240 / 6), 0, 0, 0) && Near(screen.At(400, 400), 0, 0, 0) &&
                Near(screen.At(400, 60), 0, 0, 0);
    }
    EXPECT_TRUE(shown);
    // The picture's size was announced once: parameter 19 read, the same two values set as 3,
    // and the graph runs again.
    Command(kOwnerParser);
    const std::string parser = Last("parser");
    const size_t now = parser.find("; now ");
    ASSERT_NE(now, std::string::npos) << parser;
    const size_t stateAt = parser.find("; state ");
    const std::string size = parser.substr(now + 6, stateAt - now - 6);
    EXPECT_EQ(parser, "parser; GetParameter 19; SetParameter 3 " + size + "; now " + size + "; state 0");
}

TEST_F(LiveGraph, RadioPostsEachNewLabelOnceAsTheAirHasIt)
{
    struct Case {
        const char16_t* channel;
        std::vector<std::pair<uint32_t, std::string>> labels;  // at the unit time since the tuning
    } cases[] = {
        {u"누리 FM", {{0, "누리 FM 아침을 여는 음악"}, {6000, "지금 나오는 곡: 봄날의 산책 - 누리 악단"}}},  // UCS-2
        {u"가람 음악", {{0, "가람 음악 - 하루 종일 좋은 노래"}, {8000, "신청곡은 문자로 보내 주세요"}}},     // CP949
    };
    size_t labels = 0;
    size_t runs = 0;
    for (const Case& c : cases) {
        Command(kOwnerStop);
        Play(c.channel);
        EXPECT_TRUE(WaitLog("DMBRUN", ++runs));  // posted at the start of a radio graph
        uint32_t now = 0;
        for (const auto& [at, text] : c.labels) {
            if (at > now) Control().ClockAdvance(at - now);
            now = at;
            ASSERT_TRUE(WaitLog("DMBDLS", ++labels)) << text;
            EXPECT_EQ(Last("DMBDLS"), "DMBDLS " + text);
        }
        // The same label again and again brings no notice.
        Control().ClockAdvance(1000);
        Control().Idle();
        EXPECT_EQ(Count("DMBDLS"), labels);
    }
}

TEST_F(LiveGraph, SlidesDecodeBottomUpAndACorruptOneKeepsTheLast)
{
    Play(u"누리 FM");
    ASSERT_TRUE(WaitLog("DMBSLS"));
    const std::string first = Last("DMBSLS");
    ASSERT_EQ(first.rfind("DMBSLS 1 24 ", 0), 0u) << first.substr(0, 40);

    // The air's picture decoded here: its bottom row is the slide's first, in B, G, R.
    const std::string file = ReadWhole(fs::path(OZ_DEMO_AIR_DIR) / "nuri_fm_1.jpg");
    auto decoder = oz::gdi::JpegDecoder::Open(std::as_bytes(std::span(file.data(), file.size())));
    ASSERT_TRUE(decoder);
    int width = 0, height = 0;
    ASSERT_TRUE(decoder->ReadHeader(width, height));
    decoder->SetOutput(oz::gdi::JpegOutput::Rgb24);
    std::vector<std::byte> rgb(230400);
    ASSERT_TRUE(decoder->Decode(rgb, 320, 240));
    std::vector<unsigned char> bottom(960);
    const auto* row = reinterpret_cast<const unsigned char*>(rgb.data()) + 239 * 960;
    for (size_t x = 0; x < 960; x += 3) {
        bottom[x] = row[x + 2];
        bottom[x + 1] = row[x + 1];
        bottom[x + 2] = row[x];
    }
    EXPECT_EQ(first, "DMBSLS 1 24 " + Hex(bottom.data(), bottom.size()));

    // A slide the decoder refuses leaves the last one: the owner still holds its pixels.
    const auto body = oz::kernel::HostPath(u"\\MotBody.dat");
    ASSERT_TRUE(body.has_value());
    Command(kOwnerStop);
    for (const std::string& bad : {file.substr(0, file.size() / 3), std::string(2000, 'x'), std::string()}) {
        std::ofstream(*body, std::ios::binary | std::ios::trunc) << bad;
        const size_t before = Count("DMBSLS");
        PostMessage(m_owner, RegisterWindowMessage(u"OZ:MSG:DMBSLS"), 0, 0);
        ASSERT_TRUE(WaitLog("DMBSLS", before + 1));
        EXPECT_EQ(Last("DMBSLS"), "DMBSLS 0 24 " + Hex(bottom.data(), bottom.size())) << bad.size();
    }
}

TEST_F(LiveGraph, WeakSignalPostsLowAfterTheThirdNoticeAndHighOnItsReturn)
{
    Play(u"누리 TV");
    ASSERT_TRUE(WaitLog("DMBRUN"));
    Signal(20);
    for (int second = 1; second <= 2; ++second) {
        Control().ClockAdvance(1000);
        Control().Idle();
        EXPECT_EQ(Count("DMBLOW"), 0u) << second;
    }
    Control().ClockAdvance(1000);
    EXPECT_TRUE(WaitLog("DMBLOW"));
    Signal(45);
    EXPECT_TRUE(WaitLog("DMBHIGH"));
    EXPECT_EQ(Count("DMBLOW"), 1u);
}

// A service that ends is played again at once; ending again within the restart period, it waits
// for the rest of the period on the unit clock instead of restarting in a loop. The owner's
// receiver runs no monitor thread: the wait must end by itself.
TEST_F(LiveGraph, AServiceThatEndsIsPlayedAgainAtMostOncePerPeriod)
{
    const auto loaded = m_unit->Unitctl({"air", "load", BRODIX_ENDING_AIR_DIR});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    // Each play of the tone is a sound of its own at the mixer, heard in real time.
    auto waitPlays = [&](size_t plays) {
        return oz::test::WaitUntil([&] { return Control().SoundsHeard().size() >= plays; },
                                   {.limit = std::chrono::seconds(30), .pause = std::chrono::milliseconds(20)});
    };
    Play(u"한번 FM");
    // The clock stands still from here on: the first end restarts at once, the second waits.
    ASSERT_TRUE(waitPlays(2));
    ASSERT_TRUE(WaitLog("restart waits"));
    EXPECT_EQ(Control().SoundsHeard().size(), 2u);
    Control().ClockAdvance(2000);  // the period between restarts
    EXPECT_TRUE(waitPlays(3));
}

}  // namespace
}  // namespace brodix_test
