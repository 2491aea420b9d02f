// The arrays and the string list as the programs use them: history lists, random pools, the
// control array, and the picture list walked by POSITION.
#include <gtest/gtest.h>

#include <vector>

#include "afx_unit_root.h"
#include "ozafx.h"

namespace {

using oz::test::RaisesInvalidArg;

// Reads the elements by index in array order.
std::vector<CString> Items(const CStringArray& array)
{
    std::vector<CString> items;
    for (int i = 0; i < array.GetSize(); ++i) items.push_back(array[i]);
    return items;
}

// GetNext returns the element at pos and moves pos on. pos becomes null after the tail, which ends
// the loop.
std::vector<CString> Items(const CStringList& list)
{
    std::vector<CString> items;
    for (POSITION pos = list.GetHeadPosition(); pos;) items.push_back(list.GetNext(pos));
    return items;
}

std::vector<CString> Texts(std::initializer_list<const char16_t*> texts)
{
    std::vector<CString> items;
    for (const char16_t* text : texts) items.emplace_back(text);
    return items;
}

TEST(CArrayTest, StringArrayKeepsOrderThroughInsertAndRemove)
{
    CStringArray history;
    // An empty text is a valid element like any other.
    history.Add(u"");
    history.Add(u"\\SDMMC Card");
    // Add returns the index of the new element.
    EXPECT_EQ(history.Add(CString(u"\\SDMMC Card\\음악")), 2);
    EXPECT_EQ(history.GetUpperBound(), 2);
    history.RemoveAt(history.GetUpperBound());
    EXPECT_EQ(Items(history), Texts({u"", u"\\SDMMC Card"}));

    // The count inserts two copies, at indices 1 and 2.
    history.InsertAt(1, u"가", 2);
    EXPECT_EQ(Items(history), Texts({u"", u"가", u"가", u"\\SDMMC Card"}));
    history.RemoveAt(1, 2);
    // Past the end, insertion and SetAtGrow fill the gap with empty texts.
    history.InsertAt(3, u"끝");
    EXPECT_EQ(Items(history), Texts({u"", u"\\SDMMC Card", u"", u"끝"}));
    // The source is an element of the same array, yet index 5 still gets 끝 after the array grows
    // from 4 to 6. Index 4 is left empty.
    history.SetAtGrow(5, history[3]);
    EXPECT_EQ(Items(history), Texts({u"", u"\\SDMMC Card", u"", u"끝", u"", u"끝"}));
    history.SetAt(0, u"루트");
    history.ElementAt(2) = u"둘";
    EXPECT_EQ(history.GetAt(0), u"루트");
    EXPECT_EQ(history[2], u"둘");

    CStringArray copy;
    copy.Copy(history);
    // Append returns the index where the appended elements begin: the 6 copied ones come first, so
    // 6.
    EXPECT_EQ(copy.Append(history), 6);
    EXPECT_EQ(copy.GetSize(), 12);
    // Appending an array to itself doubles it, from 12 to 24.
    copy.Append(copy);
    EXPECT_EQ(copy.GetCount(), 24);
    history.RemoveAll();
    EXPECT_TRUE(history.IsEmpty());
    // An empty array has an upper bound of -1.
    EXPECT_EQ(history.GetUpperBound(), -1);
}

TEST(CArrayTest, IndicesOutsideTheArrayAreRefused)
{
    CDWordArray pool;
    pool.Add(10);
    pool.Add(20);
    EXPECT_TRUE(RaisesInvalidArg([&] { (void)pool.GetAt(2); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { (void)pool[-1]; }));
    // SetAt does not grow the array, unlike SetAtGrow.
    EXPECT_TRUE(RaisesInvalidArg([&] { pool.SetAt(5, 1); }));
    // Removing 2 elements from index 1 would run past the size of 2, so it is refused.
    EXPECT_TRUE(RaisesInvalidArg([&] { pool.RemoveAt(1, 2); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { pool.InsertAt(-1, 3); }));
    // None of the refused calls changed the array.
    EXPECT_EQ(pool.GetSize(), 2);
    EXPECT_EQ(pool[1], 20u);
}

TEST(CArrayTest, TypedArraysHoldTheirValues)
{
    CByteArray bytes;
    // SetSize fills the new bytes with zero, and GetData gives writable storage behind them.
    bytes.SetSize(3);
    EXPECT_EQ(bytes[2], 0);
    bytes.GetData()[1] = 0xAB;
    EXPECT_EQ(bytes[1], 0xAB);

    CUIntArray ids;
    ids.Add(50000);
    ids.InsertAt(0, 7);
    EXPECT_EQ(ids[0], 7u);

    CArray<POINT, POINT> points;
    points.Add(POINT{1, 2});
    // A CPoint is accepted where a POINT element is expected.
    points.Add(CPoint(3, 4));
    EXPECT_EQ(points[1].y, 4);
    points.SetSize(0);
    EXPECT_TRUE(points.IsEmpty());

    CStringArray owned;
    CObArray controls;
    CPtrArray pointers;
    // Object and pointer arrays accept null and foreign pointers alike.
    controls.Add(nullptr);
    pointers.Add(&owned);
    EXPECT_EQ(pointers[0], &owned);
    EXPECT_EQ(controls.GetSize(), 1);
}

TEST(CStringListTest, PositionsWalkBothWays)
{
    CStringList files(10);
    files.AddTail(u"\\SDMMC Card\\PHOTO\\a.jpg");
    files.AddTail(u"\\SDMMC Card\\PHOTO\\나.png");
    // AddHead returns the new head's position, which is used later as a search start.
    const POSITION first = files.AddHead(u"\\SDMMC Card\\PHOTO\\0.bmp");
    EXPECT_EQ(files.GetCount(), 3);
    EXPECT_EQ(Items(files),
              Texts({u"\\SDMMC Card\\PHOTO\\0.bmp", u"\\SDMMC Card\\PHOTO\\a.jpg", u"\\SDMMC Card\\PHOTO\\나.png"}));

    POSITION pos = files.FindIndex(1);
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(files.GetAt(pos), u"\\SDMMC Card\\PHOTO\\a.jpg");
    // Out-of-range indices give a null position rather than raising.
    EXPECT_EQ(files.FindIndex(3), nullptr);
    EXPECT_EQ(files.FindIndex(-1), nullptr);

    pos = files.GetTailPosition();
    std::vector<CString> backwards;
    while (pos) backwards.push_back(files.GetPrev(pos));
    EXPECT_EQ(backwards.front(), u"\\SDMMC Card\\PHOTO\\나.png");
    EXPECT_EQ(backwards.back(), u"\\SDMMC Card\\PHOTO\\0.bmp");

    EXPECT_EQ(files.Find(u"\\SDMMC Card\\PHOTO\\a.jpg"), files.FindIndex(1));
    // A search that starts at a position looks only after it, so the head value is not found from
    // the head.
    EXPECT_EQ(files.Find(u"\\SDMMC Card\\PHOTO\\0.bmp", first), nullptr);
    EXPECT_EQ(files.Find(u"없음"), nullptr);
}

TEST(CStringListTest, InsertingAndRemovingKeepOtherPositions)
{
    CStringList list;
    const POSITION a = list.AddTail(u"a");
    const POSITION c = list.AddTail(u"c");
    const POSITION b = list.InsertBefore(c, u"b");
    list.InsertAfter(c, u"d");
    // A null position inserts at the head with InsertBefore and at the tail with InsertAfter.
    list.InsertBefore(nullptr, u"0");
    list.InsertAfter(nullptr, u"e");
    EXPECT_EQ(Items(list), Texts({u"0", u"a", u"b", u"c", u"d", u"e"}));

    // Removing b leaves the positions a and c valid.
    list.RemoveAt(b);
    EXPECT_EQ(list.GetAt(a), u"a");
    EXPECT_EQ(list.GetAt(c), u"c");
    list.SetAt(c, u"C");
    EXPECT_EQ(list.RemoveHead(), u"0");
    EXPECT_EQ(list.RemoveTail(), u"e");
    EXPECT_EQ(list.GetHead(), u"a");
    EXPECT_EQ(list.GetTail(), u"d");
    EXPECT_EQ(Items(list), Texts({u"a", u"C", u"d"}));

    CStringList other;
    other.AddTail(u"x");
    list.AddHead(&other);
    // Adding the list to its own tail appends its four elements once, giving eight.
    list.AddTail(&list);
    EXPECT_EQ(Items(list), Texts({u"x", u"a", u"C", u"d", u"x", u"a", u"C", u"d"}));

    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    // On an empty list, reading or removing an end raises an invalid-argument exception. So does
    // GetNext with a null position.
    EXPECT_TRUE(RaisesInvalidArg([&] { (void)list.GetHead(); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { (void)list.RemoveTail(); }));
    POSITION none = nullptr;
    EXPECT_TRUE(RaisesInvalidArg([&] { (void)list.GetNext(none); }));
}

}  // namespace
