// The skinned list in a host window on a headless unit: touches and their notifications, the
// selection and top item, painting and the scrolling of a too-wide selected text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls_fixture.h"

namespace velvix::test {
namespace {

constexpr UINT kListId = 601;
constexpr COLORREF kText = RGB(255, 255, 255);
constexpr COLORREF kBack = RGB(0, 0, 128);
constexpr COLORREF kSelText = RGB(255, 255, 0);
constexpr COLORREF kSelBack = RGB(200, 0, 0);
constexpr int kRow = 20;  // the font height, and so the height of a row

bool Holds(const std::vector<COLORREF>& row, COLORREF colour)
{
    return std::find(row.begin(), row.end(), colour) != row.end();
}

class SkinList : public ControlTest {
protected:
    // A list at the rectangle (host client coordinates, which are the screen's here), with items
    // "Item 0", "Item 1", ...
    void Make(CSkinListBox& list, CRect rect, int items, int fontHeight = kRow, UINT id = kListId)
    {
        CString folder = SkinFolder(), title = u"list", normal, selected, face = u"굴림";
        list.Init(nullptr, folder, title, rect, normal, selected, face, fontHeight, kText, kBack, kSelText, kSelBack,
                  id);
        ASSERT_TRUE(list.Create(SKIN_LIST_STYLE, rect, &m_host, id));
        for (int i = 0; i < items; ++i) {
            CString text;
            text.Format(u"Item %d", i);
            list.AddString(text);
        }
        Drain();
    }
    void Make(int items) { Make(m_list, m_rect, items); }

    // A screen point on the list's row (counted from the top of the list), rows of `height`.
    CPoint RowPoint(int row, int height = kRow) const
    {
        return CPoint(m_rect.left + 40, m_rect.top + row * height + height / 2);
    }
    void TapRow(int row, int height = kRow)
    {
        const CPoint p = RowPoint(row, height);
        Tap(p.x, p.y);
        Advance(1000);  // the next tap is no double tap
    }
    // Whether the colour shows anywhere on the row of the list (rows of the font's height).
    bool ItemShows(int row, COLORREF colour) const
    {
        for (int y = row * kRow; y < (row + 1) * kRow; ++y)
            if (Holds(Row(m_list, y, 0, m_rect.Width()), Displayed(colour))) return true;
        return false;
    }
    std::vector<WORD> Sent() const { return CTestHost::Codes(m_host.sent, &m_list); }
    std::vector<WORD> Reached() const { return CTestHost::Codes(m_host.reached, &m_list); }
    // The list's notifications alone: a tap also tells the host that the list took the focus.
    static std::vector<WORD> Choices(std::vector<WORD> codes)
    {
        std::erase_if(codes, [](WORD code) { return code > 2; });
        return codes;
    }

    const CRect m_rect{100, 50, 300, 250};  // ten rows
    CSkinListBox m_list;
};

TEST_F(SkinList, TapSelectsAndATapOnTheSelectedItemTellsTheHostAgain)
{
    Make(20);
    TapRow(2);
    EXPECT_EQ(m_list.GetCurSel(), 2);
    ASSERT_EQ(Choices(Reached()), std::vector<WORD>{SKN_LIST_SELECT});
    const auto tap = std::find_if(m_host.reached.begin(), m_host.reached.end(),
                                  [](const Command& c) { return c.code == SKN_LIST_SELECT; });
    EXPECT_EQ(tap->id, kListId);
    EXPECT_EQ(tap->lParam, reinterpret_cast<LPARAM>(m_list.GetSafeHwnd()));
    // The list box's own selection change (code 1) was sent, and stayed with the list.
    EXPECT_EQ(Choices(Sent()), (std::vector<WORD>{SKN_LIST_SELECT, LBN_SELCHANGE}));

    m_host.Forget();
    TapRow(2);
    EXPECT_EQ(Choices(Reached()), std::vector<WORD>{SKN_LIST_SELECT});
    EXPECT_EQ(m_list.GetCurSel(), 2);

    m_host.Forget();
    const CPoint below(m_rect.left + 10, m_rect.bottom - 5);
    m_list.ResetContent();
    m_list.AddString(u"only");
    Drain();
    Tap(below.x, below.y);
    EXPECT_TRUE(Choices(Reached()).empty()) << "a tap below the last item chooses nothing";
    EXPECT_EQ(m_list.GetCurSel(), 2);
}

TEST_F(SkinList, DraggingOverTheItemsTellsTheHostOncePerItem)
{
    Make(20);
    const CPoint start = RowPoint(0);
    Press(start.x, start.y);
    EXPECT_EQ(Choices(Reached()), std::vector<WORD>{0});
    Move(start.x + 30, start.y + 5);  // still on item 0
    EXPECT_EQ(Choices(Reached()), std::vector<WORD>{0});
    Move(RowPoint(1).x, RowPoint(1).y);
    Move(RowPoint(1).x, RowPoint(1).y + 3);
    Move(RowPoint(3).x, RowPoint(3).y);
    EXPECT_EQ(Choices(Reached()), (std::vector<WORD>{0, 0, 0}));
    EXPECT_EQ(m_list.GetCurSel(), 3);
    Move(m_rect.right + 50, RowPoint(5).y);  // off the list, still held by it
    EXPECT_EQ(Choices(Reached()), (std::vector<WORD>{0, 0, 0}));
    Release(RowPoint(6).x, RowPoint(6).y);
    EXPECT_EQ(Choices(Reached()), (std::vector<WORD>{0, 0, 0, 0})) << "lifting on a new item selects it";
    EXPECT_EQ(m_list.GetCurSel(), 6);
}

TEST_F(SkinList, DoubleTapSelectsThenSendsCodeOneWhichTheListKeepsAndTheHostGetsTheDoubleClick)
{
    Make(20);
    const CPoint p = RowPoint(4);
    Tap(p.x, p.y);
    EXPECT_EQ(Choices(Reached()), std::vector<WORD>{SKN_LIST_SELECT});
    m_host.Forget();
    Tap(p.x, p.y);  // within the double-click time: the second press is a double click
    EXPECT_EQ(Choices(Sent()), (std::vector<WORD>{SKN_LIST_DBLCLK, LBN_DBLCLK}));
    EXPECT_EQ(Choices(Reached()), std::vector<WORD>{LBN_DBLCLK}) << "code 1 never reaches the host";
    EXPECT_EQ(m_list.GetCurSel(), 4);
}

TEST_F(SkinList, SetCurSelScrollsTheItemIntoViewWithoutNotifying)
{
    Make(20);
    struct Case {
        int select;
        int top;
    };
    // Ten whole rows are visible.
    const Case cases[] = {{5, 0}, {15, 6}, {10, 6}, {3, 3}, {12, 3}, {13, 4}, {19, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(m_list.SetCurSel(c.select), c.select);
        EXPECT_EQ(m_list.GetCurSel(), c.select);
        EXPECT_EQ(m_list.GetTopIndex(), c.top) << "select " << c.select;
    }
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(m_list.GetSel(19), 1);
    EXPECT_EQ(m_list.GetSel(18), 0);

    TapRow(0);
    EXPECT_EQ(m_list.GetCurSel(), 10) << "rows count from the top item";
}

TEST_F(SkinList, ClearedSelectionShowsTheBackgroundOnlyUntilAnItemIsSelected)
{
    Make(5);
    m_list.SetCurSel(1);
    Drain();
    EXPECT_TRUE(ItemShows(1, kSelBack));
    EXPECT_TRUE(ItemShows(1, kSelText));

    m_list.SetCurSel(-1);
    Drain();
    EXPECT_EQ(m_list.GetCurSel(), -1);
    EXPECT_EQ(m_list.GetTopIndex(), -1);
    const std::vector<COLORREF> background(static_cast<size_t>(m_rect.Width()), Displayed(kBack));
    for (int y = 0; y < m_rect.Height(); y += 3) ASSERT_EQ(Row(m_list, y, 0, m_rect.Width()), background) << y;
    TapRow(0);
    EXPECT_TRUE(Choices(Reached()).empty()) << "no item is shown, so none is touched";

    // Selecting an item brings the items back.
    m_list.SetCurSel(2);
    Drain();
    EXPECT_EQ(m_list.GetTopIndex(), 0);
    EXPECT_TRUE(ItemShows(2, kSelBack));
    EXPECT_TRUE(ItemShows(0, kText));
}

TEST_F(SkinList, ItemColourReplacesTheTextColourUntilItIsZero)
{
    Make(3);
    const COLORREF green = RGB(0, 255, 0);
    m_list.SetItemColor(1, green);
    m_list.Invalidate(FALSE);
    Drain();
    EXPECT_TRUE(ItemShows(1, green));
    EXPECT_FALSE(ItemShows(1, kText));
    EXPECT_TRUE(ItemShows(2, kText));

    m_list.SetItemColor(1, 0);
    m_list.Invalidate(FALSE);
    Drain();
    EXPECT_TRUE(ItemShows(1, kText));
    EXPECT_FALSE(ItemShows(1, green));
}

TEST_F(SkinList, MarginEnlargesRowsForTouchesAndScrollingAndIndentsTheText)
{
    Make(20);
    m_list.SetMargin(10, 30);
    EXPECT_EQ(m_list.GetItemHeight(0), kRow + 10);
    // y 45 is in the third row of 20 but the second of 30.
    const CPoint p(m_rect.left + 60, m_rect.top + 45);
    Tap(p.x, p.y);
    EXPECT_EQ(m_list.GetCurSel(), 1);
    Advance(1000);

    EXPECT_EQ(m_list.SetCurSel(6), 6);
    EXPECT_EQ(m_list.GetTopIndex(), 1) << "six whole rows of 30 fit in 200";

    // The text keeps 30 pixels from the left edge; the selection bar does not. Item 6 is the
    // sixth row from the top item 1.
    Drain();
    for (int y = 150; y < 180; ++y) {
        const std::vector<COLORREF> row = Row(m_list, y, 0, 30);
        ASSERT_EQ(row, std::vector<COLORREF>(30, Displayed(kSelBack))) << y;
    }
}

TEST_F(SkinList, RowsWithoutHeightSelectNothingByTouchAndSetCurSelStillWorks)
{
    Make(20);
    for (int extra : {-kRow, -kRow - 7}) {
        m_list.SetMargin(extra, 0);
        EXPECT_EQ(m_list.SetCurSel(7), 7);
        EXPECT_EQ(m_list.GetTopIndex(), 7) << "the item becomes the top";
        EXPECT_EQ(m_list.SetCurSel(3), 3);
        EXPECT_EQ(m_list.GetTopIndex(), 3);
        m_host.Forget();
        TapRow(1);
        EXPECT_TRUE(Choices(Reached()).empty());
        EXPECT_EQ(m_list.GetCurSel(), 3);
    }
}

TEST_F(SkinList, AListLowerThanOneRowStillShowsTheSelectedItem)
{
    CSkinListBox low;
    Make(low, CRect(400, 50, 600, 60), 5);
    low.SetCurSel(3);
    EXPECT_EQ(low.GetTopIndex(), 3);
}

TEST_F(SkinList, FontHeightOfZeroOrLessIsTwelve)
{
    for (int height : {0, -4}) {
        CSkinListBox list;
        Make(list, CRect(400, 50, 600, 250), 2, height, kListId + 1);
        EXPECT_EQ(list.GetItemHeight(0), 12) << height;
        MEASUREITEMSTRUCT measure{};
        list.MeasureItem(&measure);
        EXPECT_EQ(measure.itemHeight, 12u);
    }
}

TEST_F(SkinList, SelectedTextWiderThanTheListScrollsFivePixelsEveryThreeHundredMilliseconds)
{
    const CString text = u"A selected line that does not fit";
    CFont font;
    CVelvix::CreateFont(font, u"굴림", kRow);
    HDC measure = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(measure, font.GetSafeHandle());
    SIZE extent{};
    GetTextExtentPoint32(measure, text, text.GetLength(), &extent);
    SelectObject(measure, previous);
    DeleteDC(measure);
    const int width = static_cast<int>(extent.cx);
    ASSERT_GT(width, 50);

    CSkinListBox exact;   // the text exactly as wide as the list
    CSkinListBox narrow;  // one pixel narrower
    Make(exact, CRect(10, 260, 10 + width, 300), 0, kRow, 602);
    Make(narrow, CRect(10, 320, 10 + width - 1, 360), 0, kRow, 603);
    for (CSkinListBox* list : {&exact, &narrow}) {
        list->AddString(text);
        list->SetCurSel(0);
    }
    Drain();
    const auto rows = [](const CWnd& list, int w) {
        std::vector<std::vector<COLORREF>> pixels;
        for (int y = 0; y < kRow; ++y) pixels.push_back(Row(list, y, 0, w));
        return pixels;
    };
    const auto exactBefore = rows(exact, width);
    const auto narrowBefore = rows(narrow, width - 1);

    Advance(299);
    EXPECT_EQ(rows(narrow, width - 1), narrowBefore) << "not yet";
    Advance(1);
    ASSERT_TRUE(DispatchUntil([&] { return Dispatched(narrow.GetSafeHwnd(), WM_TIMER) == 1; }));
    Drain();
    EXPECT_EQ(Dispatched(exact.GetSafeHwnd(), WM_TIMER), 0u) << "a text that fits does not move";
    EXPECT_EQ(rows(exact, width), exactBefore);

    // Each tick moves the text 5 pixels to the left.
    int ticks = 1;
    const auto tick = [&] {
        Advance(300);
        ++ticks;
    };
    for (; ticks <= 3; tick()) {
        const auto after = rows(narrow, width - 1);
        for (int y = 0; y < kRow; ++y)
            for (int x = 0; x + 5 * ticks < width - 1; ++x)
                ASSERT_EQ(after[y][x], narrowBefore[y][x + 5 * ticks]) << "tick " << ticks << " at " << x << "," << y;
    }

    // Once the text has moved past its whole width it comes in again from the right edge: the
    // tick that passes it puts its start at 2 × width - 1 - offset; four ticks later it is 20
    // pixels further left.
    const int passing = width / 5 + 1;
    while (ticks < passing + 4) tick();
    const int start = 2 * width - 1 - 5 * passing - 20;
    ASSERT_GT(start, 0);
    bool inked = false;
    for (int y = 0; y < kRow; ++y) {
        const std::vector<COLORREF> row = Row(narrow, y, 0, width - 1);
        for (int x = 0; x < start; ++x) ASSERT_EQ(row[x], Displayed(kSelBack)) << x << "," << y;
        inked =
            inked || std::any_of(row.begin() + start, row.end(), [](COLORREF c) { return c != Displayed(kSelBack); });
    }
    EXPECT_TRUE(inked) << "the text shows at the right";

    // Another item count starts the scrolling over.
    narrow.AddString(u"x");
    Drain();
    EXPECT_EQ(rows(narrow, width - 1), narrowBefore);
}

}  // namespace
}  // namespace velvix::test
