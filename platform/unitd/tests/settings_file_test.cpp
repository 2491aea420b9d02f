// The settings store's file format: every value comes back exactly; a damaged file never
// passes for a store.
#include <gtest/gtest.h>

#include "setting_values.h"
#include "settings_file.h"

namespace oz::unitd {
namespace {

// Puts a setting into the map under the key MakeSettingKey derives from section and name, while
// the stored setting keeps both strings exactly as given, so the round trip can also check their
// spelling.
void Put(SettingMap& map, std::u16string section, std::u16string name, SettingValue value)
{
    // The key must be built before the next line moves section and name away; in the other order
    // it would be made from moved-from strings.
    auto key = MakeSettingKey(section, name);
    map[key] = StoredSetting{std::move(section), std::move(name), std::move(value)};
}

using test::Number;
using test::Text;

// Each value targets one hazard of the format: the largest 32-bit number, empty text, the quote,
// backslash, bracket and equals signs the file uses as syntax, control characters, non-ASCII text,
// a pair of surrogates, unpaired surrogates, syntax inside a section and a name, and text of 255
// units.
TEST(SettingsFile, EveryValueComesBackExactly)
{
    SettingMap map;
    Put(map, u"OzSetup", u"Volume", Number(10));
    Put(map, u"OzSetup", u"Max", Number(0xFFFFFFFFu));
    Put(map, u"OZMAIN", u"APPSTATE", Text(u"0;3;"));
    Put(map, u"OZMAIN", u"Empty", Text(u""));
    Put(map, u"OZMAIN", u"Quotes", Text(u"say \"hi\" \\ [x] = y"));
    Put(map, u"OZMAIN", u"Controls", Text(u"tab\there\nline\x7F"));
    Put(map, u"OZMAIN", u"Korean", Text(u"\\NAND Flash\\노래.mp3"));
    Put(map, u"OZMAIN", u"Astral", Text(u"\U0001F600"));
    // 0xD800 and 0xDC00 are split by 'a', so neither is half of a pair; they must still come back
    // unit for unit.
    Put(map, u"OZMAIN", u"LoneHalves", Text(std::u16string{0xD800, u'a', 0xDC00}));
    Put(map, u"Sec \"tion\" ]", u"name = \"x\"", Number(1));
    // 255 units is the longest text accepted; the damaged-file cases refuse 256.
    Put(map, u"OZMAIN", u"Long", Text(std::u16string(255, u'가')));

    const std::string text = SerializeSettings(map);
    std::string error;
    const auto back = ParseSettings(text, error);
    // On failure, prints the parser's reason together with the whole serialized file.
    ASSERT_TRUE(back) << error << "\n" << text;
    // Keys in a map are unique, so equal sizes plus every original key found means nothing was
    // lost or added.
    ASSERT_EQ(back->size(), map.size());
    for (const auto& [key, setting] : map) {
        const auto it = back->find(key);
        ASSERT_NE(it, back->end());
        EXPECT_EQ(it->second.value, setting.value);
        EXPECT_EQ(it->second.section, setting.section);
        EXPECT_EQ(it->second.name, setting.name);
    }
}

// Pins the exact text. Path comes out before Volume although it was put after. Backslashes are
// doubled, the Korean letters stay raw, and 10 is written as eight lowercase hex digits
// (0000000a). The end line counts the values, here 2.
TEST(SettingsFile, IsReadableText)
{
    SettingMap map;
    Put(map, u"OzSetup", u"Volume", Number(10));
    Put(map, u"OzSetup", u"Path", Text(u"\\NAND Flash\\노래"));
    EXPECT_EQ(SerializeSettings(map),
              "oz-settings 1\n"
              "[\"OzSetup\"]\n"
              "\"Path\"=\"\\\\NAND Flash\\\\노래\"\n"
              "\"Volume\"=dword:0000000a\n"
              "end 2\n");
}

TEST(SettingsFile, EmptyStoreRoundTrips)
{
    std::string error;
    const auto back = ParseSettings(SerializeSettings({}), error);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(back->empty());
}

// A case passes only if parsing fails and also reports a non-empty reason.
TEST(SettingsFile, DamagedFilesAreRefused)
{
    // A valid start with one section, so that each case adds exactly one defect.
    const std::string head = "oz-settings 1\n[\"S\"]\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"version only, no end", "oz-settings 1\n"},
        {"unknown version", "oz-settings 2\nend 0\n"},
        {"cut inside a line", head + "\"a\"=dword:0000"},
        {"cut at a line end: no end line", head + "\"a\"=dword:00000001\n"},
        {"end counts more values", head + "\"a\"=dword:00000001\nend 2\n"},
        {"end counts fewer values", head + "\"a\"=dword:00000001\n\"b\"=\"x\"\nend 1\n"},
        {"text after the end", head + "\"a\"=dword:00000001\nend 1\n\"b\"=\"x\"\n"},
        {"value outside a section", "oz-settings 1\n\"a\"=dword:00000001\nend 1\n"},
        {"value given twice", head + "\"a\"=dword:00000001\n\"a\"=dword:00000002\nend 2\n"},
        {"section given twice under another case", head + "[\"s\"]\nend 0\n"},
        {"short number", head + "\"a\"=dword:0001\nend 1\n"},
        {"number not hexadecimal", head + "\"a\"=dword:0000000g\nend 1\n"},
        {"unterminated string", head + "\"a\"=\"abc\nend 1\n"},
        {"unknown escape", head + "\"a\"=\"\\q\"\nend 1\n"},
        {"short \\u escape", head + "\"a\"=\"\\u12\"\nend 1\n"},
        {"a zero unit", head + "\"a\"=\"\\u0000\"\nend 1\n"},
        {"invalid UTF-8", head + "\"a\"=\"\xC3\x28\"\nend 1\n"},
        {"overlong UTF-8", head + "\"a\"=\"\xC0\xAF\"\nend 1\n"},
        {"encoded surrogate", head + "\"a\"=\"\xED\xA0\x80\"\nend 1\n"},
        {"raw control character", head + "\"a\"=\"\t\"\nend 1\n"},
        {"name of 64 units", head + "\"" + std::string(64, 'n') + "\"=dword:00000001\nend 1\n"},
        {"text of 256 units", head + "\"a\"=\"" + std::string(256, 't') + "\"\nend 1\n"},
        {"unknown line", head + "garbage\nend 0\n"},
        {"no newline at the end", head + "end 0"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseSettings(c.text, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// 63-unit names and 255-unit text are the largest sizes allowed. The comment line and the blank
// line are accepted, and the end line's count of 1 shows they are not counted as values.
TEST(SettingsFile, LimitsThemselvesAreAccepted)
{
    const std::string text = "oz-settings 1\n[\"" + std::string(63, 's') + "\"]\n\"" + std::string(63, 'n') + "\"=\"" +
                             std::string(255, 't') + "\"\n# a comment a person added\n\nend 1\n";
    std::string error;
    EXPECT_TRUE(ParseSettings(text, error)) << error;
}

}  // namespace
}  // namespace oz::unitd
