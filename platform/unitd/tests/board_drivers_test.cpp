// The board's drivers on their own: what each code does to the state, which inputs are refused
// (and leave the state alone), the overlay window's checks, and the mixer's gain and route.
#include <gtest/gtest.h>

#include <vector>

#include "board.h"
#include "board_drivers.h"
#include "board_mixer.h"
#include "oz/base/types.h"
#include "oz/unit/board_protocol.h"

namespace oz::unitd {
namespace {

// Packs each 32-bit word low byte first, four bytes a word, as the drivers read their requests.
// For example, Words({0x3FF}) gives FF 03 00 00.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (const uint32_t w : words) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    return bytes;
}

// Every driver is built on the one m_state. A request to any device therefore changes the state
// that the other drivers and the tests read.
class BoardDriversTest : public ::testing::Test {
protected:
    BoardDriversTest()
    {
        m_board.Add("TBT0:", std::make_unique<BoardLinesDriver>(m_state));
        m_board.Add("I2S1:", std::make_unique<CodecDriver>(m_state));
        m_board.Add("RMC0:", std::make_unique<RemoteSwitchDriver>(m_state));
        m_board.Add("VIP0:", std::make_unique<VideoInputDriver>(m_state));
        m_board.Add(unit::board::kDisplayDevice, std::make_unique<DisplayDriver>(m_state));
    }

    // The input is kept in m_input because some queries are answered in place. The test reads the
    // answer back out of m_input after the call. outputSize stays 0 unless an answer block is
    // wanted.
    DeviceAnswer Send(std::string_view device, uint32_t code, std::vector<uint8_t> input, uint32_t outputSize = 0)
    {
        m_input = std::move(input);
        return m_board.Request(1, device, code, m_input, outputSize);
    }

    BoardState m_state;
    Board m_board;
    std::vector<uint8_t> m_input;
};

TEST_F(BoardDriversTest, LineQueriesAreAnsweredInPlace)
{
    m_state.lines[kLineReverseGear] = 1;
    ASSERT_TRUE(Send("TBT0:", 0xE2002428, Words({93})).ok);
    EXPECT_EQ(m_input, Words({1}));
    ASSERT_TRUE(Send("TBT0:", 0xE2002428, Words({45})).ok);
    EXPECT_EQ(m_input, Words({1})) << "no card until the unit says there is one";
    // Code 0xE2002430 sets the named line, here 84, to 1.
    ASSERT_TRUE(Send("TBT0:", 0xE2002430, Words({84})).ok);
    EXPECT_EQ(m_state.Line(84), 1u);
    // The value 0xFFFF is written, then read back with 0xE2002440 as 0x3FF. The stored value is
    // held to ten bits.
    ASSERT_TRUE(Send("TBT0:", 0xE2002444, Words({0xFFFF})).ok);
    ASSERT_TRUE(Send("TBT0:", 0xE2002440, Words({0})).ok);
    EXPECT_EQ(m_input, Words({0x3FF}));
}

// Each refused request leaves the state as it was.
TEST_F(BoardDriversTest, BadRequestsAreRefusedWithoutEffect)
{
    // A copy is taken first so that, after all the refusals, the fields they could touch can be
    // compared with it.
    const BoardState before = m_state;
    const struct {
        const char* device;
        uint32_t code;
        std::vector<uint8_t> input;
        uint32_t error;
    } cases[] = {
        {"TBT0:", 0xE2002430, Words({93}), ERROR_ACCESS_DENIED},  // inputs follow the world
        {"TBT0:", 0xE2002430, Words({256}), ERROR_INVALID_PARAMETER},
        {"TBT0:", 0xE2002428, {1, 2}, ERROR_INVALID_PARAMETER},
        {"TBT0:", 0xE2002434, Words({256}), ERROR_INVALID_PARAMETER},
        {"TBT0:", 0xE2002404, Words({50000}), ERROR_INVALID_PARAMETER},
        {"TBT0:", 0xE2002499, {}, ERROR_INVALID_FUNCTION},
        {"I2S1:", 0xF0002010, Words({8, 1}), ERROR_INVALID_PARAMETER},
        {"I2S1:", 0xF000200C, Words({7, 1}), ERROR_INVALID_PARAMETER},
        {"I2S1:", 0xF0002010, Words({7}), ERROR_INVALID_PARAMETER},
        {"I2S1:", 0xF0002050, Words({0, 12}), ERROR_INVALID_PARAMETER},
        {"VIP0:", 0xE0032624, Words({2}), ERROR_INVALID_PARAMETER},
        {"VIP0:", 0xE0032640, Words({0x88}), ERROR_INVALID_PARAMETER},  // no room for the status
        {"DISPLAY", 0xE0042934, Words({0, 1, 3}), ERROR_INVALID_PARAMETER},
        {"DISPLAY", 0xE0042934, Words({4, 1, 1}), ERROR_INVALID_PARAMETER},
        {"DISPLAY", 0xE0042990, Words({0, 1, 0, 0, 330, 720, 480, 0, 1}), ERROR_INVALID_PARAMETER},  // not created
    };
    // All cases run against the same fixture, so any one that did change the state would show in
    // the checks after the loop. SCOPED_TRACE prints the code in decimal.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.code));
        const auto answer = Send(c.device, c.code, c.input);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.error, c.error);
    }
    EXPECT_EQ(m_state.lines, before.lines);
    EXPECT_EQ(m_state.backlight, before.backlight);
    EXPECT_EQ(m_state.codec.reg7, before.codec.reg7);
    EXPECT_EQ(m_state.display.enables, before.display.enables);
    // No request placed the overlay, so nothing is placed.
    EXPECT_FALSE(m_state.display.placed);
}

TEST_F(BoardDriversTest, TheOverlayIsPlacedOnlyAtTheSizeItWasCreatedWith)
{
    // Width 720 and height 150 go in the seventh and eighth words. The 48-byte answer carries the
    // new overlay's id.
    const auto create = Words({0, 0, 1, 0, 0, 0, 720, 150, 0, 0, 0, 0});
    const auto answer = Send("DISPLAY", 0xE0042998, create, 48);
    ASSERT_TRUE(answer.ok);
    ASSERT_EQ(answer.output.size(), 48u);
    // Only byte 32 of the answer is read, the id's low byte.
    const uint32_t id = answer.output[32];
    // A place with a width of 700 differs from the 720 the overlay was created with, so it is
    // refused. The next line names the wrong id and is refused too.
    EXPECT_FALSE(Send("DISPLAY", 0xE0042990, Words({0, id, 0, 0, 330, 700, 480, 0, 1})).ok);
    EXPECT_FALSE(Send("DISPLAY", 0xE0042990, Words({0, id + 1, 0, 0, 330, 720, 480, 0, 1})).ok);
    // The generation is saved so the check can show that a successful place raised it.
    const uint64_t generation = m_state.pictureGeneration;
    ASSERT_TRUE(Send("DISPLAY", 0xE0042990, Words({0, id, 0, 0, 330, 720, 480, 0, 1})).ok);
    ASSERT_TRUE(m_state.display.placed);
    EXPECT_EQ(m_state.display.placed->top, 330);
    EXPECT_GT(m_state.pictureGeneration, generation) << "the picture must be composed again";
    // The screen holds 800 by 480, so a width of 801 fails at creation.
    EXPECT_FALSE(Send("DISPLAY", 0xE0042998, Words({0, 0, 1, 0, 0, 0, 801, 10, 0, 0, 0, 0}), 48).ok);
}

// Corners and sizes at the ends of the 32-bit range: a window the screen has no room for is
// refused, whichever way its corners wrap; one the screen holds is kept in order.
TEST_F(BoardDriversTest, ExtremeOverlayRectanglesAreRefused)
{
    // These are the bit patterns of the smallest and largest signed 32-bit values, held unsigned.
    constexpr uint32_t kMin = 0x80000000;
    constexpr uint32_t kMax = 0x7FFFFFFF;
    const auto create = [&](uint32_t width, uint32_t height) {
        return Send("DISPLAY", 0xE0042998, Words({0, 0, 1, 0, 0, 0, width, height, 0, 0, 0, 0}), 48).ok;
    };
    // 0u - 720 wraps to the pattern of -720. Its size is 720, so it is accepted, while kMin and
    // kMax sizes are not.
    const struct {
        uint32_t width, height;
        bool ok;
    } sizes[] = {
        {720, 150, true}, {800, 480, true}, {0u - 720, 0u - 150, true}, {801, 1, false},  {1, 481, false},
        {kMin, 1, false}, {1, kMin, false}, {kMin, kMin, false},        {kMax, 1, false}, {0, 150, false},
        {720, 0, false},
    };
    for (const auto& c : sizes) EXPECT_EQ(create(c.width, c.height), c.ok) << c.width << " x " << c.height;

    // The rows below all name overlay 1 and are checked against this 720 by 150 size.
    ASSERT_TRUE(create(720, 150));
    const struct {
        uint32_t left, top, right, bottom;
        bool ok;
    } places[] = {
        {0, 330, 720, 480, true},
        {720, 480, 0, 330, true},                 // the wrong way round: put in order
        {kMax - 100, 0, kMin + 619, 150, false},  // wraps to 720 in 32 bits
        {kMin, 0, kMax, 150, false},
        {0, kMax, 720, kMin, false},
        {kMax, kMax, kMin, kMin, false},
        {kMax - 720, kMax - 150, kMax, kMax, true},  // far off the screen, but of its size
        {kMin, kMin, kMin + 720, kMin + 150, true},
    };
    for (const auto& c : places) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " - " + std::to_string(c.right) + "," +
                     std::to_string(c.bottom));
        // Cleared before each row so that has_value reflects that row's answer alone.
        m_state.display.placed.reset();
        EXPECT_EQ(Send("DISPLAY", 0xE0042990, Words({0, 1, 0, c.left, c.top, c.right, c.bottom, 0, 1})).ok, c.ok);
        ASSERT_EQ(m_state.display.placed.has_value(), c.ok);
        if (!c.ok) continue;
        // Whichever way the corners came, a kept window has left at or before right. For example,
        // kMax - 720 to kMax gives a width of exactly 720.
        EXPECT_LE(m_state.display.placed->left, m_state.display.placed->right);
        EXPECT_EQ(m_state.display.placed->Width(), 720);
        EXPECT_EQ(m_state.display.placed->Height(), 150);
    }
}

TEST_F(BoardDriversTest, TheMixerFollowsTheCodecState)
{
    // The mixer reads m_state whenever it needs it. Changing reg7 or the lines below needs no call
    // to the mixer.
    Mixer mixer(m_state);
    std::vector<uint8_t> pcm;
    // Three samples go in as 16-bit little-endian. The loudest magnitude is 20000.
    for (const int16_t s : {1000, -20000, 5}) {
        pcm.push_back(static_cast<uint8_t>(s & 0xFF));
        pcm.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    const auto peak = [&](uint64_t stream) {
        mixer.ClearHeard();
        EXPECT_EQ(mixer.Write(stream, 22050, 1, "s", pcm), 0u);
        bool dropped = false;
        const auto heard = mixer.Heard(dropped);
        // ~0u stands for "nothing heard", so it cannot be taken for a peak of 0.
        return heard.empty() ? ~0u : heard.back().peak;
    };
    m_state.codec.reg7 = 0;
    EXPECT_EQ(peak(1), 20000u);
    EXPECT_EQ(mixer.Route(), "speaker");
    m_state.lines[kLineEarphonePath] = 1;
    EXPECT_EQ(mixer.Route(), "earphone");
    m_state.codec.reg7 = 0x0400;  // 4 steps of 1.5 dB
    // Four steps of 1.5 dB is -6 dB. 20000 × 10^(-6/20) ≈ 10023.7, which rounds to 10024.
    EXPECT_EQ(peak(2), 10024u);
    m_state.codec.reg7 = 0x1F00;
    EXPECT_EQ(peak(3), 0u);
    m_state.codec.reg7 = 0;
    // Each switch is set to its silencing value in turn, mute to 1 and the enables to 0, then
    // restored. This shows that each one alone silences the output.
    for (uint32_t* off : {&m_state.remoteEnable, &m_state.outputEnable, &m_state.outputEnable2, &m_state.codec.mute}) {
        const uint32_t was = *off;
        *off = off == &m_state.codec.mute ? 1 : 0;
        EXPECT_EQ(peak(4), 0u);
        EXPECT_EQ(mixer.Route(), "silent");
        *off = was;
    }
    // Three channels and a rate of 100 are refused. With two channels, the three samples are 6
    // bytes, a frame and a half.
    EXPECT_EQ(mixer.Write(5, 22050, 3, "s", pcm), static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(mixer.Write(5, 100, 1, "s", pcm), static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(mixer.Write(5, 22050, 2, "s", pcm), static_cast<uint32_t>(ERROR_INVALID_PARAMETER)) << "half a frame";
}

TEST_F(BoardDriversTest, BuffersOfOneStreamAreOneSound)
{
    Mixer mixer(m_state);
    // 400 bytes of two-channel 16-bit PCM is 100 frames. Two writes on stream 1 therefore make one
    // sound of 200 frames.
    const std::vector<uint8_t> pcm(400, 0);
    mixer.Write(1, 8000, 2, "a", pcm);
    mixer.Write(1, 8000, 2, "a", pcm);
    mixer.Write(2, 8000, 2, "b", pcm);
    // Starts as true so the check shows that Heard set it to false.
    bool dropped = true;
    const auto heard = mixer.Heard(dropped);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].frames, 200u);
    EXPECT_FALSE(dropped);
}

}  // namespace
}  // namespace oz::unitd
