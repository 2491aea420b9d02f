// The key rules alone: the gates, the target, every key's effects, the volume limits and the
// service sequence, as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "HotKeys.h"

namespace ozmain {
namespace {

using E = KeyEffect;
using Op = KeyOp;
// A press with no key in the high word and no flag bits, for rules that only look at the id.
constexpr uint32_t kPress = 0;
// A release that carries only the key-up flag.
constexpr uint32_t kRelease = kModKeyUp;

// Hot-key lParams as the window system gives them: the key in the high word.
uint32_t HotPress(uint32_t vk) { return vk << 16; }
// For example, HotRelease(0x72) is 0x720000 with kModKeyUp set, the mute release used in the rows
// below.
uint32_t HotRelease(uint32_t vk) { return vk << 16 | kModKeyUp; }

// Renders effects as "Name(a,b) " in order, so comparing the two strings compares op, a and b of
// every effect and their order, and a failure prints both lists readably.
std::string Show(const std::vector<KeyEffect>& effects)
{
    std::string text;
    for (const auto& e : effects)
        text += std::string(KeyOpName(e.op)) + "(" + std::to_string(e.a) + "," + std::to_string(e.b) + ") ";
    return text;
}

// Each call gets a fresh KeySequence, so service-code progress never carries from one row to the
// next; the sequence tests call DecideHotkey with their own object instead.
KeyDecision Decide(uint32_t id, uint32_t lParam, const KeyState& state)
{
    KeySequence sequence;
    return DecideHotkey(id, lParam, state, sequence);
}

// A state with the menu not active and the stack topped by the given id; Program(-1) stands for an
// empty stack in the target rows.
KeyState Program(int top)
{
    KeyState s;
    s.mainActive = false;
    s.top = top;
    return s;
}

// The first registered key is HK_MENU on 0x0D, and every registered id and every virtual key
// occurs exactly once, so no two ids share a key.
TEST(HotkeyRules, RegistersEveryKeyedIdOnceWithItsKey)
{
    EXPECT_EQ(kHotkeys.front().id, HK_MENU);
    EXPECT_EQ(kHotkeys.front().virtualKey, 0x0Du);
    // These ids arrive only as events, so none of them may be in the registration table.
    for (const uint32_t eventOnly : {HK_EXT_POWER_ON, HK_EXT_POWER_OFF, HK_F23})
        EXPECT_EQ(std::count_if(kHotkeys.begin(), kHotkeys.end(), [&](auto k) { return k.id == eventOnly; }), 0);
    for (const auto& key : kHotkeys) {
        EXPECT_EQ(std::count_if(kHotkeys.begin(), kHotkeys.end(), [&](auto k) { return k.id == key.id; }), 1);
        EXPECT_EQ(
            std::count_if(kHotkeys.begin(), kHotkeys.end(), [&](auto k) { return k.virtualKey == key.virtualKey; }), 1);
    }
}

TEST(HotkeyRules, GatesAndTheBoxTakeKeysBeforeAnyAction)
{
    // Three gates: the rear view on, the screen off, and a message box over program 3.
    KeyState rear;
    rear.backViewOn = true;
    KeyState dark;
    dark.screenOn = false;
    KeyState box = Program(3);
    box.messageBox = true;
    struct Row {
        const char* what;
        KeyState state;
        uint32_t id;
        int result;
        std::vector<E> effects;
    };
    // A result of 1 marks a key that the gate or the box swallows; a result of 0 lets the listed
    // effects run, and an empty list then means the key is ignored.
    const Row rows[] = {
        {"rear view swallows volume", rear, HK_VOL_UP, 1, {}},
        {"rear view swallows a second gear-on", rear, HK_BACKVIEW_ON, 1, {}},
        {"rear view passes the earphone", rear, HK_EARPHONE_IN, 0, {{Op::WriteEarphone, 1}, {Op::AudioUpdate, 1, 0}}},
        {"rear view passes the card", rear, HK_SD_IN, 0, {{Op::Broadcast, 130}}},
        {"rear view passes gear-off", rear, HK_BACKVIEW_OFF, 0, {{Op::BackView, 0}}},
        {"screen off ignores mute", dark, HK_MUTE, 0, {}},
        {"screen off turns on by the screen key", dark, HK_SCREEN, 0, {{Op::ToggleScreen}}},
        {"gear-on lights the screen first", dark, HK_BACKVIEW_ON, 0, {{Op::ToggleScreen}, {Op::BackView, 1}}},
        {"the box takes OK", box, HK_OK, 1, {{Op::BoxKey, 126}}},
        {"the box takes BACK", box, HK_BACK, 1, {{Op::BoxKey, 128}}},
        {"up passes the box", box, HK_UP, 0, {{Op::Click}, {Op::Post, 38}}},
    };
    // Every row is a press, since the gates are checked before any release handling.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto d = Decide(row.id, kPress, row.state);
        EXPECT_EQ(d.result, row.result);
        EXPECT_EQ(Show(d.effects), Show(row.effects));
    }
}

TEST(HotkeyRules, TheTargetFollowsWhatHasTheUsersAttention)
{
    struct Row {
        const char* what;
        KeyState state;
        KeyTarget target;
    };
    // The overlay row also has the extra menu present, which shows that a visible volume overlay
    // wins over it; the rows run in the order the rules are tried.
    KeyState overlay = Program(3);
    overlay.volumeVisible = overlay.volumeExists = overlay.extraExists = true;
    KeyState extra = Program(0);
    extra.extraExists = true;
    KeyState popup = Program(3);
    popup.lcdPopupVisible = true;
    KeyState bar = Program(3);
    bar.runVisible = true;
    KeyState naviDmb = Program(1);
    // In screen mode 5 the key goes to VOVI if it exists, otherwise to the audio program if that
    // exists, and otherwise to the top program.
    naviDmb.screenMode = 5;
    naviDmb.voviExists = naviDmb.audioExists = true;
    KeyState naviNoDmb = naviDmb;
    naviNoDmb.voviExists = false;
    KeyState naviAlone = naviNoDmb;
    naviAlone.audioExists = false;
    KeyState empty = Program(-1);
    const Row rows[] = {
        {"visible overlay", overlay, KeyTarget::Volume},
        {"extra menu", extra, KeyTarget::Extra},
        {"brightness popup", popup, KeyTarget::Run},
        {"the launcher bar, its popup gone", bar, KeyTarget::Run},
        {"Rivor with VOVI in mode 5", naviDmb, KeyTarget::Vovi},
        {"Rivor in mode 5 without VOVI: the next rule", naviNoDmb, KeyTarget::Audio},
        {"Rivor alone", naviAlone, KeyTarget::TopApp},
        {"a program", Program(4), KeyTarget::TopApp},
        {"empty stack", empty, KeyTarget::Broadcast},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ChooseTarget(row.state), row.target);
    }
    // The popup without OzRun: it is started before the key goes to it.
    popup.runExists = false;
    // Once runExists is false, the popup target first yields StartRun, ahead of the key's own
    // effects.
    EXPECT_EQ(Decide(HK_UP, kPress, popup).effects.front(), (E{Op::StartRun}));
}

TEST(HotkeyRules, EachKeyActsOnceOnThePressAndTheReleaseOnlyWhereItsHoldMatters)
{
    KeyState menu;
    KeyState program = Program(4);
    program.volumeExists = true;
    // While the screen-off timer runs, a power release counts as a short press: it kills timer
    // 5000 and toggles mute; with the timer gone, the same release does nothing.
    KeyState held = program;
    held.screenOffTimerRunning = true;
    KeyState slide = program;
    slide.slideDialog = true;
    KeyState launcherOverNavi = Program(1);
    // The popup over Rivor turns BACK into a post of 128 instead of a navigation key of -1.
    launcherOverNavi.lcdPopupVisible = launcherOverNavi.runExists = true;
    struct Row {
        const char* what;
        KeyState state;
        uint32_t id;
        uint32_t lParam;
        std::vector<E> effects;
    };
    // Hot-key rows carry the key in the high word; kComponentPress and kComponentRelease mark the
    // component's own events. The menu key holds timer 16000 for 3000 ms, and its release or a
    // plain component event with lParam 0 kills that timer before the mode key.
    const Row rows[] = {
        {"mute press", program, HK_MUTE, HotPress(0x72), {{Op::ToggleMute}, {Op::ShowVolume}}},
        {"mute release", program, HK_MUTE, HotRelease(0x72), {}},
        {"volume up release", program, HK_VOL_UP, HotRelease(0x70), {}},
        {"digit release", program, HK_NUM0 + 3, HotRelease(0x63), {}},
        {"menu up", menu, HK_UP, HotPress(0x26), {{Op::Click}, {Op::MoveMenu, 1}}},
        {"program down", program, HK_DOWN, HotPress(0x28), {{Op::Click}, {Op::Post, 40}}},
        {"menu OK", menu, HK_OK, HotPress(0x7E), {{Op::Click}, {Op::RunSelected}}},
        {"program OK", program, HK_OK, HotPress(0x7E), {{Op::Click}, {Op::Post, 126}}},
        {"menu key from the component", program, HK_MENU, 0, {{Op::KillTimer, 16000}, {Op::Click}, {Op::ModeKey}}},
        {"menu hold starts", program, HK_MENU, kComponentPress, {{Op::StartTimer, 16000, 3000}}},
        {"menu hold ends", program, HK_MENU, kComponentRelease, {{Op::KillTimer, 16000}, {Op::ModeKey}}},
        {"Enter as a hot key only serves a slide", slide, HK_MENU, HotPress(0x0D), {{Op::SlideOk}}},
        {"Enter's release does nothing", slide, HK_MENU, HotRelease(0x0D), {}},
        {"power press", program, HK_POWER, kComponentPress, {{Op::StartTimer, 5000, 2000}}},
        {"power short release",
         held,
         HK_POWER,
         kComponentRelease,
         {{Op::KillTimer, 5000}, {Op::ToggleMute}, {Op::ShowVolume}}},
        {"power release after the screen went", program, HK_POWER, kComponentRelease, {}},
        {"F5", program, HK_F5, kPress, {{Op::PulseLine56}}},
        {"earphone out", program, HK_EARPHONE_OUT, kPress, {{Op::WriteEarphone, 0}, {Op::AudioUpdate, 1, 0}}},
        {"back to a program", program, HK_BACK, kPress, {{Op::Click}, {Op::Post, 128}}},
        {"back with Rivor on top", Program(1), HK_BACK, kPress, {{Op::Click}, {Op::NaviKey, -1}}},
        {"back with the launcher open over Rivor", launcherOverNavi, HK_BACK, kPress, {{Op::Click}, {Op::Post, 128}}},
        {"card out", program, HK_SD_OUT, kPress, {{Op::Broadcast, 131}}},
        {"card locked", program, HK_SD_LOCKED, kPress, {{Op::WriteProtectBox}}},
        {"F23", program, HK_F23, kPress, {{Op::Broadcast, 134}}},
        {"external power on", program, HK_EXT_POWER_ON, kPress, {{Op::Brightness, 1}}},
        {"external power off", program, HK_EXT_POWER_OFF, kPress, {{Op::Brightness, 0}, {Op::PowerOffQuery}}},
        {"no action ids", program, 0x2038, kPress, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Show(Decide(row.id, row.lParam, row.state).effects), Show(row.effects));
    }
}

// Volume runs from 0 to 11. At a limit the key only shows the volume and lifts a mute if one is
// set. An out-of-range 250 going down writes 10, the same as from 11. Quiet keys skip the click
// and the overlay and never toggle mute: 5 muted goes up to 6 with the mute left as it is.
TEST(HotkeyRules, VolumeKeysStopAtTheLimitsAndOnlyLiftAMuteThere)
{
    struct Row {
        int volume;
        bool mute;
        uint32_t id;
        std::vector<E> effects;
    };
    const Row rows[] = {
        {7,
         false,
         HK_VOL_UP,
         {{Op::Click}, {Op::ShowVolume}, {Op::WriteVolume, 8}, {Op::AudioUpdate, 0, 8}, {Op::VolumeToOzVol, 8}}},
        {11, true, HK_VOL_UP, {{Op::Click}, {Op::ShowVolume}, {Op::ToggleMute}}},
        {11, false, HK_VOL_UP, {{Op::Click}, {Op::ShowVolume}}},
        {0, false, HK_VOL_DOWN, {{Op::Click}, {Op::ShowVolume}}},
        {0, true, HK_VOL_DOWN, {{Op::Click}, {Op::ShowVolume}, {Op::ToggleMute}}},
        {250,
         false,
         HK_VOL_DOWN,
         {{Op::Click}, {Op::ShowVolume}, {Op::WriteVolume, 10}, {Op::AudioUpdate, 0, 10}, {Op::VolumeToOzVol, 10}}},
        {5, true, HK_VOL_UP_QUIET, {{Op::WriteVolume, 6}, {Op::VolumeBroadcast, 6}, {Op::VolumeToOzVol, 6}}},
        {11, false, HK_VOL_UP_QUIET, {{Op::VolumeBroadcast, 11}, {Op::VolumeToOzVol, 11}}},
        {0, false, HK_VOL_DOWN_QUIET, {{Op::VolumeBroadcast, 0}, {Op::VolumeToOzVol, 0}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.volume) + (row.mute ? " muted " : " ") + std::to_string(row.id));
        // Each row starts from program 3 with the overlay present, changing only volume and mute.
        KeyState s = Program(3);
        s.volumeExists = true;
        s.volume = row.volume;
        s.mute = row.mute;
        EXPECT_EQ(Show(Decide(row.id, kPress, s).effects), Show(row.effects));
    }
    KeyState s = Program(3);
    // A quiet key's release yields no effects at all.
    EXPECT_TRUE(Decide(HK_VOL_UP_QUIET, kRelease, s).effects.empty());
}

TEST(HotkeyRules, NavigationAndDmbKeysKeepTheirGuards)
{
    KeyState menu;
    KeyState guarded = Program(3);
    guarded.naviExitGuard = true;
    KeyState extra = Program(0);
    extra.extraOpen = true;
    extra.mainActive = false;
    KeyState dmbBeside = Program(1);
    dmbBeside.voviExists = dmbBeside.rivorExists = true;
    // Picture mode 5 beside Rivor leaves the DMB key with only its common start; multi mode adds a
    // post of 125 to VOVI.
    dmbBeside.dmbPipMode = 5;
    KeyState dmbMulti = dmbBeside;
    dmbMulti.multiMode = true;
    KeyState startGuard = Program(3);
    startGuard.startDmb = true;
    KeyState endGuard = Program(3);
    endGuard.endDmb = true;
    struct Row {
        const char* what;
        KeyState state;
        uint32_t id;
        std::vector<E> effects;
    };
    // The common start of every DMB key that acts: click, set the start flag and run timer 8000
    // for 1000 ms; the two guard rows show that only the click remains while either flag is set.
    const std::vector<E> dmbStart = {{Op::Click}, {Op::SetStartDmb}, {Op::StartTimer, 8000, 1000}};
    // Takes base by value, so each row gets its own copy with the extra effects appended.
    auto with = [](std::vector<E> base, std::vector<E> more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    const Row rows[] = {
        {"navi in the menu", menu, HK_NAVI, {{Op::Click}, {Op::MenuButton, 1003}}},
        {"navi guarded after its exit", guarded, HK_NAVI, {{Op::Click}}},
        {"navi from the extra menu", extra, HK_NAVI, {{Op::Click}, {Op::Post, 128}, {Op::Navi}}},
        {"dmb in the menu", menu, HK_DMB, with(dmbStart, {{Op::MenuButton, 1004}})},
        {"dmb starts OzDMB", Program(3), HK_DMB, with(dmbStart, {{Op::RunApp, 2}})},
        {"dmb beside Rivor in mode 5 keeps still", dmbBeside, HK_DMB, dmbStart},
        {"dmb beside Rivor in multi mode", dmbMulti, HK_DMB, with(dmbStart, {{Op::Post, 125}})},
        {"dmb within 1000 ms", startGuard, HK_DMB, {{Op::Click}}},
        {"dmb within 3000 ms of a close", endGuard, HK_DMB, {{Op::Click}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Show(Decide(row.id, kPress, row.state).effects), Show(row.effects));
    }
    // In multi mode the DMB key's target is VOVI, the window that receives the post.
    EXPECT_EQ(Decide(HK_DMB, kPress, dmbMulti).target, KeyTarget::Vovi);
}

TEST(HotkeyRules, DigitsGoToTheNavigationProgramWhenItShows)
{
    KeyState navi = Program(1);
    navi.naviVisible = true;
    for (int digit = 0; digit <= 9; ++digit) {
        // With the navigation window shown, a digit goes to it as its own value; otherwise it is
        // posted as 96 plus the digit, so 3 posts 99.
        EXPECT_EQ(Show(Decide(HK_NUM0 + static_cast<uint32_t>(digit), kPress, navi).effects),
                  Show({{Op::NaviKey, digit}}));
        EXPECT_EQ(Show(Decide(HK_NUM0 + static_cast<uint32_t>(digit), kPress, Program(3)).effects),
                  Show({{Op::Post, 96 + digit}}));
    }
}

// The service sequence: (key, menu shown) steps and what the recogniser then shows.
TEST(KeySequenceTable, ArmsInTheMenuResetsOnMistakesAndCompletesOnTheScanKey)
{
    // The code's digits are not fixed here; every row is built from the code's four entries.
    const auto code = KeySequence::DefaultCode();
    struct Step {
        int key;  // 0..9, 10 the scan key, -1 a timer tick
        bool menu;
        int step;
        bool completed = false;
    };
    struct Row {
        const char* what;
        std::vector<Step> steps;
    };
    const int a = code[0], b = code[1], c = code[2], d = code[3];
    // The first digit from 0 to 9 that is not in the code; a code of four entries leaves at least
    // six free, so the fallback 0 is never returned.
    const int other = [&] {
        for (int k = 0; k <= 9; ++k)
            if (std::find(code.begin(), code.end(), k) == code.end()) return k;
        return 0;
    }();
    // Arming needs the first digit while the menu shows; later digits may come outside it. A wrong
    // or repeated digit resets to 0, an early scan key keeps the progress, and one tick is
    // tolerated while a second tick in a row resets.
    const Row rows[] = {
        {"complete", {{a, true, 1}, {b, false, 2}, {c, false, 3}, {d, false, 4}, {10, false, 0, true}}},
        {"not armed outside the menu", {{a, false, 0}, {b, true, 0}}},
        {"a repeated digit resets", {{a, true, 1}, {b, true, 2}, {b, true, 0}}},
        {"the first digit again resets", {{a, true, 1}, {a, true, 0}}},
        {"a foreign digit resets", {{a, true, 1}, {other, true, 0}}},
        {"scan early keeps the progress",
         {{a, true, 1}, {b, true, 2}, {10, true, 2}, {c, true, 3}, {d, true, 4}, {10, true, 0, true}}},
        {"a tick with progress keeps it", {{a, true, 1}, {-1, true, 1}, {b, true, 2}, {-1, true, 2}, {c, true, 3}}},
        {"a tick without progress fails", {{a, true, 1}, {-1, true, 1}, {-1, true, 0}, {b, true, 0}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        KeySequence sequence(code);
        for (size_t i = 0; i < row.steps.size(); ++i) {
            const auto& step = row.steps[i];
            SCOPED_TRACE(i);
            bool completed = false;
            // A key of -1 is a timer tick and never completes the sequence.
            if (step.key < 0)
                sequence.OnTick();
            else
                completed = sequence.Input(step.key, step.menu).completed;
            EXPECT_EQ(completed, step.completed);
            // The step is checked after every input, so a reset shows up on the very step that
            // caused it.
            EXPECT_EQ(sequence.Step(), step.step);
        }
    }
}

// The same state with every window fact turned into a lookup that notes its name when a rule
// reads it.
KeyState Deferred(KeyState state, std::vector<std::string>& read)
{
    // Each fact is replaced by a lookup that returns its already evaluated value and appends its
    // name; read is captured by reference, so it must outlive the returned state.
    const auto defer = [&read](WindowFact& fact, const char* name) {
        fact = WindowFact([&read, name, value = static_cast<bool>(fact)] {
            read.emplace_back(name);
            return value;
        });
    };
    defer(state.messageBox, "messageBox");
    defer(state.slideDialog, "slideDialog");
    defer(state.volumeExists, "volumeExists");
    defer(state.volumeVisible, "volumeVisible");
    defer(state.extraExists, "extraExists");
    defer(state.lcdPopupVisible, "lcdPopupVisible");
    defer(state.runExists, "runExists");
    defer(state.voviExists, "voviExists");
    defer(state.audioExists, "audioExists");
    defer(state.rivorExists, "rivorExists");
    return state;
}

// A rule reads only the facts it needs, in order: an arrow to a program reads three facts, while a
// shown overlay stops after the first. The deferred and the plain state must still give the same
// effects, target and result.
TEST(HotkeyRules, AKeyLooksUpOnlyTheWindowsItsRuleReadsAndDecidesAsWithAllOfThem)
{
    KeyState program = Program(3);
    KeyState overlay = Program(3);
    overlay.volumeExists = overlay.volumeVisible = true;
    KeyState box = Program(3);
    box.messageBox = true;
    KeyState naviDmb = Program(1);
    naviDmb.screenMode = 2;
    naviDmb.voviExists = true;
    struct Row {
        const char* what;
        KeyState state;
        uint32_t id;
        std::vector<std::string> read;
    };
    const std::vector<Row> rows = {
        {"arrow to a program", program, HK_UP, {"volumeVisible", "extraExists", "lcdPopupVisible"}},
        {"arrow on the shown volume", overlay, HK_DOWN, {"volumeVisible"}},
        {"ok to the box", box, HK_OK, {"messageBox"}},
        {"arrow beside the picture", naviDmb, HK_UP, {"volumeVisible", "extraExists", "lcdPopupVisible", "voviExists"}},
        {"dmb beside the picture",
         naviDmb,
         HK_DMB,
         {"volumeVisible", "extraExists", "lcdPopupVisible", "voviExists", "slideDialog", "rivorExists"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> read;
        // Only the deferred state records reads; the plain state is decided afterwards for
        // comparison.
        const auto lazy = Decide(row.id, kPress, Deferred(row.state, read));
        const auto eager = Decide(row.id, kPress, row.state);
        EXPECT_EQ(read, row.read);
        EXPECT_EQ(Show(lazy.effects), Show(eager.effects));
        EXPECT_EQ(lazy.target, eager.target);
        EXPECT_EQ(lazy.result, eager.result);
    }
}

TEST(KeySequenceTable, TheCodeSettingNeedsFourDifferentDigits)
{
    // A code is exactly four ASCII digits, all different: "1231" repeats a digit, and non-ASCII
    // digits, letters, spaces and wrong lengths are rejected.
    EXPECT_EQ(KeySequence::ParseCode(u"4712"), (KeySequence::Code{4, 7, 1, 2}));
    EXPECT_EQ(KeySequence::ParseCode(u"0918"), (KeySequence::Code{0, 9, 1, 8}));
    for (const std::u16string_view bad : {u"", u"123", u"12345", u"1231", u"12a4", u"١٢٣٤", u"    "})
        EXPECT_FALSE(KeySequence::ParseCode(bad).has_value());
    const auto fallback = KeySequence::DefaultCode();
    // The default code itself must pass the same parse, so a stored setting equal to it is
    // accepted.
    EXPECT_TRUE(KeySequence::ParseCode(std::u16string{static_cast<char16_t>(u'0' + fallback[0]),
                                                      static_cast<char16_t>(u'0' + fallback[1]),
                                                      static_cast<char16_t>(u'0' + fallback[2]),
                                                      static_cast<char16_t>(u'0' + fallback[3])})
                    .has_value());
}

TEST(KeySequenceTable, TheScanKeyInTheMenuCalibratesUnlessItCompletedTheSequence)
{
    KeySequence sequence;
    KeyState menu;
    // With no progress, the scan key in the menu asks for calibration.
    EXPECT_EQ(Show(DecideHotkey(HK_F16, kPress, menu, sequence).effects), Show({{Op::CalibrationKey}}));
    const auto code = KeySequence::DefaultCode();
    // The same sequence object is kept across calls and the menu state is passed, so the first
    // digit arms it and the four digits leave it one scan key from completion.
    for (const int digit : code) DecideHotkey(HK_NUM0 + static_cast<uint32_t>(digit), kPress, menu, sequence);
    // On completion the scan key kills timer 3000, leaves service mode and posts 127 instead of
    // calibrating.
    EXPECT_EQ(Show(DecideHotkey(HK_F16, kPress, menu, sequence).effects),
              Show({{Op::KillTimer, 3000}, {Op::ServiceExit}, {Op::Post, 127}}));
    // Over a program the scan key is posted as 127 only.
    EXPECT_EQ(Show(DecideHotkey(HK_F16, kPress, Program(9), sequence).effects), Show({{Op::Post, 127}}));
}

}  // namespace
}  // namespace ozmain
