// A skinned window on a headless unit with a manual clock, touched through the unit: presses,
// clicks and their sounds, sliding off, auto-repeat, the long press and dragging, hidden buttons;
// the settings every program shares; the windows and the shape a skin gives its host.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <tuple>

#include "SkinHost.h"
#include "SkinTestFiles.h"
#include "Velvix.h"
#include "ozcom.h"
#include "oztestunit.h"
#include "peer_process.h"

namespace {

namespace fs = std::filesystem;
using namespace oz::test;

// Pictures: n.bmp red (normal), p.bmp green (pushed), mv.bmp blue (dragged), a white paper.
uint16_t Rgb565(COLORREF c)
{
    // Packs a colour as the 16-bit screenshot holds it: 5 bits of red at the top, then 6 of green
    // and 5 of blue; kRed is 0xF800 and kGreen 0x07E0.
    return static_cast<uint16_t>(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3));
}

// A 200 × 100 white paper. Button 1 is on top of button 3, which reaches under it; button 2
// stands alone; 70000 has an id too large for a command.
const std::u16string kTemplate =
    u"paper:200,100,0,0,0,back.bmp,0,\\NAND Flash\\skin\\t\\;\r\n"
    u"button:10,10,50,50,,,0,1,0,0,0,n.bmp,p.bmp,,0,mv.bmp;\r\n"
    u"button:60,10,100,50,,,0,2,0,0,0,n.bmp,p.bmp,,0,;\r\n"
    u"button:40,40,80,80,,,0,3,0,0,0,n.bmp,p.bmp,,0,mv.bmp;\r\n"
    u"button:110,10,150,50,,,0,70000,0,0,0,n.bmp,p.bmp,,0,;\r\n";

// Each test gets its own headless unit. The constructor joins this process to it, copies the click
// sounds in and writes the pictures before any host exists.
class SkinInput : public ::testing::Test {
protected:
    SkinInput() : m_unit(oz::test::TestUnitOptions{})
    {
        m_unit.UseInThisProcess();
        CoInitializeEx(nullptr, 0);
        const fs::path sounds = m_unit.Root() / "NAND Flash" / "Sound";
        fs::create_directories(sounds);
        fs::copy(OZ_SOUNDS_DIR, sounds, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
        oz::test::WriteBmp(Folder() / "back.bmp", 200, 100, kWhite);
        oz::test::WriteBmp(Folder() / "n.bmp", 8, 8, kRed);
        oz::test::WriteBmp(Folder() / "p.bmp", 8, 8, kGreen);
        oz::test::WriteBmp(Folder() / "mv.bmp", 8, 8, kBlue);
        // Index 1 gives the ClickSound1.WAV that the first test hears.
        CVelvix::SetSoundIndex(1);
        // The repeats the tests expect start one interval after the delay: 1000 and 100 give 1100,
        // 1200 and so on.
        CSkinButton::SetAutoRepeatTime(1000, 100);
    }

    fs::path Folder() const { return m_unit.Root() / "NAND Flash" / "skin" / "t"; }
    CString Template(const std::u16string& text, const std::string& name = "t.tpl")
    {
        oz::test::WriteText(Folder() / name, text);
        return oz::test::SkinPath("t/" + name);
    }
    // Replacing m_host makes the new host before the old one goes. Draining the sounds heard so
    // far leaves Sounds() with only what the test itself causes.
    SkinHostThread& Host(const std::u16string& text = kTemplate, SkinHostThread::SkinMaker make = {})
    {
        m_host = std::make_unique<SkinHostThread>(Template(text), std::move(make));
        EXPECT_TRUE(m_host->Loaded());
        Settle();
        Control().SoundsHeard(true);
        return *m_host;
    }
    oz::unitctl::UnitControl& Control() { return m_unit.Control(); }
    // An ASSERT here ends only Settle, not the calling test; the failure is still recorded.
    void Settle() { ASSERT_TRUE(Control().Idle()); }
    // Moves the unit clock on in steps, each handled by every thread before the next.
    void Advance(int ms, int step = 100)
    {
        for (int done = 0; done < ms; done += step) {
            Control().ClockAdvance(static_cast<uint32_t>(std::min(step, ms - done)));
            Settle();
        }
    }
    // A call on the host's thread. The thread's word that it waits again must reach the unit
    // before the next touch, or the unit could take that word for the touch's answer.
    template <class Call>
    auto OnHost(Call call)
    {
        // if constexpr keeps a void call from being stored in a variable.
        if constexpr (std::is_void_v<decltype(m_host->Run(call))>) {
            m_host->Run(call);
            Settle();
        } else {
            auto result = m_host->Run(call);
            Settle();
            return result;
        }
    }
    // A press held for `ms` of the unit clock, and the release at the same place.
    void Hold(int x, int y, int ms, int step = 100)
    {
        Control().Press(x, y);
        Settle();
        Advance(ms, step);
        Control().Release(x, y);
        Settle();
    }
    // A press and a release with no clock time between them.
    void Tap(int x, int y) { Hold(x, y, 0); }
    uint16_t Screen(int x, int y) { return Control().Screenshot().At(x, y); }
    // GetCapture answers for the calling thread, so it is asked on the host's thread.
    HWND Capture()
    {
        HWND capture = nullptr;
        m_host->OnHostThread([&] { capture = ::GetCapture(); });
        Settle();
        return capture;
    }
    // The skin's hidden window, found among the host's children by its title.
    HWND Hidden() { return oz::test::FindChild(m_host->Host(), u"VelvixWindow"); }
    std::vector<std::string> Sounds()
    {
        std::vector<std::string> heard;
        for (const auto& sound : Control().SoundsHeard(true)) heard.push_back(sound.source);
        return heard;
    }
    static std::vector<UINT> Ids(const std::vector<SkinCommand>& commands)
    {
        std::vector<UINT> ids;
        for (const SkinCommand& c : commands) ids.push_back(c.id);
        return ids;
    }

    oz::test::TestUnit m_unit;
    // Declared after m_unit, so the host is destroyed before the unit it runs on.
    std::unique_ptr<SkinHostThread> m_host;
};

TEST_F(SkinInput, ATapClicksOnceOnTheReleaseHoweverLongTheButtonWasHeld)
{
    SkinHostThread& host = Host();
    for (int hold : {0, 2000}) {
        host.ClearCommands();
        // On the manual clock nothing moves between this read and the press, so the click's tick
        // is exactly pressed plus the hold.
        const DWORD pressed = GetTickCount();
        Control().Press(30, 30);
        Settle();
        Advance(hold);
        // While the button is held there is the pushed picture, the host has the capture, and
        // there is no command and no sound yet.
        EXPECT_EQ(Screen(30, 30), Rgb565(kGreen)) << hold;
        EXPECT_EQ(Capture(), host.Host()) << hold;
        EXPECT_TRUE(host.Commands().empty()) << hold;
        EXPECT_TRUE(Sounds().empty()) << "no sound at the press, " << hold;

        Control().Release(30, 30);
        Settle();
        const auto commands = host.Commands();
        ASSERT_EQ(commands.size(), 1u) << hold;
        EXPECT_EQ(commands[0].id, 1u);
        EXPECT_EQ(commands[0].code, SKN_BUTTON_CLICK);
        EXPECT_EQ(commands[0].lParam, 0);
        EXPECT_EQ(commands[0].tick, pressed + static_cast<DWORD>(hold));
        EXPECT_EQ(Sounds(), std::vector<std::string>{"\\NAND FLASH\\Sound\\ClickSound1.WAV"}) << hold;
        EXPECT_EQ(Screen(30, 30), Rgb565(kRed)) << hold;
        EXPECT_EQ(Capture(), nullptr) << hold;
    }
}

TEST_F(SkinInput, SlidingOffCancelsTheClickAndSlidingBackOnRestoresIt)
{
    SkinHostThread& host = Host();
    struct Case {
        const char* what;
        std::vector<POINT> moves;
        bool clicks;
    };
    // (150, 90) is off every button, while (45, 45) stays on button 1, which lies on top of button
    // 3 there.
    const Case cases[] = {
        {"off", {{30, 30}, {150, 90}}, false},
        {"off and back", {{150, 90}, {30, 30}}, true},
        {"along", {{20, 20}, {45, 45}}, true},
    };
    for (const Case& c : cases) {
        host.ClearCommands();
        Control().Press(30, 30);
        Settle();
        for (const POINT& p : c.moves) {
            Control().Move(p.x, p.y);
            Settle();
            // Button 1's rectangle, with exclusive right and bottom edges.
            const bool on = p.x >= 10 && p.x < 50 && p.y >= 10 && p.y < 50;
            EXPECT_EQ(Screen(30, 30), Rgb565(on ? kGreen : kRed)) << c.what << " at " << p.x << "," << p.y;
        }
        const POINT last = c.moves.back();
        Control().Release(last.x, last.y);
        Settle();
        EXPECT_EQ(Ids(host.Commands()), c.clicks ? std::vector<UINT>{1} : std::vector<UINT>{}) << c.what;
        EXPECT_EQ(Sounds().size(), c.clicks ? 1u : 0u) << c.what;
        EXPECT_EQ(Screen(30, 30), Rgb565(kRed)) << c.what;
    }
}

TEST_F(SkinInput, AnAutoRepeatButtonRepeatsFromTheHiddenWindowWhileTheFingerIsOnIt)
{
    SkinHostThread& host = Host();
    // Button 2 stands alone, so a press at (80, 30) can only reach it.
    OnHost([](CVelvix& skin) { skin.GetButton(2)->SetAutoRepeat(true); });
    const HWND hidden = Hidden();
    ASSERT_NE(hidden, nullptr);
    const DWORD pressed = GetTickCount();
    // Steps of 50 land the clock on each hundred and on 1450 itself.
    Hold(80, 30, 1450, 50);
    std::vector<std::tuple<UINT, LPARAM, DWORD>> seen;
    for (const SkinCommand& c : host.Commands()) seen.emplace_back(c.id, c.lParam, c.tick - pressed);
    // Repeats carry the hidden window's handle in lParam; the click at the release, at 1450,
    // carries 0.
    const auto repeat = reinterpret_cast<LPARAM>(hidden);
    EXPECT_EQ(seen, (std::vector<std::tuple<UINT, LPARAM, DWORD>>{
                        {2, repeat, 1100}, {2, repeat, 1200}, {2, repeat, 1300}, {2, repeat, 1400}, {2, 0, 1450}}));
    EXPECT_EQ(Sounds().size(), 1u) << "only the release clicks";

    // Held beside the button after sliding off: neither repeats nor a click.
    host.ClearCommands();
    Control().Press(80, 30);
    Settle();
    Control().Move(150, 90);
    Settle();
    // Long enough for repeats, had the finger stayed on the button.
    Advance(1500);
    Control().Release(150, 90);
    Settle();
    EXPECT_TRUE(host.Commands().empty());
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(SkinInput, ALongPressLiftsADraggableButtonThatFollowsEveryThirdMoveInsideTheHost)
{
    SkinHostThread& host = Host();
    // Button 3, at 40..79, lies partly under button 1.
    OnHost([](CVelvix& skin) { skin.GetButton(3)->SetDraggable(true); });
    const auto rect = [&] { return OnHost([](CVelvix& skin) { return CRect(skin.GetButton(3)->GetRect()); }); };
    Control().Press(70, 70);
    Settle();
    // The long press comes at 1000 ms. At 900 the button is still as drawn; at 1000 it is lifted
    // and drawn on top in its move picture.
    Advance(900);
    EXPECT_EQ(Screen(45, 45), Rgb565(kRed)) << "under button 1 before the long press";
    Advance(100);
    EXPECT_EQ(Screen(45, 45), Rgb565(kBlue)) << "the move picture, on top";
    EXPECT_EQ(Screen(70, 70), Rgb565(kBlue));

    // The moves counted for dragging are shared by the process's skins: find the first one that
    // moves the button, then every third one does.
    std::vector<int> moved;
    // Nine moves hold three counted ones wherever the shared count starts. The 40-pixel-square
    // button is then centred on the finger: x = 110 gives 90..130 across and 40..80 down.
    for (int i = 0; i < 9; ++i) {
        const CRect before = rect();
        const int x = 100 + 5 * i;
        Control().Move(x, 60);
        Settle();
        const CRect after = rect();
        if (after != before) {
            moved.push_back(i);
            EXPECT_EQ(after, CRect(x - 20, 40, x + 20, 80)) << "centred under the finger";
        }
    }
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[1] - moved[0], 3);
    EXPECT_EQ(moved[2] - moved[1], 3);
    EXPECT_TRUE(OnHost([](CVelvix& skin) { return skin.GetButton(3)->GetPress(); }));

    struct Clamp {
        POINT finger;
        CRect rect;
    };
    // Near the paper's corners the rectangle is held inside the 200 × 100 paper: (195, 95) gives
    // 160..200 across and 60..100 down.
    for (const Clamp& c : {Clamp{{195, 95}, CRect(160, 60, 200, 100)}, Clamp{{5, 3}, CRect(0, 0, 40, 40)}}) {
        // Three moves, so that at least one of them is counted.
        for (int i = 0; i < 3; ++i) {
            Control().Move(c.finger.x, c.finger.y);
            Settle();
        }
        EXPECT_EQ(rect(), c.rect) << c.finger.x << "," << c.finger.y;
    }
    // The skin counts as modified only once the button is dropped.
    EXPECT_FALSE(OnHost([](CVelvix& skin) { return skin.IsModified(); }));
    Control().Release(5, 3);
    Settle();
    EXPECT_TRUE(host.Commands().empty()) << "a drop sends nothing";
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(OnHost([](CVelvix& skin) { return skin.IsModified(); }));
    // (5, 5) is inside the dropped button at 0..39.
    EXPECT_EQ(Screen(5, 5), Rgb565(kRed)) << "the normal picture again";
    EXPECT_EQ(Screen(70, 70), Rgb565(kWhite)) << "gone from its old place";

    // It stays on top of button 1, which it now covers.
    Tap(30, 30);
    // (30, 30) is now under both buttons, and the dragged one, lying on top, takes the tap.
    EXPECT_EQ(Ids(host.Commands()), std::vector<UINT>{3});
}

// A button whose template names no move picture goes on showing its normal picture while it is
// dragged, drawn opaque or keyed on the background as its mode says.
TEST_F(SkinInput, ADraggedButtonWithoutAMovePictureShowsItsNormalOne)
{
    // Each pass makes its own host, with the lucid field set to 0 or 1 in the template.
    for (const char16_t lucid : {u'0', u'1'}) {
        SCOPED_TRACE(lucid == u'0' ? "opaque" : "keyed");
        Host(
            u"paper:200,100,0,0,0,back.bmp,0,\\NAND Flash\\skin\\t\\;\r\n"
            u"button:10,10,50,50,,,0,1,0,0,0,n.bmp,p.bmp,," +
            std::u16string(1, lucid) + u",;\r\n");
        OnHost([](CVelvix& skin) { skin.GetButton(1)->SetDraggable(true); });
        Control().Press(30, 30);
        Settle();
        Advance(1000);
        // Lifted, the button shows the normal red, not the pushed green.
        EXPECT_EQ(Screen(30, 30), Rgb565(kRed)) << "lifted";
        for (int i = 0; i < 3; ++i) {
            Control().Move(150, 60);
            Settle();
        }
        EXPECT_EQ(Screen(150, 60), Rgb565(kRed)) << "moved with the finger";
        EXPECT_EQ(Screen(30, 30), Rgb565(kWhite)) << "gone from its old place";
        Control().Release(150, 60);
        Settle();
        // Dropped before the next pass, so that two hosts never stand on the unit at once.
        m_host.reset();
    }
}

TEST_F(SkinInput, TheClickSoundNeedsAnIndexAndTheButtonsConsent)
{
    SkinHostThread& host = Host();
    struct Case {
        int index;
        bool enabled;
        const char* sound;  // null: none
    };
    const Case cases[] = {
        {0, true, nullptr},  {1, false, nullptr}, {9, true, "\\NAND FLASH\\Sound\\ClickSound9.WAV"},
        {10, true, nullptr}, {-1, true, nullptr},
    };
    // The command comes in every case; only the sound depends on the index and the button's
    // consent.
    for (const Case& c : cases) {
        host.ClearCommands();
        CVelvix::SetSoundIndex(c.index);
        OnHost([&](CVelvix& skin) { skin.GetButton(1)->SetSoundEnable(c.enabled); });
        Tap(30, 30);
        EXPECT_EQ(Ids(host.Commands()), std::vector<UINT>{1}) << c.index << " " << c.enabled;
        EXPECT_EQ(Sounds(), c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{})
            << c.index << " " << c.enabled;
    }
    // A missing sound file plays nothing; the command comes all the same.
    fs::remove(m_unit.Root() / "NAND Flash" / "Sound" / "ClickSound9.wav");
    host.ClearCommands();
    Tap(30, 30);
    EXPECT_EQ(Ids(host.Commands()), std::vector<UINT>{1});
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(SkinInput, HiddenButtonsMissesAndOversizedIdsSendNothing)
{
    SkinHostThread& host = Host();
    OnHost([&](CVelvix& skin) {
        skin.HideAllButton();
        ::RedrawWindow(host.Host(), nullptr, nullptr, 0);  // the caller redraws
    });
    EXPECT_EQ(Screen(30, 30), Rgb565(kWhite)) << "the paper without its buttons";
    // (30, 30) is on a hidden button and (190, 90) on no button; neither press takes the capture.
    for (const POINT p : {POINT{30, 30}, POINT{190, 90}}) {
        Control().Press(p.x, p.y);
        Settle();
        EXPECT_EQ(Capture(), nullptr) << p.x << "," << p.y;
        Control().Release(p.x, p.y);
        Settle();
    }
    EXPECT_TRUE(host.Commands().empty());
    OnHost([](CVelvix& skin) { skin.ShowAllButton(); });
    Tap(30, 30);
    EXPECT_EQ(Ids(host.Commands()), std::vector<UINT>{1});

    // An id beyond 16 bits would reach the host as another command with a notification code.
    host.ClearCommands();
    // (130, 30) is on button 70000.
    Tap(130, 30);
    EXPECT_TRUE(host.Commands().empty());
}

TEST_F(SkinInput, SettingsChangedByOneProgramApplyToTheNextPressInAnother)
{
    // Both programs are peers: the settings live in the unit, not in this test process.
    const CString path = Template(kTemplate);
    // This peer hosts the template, and its commands show its button 2 repeating; the other peer
    // changes the shared settings.
    oz::test::PeerProcess skinned(OZ_WINDOW_PEER, m_unit.Scratch(), "skinned",
                                  {"--host", oz::test::Utf8(path), "--auto-repeat", "2"});
    ASSERT_NE(skinned.WaitForPrefix("ready"), "");
    Settle();
    Control().SoundsHeard(true);
    {
        oz::test::PeerProcess settings(OZ_WINDOW_PEER, m_unit.Scratch(), "settings", {"--settings", "2", "500", "50"});
        // The settings peer must finish before the press, so that its change is in place.
        EXPECT_EQ(settings.Wait(), 0);
    }
    const DWORD pressed = GetTickCount();
    Hold(80, 30, 650, 50);
    // The click line comes last, so waiting for it means every repeat has been printed.
    ASSERT_NE(skinned.WaitForPrefix("command 2 0 0"), "");
    std::vector<std::string> commands;
    // Each command line ends with its tick. That tick is replaced by its distance from the press,
    // so a repeat at pressed + 550 reads "command 2 0 timer +550".
    for (const std::string& line : skinned.Lines()) {
        if (line.rfind("command ", 0) != 0) continue;
        const size_t tick = line.find_last_of(' ');
        commands.push_back(line.substr(0, tick) + " +" + std::to_string(std::stoul(line.substr(tick + 1)) - pressed));
    }
    // Repeats at 550, 600 and 650 and ClickSound2 follow the settings peer's values, not this
    // fixture's 1000, 100 and index 1.
    EXPECT_EQ(commands, (std::vector<std::string>{"command 2 0 timer +550", "command 2 0 timer +600",
                                                  "command 2 0 timer +650", "command 2 0 0 +650"}));
    EXPECT_EQ(Sounds(), std::vector<std::string>{"\\NAND FLASH\\Sound\\ClickSound2.WAV"});
}

// A program's own skin: custom type 5 is not one of its controls.
class CAppSkin : public CVelvix {
public:
    using CVelvix::CVelvix;
    using CVelvix::m_arrControls;

protected:
    // Type 5 gets no object, so its template line is dropped; any other type goes to the base.
    CSkinCustom* CreateCustom(UINT type) override { return type == 5 ? nullptr : CVelvix::CreateCustom(type); }
};

TEST_F(SkinInput, TheSkinSizesItsHostAndMakesTheWindowsOfItsControls)
{
    CAppSkin* app = nullptr;
    SkinHostThread& host = Host(
        u"paper:300,120,0,0,0,back.bmp,0,\\NAND Flash\\skin\\t\\;\r\n"
        u"listbox:0,0,100,50,,,0,0,0,0,0,255,255,255,0,0,0,200,200,200,굴림,20,,;\r\n"
        u"custom:5,5,10,10,,,0,8,5;\r\n"
        u"listbox:0,50,100,100,,,0,0,0,0,0,255,255,255,0,0,0,200,200,200,굴림,20,,;\r\n"
        u"slider:100,0,300,20,Volume,,0,0,,,0,10;\r\n"
        u"listbox:100,50,200,100,,,0,7,0,0,0,255,255,255,0,0,0,200,200,200,굴림,20,,;\r\n"
        u"custom:1,2,3,4,,,0,9,6;\r\n",
        [&](CWnd* window) { return app = new CAppSkin(window); });
    const HWND window = host.Host();
    RECT client{};
    ::GetClientRect(window, &client);
    // The host's client area takes the paper's 300 × 120.
    EXPECT_EQ(CRect(client), CRect(0, 0, 300, 120));

    const HWND timer = Hidden();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(::GetParent(timer), window);
    EXPECT_FALSE(::IsWindowVisible(timer));
    RECT none{};
    ::GetWindowRect(timer, &none);
    EXPECT_TRUE(CRect(none).IsRectEmpty());

    struct Expected {
        UINT windowId;
        const char* kind;
        CRect rect;
    };
    // Controls with template id 0 get window ids from 50000 in template order, lists and the
    // slider alike; the list with id 7 keeps 7.
    for (const Expected& e :
         {Expected{50000, "list", CRect(0, 0, 100, 50)}, Expected{50001, "list", CRect(0, 50, 100, 100)},
          Expected{50002, "slider", CRect(100, 0, 300, 20)}, Expected{7, "list", CRect(100, 50, 200, 100)}}) {
        const HWND control = ::GetDlgItem(window, static_cast<int>(e.windowId));
        ASSERT_NE(control, nullptr) << e.windowId;
        RECT r{};
        ::GetWindowRect(control, &r);
        EXPECT_EQ(CRect(r), e.rect) << e.windowId;
    }
    OnHost([&](CVelvix& skin) {
        // Six control lines, less the dropped custom one.
        EXPECT_EQ(app->m_arrControls.GetSize(), 5) << "the dropped custom line adds nothing";
        CSkinListBox* first = skin.GetList(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetSafeHwnd(), ::GetDlgItem(window, 50000));
        EXPECT_EQ(first->GetID(), 0u) << "the object keeps its template id";
        ASSERT_NE(skin.GetSlider(0), nullptr);
        EXPECT_EQ(skin.GetSlider(0)->GetSafeHwnd(), ::GetDlgItem(window, 50002));
        EXPECT_EQ(skin.GetButton(7), nullptr) << "7 is a list";
        // 8 is the dropped custom line; 9 exists as an object with its rectangle but no window.
        EXPECT_EQ(skin.GetCustom(8), nullptr);
        ASSERT_NE(skin.GetCustom(9), nullptr);
        EXPECT_EQ(skin.GetCustom(9)->GetRect(), CRect(1, 2, 3, 4));
        EXPECT_EQ(skin.GetCustom(9)->GetSafeHwnd(), nullptr);

        // The host's WM_MEASUREITEM reaches the list of that id, and no other.
        MEASUREITEMSTRUCT item{};
        // A value that MeasureItem would change, so any write shows.
        item.itemHeight = 12345;
        skin.MeasureItem(99, &item);
        EXPECT_EQ(item.itemHeight, 12345u);
        skin.MeasureItem(7, &item);
        EXPECT_NE(item.itemHeight, 12345u);
    });

    // A second template into the same skin keeps its one hidden window.
    OnHost([&](CVelvix& skin) { EXPECT_TRUE(skin.Load(oz::test::SkinPath("t/t.tpl"))); });
    int hidden = 0;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        WCHAR title[32] = {};
        ::GetWindowText(child, title, 32);
        // Children are counted by title, the same way Hidden finds them.
        hidden += std::u16string_view(title) == u"VelvixWindow";
    }
    EXPECT_EQ(hidden, 1);
}

TEST_F(SkinInput, AHostMayDeleteItsSkinWhileHandlingTheCommand)
{
    // As a dialog that closes on its button does: the skin goes inside the command.
    SkinHostThread& host = Host();
    // The host deletes the skin inside its command handler; the tap must still end with no
    // capture.
    host.DeleteSkinOnCommand();
    Tap(30, 30);
    EXPECT_EQ(Ids(host.Commands()), std::vector<UINT>{1});
    EXPECT_EQ(Capture(), nullptr);
}

TEST_F(SkinInput, ARegionFileShapesTheHostAndARefusedOneLeavesItWhole)
{
    struct Case {
        const char* what;
        std::string region;
        bool shaped;
    };
    const Case cases[] = {
        {"good", oz::test::RegionBytes({RECT{0, 0, 100, 100}}), true},
        {"count beyond the file", oz::test::RegionBytes({RECT{0, 0, 100, 100}}, 3), false},
    };
    for (const Case& c : cases) {
        // Written before Host, so that the load finds it.
        std::ofstream(Folder() / "back.bmp.rgn", std::ios::binary) << c.region;
        SkinHostThread& host = Host(
            u"paper:200,100,0,0,0,back.bmp,1,\\NAND Flash\\skin\\t\\;\r\n"
            u"button:150,10,190,50,,,0,1,0,0,0,n.bmp,p.bmp,,0,;\r\n");
        // An empty region for GetWindowRgn to copy into.
        const HRGN region = ::CreateRectRgn(0, 0, 0, 0);
        const int kind = ::GetWindowRgn(host.Host(), region);
        if (c.shaped) {
            EXPECT_NE(kind, RGN_ERROR) << c.what;
            EXPECT_TRUE(::PtInRegion(region, 50, 50)) << c.what;
            EXPECT_FALSE(::PtInRegion(region, 150, 50)) << c.what;
        } else {
            EXPECT_EQ(kind, RGN_ERROR) << c.what << ": no window region at all";
        }
        ::DeleteObject(region);
        // The screen shows the host only where the region lets it.
        EXPECT_EQ(Screen(50, 50), Rgb565(kWhite)) << c.what;
        // Button 1's red at 150..189 is seen only when the region does not cut it off.
        EXPECT_EQ(Screen(170, 30) == Rgb565(kRed), !c.shaped) << c.what;
        // The host goes before the next case writes the region file again.
        m_host.reset();
    }
}

}  // namespace
