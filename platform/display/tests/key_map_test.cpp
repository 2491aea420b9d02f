/*
 * Checks the table that binds PC keys to the unit's inputs. Each PC key is bound once, and every
 * key, board input and event the unit knows has a binding. Chosen PC keys land on the right
 * action, and Translate turns a press or release into the event the hardware would report. The
 * generated Markdown table has one row per binding. AllActions and Has read the same KeyBindings()
 * table the other tests walk.
 */
#include <gtest/gtest.h>

#include <SDL_keyboard.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ozdisplay.h"

namespace oz::display {
namespace {

// Collects the action of every binding in table order; Has searches this list linearly and
// rebuilds it on each call.
std::vector<KeyMapAction> AllActions()
{
    std::vector<KeyMapAction> actions;
    for (const KeyBinding& b : KeyBindings()) actions.push_back(b.action);
    return actions;
}

bool Has(const KeyMapAction& wanted)
{
    const auto actions = AllActions();
    return std::find(actions.begin(), actions.end(), wanted) != actions.end();
}

TEST(DisplayKeyMap, EveryPcKeyMeansOneThing)
{
    std::set<int32_t> seen;
    for (const KeyBinding& b : KeyBindings()) {
        // A binding's first key must be set; later slots with code 0 are skipped below, so unused
        // slots never count as duplicates.
        EXPECT_NE(b.keys[0].code, 0) << b.meaning << " has no key";
        for (const PcKey& k : b.keys) {
            if (k.code != 0) {
                // insert reports false when the code is already in the set, which flags a PC key
                // used by two bindings.
                EXPECT_TRUE(seen.insert(k.code).second) << k.label << " is bound twice";
            }
        }
    }
}

// The keys the shell registers reach it as keys; the board's own inputs reach the board, which
// then reports them the way the hardware does (so the line states and the key agree); the key
// component's event-only ids arrive as events.
TEST(DisplayKeyMap, CoversEveryKeyOfTheUnit)
{
    // The key codes that reach the shell as keys; each needs a KeyAction binding of its own.
    const uint8_t registered[] = {0x0D, 0x72, 0x26, 0x28, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
                                  0x70, 0x71, 0x74, 0x79, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x24, 0x23, 0x88, 0x89};
    for (const uint8_t vk : registered) EXPECT_TRUE(Has(KeyAction{vk})) << "key 0x" << std::hex << int{vk};

    // Earphone (F11/F12), card in/out and locked (F19..F21) and reverse gear (F22/F24) are the
    // board's: a key of their own would bypass the board's lines.
    for (const uint8_t vk : {0x7A, 0x7B, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87})
        EXPECT_FALSE(Has(KeyAction{vk})) << "key 0x" << std::hex << int{vk};
    // Each board input needs a binding for both states, so it can be both set and cleared from the
    // keyboard.
    for (const BoardInput what : {BoardInput::ReverseGear, BoardInput::Earphone, BoardInput::SdCard,
                                  BoardInput::SdWriteProtect, BoardInput::UsbDisk})
        for (const bool on : {true, false})
            EXPECT_TRUE(Has(BoardAction{what, on})) << static_cast<int>(what) << " " << on;

    // The mode key sends one event with a different value on press and on release; the other
    // events carry a value only for the press.
    EXPECT_TRUE(Has(EventAction{0x2000, 0x790000, 0x791000})) << "mode key";
    EXPECT_TRUE(Has(EventAction{0x2019, 0, std::nullopt})) << "external power on";
    EXPECT_TRUE(Has(EventAction{0x2020, 0, std::nullopt})) << "external power off";
    EXPECT_TRUE(Has(EventAction{0x2034, 0, std::nullopt})) << "F23";
}

TEST(DisplayKeyMap, LayoutOnAPcKeyboard)
{
    struct Case {
        int32_t key;
        KeyMapAction action;
    };
    const Case cases[] = {
        {SDLK_m, EventAction{0x2000, 0x790000, 0x791000}},
        {SDLK_RETURN, KeyAction{0x7E}},
        {SDLK_ESCAPE, KeyAction{0x80}},
        {SDLK_EQUALS, KeyAction{0x70}},
        {SDLK_MINUS, KeyAction{0x71}},
        {SDLK_7, KeyAction{0x67}},
        {SDLK_KP_0, KeyAction{0x60}},
        {SDLK_UP, KeyAction{0x26}},
        {SDLK_F10, KeyAction{0x79}},
        {SDLK_F13, KeyAction{0x7C}},
        {SDLK_F11, BoardAction{BoardInput::Earphone, true}},
        {SDLK_F24, BoardAction{BoardInput::ReverseGear, false}},
        {SDLK_F23, EventAction{0x2034, 0, std::nullopt}},
    };
    for (const Case& c : cases) {
        const KeyMapAction* found = FindKeyAction(c.key);
        // ASSERT ends the test before an unbound key could be dereferenced.
        ASSERT_NE(found, nullptr) << SDL_GetKeyName(c.key);
        EXPECT_EQ(*found, c.action) << SDL_GetKeyName(c.key);
    }
    EXPECT_EQ(FindKeyAction(SDLK_LEFT), nullptr) << "the unit has no left key";
    EXPECT_EQ(FindKeyAction(SDLK_F4), nullptr);
    // Code 0, the value of an unused key slot, must match no binding.
    EXPECT_EQ(FindKeyAction(0), nullptr);
}

TEST(DisplayKeyMap, PressAndReleaseReportAsTheHardwareDoes)
{
    struct Case {
        const char* name;
        KeyMapAction action;
        bool down;
        std::optional<InputEvent> expected;
    };
    const Case cases[] = {
        {"key press", KeyAction{0x72}, true, KeyEvent{0x72, true}},
        {"key release", KeyAction{0x72}, false, KeyEvent{0x72, false}},
        {"mode key press", EventAction{0x2000, 0x790000, 0x791000}, true, UnitEvent{0x2000, 0x790000}},
        {"mode key release", EventAction{0x2000, 0x790000, 0x791000}, false, UnitEvent{0x2000, 0x791000}},
        {"event press", EventAction{0x2034, 0, std::nullopt}, true, UnitEvent{0x2034, 0}},
        // A second event on the release would run the shell's action twice.
        {"event release", EventAction{0x2034, 0, std::nullopt}, false, std::nullopt},
        {"board press", BoardAction{BoardInput::SdCard, false}, true, BoardEvent{BoardInput::SdCard, false}},
        {"board release", BoardAction{BoardInput::SdCard, false}, false, std::nullopt},
    };
    // Translate returns no event where the hardware reports none: event and board bindings act on
    // press only, while plain keys and the mode key report both edges.
    for (const Case& c : cases) EXPECT_EQ(Translate(c.action, c.down), c.expected) << c.name;
}

TEST(DisplayKeyMap, MarkdownHasARowPerBinding)
{
    const std::string md = KeyMapMarkdown();
    const auto lines = static_cast<std::size_t>(std::count(md.begin(), md.end(), '\n'));
    // std::count counts newline characters, so with every line ending in one the text has a line
    // per binding plus two, the header and separator rows a Markdown table needs.
    EXPECT_EQ(lines, KeyBindings().size() + 2);
    EXPECT_NE(md.find("| `M` | mode key (held 3 s: touch calibration) | event 0x2000, lParam 0x790000 on press, "
                      "0x791000 on release |"),
              std::string::npos)
        << md;
    EXPECT_NE(md.find("| `F11`, `H` | earphone plugged in | board: earphone in, on press |"), std::string::npos) << md;
    EXPECT_NE(md.find("| `F3` | mute | key 0x72 VK_F3, press and release |"), std::string::npos) << md;
}

}  // namespace
}  // namespace oz::display
