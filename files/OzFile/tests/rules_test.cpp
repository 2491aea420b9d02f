// The file manager's rules: kinds by the last three characters, size and detail texts over 64
// bits, the refusal order of copy and move with exact texts and box types, the selection after
// a refresh, the slider's percent, the open request's path limit.
#include <gtest/gtest.h>

#include "FileRules.h"

namespace {

using namespace ozfile;

TEST(FileRules, KindsFollowTheLastThreeCharacters)
{
    // The cases cover a four-letter extension that has no kind, a name with no dot that still
    // matches, a name too short to match, and the empty name.
    const std::pair<std::u16string_view, int> cases[] = {
        {u"PIC.JPG", 5},     {u"a.gif", 5},  {u"b.Png", 5}, {u"c.bmp", 5},      {u"song.mp3", 3},
        {u"x.WMA", 3},       {u"v.avi", 4},  {u"w.wmv", 4}, {u"readme.txt", 9}, {u"memo0.emf", 10},
        {u"photo.jpeg", -1}, {u"notmp3", 3}, {u"mp", -1},   {u"", -1},
    };
    // The name is narrowed unit by unit for the failure message, which reads correctly only for
    // these ASCII names.
    for (const auto& [name, kind] : cases) EXPECT_EQ(FileKind(name), kind) << std::string(name.begin(), name.end());
}

TEST(FileRules, SizeAndDetailTexts)
{
    // These sizes sit on the unit boundaries: exactly 1048576 is 1MB, one less falls to KB, and
    // 5<<30 goes past 32 bits.
    const std::pair<std::uint64_t, std::u16string_view> sizes[] = {
        {1048576, u"1MB"}, {1048575, u"1023KB"}, {1023, u"1023Byte"},
        {0, u"0Byte"},     {1500, u"1KB"},       {5ull << 30, u"5120MB"},
    };
    for (const auto& [size, text] : sizes) EXPECT_EQ(FormatSize(size), text) << size;
    // 1500 truncates to 1KB; month and day stay unpadded while hour and minute are padded to two
    // digits.
    EXPECT_EQ(DetailText(u"memo0.emf", 1500, {2008, 5, 17, 9, 5}), u"memo0 1KB 2008-5-17 09:05");
    // Only the last dot is dropped from the title, and a zero size prints as 0Byte.
    EXPECT_EQ(DetailText(u"a.b.txt", 0, {2026, 12, 1, 23, 59}), u"a.b 0Byte 2026-12-1 23:59");
    EXPECT_EQ(TitleOf(u"noext"), u"noext");
}

TEST(FileRules, CopyAndMoveRefuseInOrder)
{
    struct Case {
        const char* what;
        bool move;
        std::u16string_view name, source, target, path;
        bool folder;
        std::uint64_t size;
        std::optional<std::uint64_t> free;
        std::optional<Refusal> expected;
    };
    // Both media paths start with a backslash and serve as the source, target and entry paths in
    // the cases below.
    const std::u16string_view card = u"\\SDMMC Card";
    const std::u16string_view disk = u"\\이동식디스크";
    // clang-format off
    const Case cases[] = {
        {"nothing selected", false, u"", card, disk, u"", false, 0, {}, Refusal{u"선택 된 파일이\n없습니다", kWarning}},
        {"same folder, copy", false, u"a.mp3", card, card, u"\\SDMMC Card\\a.mp3", false, 1, {},
         Refusal{u"같은 폴더로 복사가 되지 않습니다.", kWarning}},
        {"same folder, move", true, u"a.mp3", card, card, u"\\SDMMC Card\\a.mp3", false, 1, {},
         Refusal{u"같은 폴더로 이동이 되지 않습니다.", kWarning}},
        {"the card itself", false, u"SDMMC Card", u"", disk, card, true, 0, {}, Refusal{u"복사할 수 없는 폴더입니다.", kCritical}},
        {"the disk itself, move", true, u"이동식디스크", u"", card, disk, true, 0, {},
         Refusal{u"이동할 수 없는 폴더입니다.", kCritical}},
        {"the storage list as target", false, u"a.mp3", card, u"", u"\\SDMMC Card\\a.mp3", false, 1, {},
         Refusal{u"복사할 수 없는 폴더입니다.", kCritical}},
        {"the parent row, silently", true, u"[..]", u"\\SDMMC Card\\음악", disk, u"\\SDMMC Card\\음악", true, 0, {},
         Refusal{}},
        {"a folder into itself", true, u"음악", card, u"\\SDMMC Card\\음악\\sub", u"\\SDMMC Card\\음악", true, 0, {},
         Refusal{u"이동할 수 없는 폴더입니다.", kCritical}},
        {"a folder beside a like-named one", false, u"음악", card, u"\\SDMMC Card\\음악2", u"\\SDMMC Card\\음악", true, 0,
         {}, std::nullopt},
        {"too large", true, u"big.bin", card, disk, u"\\SDMMC Card\\big.bin", false, 5ull << 30, 4ull << 30,
         Refusal{u"복사할 공간이 부족합니다.", kCritical}},
        {"a folder is never refused for space", false, u"음악", card, disk, u"\\SDMMC Card\\음악", true, 0, 0,
         std::nullopt},
        {"fits", false, u"a.mp3", card, disk, u"\\SDMMC Card\\a.mp3", false, 100, 100, std::nullopt},
        {"free space unknown", false, u"a.mp3", card, disk, u"\\SDMMC Card\\a.mp3", false, 100, std::nullopt,
         std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each case's label is shown with any failure inside the loop.
        SCOPED_TRACE(c.what);
        const auto refusal = RefuseCopy(c.move, c.name, c.source, c.target, c.path, c.folder, c.size, c.free);
        // ASSERT stops the case when one side has no value, so expected is read only when both
        // hold one.
        ASSERT_EQ(refusal.has_value(), c.expected.has_value());
        if (refusal) {
            EXPECT_EQ(refusal->text, c.expected->text);
            // The box type is checked as well as the text, so a warning and a critical refusal
            // with the same text still differ.
            EXPECT_EQ(refusal->type, c.expected->type);
        }
    }
}

TEST(FileRules, SelectionPercentAndPathLimit)
{
    EXPECT_EQ(SelectionAfterRefresh(3, 5), 3);
    // The last index of a list that has shrunk by one moves back to 3.
    EXPECT_EQ(SelectionAfterRefresh(4, 4), 3);
    EXPECT_EQ(SelectionAfterRefresh(0, 0), -1);
    EXPECT_EQ(ScrollPercent(0, 1), 0);
    // 2*100/(5-1) gives 50.
    EXPECT_EQ(ScrollPercent(2, 5), 50);
    EXPECT_EQ(ScrollPercent(4, 5), 100);
    // 259 units is the largest path that fits the request.
    EXPECT_TRUE(FitsOpenRequest(std::u16string(259, u'a')));
    EXPECT_FALSE(FitsOpenRequest(std::u16string(260, u'a')));
    // Lower-case letters and a trailing separator still count as inside the folder.
    EXPECT_TRUE(IsSameOrInside(u"\\sdmmc card\\음악\\", u"\\SDMMC Card\\음악"));
    // A shared prefix with no separator after it is not inside the folder.
    EXPECT_FALSE(IsSameOrInside(u"\\SDMMC Card\\음악2", u"\\SDMMC Card\\음악"));
}

}  // namespace
