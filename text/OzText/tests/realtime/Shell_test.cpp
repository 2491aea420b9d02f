// The reader as a person reaches it: the unit booted from what the build ships (the real shell,
// the reader and the demo books on the card), the touch screen calibrated, then the extra menu's
// text icon, the reader's open button, the chooser's folders by taps, and a Korean demo book,
// whose first page and caption show as the reader's reference shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "OzChooser.h"
#include "oz/base/utf.h"
#include "oz/display/png.h"
#include "ozkernel.h"
#include "oztestunit.h"
#include "shipped_unit_test.h"

namespace fs = std::filesystem;

namespace {

// The home menu's extra button and the extra menu's text item (OzMain's skins).
constexpr POINT kExtraButton{594, 332};
constexpr POINT kTextItem{295, 201};
// The reader's open button, and the chooser's first list row and row height (fileselect.TPL at
// the chooser's corner, the list's margin added to its font's height).
constexpr POINT kOpenButton{68, 446};
constexpr int kListX = 451 + 14 + 60, kListY = 42 + 50, kRowHeight = 20 + 21;
// What the reader's reference shows of the page and the caption (oztext.tpl).
constexpr RECT kView{8, 50, 8 + 722, 50 + 356};
constexpr RECT kCaption{88, 3, 88 + 540, 3 + 36};

// The rows the text chooser lists for a folder: "[..]" but at the root, the folders it does not
// hide in the order the kernel finds them, then the text files by code unit.
std::vector<std::u16string> ChooserRows(const std::u16string& folder)
{
    std::vector<std::u16string> folders, files;
    if (folder != u"\\") folders.push_back(u"[..]");
    const auto hidden = DirSelectConfig::ForText().hiddenNames;
    WIN32_FIND_DATAW found{};
    const std::u16string pattern = folder == u"\\" ? u"\\*.*" : folder + u"\\*.*";
    const HANDLE search = ::FindFirstFile(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            CString name(found.cFileName), upper = name;
            upper.MakeUpper();
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (std::find(hidden.begin(), hidden.end(), upper) == hidden.end())
                    folders.push_back(u"[" + std::u16string(found.cFileName) + u"]");
            } else if (upper.Right(4) == u".TXT") {
                files.push_back(found.cFileName);
            }
        } while (::FindNextFile(search, &found));
        ::FindClose(search);
    }
    std::sort(files.begin(), files.end());
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

// The pixels of a rectangle of a whole-screen PNG picture.
std::vector<uint16_t> PictureRegion(const fs::path& file, const RECT& r)
{
    const auto picture = oz::display::ReadPng(file);
    if (picture.width != 800 || picture.height != 480) return {};
    std::vector<uint16_t> pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) pixels.push_back(oz::display::Pack565(picture.At(x, y)));
    return pixels;
}

std::vector<uint16_t> ScreenRegion(const oz::unitctl::ScreenPixels& screen, const RECT& r)
{
    std::vector<uint16_t> pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) pixels.push_back(screen.At(x, y));
    return pixels;
}

class OzTextThroughTheShell : public oz::test::ShippedUnitTest {
protected:
    // Opens the row of that text in the chooser showing `folder`: a first tap selects it, a
    // second opens it.
    void OpenRow(const std::u16string& folder, const std::u16string& text)
    {
        const auto rows = ChooserRows(folder);
        const auto row = std::find(rows.begin(), rows.end(), text);
        ASSERT_NE(row, rows.end()) << oz::ToUtf8(text);
        const int index = static_cast<int>(row - rows.begin());
        ASSERT_LT(index, 7) << "the row is shown without scrolling";
        Tap({kListX, kListY + index * kRowHeight + kRowHeight / 2});
        Tap({kListX, kListY + index * kRowHeight + kRowHeight / 2});
    }

    template <class Condition>
    static bool WaitFor(Condition condition)
    {
        return oz::test::WaitUntil(condition);
    }
};

TEST_F(OzTextThroughTheShell, TheTextIconTheChooserAndAKoreanPageOfADemoBook)
{
    Tap(kExtraButton);
    Control().WaitWindow("extra");
    ASSERT_TRUE(Control().Idle());
    Tap(kTextItem);
    Control().WaitWindow("OzText");
    ASSERT_TRUE(Control().Idle());

    Tap(kOpenButton);
    Control().WaitWindow("OzSelectDlg");
    ASSERT_TRUE(Control().Idle());
    OpenRow(u"\\", u"[SDMMC Card]");
    OpenRow(u"\\SDMMC Card", u"[Books]");
    OpenRow(u"\\SDMMC Card\\Books", u"사계절.txt");
    Control().WaitWindow("OzSelectDlg", true);
    ASSERT_TRUE(Control().Idle());

    // The book is indexed on the reader's worker while its window waits idle: the page comes
    // when it is ready.
    const fs::path reference = fs::path(OZTEXT_GOLDEN_DIR) / "reader.png";
    for (const RECT& r : {kView, kCaption}) {
        const auto want = PictureRegion(reference, r);
        ASSERT_FALSE(want.empty()) << reference;
        EXPECT_TRUE(WaitFor([&] { return Control().Idle() && ScreenRegion(Control().Screenshot(), r) == want; }))
            << "differs from " << reference << " at " << r.left << "," << r.top;
    }
    EXPECT_EQ(Control().GetString(u"OZTEXT", u"fileName"), u"\\SDMMC Card\\Books\\사계절.txt");
}

}  // namespace
