// The system classes' default behaviour seen through their objects: the edit's change
// notification, number entry and read-only fields; owner-drawn lists measured and drawn by the
// list's own object; the list's items, selection and top index.
#include <string>
#include <vector>

#include "framework_fixture.h"

namespace oz::test {
namespace {

constexpr UINT kEditId = 10;
constexpr UINT kListId = 11;

class CEditHost : public CWnd {
public:
    // Records the edit's text at each EN_CHANGE, in order.
    std::vector<CString> m_changes;
    CEdit m_edit;

protected:
    void OnEditChange()
    {
        CString text;
        // The text is read while the notification is being handled, so each entry is the text
        // right after that change.
        m_edit.GetWindowText(text);
        m_changes.push_back(text);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CEditHost, CWnd)
    ON_EN_CHANGE(kEditId, OnEditChange)
END_MESSAGE_MAP()

class Controls : public FrameworkWindowTest {};

TEST_F(Controls, EditTellsEveryChangeAtOnceAndTakesOnlyDigitsAsANumberField)
{
    CEditHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"EditHost", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    // ES_NUMBER makes the edit refuse typed non-digits.
    ASSERT_TRUE(host.m_edit.Create(WS_CHILD | WS_VISIBLE | ES_NUMBER, CRect(0, 0, 100, 30), &host, kEditId));
    host.m_edit.SetWindowText(u"12");
    ASSERT_EQ(host.m_changes.size(), 1u) << "before SetWindowText returns";
    EXPECT_EQ(host.m_changes.back(), u"12");
    // 3 gives 123. x is refused without a notification. Backspace gives 12, and 4 gives 124.
    for (WCHAR c : {u'3', u'x', u'\b', u'4'}) host.m_edit.SendMessage(WM_CHAR, c);
    EXPECT_EQ(host.m_changes, (std::vector<CString>{u"12", u"123", u"12", u"124"})) << "the letter is refused";

    // A read-only field refuses typed characters, but SetWindowText still changes it and still
    // notifies.
    host.m_edit.SetReadOnly(TRUE);
    host.m_edit.SendMessage(WM_CHAR, u'5');
    EXPECT_EQ(host.m_changes.size(), 4u) << "no typing into a read-only field";
    host.m_edit.SetWindowText(u"9");
    EXPECT_EQ(host.m_changes.back(), u"9") << "the program still sets it";
    host.DestroyWindow();
}

// A list whose items are as high as their data says, drawn by the list's object.
class COwnerList : public CListBox {
public:
    std::vector<UINT> m_measured;
    std::vector<std::pair<UINT, bool>> m_drawn;  // item, selected
    void MeasureItem(LPMEASUREITEMSTRUCT item) override
    {
        m_measured.push_back(item->itemID);
        // The item's data gives its height in pixels.
        item->itemHeight = static_cast<UINT>(item->itemData);
    }
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        m_drawn.emplace_back(item->itemID, (item->itemState & ODS_SELECTED) != 0);
    }
};

TEST_F(Controls, OwnerDrawVariableListIsMeasuredPerItemAndDrawnByItsObject)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"ListHost", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
    COwnerList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT,
                            CRect(0, 0, 200, 100), &host, kListId));
    // The low word is exactly the three list styles passed, 0x1, 0x20 and 0x100, so Create adds
    // none of its own there.
    EXPECT_EQ(list.GetStyle() & 0xFFFFu, 0x0121u);
    // Without LBS_HASSTRINGS, the pointer argument is stored as the item's data: here, its height.
    for (int height : {30, 50, 40}) list.AddString(reinterpret_cast<LPCTSTR>(static_cast<uintptr_t>(height)));
    EXPECT_EQ(list.m_measured, (std::vector<UINT>{0, 1, 2}));
    EXPECT_EQ(list.GetItemHeight(1), 50);
    EXPECT_EQ(list.GetItemData(2), 40u) << "without LBS_HASSTRINGS the item is its data";

    BOOL outside = FALSE;
    // Items span y 0–29, 30–79 and 80–119. So y 79 is item 1, and y 99 falls in item 2, of which
    // only 20 pixels show in the 100-pixel list.
    EXPECT_EQ(list.ItemFromPoint(CPoint(5, 79), outside), 1u);
    EXPECT_FALSE(outside);
    EXPECT_EQ(list.ItemFromPoint(CPoint(5, 99), outside), 2u) << "a partly shown item";
    list.ItemFromPoint(CPoint(5, 150), outside);
    EXPECT_TRUE(outside);

    list.SetCurSel(2);
    // Items 1 and 2 together are 90 pixels and fit. From top 0 they would need 120, so the list
    // scrolls to top 1.
    EXPECT_EQ(list.GetTopIndex(), 1) << "scrolled so that the whole selected item shows";
    list.m_drawn.clear();
    list.UpdateWindow();
    EXPECT_EQ(list.m_drawn, (std::vector<std::pair<UINT, bool>>{{1, false}, {2, true}}));
    list.SetTopIndex(0);
    list.m_drawn.clear();
    list.UpdateWindow();
    // From the top, items 0 and 1 show whole and item 2 in part, so all three are drawn.
    EXPECT_EQ(list.m_drawn, (std::vector<std::pair<UINT, bool>>{{0, false}, {1, false}, {2, true}}));
    host.DestroyWindow();
}

TEST_F(Controls, ListItemsSelectionAndErrors)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"ListHost2", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr));
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &host, kListId));
    EXPECT_EQ(list.AddString(u"b"), 0);
    // InsertString at 0 puts "a" before "b", and -1 appends at the end.
    EXPECT_EQ(list.InsertString(0, u"a"), 0);
    EXPECT_EQ(list.InsertString(-1, u"c"), 2);
    list.SetItemData(1, 0xBEEF);
    list.SetCurSel(1);
    // DeleteString returns the number of items left.
    EXPECT_EQ(list.DeleteString(0), 2);
    EXPECT_EQ(list.GetCurSel(), 0) << "the selection follows its item";
    CString text;
    list.GetText(0, text);
    EXPECT_EQ(text, u"b");
    EXPECT_EQ(list.GetItemData(0), 0xBEEFu);
    EXPECT_EQ(list.GetTextLen(5), LB_ERR);
    EXPECT_EQ(list.DeleteString(9), LB_ERR);
    // An out-of-range SetCurSel returns LB_ERR and also clears the selection.
    EXPECT_EQ(list.SetCurSel(9), LB_ERR);
    EXPECT_EQ(list.GetCurSel(), -1);
    // A start of -1 searches from the first item. After the deletion, "c" is at index 1.
    EXPECT_EQ(list.FindStringExact(-1, u"c"), 1);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    host.DestroyWindow();
}

}  // namespace
}  // namespace oz::test
