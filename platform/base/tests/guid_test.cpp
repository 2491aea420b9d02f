/*
 * Checks GUID parsing from braced hex text, printing back to narrow and wide text, compile-time
 * construction with oz::MakeGuid, and the refusal of malformed text.
 */
#include <gtest/gtest.h>

#include "ozbase.h"

namespace {

constexpr GUID kFilterGraph = oz::MakeGuid("{E436EBB3-524F-11CE-9F53-0020AF0BA770}");
// Data1, Data2 and Data3 hold the first three hex groups as numbers. Data4 holds the last two
// groups as eight bytes in text order.
static_assert(kFilterGraph.Data1 == 0xE436EBB3 && kFilterGraph.Data2 == 0x524F && kFilterGraph.Data3 == 0x11CE);
static_assert(kFilterGraph.Data4[0] == 0x9F && kFilterGraph.Data4[1] == 0x53 && kFilterGraph.Data4[7] == 0x70);

TEST(Guid, TextRoundTrip)
{
    for (const char* text : {"{327ABDA8-072B-11D3-9D7B-0000F81EF32E}", "{78766964-0000-0010-8000-00AA00389B71}",
                             "{00000000-0000-0000-0000-000000000000}", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"}) {
        const auto guid = oz::ParseGuid(std::string_view(text));
        ASSERT_TRUE(guid.has_value()) << text;
        // Printing uses upper-case hex inside braces, since each upper-case input comes back
        // unchanged.
        EXPECT_EQ(oz::GuidToNarrow(*guid), text);
        const std::u16string wide = oz::GuidToString(*guid);
        EXPECT_EQ(oz::ToUtf8(wide), text);
        EXPECT_EQ(oz::ParseGuid(std::u16string_view(wide)), guid);
    }
}

TEST(Guid, LowerCaseReadsTheSame)
{
    EXPECT_EQ(oz::ParseGuid(std::string_view("{e436ebb3-524f-11ce-9f53-0020af0ba770}")), kFilterGraph);
    EXPECT_NE(oz::ParseGuid(std::string_view("{E436EBB3-524F-11CE-9F53-0020AF0BA771}")), kFilterGraph);
}

TEST(Guid, MalformedTextIsRefused)
{
    // Each text breaks one rule: the braces, a group length, a dash position, a hex digit, or text
    // after the closing brace. The wide literal is split after \xFF41 because a hex escape would
    // swallow the digits that follow. Truncated to a byte, the unit 0xFF41 would be 0x41, 'A'.
    for (const char* text : {"", "E436EBB3-524F-11CE-9F53-0020AF0BA770", "{E436EBB3-524F-11CE-9F53-0020AF0BA770",
                             "{E436EBB3-524F-11CE-9F53-0020AF0BA77}", "{E436EBB3-524F-11CE-9F530020AF0BA770-}",
                             "{E436EBB3+524F-11CE-9F53-0020AF0BA770}", "{G436EBB3-524F-11CE-9F53-0020AF0BA770}",
                             "{E436EBB3-524F-11CE-9F53-0020AF0BA770}x", "{E436EBB3-524F-11CE-9F53-0020AF0BA7 0}"})
        EXPECT_FALSE(oz::ParseGuid(std::string_view(text)).has_value()) << text;
    // A non-ASCII unit must not alias a hex digit.
    EXPECT_FALSE(oz::ParseGuid(std::u16string_view(u"{\xFF41"
                                                   u"436EBB3-524F-11CE-9F53-0020AF0BA770}"))
                     .has_value());
}

}  // namespace
