// The paging engine on fixed widths: layout, page edges, decoding and the index's limits.
#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "PagingCheck.h"

using namespace oz::text;

using namespace oz::text::testing;

namespace {

TEST(Paging, LayoutRule)
{
    WidthCache widths(FixedWidth);
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::u16string> lines;
    };
    const std::u16string fifty(50, u'a');  // exactly 500 px: fits
    const Case cases[] = {
        {"500 px fit", fifty, {fifty}},
        {"one more wraps", fifty + u"b", {fifty, u"b"}},
        {"CR ignored", u"a\r\nb\rc", {u"a", u"bc"}},
        {"LF ends lines, empty ones too", u"a\n\nb\n", {u"a", u"", u"b"}},
        {"wide char crossing", std::u16string(49, u'a') + u"가x", {std::u16string(49, u'a'), u"가x"}},
        {"surrogate pair kept whole",
         std::u16string(49, u'a') + u"\U0001F600",
         {std::u16string(49, u'a'), u"\U0001F600"}},
    };
    for (const Case& c : cases) EXPECT_EQ(LayLines(c.text, 100, widths), c.lines) << c.name;
    EXPECT_EQ(LayLines(u"a\nb\nc\nd", 2, widths).size(), 2u) << "at most the page's lines";
}

TEST(Paging, PageEdges)
{
    // 3 lines a page; 6 lines with a final LF: the last page is empty.
    const Bytes six = Repeat("line\n", 6);
    const Indexed exact = Index(six, 3);
    EXPECT_EQ(exact.index.pages, (std::vector<uint64_t>{0, 15, 30}));
    EXPECT_EQ(Page(six, exact, 2), u"");

    // A last line without LF shows.
    Bytes tail = Repeat("line\n", 3);
    tail += "end";
    const Indexed t = Index(tail, 3);
    ASSERT_EQ(t.index.pages.size(), 2u);
    EXPECT_EQ(Page(tail, t, 1), u"end");

    // A double-byte character crossing 500 px starts the next line; on a page's first line
    // the page starts at its lead byte. CP949 가 = B0 A1.
    Bytes wide = Repeat("a", 49);
    wide += "\xB0\xA1z";
    const Indexed w = Index(wide, 1, Detected{TextEncoding::Ansi, 0});
    EXPECT_EQ(w.index.pages, (std::vector<uint64_t>{0, 49}));
    EXPECT_EQ(Page(wide, w, 1), u"가z");
}

TEST(Paging, ZeroOrNegativeLinesCountAsOne)
{
    const Bytes text = "a\nb\nc";
    for (int lines : {0, -3}) EXPECT_EQ(Index(text, lines).index.pages, (std::vector<uint64_t>{0, 2, 4})) << lines;
}

TEST(Paging, PageNeverPassesTheByteCap)
{
    // Zero-width characters fill no line: the page ends by its bytes, before the character that
    // would pass the cap, and at a character's first byte (U+200B is E2 80 8B in UTF-8).
    const Bytes zw = Repeat("\xE2\x80\x8B", 5000);
    const Indexed ix = Index(zw, 10);
    ASSERT_EQ(ix.detected.encoding, TextEncoding::Utf8);
    EXPECT_EQ(ix.index.pages[1], 4092u - 4092u % 3);
    ExpectPagesWhole(zw, ix);

    // The long last page: narrow characters in one line, far beyond 2 x L x N bytes, read whole.
    Bytes narrow = Repeat("\x01", 3000);
    const Indexed n = Index(narrow, 1);
    ASSERT_EQ(n.index.pages.size(), 1u);
    EXPECT_EQ(Page(narrow, n, 0).size(), 3000u);
}

TEST(Paging, IllFormedBytesDecodeAlikeInIndexAndPage)
{
    struct Case {
        const char* name;
        Bytes bytes;
        Detected as;
        std::u16string page0;
    };
    const Case cases[] = {
        {"UTF-8 cut before LF", Bytes("\xE3\x81\n") += "x", {TextEncoding::Utf8, 0}, u"\uFFFD\nx"},
        {"UTF-8 overlong", "\xC0\xAFz", {TextEncoding::Utf8, 0}, u"\uFFFD\uFFFDz"},
        {"UTF-8 lone continuation", "\x80z", {TextEncoding::Utf8, 0}, u"\uFFFDz"},
        {"UTF-8 four bytes", "\xF0\x9F\x98\x80", {TextEncoding::Utf8, 0}, u"\U0001F600"},
        {"UTF-8 cut at the end", "ab\xF0\x9F", {TextEncoding::Utf8, 0}, u"ab\uFFFD"},
        {"CP949 pair and 똠", "\xB0\xA1\x8C\x63", {TextEncoding::Ansi, 0}, u"가똠"},
        {"CP949 0x80 and 0xFF", "\x80z\xFFz", {TextEncoding::Ansi, 0}, u"\uFFFDz\uFFFDz"},
        {"CP949 lead before LF", "\xB0\nz", {TextEncoding::Ansi, 0}, u"\uFFFD\nz"},
        {"CP949 lead at the end", "z\xB0", {TextEncoding::Ansi, 0}, u"z\uFFFD"},
        {"UTF-16 lone surrogate, odd byte", Bytes("\xFF\xFE\x00\xD8z\x00\x01"), {TextEncoding::Utf16Le, 2}, u"\uFFFDz"},
        {"UTF-16 BE pair", "\xFE\xFF\xD8\x3D\xDE\x00", {TextEncoding::Utf16Be, 2}, u"\U0001F600"},
        {"NUL ends an ANSI page", Bytes("ab\0cd"), {TextEncoding::Ansi, 0}, u"ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Indexed ix = Index(c.bytes, 5, c.as);
        EXPECT_EQ(Page(c.bytes, ix, 0), c.page0);
        ExpectPagesWhole(c.bytes, ix);
    }
}

TEST(Paging, PageOffsetsOnCharacterStartsAcrossBlocksAndCaps)
{
    // Multi-byte characters straddling the 64 KiB read blocks and every cap edge, in each
    // encoding, for several page sizes.
    Bytes utf8, cp949, utf16;
    utf16 += "\xFF\xFE";
    for (int i = 0; i < 30000; ++i) {
        utf8 += (i % 97 == 0) ? "\n" : (i % 5 == 0) ? "\xF0\x9F\x98\x80" : (i % 3 == 0) ? "a" : "\xEA\xB0\x80";
        cp949 += (i % 89 == 0) ? "\n" : (i % 4 == 0) ? "b" : "\xB0\xA1";
        utf16 += (i % 71 == 0) ? std::string_view("\n\0", 2) : (i % 6 == 0) ? "\x3D\xD8\x00\xDE" : "\x00\xAC";
    }
    for (int lines : {1, 7, 40}) {
        SCOPED_TRACE(lines);
        ExpectPagesWhole(utf8, Index(utf8, lines));
        ExpectPagesWhole(cp949, Index(cp949, lines));
        ExpectPagesWhole(utf16, Index(utf16, lines));
    }
}

TEST(Paging, StopAndProgress)
{
    const Bytes big = Repeat("some text on a line\n", 20000);
    WidthCache widths(FixedWidth);
    MemorySource source(big);
    std::vector<int> seen;
    IndexRequest request;
    request.linesPerPage = 10;
    request.progress = [&](int p) { seen.push_back(p); };
    const PageIndex full = BuildPageIndex(source, request, widths);
    EXPECT_TRUE(full.complete);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);

    std::atomic<bool> stop{true};
    request.stop = &stop;
    const PageIndex stopped = BuildPageIndex(source, request, widths);
    EXPECT_FALSE(stopped.complete);
    EXPECT_LT(stopped.pages.size(), full.pages.size());
}

TEST(Paging, ReadErrorEndsTheIndex)
{
    struct Failing : ByteSource {
        uint64_t Size() const override { return 1 << 20; }
        std::optional<size_t> Read(uint64_t offset, std::span<uint8_t> out) override
        {
            if (offset > 100000) return std::nullopt;
            std::fill(out.begin(), out.end(), uint8_t('\n'));
            return out.size();
        }
    } source;
    WidthCache widths(FixedWidth);
    IndexRequest request;
    const PageIndex ix = BuildPageIndex(source, request, widths);
    EXPECT_FALSE(ix.complete);
    EXPECT_FALSE(ReadPageText(source, TextEncoding::Ansi, {200000}, 0));
}

TEST(Paging, PageHoldingAnOffset)
{
    const std::vector<uint64_t> pages{0, 10, 20};
    EXPECT_EQ(PageHolding(pages, 0), 0u);
    EXPECT_EQ(PageHolding(pages, 19), 1u);
    EXPECT_EQ(PageHolding(pages, 500), 2u);
    EXPECT_EQ(PageHolding({5}, 2), 0u);
}

}  // namespace
