/*
 * Checks oz::Format against tables of expected text for the wide and narrow versions, first in the
 * C locale and then under a locale whose decimal point is a comma. The tables are functions, so
 * each Format call runs when CheckTables asks for it, under whatever locale is then active.
 * Further tests pin the Windows-style buffer calls: what swprintf, wsprintf and _snwprintf write,
 * return and leave untouched. They also cover va_list forwarding, arguments that point into the
 * output, and an oversized width.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "ozbase.h"

namespace {

// ---- Tables ---------------------------------------------------------------------------------

struct WideCase {
    std::u16string expected;
    std::u16string actual;
    // Source line of the table entry, printed on failure so that a mismatch names its case.
    int line;
};

struct NarrowCase {
    std::string expected;
    std::string actual;
    int line;
};

// The remaining arguments, format first, go to oz::Format. __LINE__ expands where the macro is
// used, so it records the table entry's line.
#define WIDE(expected, ...) \
    WideCase { expected, oz::Format(__VA_ARGS__), __LINE__ }
#define NARROW(expected, ...) \
    NarrowCase { expected, oz::Format(__VA_ARGS__), __LINE__ }

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

// The formats the programs use, each with typical arguments.
std::vector<WideCase> DeviceFormats()
{
    // Each entry is a format the programs use. %I64u reads a 64-bit argument, and "%.f" rounds
    // 42.7 to 43 with no decimal point.
    return {
        WIDE(u"채널:1.500000,-2.250000,0.000000,42.333333,a,,7", u"%s:%f,%f,%f,%f,%s,%s,%i", u"채널", 1.5, -2.25, 0.0,
             127.0 / 3, u"a", u"", 7),
        WIDE(u",1,-2,3,4,x,y,z,0,끝", u",%d,%d,%d,%d,%s,%s,%s,%d,%s", 1, -2, 3, 4, u"x", u"y", u"z", 0, u"끝"),
        WIDE(u"800 X 480       5000000000 KB", u"%d X %d       %I64u KB", 800, 480, 5000000000ULL),
        WIDE(u"1:02:03", u"%01d:%02d:%02d", 1, 2, 3),
        WIDE(u"12:34:56", u"%01d:%02d:%02d", 12, 34, 56),
        WIDE(u"05:07", u"%02d:%02d", 5, 7),
        WIDE(u"096 Kbps", u"%03d Kbps", 96),
        WIDE(u"1411 Kbps", u"%03d Kbps", 1411),
        WIDE(u" / 44 Khz", u" / %02d Khz", 44),
        WIDE(u" / 08 Khz", u" / %02d Khz", 8),
        WIDE(u"43%", u"%.f%%", 42.7),
        WIDE(u"0%", u"%.f%%", 0.0),
        WIDE(u"  5%", u"%3d%%", 5),
        WIDE(u"100%", u"%3d%%", 100),
        WIDE(u"87.5 MHZ", u"%.1f MHZ", 87.5),
        WIDE(u"93.1 MHZ", u"%.1f MHZ", 93.1),
        WIDE(u"1.02 Q5", u"%d.%d%d Q5", 1, 0, 2),
        WIDE(u"512MB / 1024MB", u"%dMB / %dMB", 512, 1024),
        WIDE(u"사진 IMG_01.jpg 2024-3-9 07:05", u"%s %s %d-%d-%d %02d:%02d", u"사진", u"IMG_01.jpg", 2024, 3, 9, 7, 5),
        WIDE(u"0MB", u"%dMB", 0),
        WIDE(u"1;0;AVI", u"%d;%d;%s", 1, 0, u"AVI"),
        WIDE(u"\\StringFileInfo\\041204B0\\FileVersion", u"\\StringFileInfo\\%04X%04X\\%s", 0x0412, 0x04B0,
             u"FileVersion"),
        WIDE(u"Calc Exception(L=12): ", u"Calc Exception(L=%d): ", 12),
        WIDE(u"0A", u"%02X", 0xA),
        WIDE(u"FF", u"%02X", 255),
        WIDE(u"1FF", u"%02X", 0x1FF),
        WIDE(u"BEEF", u"%04X", 0xBEEF),
        WIDE(u"00FF", u"%04X", 0xFF),
    };
}

// Covers each conversion the formatter supports, with its flags, widths, precisions and length
// prefixes. The %g cases show the switch to exponent form below 1e-4 and once the decimal exponent
// reaches the precision of 6, as with 1234567.
std::vector<WideCase> Conversions()
{
    // %p pads with zeros to two hex digits per pointer byte, so the expected width depends on the
    // build.
    const std::u16string pointer = sizeof(void*) == 8 ? u"0000000000001234" : u"00001234";
    // A zero with precision 0 prints nothing, and in "%#06x" the width counts the 0x prefix. l is
    // 32 bits, and h keeps 70000 − 65536 = 4464. A negative '*' width left-justifies, while a
    // negative '*' precision counts as none. In wide output %c and %lc take a wide character and
    // %C a narrow one, and %S and %hs take narrow text. %.1S yields nothing because one byte would
    // split the first character. Null strings print "(null)", %.f rounds ties to even and %05f
    // pads infinity with spaces. Unknown conversions, %n included, are copied as text without
    // taking an argument.
    return {
        // Integers: flags, width, precision.
        WIDE(u"   42|42   |00042", u"%5d|%-5d|%05d", 42, 42, 42),
        WIDE(u"+5  5 -5", u"%+d % d %+d", 5, 5, -5),
        WIDE(u"-0042", u"%05d", -42),
        WIDE(u"007| -007|  007", u"%.3d|%5.3d|%05.3d", 7, -7, 7),
        WIDE(u"[]", u"[%.0d]", 0),
        WIDE(u"-2147483648 2147483647", u"%d %i", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()),
        WIDE(u"ff FF 0xff 0XFF 0", u"%x %X %#x %#X %#x", 255, 255, 255, 255, 0),
        WIDE(u"10 010 0", u"%o %#o %#o", 8, 8, 0),
        WIDE(u"4294967295", u"%u", -1),
        WIDE(u"0x00ff", u"%#06x", 255),
        // Lengths: l is 32 bits, h a short, ll and I64 64 bits.
        WIDE(u"-5 4294967295 7fffffff", u"%ld %lu %lx", LONG{-5}, DWORD{0xFFFFFFFF}, LONG{0x7FFFFFFF}),
        WIDE(u"4464 65535", u"%hd %hu", 70000, -1),
        WIDE(u"-9223372036854775808 -1 1234567890 5", u"%lld %I64d %I64x %I32d", std::numeric_limits<long long>::min(),
             -1LL, 0x1234567890ULL, 5),
        WIDE(u"18446744073709551615 7", u"%I64u %d", ~0ULL, 7),
        // '*' for width and precision.
        WIDE(u"   7|7   |007", u"%*d|%-*d|%.*d", 4, 7, 4, 7, 3, 7),
        WIDE(u"7   |", u"%*d|", -4, 7),
        WIDE(u"7", u"%.*d", -1, 7),
        WIDE(u"  abc", u"%*s", 5, u"abc"),
        // Characters and text.
        WIDE(u"가ab", u"%c%c%C", u'가', 'a', 'b'),
        WIDE(u"가", u"%lc", u'가'),
        WIDE(u"abc|        한글|ab    |ab", u"%s|%10s|%-6s|%.2s", u"abc", u"한글", u"ab", u"abcdef"),
        WIDE(u"똠|똠|abc", u"%S|%hs|%ls", "\x8C\x63", "\x8C\x63", u"abc"),
        WIDE(u"[]|[가b]", u"[%.1S]|[%.3S]",
             "\xB0\xA1"
             "b",
             "\xB0\xA1"
             "b"),
        WIDE(u"(null)|(null)", u"%s|%S", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
        WIDE(u"점수: 90점", u"점수: %d점", 90),
        // Floating point.
        WIDE(u"0.100000", u"%f", 0.1),
        WIDE(u"2.67", u"%.2f", 2.675),  // just below 2.675 in binary
        WIDE(u"0|2|2", u"%.f|%.f|%.f", 0.5, 1.5, 2.5),
        WIDE(u"    -3.142", u"%10.3f", -3.14159),
        WIDE(u"2.0       |", u"%-10.1f|", 2.0),
        WIDE(u"-000001.50", u"%010.2f", -1.5),
        WIDE(u"+0.0 -0.0", u"%+.1f %.1f", 0.0, -0.0),
        WIDE(u"3.", u"%#.0f", 3.0),
        WIDE(u"100000000000000000000.000000", u"%f", 1e20),
        WIDE(u"1.234568e+04|1.200000E-04|5e+10", u"%e|%E|%.0e", 12345.678, 0.00012, 5e10),
        WIDE(u"0.0001|1e-05|123456|1.23457e+06|100|1E-10|0", u"%g|%g|%g|%g|%g|%G|%g", 0.0001, 0.00001, 123456.0,
             1234567.0, 100.0, 1e-10, 0.0),
        WIDE(u"1.00000|3.14|0.5", u"%#g|%.3g|%g", 1.0, 3.14159, 0.5),
        WIDE(u"inf -INF   nan   inf", u"%f %F %5f %05f", kInf, -kInf, kNan, kInf),
        // The rest.
        WIDE(pointer, u"%p", reinterpret_cast<void*>(uintptr_t{0x1234})),
        WIDE(u"100%", u"100%%"),
        WIDE(u"50%", u"50%"),
        WIDE(u"%y|%n|%I16d|5", u"%y|%n|%I16d|%d", 5),
        WIDE(u"", static_cast<const char16_t*>(nullptr)),
    };
}

std::vector<NarrowCase> NarrowConversions()
{
    // Narrow output mirrors the wide rules the other way round: %S and %ls take wide text, and %C
    // takes a wide character. %.3s of four bytes yields only two, so the output stops before a
    // character that would not fit.
    return {
        NARROW("a=5", "%s=%d", "a", 5),
        NARROW("1.500000", "%f", 1.5),
        NARROW("-0.333333", "%f", -1.0 / 3),
        NARROW("\x8C\x63|abc", "%S|%ls", u"똠", u"abc"),
        NARROW("x\xB0\xA1", "%c%C", 'x', u'가'),
        NARROW("\xB0\xA1", "%.3s", "\xB0\xA1\xB3\xAA"),
        NARROW("  2.5|0x1f", "%5.1f|%#x", 2.5, 31),
        NARROW("(null)", "%s", static_cast<const char*>(nullptr)),
        NARROW("ERROR: Common\\common line 42: ", "ERROR: %s line %d: ", "Common\\common", 42),
    };
}

void CheckTables()
{
    using Table = std::vector<WideCase> (*)();
    // Both wide tables are built inside the loop, so their Format calls run under the current
    // locale. Comparing UTF-8 copies prints a mismatch as readable text.
    for (Table table : {&DeviceFormats, &Conversions}) {
        for (const WideCase& c : table())
            EXPECT_EQ(oz::ToUtf8(c.actual), oz::ToUtf8(c.expected)) << "case at line " << c.line;
    }
    for (const NarrowCase& c : NarrowConversions()) EXPECT_EQ(c.actual, c.expected) << "case at line " << c.line;
}

TEST(Format, Table) { CheckTables(); }

// A locale whose decimal point is ',' must change nothing. Uses an installed German locale, the
// one the build made, or builds one in a private folder when the machine has the locale sources.
class FormatUnderCommaLocale : public ::testing::Test {
protected:
    // Tries, in order, a locale already installed, one built into OZ_COMMA_LOCALE_DIR, and one
    // compiled by localedef into a fresh temporary folder. LOCPATH points setlocale at the folder
    // that holds the built locale.
    void SetUp() override
    {
        if (!Activate() && std::filesystem::exists(OZ_COMMA_LOCALE_DIR "/de_DE.UTF-8")) {
            setenv("LOCPATH", OZ_COMMA_LOCALE_DIR, 1);
            Activate();
        }
        if (!Activate()) {
            char dir[] = "/tmp/ozbase-locale-XXXXXX";
            if (mkdtemp(dir)) {
                m_dir = dir;
                const std::string command = "localedef -i de_DE -f UTF-8 " + m_dir + "/de_DE.UTF-8 >/dev/null 2>&1";
                // A nonnegative result from std::system only shows that the shell ran, so the
                // existence check is what shows that localedef produced the locale.
                if (std::system(command.c_str()) >= 0 && std::filesystem::exists(m_dir + "/de_DE.UTF-8")) {
                    setenv("LOCPATH", m_dir.c_str(), 1);
                    Activate();
                }
            }
        }
        // The C library's own output decides. Unless it prints 1.5 as "1,5", no comma locale is
        // active, and the test is skipped rather than run in the C locale.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        if (std::string(probe) != "1,5") GTEST_SKIP() << "no locale with a decimal comma on this machine";
    }

    void TearDown() override
    {
        // Later tests expect the C locale, so it is restored. The temporary folder is then
        // removed, with errors ignored.
        std::setlocale(LC_ALL, "C");
        if (!m_dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_dir, ignored);
        }
    }

    // The first name setlocale accepts wins; fr_FR also uses a decimal comma.
    static bool Activate()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
            if (std::setlocale(LC_ALL, name)) return true;
        return false;
    }

    std::string m_dir;
};

// The same tables must give identical text under the comma locale.
TEST_F(FormatUnderCommaLocale, Table) { CheckTables(); }

TEST_F(FormatUnderCommaLocale, NumberReading)
{
    char16_t* end = nullptr;
    const char16_t* text = u"3.75,1";
    // wcstod reads the point as the decimal point regardless of locale and stops at the comma,
    // consuming four units.
    EXPECT_DOUBLE_EQ(wcstod(text, &end), 3.75);
    EXPECT_EQ(end, text + 4);
}

// ---- The device's calls ---------------------------------------------------------------------

TEST(Format, SwprintfWritesTheTerminatorAndReturnsTheLength)
{
    WCHAR buffer[32];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // This swprintf takes no buffer size. It returns the length without the terminator, writes the
    // terminator at index 5 and leaves index 6 as filled.
    EXPECT_EQ(swprintf(buffer, u"%02d:%02d", 3, 4), 5);
    EXPECT_EQ(std::u16string(buffer), u"03:04");
    EXPECT_EQ(buffer[6], u'#');
    EXPECT_EQ(wsprintf(buffer, u"%s", u"한국"), 2);
    EXPECT_EQ(std::u16string(buffer), u"한국");
}

TEST(Format, WsprintfStopsAt1024Units)
{
    const std::u16string longText(2000, u'x');
    std::vector<WCHAR> buffer(2100, u'#');
    // Output stops at 1023 units, with a terminator at index 1023. Index 1024 keeps the fill, and
    // the return value is the cut length.
    EXPECT_EQ(wsprintf(buffer.data(), u"%s", longText.c_str()), 1023);
    EXPECT_EQ(buffer[1022], u'x');
    EXPECT_EQ(buffer[1023], 0);
    EXPECT_EQ(buffer[1024], u'#');
}

TEST(Format, SnwprintfLimits)
{
    struct Case {
        size_t count;
        int result;
        std::u16string written;  // what the buffer holds afterwards (first count + 1 units)
    };
    // When the text fits with room for a terminator, the terminator is written. When the text
    // fills count exactly, the result is its length and no terminator follows. When it is longer,
    // count units are written and -1 is returned, and count 0 writes nothing.
    const Case cases[] = {
        {10, 3, std::u16string(u"abc\0#######", 11)},
        {4, 3, std::u16string(u"abc\0#", 5)},
        {3, 3, u"abc#"},  // exactly full: no terminator
        {2, -1, u"ab#"},  // too long: cut, no terminator
        {0, -1, u"#"},
    };
    for (const Case& c : cases) {
        WCHAR buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(_snwprintf(buffer, c.count, u"%s", u"abc"), c.result) << c.count;
        // Reading count + 1 units proves that the unit just past the limit stays '#'.
        EXPECT_EQ(std::u16string(buffer, c.count + 1), c.written) << c.count;
    }
}

// Passes its variable arguments on to the va_list form of swprintf, which also takes no buffer
// size.
int Forward(WCHAR* buffer, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vswprintf(buffer, format, args);
    va_end(args);
    return n;
}

TEST(Format, VaListVariants)
{
    WCHAR buffer[32];
    EXPECT_EQ(Forward(buffer, u"%d-%s", 7, u"칠"), 3);
    EXPECT_EQ(std::u16string(buffer), u"7-칠");
}

void Reformat(std::u16string& out, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // Both %s arguments point into out itself. The expected result holds only if FormatV reads
    // them before it replaces or reallocates out's contents.
    oz::FormatV(out, format, args);
    va_end(args);
}

TEST(Format, ArgumentsMayPointIntoTheResult)
{
    std::u16string text = u"abcdefghijklmnopqrstuvwxyz";
    Reformat(text, u"%s-%s", text.c_str(), text.c_str());
    EXPECT_EQ(text, u"abcdefghijklmnopqrstuvwxyz-abcdefghijklmnopqrstuvwxyz");
}

TEST(Format, HugeWidthIsCapped)
{
    // The width does not fit in an int. The output must stay within 65537 units and still end in
    // the digit, so the width is clamped.
    const std::u16string text = oz::Format(u"%999999999999d", 1);
    EXPECT_LE(text.size(), 65537u);
    EXPECT_EQ(text.back(), u'1');
}

}  // namespace
