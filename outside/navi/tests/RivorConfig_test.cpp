// Rivor.ini as the navigation program reads it: the load time, "never", and what a damaged file
// falls back to.
#include <gtest/gtest.h>

#include <utility>

#include "RivorConfig.h"

namespace {

using rivor::kDefaultLoadEndDelayMs;

TEST(RivorConfig, LoadEndDelayFromTheFileOrItsDefault)
{
    struct Case {
        const char* text;
        std::optional<uint32_t> delay;
        size_t problems;
    };
    // Each row gives a text, the delay it should yield and its number of problems; the quiet rows
    // show lower case, spaces and a trailing comment accepted, and sections or keys that do not
    // apply ignored.
    const Case cases[] = {
        {"", kDefaultLoadEndDelayMs, 0},
        {"[Rivor]\r\nLoadEndDelay=500\r\n", 500u, 0},
        {"[rivor]\nloadenddelay = 0 ; at once\n", 0u, 0},
        {"[Rivor]\nLoadEndDelay=NEVER\n", std::nullopt, 0},
        {"[Rivor]\nLoadEndDelay=never\nLoadEndDelay=700\n", 700u, 0},  // the last line holds
        {"[Other]\nLoadEndDelay=500\n", kDefaultLoadEndDelayMs, 0},    // another program's section
        {"LoadEndDelay=500\n", kDefaultLoadEndDelayMs, 0},             // before any section
        {"[Rivor\nLoadEndDelay=500\n", kDefaultLoadEndDelayMs, 0},     // a broken section line
        {"[Rivor]\n# LoadEndDelay=500\nSpeed=3\nnothing here\n", kDefaultLoadEndDelayMs, 0},
        {"[Rivor]\nLoadEndDelay=12abc\n", kDefaultLoadEndDelayMs, 1},
        {"[Rivor]\nLoadEndDelay=-5\n", kDefaultLoadEndDelayMs, 1},
        {"[Rivor]\nLoadEndDelay=\n", kDefaultLoadEndDelayMs, 1},
        {"[Rivor]\nLoadEndDelay=600001\n", kDefaultLoadEndDelayMs, 1},
        {"[Rivor]\nLoadEndDelay=99999999999999999999\n", kDefaultLoadEndDelayMs, 1},
        {"[Rivor]\nLoadEndDelay=never\nLoadEndDelay=soon\n", kDefaultLoadEndDelayMs, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const rivor::ParsedConfig parsed = rivor::ParseRivorConfig(c.text);
        EXPECT_EQ(parsed.config.loadEndDelayMs, c.delay);
        EXPECT_EQ(parsed.problems.size(), c.problems);
    }
    EXPECT_EQ(rivor::ParseRivorConfig("[Rivor]\n\nLoadEndDelay=x\n").problems.at(0).rfind("line 3: ", 0), 0u);
}

TEST(RivorConfig, HangOnTpegDataOnlyWhenSaidSo)
{
    // Each text maps to the expected flag and problem count; "1" is reported and reads as false.
    const std::pair<const char*, std::pair<bool, size_t>> cases[] = {
        {"", {false, 0}},
        {"[Rivor]\nHangOnTpegData=yes\n", {true, 0}},
        {"[rivor]\nhangontpegdata = YES ; at the first block\n", {true, 0}},
        {"[Rivor]\nHangOnTpegData=yes\nHangOnTpegData=no\n", {false, 0}},
        {"[Rivor]\nHangOnTpegData=1\n", {false, 1}},
        {"[Other]\nHangOnTpegData=yes\n", {false, 0}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const rivor::ParsedConfig parsed = rivor::ParseRivorConfig(text);
        EXPECT_EQ(parsed.config.hangOnTpegData, expected.first);
        EXPECT_EQ(parsed.problems.size(), expected.second);
        // None of these texts sets LoadEndDelay, so it keeps its default throughout.
        EXPECT_EQ(parsed.config.loadEndDelayMs, kDefaultLoadEndDelayMs);
    }
}

TEST(RivorConfig, BinaryGarbageReadsAsTheDefaults)
{
    std::string garbage;
    // 131 is odd, so each run of 256 steps gives every byte value once, newlines, '[', ']', '='
    // and comment signs included: sixteen runs in all.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131) % 256);
    // The tail adds a real [Rivor] section holding a lone "=", an empty key with an empty value,
    // then "[]", "[" and "]", none of which yields a delay.
    garbage += "\n[Rivor]\n=\n[]\n[\n]\n";
    EXPECT_EQ(rivor::ParseRivorConfig(garbage).config.loadEndDelayMs, kDefaultLoadEndDelayMs);
}

}  // namespace
