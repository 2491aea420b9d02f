// Keys, hot keys, the key component's events and touches, across processes.
#include <algorithm>
#include <string>

#include "ozdisplay.h"
#include "window_fixture.h"

namespace oz::test {
namespace {

using Keys = WindowTest;
using Touch = WindowTest;

TEST_F(Keys, HotKeyWithKeyUpReachesItsOwnerOnPressAndRelease)
{
    // The shell's power key: id 0x2021, MOD_KEYUP, VK_F10.
    auto& shell = Start("shell", {"--title", "OzMain", "--hidden", "--hotkey", "0x2021,0x1000,0x79"});
    Await(shell, "OzMain");

    Control().Key(VK_F10);
    ASSERT_TRUE(Control().Idle());
    // lParam 790000 is VK_F10 (0x79) in the high word with no modifiers, which is the press.
    EXPECT_NE(shell.WaitForPrefix("hotkey 2021 790000"), "");
    // The release carries MOD_KEYUP (0x1000) in the low word.
    EXPECT_NE(shell.WaitForPrefix("hotkey 2021 791000"), "");

    // keybd_event from a third process takes the same way.
    auto& injector = Start("injector", {"--keybd", "121"});
    // 121 is 0x79, VK_F10 in decimal; exit code 0 means the peer injected both the press and the
    // release.
    EXPECT_EQ(injector.Wait(), 0);
    ASSERT_TRUE(Control().Idle());
    // The whole log is counted: one pair comes from Key above and one from the injector, so each
    // count must be exactly 2.
    int presses = 0;
    int releases = 0;
    for (const auto& line : shell.Lines()) {
        presses += line == "hotkey 2021 790000";
        releases += line == "hotkey 2021 791000";
    }
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(releases, 2);

    // The key is taken, with or without MOD_KEYUP.
    const HWND mine = OwnWindow(u"Other");
    EXPECT_FALSE(RegisterHotKey(mine, 1, 0, VK_F10));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
    EXPECT_FALSE(RegisterHotKey(mine, 2, MOD_KEYUP, VK_F10));
}

TEST_F(Keys, AListOfHotKeysGivesEachKeyItsOwnResult)
{
    auto& other = Start("other", {"--title", "Other", "--hidden", "--hotkey", "0x2002,0,0x72"});
    Await(other, "Other");
    const HWND mine = OwnWindow(u"OzMain");
    const HOTKEYREG keys[] = {{0x2021, MOD_KEYUP, VK_F10}, {0x2002, MOD_KEYUP, 0x72}, {0x2036, 0, VK_HOME}};
    // The last two slots start opposite to the expected outcome, so the checks below prove that
    // RegisterHotKeyList wrote them.
    BOOL results[3] = {TRUE, TRUE, FALSE};
    // This is cleared so that the error checked below can only come from the list call.
    SetLastError(0);
    // The result counts the keys taken, here the first and third; the second fails on the other
    // program's vk 0x72 even though its modifiers differ.
    EXPECT_EQ(RegisterHotKeyList(mine, keys, 3, results), 2u);
    EXPECT_TRUE(results[0]);
    EXPECT_FALSE(results[1]) << "the other program's key";
    EXPECT_TRUE(results[2]);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
    // VK_HOME without modifiers is now held by id 0x2036 from the list.
    EXPECT_FALSE(RegisterHotKey(mine, 9, 0, VK_HOME)) << "registered as RegisterHotKey would";

    Control().Key(VK_HOME);
    // The hot key goes to this process's own window, so the test pumps until its log shows
    // WM_HOTKEY with id 0x2036.
    EXPECT_TRUE(PumpUntil([&] {
        return std::any_of(Log().begin(), Log().end(), [&](const Received& r) {
            return r.window == mine && r.message == WM_HOTKEY && r.wParam == 0x2036;
        });
    }));
}

TEST_F(Keys, HotKeyWithoutKeyUpReportsThePressOnly)
{
    auto& owner = Start("owner", {"--title", "Owner", "--hidden", "--hotkey", "0x2036,0,0x24"});
    Await(owner, "Owner");
    Control().Key(VK_HOME);
    ASSERT_TRUE(Control().Idle());
    int hotkeys = 0;
    // Every hot-key line counts, so a release reported without MOD_KEYUP would make this 2.
    for (const auto& line : owner.Lines()) hotkeys += line.rfind("hotkey", 0) == 0;
    EXPECT_EQ(hotkeys, 1);
    EXPECT_NE(owner.WaitForPrefix("hotkey 2036 240000"), "");
}

TEST_F(Keys, ModeKeyOfTheKeyboardMapReachesOzMain)
{
    auto& shell = Start("shell", {"--title", "OzMain", "--hidden", "--register", "DMSYS:MSG:EVENT"});
    Await(shell, "OzMain");
    // The PC key "M" of the keyboard map stands for the key component's mode key (SDL key codes of
    // letters are the lower-case letters).
    const display::KeyMapAction* mode = display::FindKeyAction('m');
    ASSERT_NE(mode, nullptr) << "the keyboard map has no M key";
    // true asks for the press; the M action must yield the UnitEvent alternative, whose id and
    // lParam are then injected.
    const auto press = display::Translate(*mode, true);
    ASSERT_TRUE(press.has_value());
    ASSERT_TRUE(std::holds_alternative<display::UnitEvent>(*press));
    const auto& unitEvent = std::get<display::UnitEvent>(*press);
    Control().Event(unitEvent.id, unitEvent.lParam);
    EXPECT_EQ(shell.WaitForPrefix("message DMSYS:MSG:EVENT"), "message DMSYS:MSG:EVENT 2000 790000");
}

TEST_F(Touch, TapGoesToTheTopmostWindowUnderThePoint)
{
    auto& below = Start("below", {"--title", "Below", "--rect", "0,0,400,400"});
    Await(below, "Below");
    auto& above = Start("above", {"--title", "Above", "--rect", "100,100,200,200", "--topmost"});
    Await(above, "Above");
    // Above sits at 100,100 and the peer logs client coordinates, so 150,160 must arrive as 50,60.
    Control().Tap(150, 160);
    ASSERT_TRUE(Control().Idle());
    EXPECT_NE(above.WaitForPrefix("down 50 60"), "");
    EXPECT_NE(above.WaitForPrefix("up 50 60"), "");
    Control().Tap(20, 30);
    ASSERT_TRUE(Control().Idle());
    EXPECT_NE(below.WaitForPrefix("down 20 30"), "");
    // The first tap must not also reach the window underneath.
    for (const auto& line : below.Lines()) EXPECT_NE(line, "down 150 160");
}

TEST_F(Touch, CaptureKeepsTheFingerWhereverItGoes)
{
    auto& holder = Start("holder", {"--title", "Holder", "--rect", "0,0,100,100", "--capture"});
    Await(holder, "Holder");
    auto& other = Start("other", {"--title", "Other", "--rect", "200,200,200,200"});
    Await(other, "Other");
    // The holder calls SetCapture in its press handler; the Idle below makes sure that has run
    // before the finger moves into Other at 200..400.
    Control().Press(10, 10);
    ASSERT_TRUE(Control().Idle());  // the press has taken the capture
    Control().Move(250, 260);
    Control().Release(250, 260);
    ASSERT_TRUE(Control().Idle());
    EXPECT_NE(holder.WaitForPrefix("move 250 260"), "");
    EXPECT_NE(holder.WaitForPrefix("up 250 260"), "");
    // Other must get no release, although the point lies inside it.
    for (const auto& line : other.Lines()) EXPECT_EQ(line.rfind("up", 0), std::string::npos) << line;
}

}  // namespace
}  // namespace oz::test
