// The calculator and the memo pad as a person reaches them: the unit booted from what the build
// ships (the real shell, both programs, the file manager and the demo card's sample memo), the
// touch screen calibrated, then the extra menu's memo and calculator items, and the sample memo
// opened in the file manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ExplorerExclusions.h"
#include "oz/base/utf.h"
#include "ozkernel.h"
#include "ozuser.h"
#include "shipped_unit_test.h"

namespace {

// The home menu's extra button and the extra menu's items (OzMain's skins): file manager, memo
// pad (1011), calculator (1012).
constexpr POINT kExtraButton{594, 332};
constexpr POINT kFileItem{295, 147}, kMemoItem{295, 255}, kCalcItem{295, 309};
// The memo pad's close button and a point of its writing area.
constexpr POINT kDrawClose{580, 20}, kDrawArea{400, 200};
// The calculator's 7 key and its display (custom 5000).
constexpr POINT kCalcSeven{89, 245};
constexpr RECT kCalcDisplay{92, 58, 92 + 680, 58 + 76};
// The file manager's left pane: open, one row down.
constexpr POINT kOpenLeft{48, 440}, kLeftDown{360, 288};
// More than a double tap's time, so that two taps at one place count alone.
constexpr DWORD kTapApartMs = 600;

// The rows the file manager's pane lists for a folder: "[..]" but at the root, the folders it
// does not hide in the order the unit finds them, then the files it does not hide in that order.
std::vector<std::u16string> PaneRows(const std::u16string& folder)
{
    std::vector<std::u16string> folders, files;
    if (folder != u"\\") folders.push_back(u"[..]");
    WIN32_FIND_DATAW found{};
    const std::u16string pattern = folder == u"\\" ? u"\\*.*" : folder + u"\\*.*";
    const HANDLE search = ::FindFirstFile(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::u16string name = found.cFileName;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!IsExcludedName(ExcludedFolderList(), name)) folders.push_back(u"[" + name + u"]");
            } else if (!IsExcludedName(ExcludedFileList(), name)) {
                files.push_back(name);
            }
        } while (::FindNextFile(search, &found));
        ::FindClose(search);
    }
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

class AccessoriesThroughTheShell : public oz::test::ShippedUnitTest {
protected:
    void Tap(POINT at)
    {
        const DWORD last = m_lastTap;
        ASSERT_TRUE(oz::test::WaitUntil([&] { return ::GetTickCount() - last > kTapApartMs; }));
        Control().Tap(at.x, at.y);
        m_lastTap = ::GetTickCount();
        ASSERT_TRUE(Control().Idle());
    }

    // The window is up, visible over the whole screen, and the screen has changed from `before`.
    void ExpectShown(const char* title, const oz::unitctl::ScreenPixels& before)
    {
        Control().WaitWindow(title);
        ASSERT_TRUE(Control().Idle());
        const auto windows = Control().Windows();
        const auto window = std::find_if(windows.begin(), windows.end(),
                                         [&](const auto& w) { return w.title == title && w.depth == 0; });
        ASSERT_NE(window, windows.end()) << title;
        EXPECT_TRUE(window->visible) << title;
        EXPECT_EQ(window->x, 0);
        EXPECT_EQ(window->y, 0);
        EXPECT_EQ(window->cx, 800);
        EXPECT_EQ(window->cy, 480);
        EXPECT_TRUE(oz::test::WaitUntil([&] { return Control().Screenshot().pixels != before.pixels; }))
            << title << " never showed";
    }

    void OpenExtraItem(POINT item)
    {
        Tap(kExtraButton);
        Control().WaitWindow("extra");
        ASSERT_TRUE(Control().Idle());
        Tap(item);
    }

    // The writing area shows white ink.
    bool PadShowsInk()
    {
        const auto screen = Control().Screenshot();
        for (int y = 43; y <= 410; ++y)
            for (int x = 1; x <= 798; ++x)
                if (screen.At(x, y) == 0xFFFF) return true;
        return false;
    }

    // In the file manager's left pane showing `folder`, selects the row of `name` and opens it.
    void OpenPaneRow(const std::u16string& folder, const std::u16string& name)
    {
        const auto rows = PaneRows(folder);
        const auto row = std::find(rows.begin(), rows.end(), name);
        ASSERT_NE(row, rows.end()) << oz::ToUtf8(name);
        for (auto i = rows.begin(); i != row; ++i) Tap(kLeftDown);
        Tap(kOpenLeft);
    }

    std::u16string LeftFolder()
    {
        const HWND caption = ::GetDlgItem(::FindWindow(nullptr, u"OzFile"), 5000);
        char16_t text[300] = {};
        if (caption) ::GetWindowText(caption, text, 300);
        return text;
    }

    DWORD m_lastTap = 0;
};

TEST_F(AccessoriesThroughTheShell, TheExtraMenusMemoAndCalculatorItemsStartTheirPrograms)
{
    auto home = Control().Screenshot();
    OpenExtraItem(kMemoItem);
    ExpectShown("OzDraw", home);
    EXPECT_FALSE(PadShowsInk()) << "a new memo";
    Tap(kDrawClose);
    Control().WaitWindow("OzDraw", true);
    ASSERT_TRUE(Control().Idle());

    home = Control().Screenshot();
    OpenExtraItem(kCalcItem);
    ExpectShown("OzCalc", home);
    const auto display = Region(kCalcDisplay);
    Tap(kCalcSeven);
    EXPECT_TRUE(oz::test::WaitUntil([&] { return Region(kCalcDisplay) != display; })) << "the key reached no display";
}

TEST_F(AccessoriesThroughTheShell, TheSampleMemoOpenedInTheFileManagerShowsInThePad)
{
    OpenExtraItem(kFileItem);
    Control().WaitWindow("OzFile");
    ASSERT_TRUE(oz::test::WaitUntil([&] { return LeftFolder() == u"\\"; }));
    ASSERT_TRUE(Control().Idle());
    OpenPaneRow(u"\\", u"[SDMMC Card]");
    ASSERT_EQ(LeftFolder(), u"\\SDMMC Card");
    OpenPaneRow(u"\\SDMMC Card", u"[Memo]");
    ASSERT_EQ(LeftFolder(), u"\\SDMMC Card\\Memo");
    OpenPaneRow(u"\\SDMMC Card\\Memo", u"sample.emf");

    Control().WaitWindow("OzDraw");
    EXPECT_TRUE(oz::test::WaitUntil([&] { return Control().Idle() && PadShowsInk(); })) << "the memo never showed";
}

}  // namespace
