// Detection and paging over the sample texts: every file is read as its encoding says, pages
// start after a byte-order mark, and even random bytes index and decode whole.
#include <fstream>
#include <iterator>

#include "PagingCheck.h"

using namespace oz::text;
using namespace oz::text::testing;

namespace {

// Reads a sample file whole, in binary mode. A file that is missing fails the test and leaves the
// bytes empty.
Bytes Sample(const char* name)
{
    // OZ_TEXT_SAMPLES_DIR is supplied by the build.
    std::ifstream in(std::string(OZ_TEXT_SAMPLES_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    Bytes bytes;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return bytes;
}

TEST(Encodings, SampleTexts)
{
    struct Case {
        const char* file;
        TextEncoding encoding;
        // The expected first page offset: 2 after a UTF-16 byte-order mark, 3 after a UTF-8 one,
        // otherwise 0.
        uint64_t start;
        // Only this prefix of page 0 is compared, so long samples need not be listed in full.
        std::u16string beginsWith;
    };
    const Case cases[] = {
        {"utf16le.txt", TextEncoding::Utf16Le, 2, u"가나다"},
        {"utf16be.txt", TextEncoding::Utf16Be, 2, u"가나다"},
        {"utf16le_odd.txt", TextEncoding::Utf16Le, 2, u"가나다"},
        {"utf8.txt", TextEncoding::Utf8, 0, u"사계절"},
        {"utf8_bom.txt", TextEncoding::Utf8, 3, u"사계절"},
        // 40 ASCII bytes before the first Korean one: still UTF-8.
        {"utf8_ascii40.txt", TextEncoding::Utf8, 0, u"AAAA"},
        {"utf8_4byte.txt", TextEncoding::Utf8, 0, u"이모지 \U0001F600"},
        {"cp949.txt", TextEncoding::Ansi, 0, u"가사계절"},
        {"cp949_edges.txt", TextEncoding::Ansi, 0, u"가가"},
        {"utf8_edges.txt", TextEncoding::Utf8, 0, u"가가"},
        {"utf8_edges4.txt", TextEncoding::Utf8, 0, u"\U0001F600"},
        {"lines_lf.txt", TextEncoding::Ansi, 0, u"line 0\n"},
        {"no_final_lf.txt", TextEncoding::Ansi, 0, u"line 0\n"},
        {"nul_mid.txt", TextEncoding::Ansi, 0, u"before NUL\n"},
        {"long_line.txt", TextEncoding::Ansi, 0, u"xxx"},
        {"zero_width.txt", TextEncoding::Utf8, 3, u"\u200B\u200B"},
        {"bad_utf8.txt", TextEncoding::Ansi, 0, u""},
        {"bad_cp949.txt", TextEncoding::Ansi, 0, u"가 \uFFFD \uFFFD"},
        {"random.txt", TextEncoding::Ansi, 0, u""},
        {"empty.txt", TextEncoding::Ansi, 0, u""},
        {"one_byte.txt", TextEncoding::Ansi, 0, u"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes bytes = Sample(c.file);
        // Each sample is indexed at one line per page, which gives many page edges, and at fifteen
        // lines per page.
        for (int lines : {1, 15}) {
            const Indexed ix = Index(bytes, lines);
            EXPECT_EQ(ix.detected.encoding, c.encoding);
            EXPECT_EQ(ix.detected.start, c.start);
            ASSERT_FALSE(ix.index.pages.empty());
            // The first page must begin exactly at the detected start.
            EXPECT_EQ(ix.index.pages[0], c.start);
            EXPECT_TRUE(ix.index.complete);
            EXPECT_EQ(Page(bytes, ix, 0).substr(0, c.beginsWith.size()), c.beginsWith);
            // Checks every page edge and every page's decoded text against a plain decode of the
            // whole file.
            ExpectPagesWhole(bytes, ix);
        }
    }
}

TEST(Encodings, DetectionLooksPastTheFirstBytes)
{
    // UTF-8 only from the head: a multi-byte sequence and no ill-formed one in the first 64 KiB.
    Bytes late = Repeat("a", 60000);
    // The only non-ASCII bytes come after 60000 ASCII ones, which is still within the first 64
    // KiB.
    late += "\xEA\xB0\x80";
    EXPECT_TRUE(IsUtf8Text(late));
    Bytes mixed = late;
    // Appending bytes that are ill-formed in UTF-8 must turn the verdict to false.
    mixed += "\xB0\xA1";  // CP949 after UTF-8: ill-formed
    EXPECT_FALSE(IsUtf8Text(mixed));
    EXPECT_FALSE(IsUtf8Text(Repeat("a", 100))) << "plain ASCII is no proof";
    // An incomplete sequence at the very end of the sample is not counted as a fault.
    EXPECT_TRUE(IsUtf8Text(Bytes("\xEA\xB0\x80\xEA\xB0"))) << "a sequence cut by the sample's end is no fault";
    EXPECT_TRUE(IsUtf8Text(Bytes("\xEF\xBF\xBD"))) << "U+FFFD written out is well formed";
}

}  // namespace
