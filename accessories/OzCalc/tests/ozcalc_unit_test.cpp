// OzCalc on a headless unit with a manual clock and a recording "OzMain" stand-in: keys from the
// shell and taps on the pad reach the display; its life with the shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "AppVocabulary.h"
#include "ozkernel.h"
#include "ozuser.h"
#include "standin_unit.h"

namespace {

// The main display's place in OzCalc.TPL and the pad's keys (column, row of the 5 x 5 grid).
constexpr int kDisplayLeft = 92, kDisplayTop = 58, kDisplayWidth = 680, kDisplayHeight = 76;
struct Spot {
    int x, y;
};
Spot KeyAt(int column, int row) { return Spot{16 + column * 154 + 73, 148 + row * 66 + 31}; }
const Spot kAllClear = KeyAt(4, 0), kClear = KeyAt(4, 2), kPoint = KeyAt(2, 4), kAdd = KeyAt(3, 4),
           kSubtract = KeyAt(3, 3), kMultiply = KeyAt(3, 2), kDivide = KeyAt(3, 1), kEquals = KeyAt(4, 3),
           kDelete = KeyAt(4, 1), kOne = KeyAt(0, 3);

}  // namespace

class OzCalcTest : public oz::test::StandInUnit {
protected:
    void SetUp() override { StartUnit({OZ_SKINS_DIR, {{"\\NAND Flash\\OzCalc.exe", OZ_CALC_PROGRAM}}}); }

    HWND StartCalc()
    {
        Start(u"\\NAND Flash\\OzCalc.exe");
        WaitLoaded(11, 1);
        Advance(1);
        return FindWindow(nullptr, u"OzCalc");
    }

    // Digits as the shell hands them on (OZKEY_NUM0 + digit); anything else is a tap.
    void Type(HWND calc, const std::string& digits)
    {
        for (const char c : digits) {
            PostMessage(calc, RegisterWindowMessage(OZMSG_KEYDOWN), 96 + (c - '0'), 0);
            Settle();
        }
    }
    // Apart in time, so that no two taps make a double click.
    void Tap(Spot key)
    {
        Advance(1000);
        Control().Tap(key.x, key.y);
        Settle();
    }

    // The display's pixels, and how many of them are the number's yellow.
    std::vector<uint16_t> Display()
    {
        const auto screen = Control().Screenshot();
        std::vector<uint16_t> pixels;
        for (int y = kDisplayTop; y < kDisplayTop + kDisplayHeight; ++y)
            for (int x = kDisplayLeft; x < kDisplayLeft + kDisplayWidth; ++x) pixels.push_back(screen.At(x, y));
        return pixels;
    }
    static size_t Yellow(const std::vector<uint16_t>& pixels)
    {
        return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), 0xFFE0));
    }
};

TEST_F(OzCalcTest, KeysAndTapsReachTheDisplayAndEachResultLooksItsOwn)
{
    const HWND calc = StartCalc();
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(Count("msg OZ:MSG:APP_EXECUTE 11 0") > 0, true);
    // The program's icon is the window's big and small icon.
    const LRESULT bigIcon = SendMessage(calc, WM_GETICON, ICON_BIG, 0);
    EXPECT_NE(bigIcon, 0);
    EXPECT_EQ(SendMessage(calc, WM_GETICON, ICON_SMALL, 0), bigIcon);
    EXPECT_EQ(Yellow(Display()), 0u);

    Type(calc, "12345");
    Tap(kPoint);
    Type(calc, "25");
    const auto decimal = Display();
    EXPECT_TRUE(ScreenMatches(OZCALC_GOLDEN_DIR, "decimal"));
    EXPECT_GT(Yellow(decimal), 0u);

    Tap(kDivide);
    Type(calc, "0");
    Tap(kEquals);
    const auto error = Display();
    EXPECT_TRUE(ScreenMatches(OZCALC_GOLDEN_DIR, "error"));
    EXPECT_GT(Yellow(error), 0u);
    EXPECT_NE(error, decimal);

    Type(calc, "99999");
    Tap(kMultiply);
    Type(calc, "99999");
    Tap(kEquals);
    const auto big = Display();
    EXPECT_TRUE(ScreenMatches(OZCALC_GOLDEN_DIR, "big"));
    EXPECT_NE(big, error);

    Type(calc, "3");
    Tap(kSubtract);
    Type(calc, "10");
    Tap(kEquals);
    const auto negative = Display();
    EXPECT_TRUE(ScreenMatches(OZCALC_GOLDEN_DIR, "negative"));
    EXPECT_GT(Yellow(negative), 0u);
    EXPECT_NE(negative, big);

    // 12 + DEL shows 1, the second step arriving through the posted command.
    Tap(kClear);
    Type(calc, "1");
    const auto one = Display();
    Tap(kClear);
    Type(calc, "12");
    Tap(kAdd);
    Tap(kDelete);
    EXPECT_TRUE(ScreenMatches(OZCALC_GOLDEN_DIR, "delete"));
    EXPECT_EQ(Display(), one);
}

TEST_F(OzCalcTest, TheBackKeyClosesOnceAndASecondStartRaisesTheFirst)
{
    const HWND calc = StartCalc();
    ASSERT_NE(calc, nullptr);
    const HANDLE second = Start(u"\\NAND Flash\\OzCalc.exe");
    EXPECT_EQ(WaitForSingleObject(second, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(Count("msg OZ:MSG:ACTIVE 11 0"), 1u);
    EXPECT_EQ(FindWindow(nullptr, u"OzCalc"), calc);

    PostMessage(calc, RegisterWindowMessage(OZMSG_KEYDOWN), 128, 0);
    Control().WaitWindow("OzCalc", true);
    Settle();
    EXPECT_EQ(Count("msg OZ:MSG:APP_EXIT 11 18446744073709551615"), 1u);
    EXPECT_EQ(Count("msg OZ:MSG:M_CLOSE_COMPLETE 11 0"), 1u);
}

TEST_F(OzCalcTest, AHeldDigitRepeatsWithTheSkinsSharedTimingAndTheReleaseEntersItOnceMore)
{
    const HWND calc = StartCalc();
    ASSERT_NE(calc, nullptr);
    Type(calc, "11");
    const auto two = Display();
    Tap(kClear);
    Type(calc, "11111");
    const auto five = Display();
    Tap(kClear);

    // The skin's shared timing: the first repeat 1000 ms after the press and one more interval
    // of 100 ms, then every 100 ms; the clock moves in steps shorter than the interval.
    Advance(1000);
    Control().Press(kOne.x, kOne.y);
    Settle();
    const auto hold = [&](int ms) {
        for (int step = 0; step < ms; step += 50) Advance(50);
    };
    hold(1050);
    EXPECT_EQ(Yellow(Display()), 0u) << "nothing repeats before the delay and its first interval";
    hold(200);
    EXPECT_EQ(Display(), two) << "repeats at 1100 and 1200 ms";
    hold(200);
    Control().Release(kOne.x, kOne.y);
    Settle();
    EXPECT_EQ(Display(), five) << "repeats at 1300 and 1400 ms and the release";
}
