// OzSetup on a headless unit with a manual clock: recording stand-ins play the shell and the
// receivers; the arrows' values reach the store, the board and the receivers.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "ShellProtocol.h"
#include "oz/unitctl/test_unit.h"
#include "ozkernel.h"
#include "ozuser.h"
#include "standin_support.h"

namespace fs = std::filesystem;

namespace {

struct Spot {
    int x, y;
};
Spot LeftArrow(int row) { return {312, 86 + 72 * row}; }
Spot RightArrow(int row) { return {744, 86 + 72 * row}; }
constexpr Spot kPrevPage{260, 450}, kNextPage{540, 450}, kCapture{40, 450}, kServiceExit{760, 450};

// The receivers that stand-ins play, by the program file they are laid as.
const char* const kReceivers[] = {"OzMain", "OzVol", "OzAudio", "OzPhoto", "VUDARU", "OzVideoIn", "OzDMB"};

}  // namespace

class OzSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oz::unitctl::TestUnitOptions options;
        options.manualClock = true;
        options.prepare = [](const fs::path& root) {
            const fs::path flash = root / "NAND Flash";
            fs::create_directories(flash);
            fs::copy(OZ_SKINS_DIR, flash / "skin", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            oz::unitctl::LayProgram(root, "\\NAND Flash\\OzSetup.exe", OZ_SETUP_PROGRAM);
            oz::unitctl::LayProgram(root, "\\Windows\\TClaunch.exe", OZ_TCLAUNCH_PROGRAM);
            oz::unitctl::LayProgram(root, "\\Windows\\OzFWManager.exe", OZ_FWMANAGER_PROGRAM);
            oz::unitctl::LayProgram(root, "\\Windows\\explorer.exe", OZ_EXPLORER_PROGRAM);
            for (const char* program : kReceivers) oz::standin::Lay(root, program);
        };
        m_unit = std::make_unique<oz::unitctl::TestUnit>(options);
        m_unit->UseInThisProcess();
        Start(u"\\NAND Flash\\OzMain.exe");
        Control().WaitWindow("OzMain");
    }

    void TearDown() override
    {
        for (HANDLE process : m_processes) {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }

    oz::unitctl::UnitControl& Control() { return m_unit->Control(); }

    HANDLE Start(const std::u16string& program)
    {
        PROCESS_INFORMATION info{};
        EXPECT_TRUE(CreateProcess(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
        CloseHandle(info.hThread);
        m_processes.push_back(info.hProcess);
        return info.hProcess;
    }

    void StartReceivers()
    {
        for (const char* program : kReceivers) {
            if (std::string(program) == "OzMain") continue;
            Start(u"\\NAND Flash\\" + std::u16string(program, program + std::char_traits<char>::length(program)) + u".exe");
        }
        for (const char* window : {"OzVol", "OzAudio", "OzPhoto", "VUDARU", "OzVideoIn", "VOVI"}) Control().WaitWindow(window);
        Settle();
    }

    HANDLE StartSetup()
    {
        const size_t loaded = Count("OzMain", "msg OZ:MSG:M_LOAD_COMPLETE 6 0");
        HANDLE process = Start(u"\\NAND Flash\\OzSetup.exe");
        for (int i = 0; i < 1000 && Count("OzMain", "msg OZ:MSG:M_LOAD_COMPLETE 6 0") == loaded; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Advance(20);
        }
        EXPECT_EQ(Count("OzMain", "msg OZ:MSG:M_LOAD_COMPLETE 6 0"), loaded + 1);
        Settle();
        return process;
    }

    void Settle() { ASSERT_TRUE(Control().Idle()); }
    void Advance(uint32_t ms)
    {
        Control().ClockAdvance(ms);
        Settle();
    }
    // Apart in time, so that no two taps make a double click.
    void Tap(Spot spot)
    {
        Advance(1000);
        Control().Tap(spot.x, spot.y);
        Settle();
    }
    // A tap whose handler sleeps on the unit clock: the clock moves on until every thread rests.
    void TapThrough(Spot spot)
    {
        Advance(1000);
        Control().Tap(spot.x, spot.y);
        for (int i = 0; i < 100 && !Control().Idle(200); ++i) Control().ClockAdvance(50);
        Settle();
    }
    void ToPage(int page)
    {
        for (int i = 0; i < page; ++i) Tap(kNextPage);
    }

    std::vector<oz::standin::Entry> Log(const std::string& window) { return oz::standin::ReadLog(m_unit->Root(), window); }
    size_t Count(const std::string& window, const std::string& what)
    {
        const auto log = Log(window);
        return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const auto& e) { return e.what == what; }));
    }
    uint32_t Stored(const char16_t* section, const char16_t* name) { return Control().GetNumber(section, name).value_or(~0u); }

    std::unique_ptr<oz::unitctl::TestUnit> m_unit;
    std::vector<HANDLE> m_processes;
};

TEST_F(OzSetupTest, StartsAndClosesWithTheShell)
{
    HANDLE setup = StartSetup();
    EXPECT_EQ(Count("OzMain", "msg OZ:MSG:APP_EXECUTE 6 0"), 1u);
    PostMessage(FindWindow(nullptr, u"OzSetup"), RegisterWindowMessage(OZMSG_KEYDOWN), OZKEY_BACK, 0);
    EXPECT_EQ(WaitForSingleObject(setup, 30000), WAIT_OBJECT_0);
    Settle();
    EXPECT_EQ(Count("OzMain", "msg OZ:MSG:APP_EXIT 6 18446744073709551615"), 1u);
    EXPECT_EQ(Count("OzMain", "msg OZ:MSG:M_CLOSE_COMPLETE 6 0"), 1u);
}

// A case per stored row: the arrow, then the store, the board and the receiver's message.
TEST_F(OzSetupTest, EachRowsArrowStoresAppliesAndAnnounces)
{
    StartReceivers();
    StartSetup();
    struct Case {
        int page, row;
        bool right;
        const char16_t* section;
        const char16_t* name;
        uint32_t value;
        const char* board;  // board value and what it holds, or null
        uint32_t boardValue;
        const char* receiver;  // window and its log line, or null
        const char* message;
    } cases[] = {
        {0, 0, false, u"OzSetup", u"BrightnessOut", 3, "backlight", 80, nullptr, nullptr},
        {0, 0, false, u"OzSetup", u"BrightnessOut", 2, "backlight", 50, nullptr, nullptr},
        {0, 1, true, u"OzSetup", u"ScreenSaver", 1, nullptr, 0, "OzMain", nullptr},
        {0, 2, true, u"OzSetup", u"NIP", 0, nullptr, 0, nullptr, nullptr},
        {1, 0, true, u"OzPhoto", u"SlideTime", 2, nullptr, 0, "OzPhoto", "msg OZ:MSG:OPTIONUPDATE 0 0"},
        {1, 1, true, u"OzSetup", u"DualDisplay", 0, "dual display", 0, "VUDARU", "msg OZ:MSG:OPTIONUPDATE 1 2"},
        {1, 1, true, u"OzSetup", u"DualDisplay", 1, "dual display", 1, "VOVI", "msg OZ:MSG:OPTIONUPDATE 1 1"},
        {1, 2, true, u"OzSetup", u"FullScreen", 1, nullptr, 0, "VUDARU", "msg OZ:MSG:OPTIONUPDATE 1 1"},
        {2, 0, true, u"OzSetup", u"Output", 0, "fm on", 0, "OzVol", "msg OZ:MSG:AUDIOUPDATE 2 0"},
        {2, 0, true, u"OzSetup", u"Output", 1, "fm frequency", 107900, "OzVol", "msg OZ:MSG:AUDIOUPDATE 2 0"},
        {2, 1, false, u"OzSetup", u"FMT frequency", 107800, "fm frequency", 107800, nullptr, nullptr},
        {2, 2, true, u"OzSetup", u"FMT level", 2, "fm level", 2, nullptr, nullptr},
        {2, 3, true, u"OZAUDIO", u"EQUALIZER", 1, "equalizer", 1, "OzAudio", "msg OZ:MSG:OPTIONUPDATE 2 1"},
        {2, 4, true, u"OzSetup", u"AVOut", 1, nullptr, 0, "OzMain", "msg OZ:MSG:AUDIOUPDATE 0 0"},
        {3, 1, true, u"OzSetup", u"ReInputTime", 2000, nullptr, 0, nullptr, nullptr},
        {3, 2, true, u"OzSetup", u"RepeatTime", 200, nullptr, 0, nullptr, nullptr},
        {3, 3, true, u"OzSetup", u"Button Sound", 2, nullptr, 0, nullptr, nullptr},
        {4, 3, false, u"OzSetup", u"StartMode", 4, nullptr, 0, nullptr, nullptr},
    };
    int page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) + " " + std::to_string(c.value));
        while (page != c.page) {
            Tap(kNextPage);
            page = (page + 1) % 5;
        }
        // The stand-in names the messages it knows and shows the others' ids.
        char unnamed[48];
        std::snprintf(unnamed, sizeof unnamed, "msg 0x%04X 1 0", RegisterWindowMessage(u"OZ:MSG:SCREENSAVER_UPDATE"));
        const char* const message = c.message ? c.message : unnamed;
        const size_t before = c.receiver ? Count(c.receiver, message) : 0;
        TapThrough(c.right ? RightArrow(c.row) : LeftArrow(c.row));
        EXPECT_EQ(Stored(c.section, c.name), c.value);
        if (c.board) {
            EXPECT_EQ(Control().BoardValue(c.board), c.boardValue);
        }
        if (c.receiver) {
            EXPECT_EQ(Count(c.receiver, message), before + 1);
        }
    }
}

TEST_F(OzSetupTest, WithoutItsTemplateItSaysSoAndLeaves)
{
    fs::remove(m_unit->Root() / "NAND Flash" / "skin" / "OzSetup" / "OzSetup.TPL");
    HANDLE setup = Start(u"\\NAND Flash\\OzSetup.exe");
    HWND box = nullptr;
    for (int i = 0; i < 600 && !box; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Advance(100);
        box = FindWindow(nullptr, u"OzMessage");
    }
    ASSERT_TRUE(box);
    PostMessage(box, RegisterWindowMessage(OZMSG_KEYDOWN), OZKEY_OK, 0);
    EXPECT_EQ(WaitForSingleObject(setup, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(setup, 0), WAIT_OBJECT_0);
    Settle();
    EXPECT_EQ(Count("OzMain", "msg OZ:MSG:APP_EXIT 6 18446744073709551615"), 1u);
    EXPECT_EQ(Count("OzMain", "msg OZ:MSG:M_LOAD_COMPLETE 6 0"), 0u);
}

TEST_F(OzSetupTest, PagesWrapBothWays)
{
    StartSetup();
    // The system page has four rows: the fifth row's arrow does nothing there.
    Tap(kPrevPage);
    Tap(RightArrow(4));
    EXPECT_FALSE(Control().GetNumber(u"OzSetup", u"StartMode").has_value());
    Tap(RightArrow(3));
    EXPECT_EQ(Stored(u"OzSetup", u"StartMode"), 1u);
    // Next from the system page is the screen page again.
    Tap(kNextPage);
    Tap(LeftArrow(0));
    EXPECT_EQ(Stored(u"OzSetup", u"BrightnessOut"), 3u);
}

TEST_F(OzSetupTest, TheShellsAudioUpdateShowsTheStoredRouteWithoutSteppingIt)
{
    StartSetup();
    ToPage(2);
    // The shell's (2, 0) at every start and return to the top: the route stays as stored.
    const HWND setup = FindWindow(nullptr, u"OzSetup");
    for (int i = 0; i < 3; ++i) SendMessage(setup, RegisterWindowMessage(OZMSG_AUDIOUPDATE), 2, 0);
    Settle();
    EXPECT_FALSE(Control().GetNumber(u"OzSetup", u"Output").has_value());
    // Changed elsewhere to the speaker: the next step starts from there.
    ASSERT_TRUE(Control().SetNumber(u"OzSetup", u"Output", 0));
    SendMessage(setup, RegisterWindowMessage(OZMSG_AUDIOUPDATE), 2, 0);
    Tap(RightArrow(0));
    EXPECT_EQ(Stored(u"OzSetup", u"Output"), 1u);
}

TEST_F(OzSetupTest, AFailedStoreWriteKeepsTheOldValueAndAppliesNothing)
{
    StartSetup();
    const uint32_t backlight = Control().BoardValue("backlight");
    Control().SetFailure("TBT0:", 0xE2002468, true, 1);
    Tap(LeftArrow(0));
    EXPECT_FALSE(Control().GetNumber(u"OzSetup", u"BrightnessOut").has_value());
    EXPECT_EQ(Control().BoardValue("backlight"), backlight);
    // The next press steps from the value still shown (4), not from the refused one.
    Tap(LeftArrow(0));
    EXPECT_EQ(Stored(u"OzSetup", u"BrightnessOut"), 3u);
    EXPECT_EQ(Control().BoardValue("backlight"), 80u);
}

TEST_F(OzSetupTest, AStoredValueOutsideItsRowStepsFromTheDefaultAndIsNotWrittenBack)
{
    ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"ScreenSaver", 9));
    ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"FMT frequency", 5));
    StartSetup();
    EXPECT_EQ(Stored(u"OzSetup", u"ScreenSaver"), 9u);
    Tap(RightArrow(1));
    EXPECT_EQ(Stored(u"OzSetup", u"ScreenSaver"), 1u);
    ToPage(2);
    Tap(LeftArrow(1));
    EXPECT_EQ(Stored(u"OzSetup", u"FMT frequency"), 107800u);
}

TEST_F(OzSetupTest, ToolsStartFromTheirRows)
{
    StartSetup();
    ToPage(3);
    Tap(RightArrow(0));
    Control().WaitWindow("TClaunch");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"\\HARDWARE\\DEVICEMAP\\TOUCH", 0, 0, &key), ERROR_SUCCESS);
    DWORD flag = 7, size = sizeof flag, type = 0;
    EXPECT_EQ(RegQueryValueEx(key, u"CalFlag", nullptr, &type, reinterpret_cast<BYTE*>(&flag), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(flag, 0u);
    // Nothing stepped or stored for the stylus row's right arrow.
    EXPECT_FALSE(Control().GetNumber(u"OzSetup", u"Stylus").has_value());
}

TEST_F(OzSetupTest, ServiceGesturesActOnlyOnTheSystemPageAndWithinTheirTime)
{
    StartReceivers();
    StartSetup();
    // Five quick presses elsewhere: nothing.
    for (int i = 0; i < 5; ++i) Tap(kCapture);
    EXPECT_EQ(Count("OzMain", "msg OZ:MSG:APP_EXECUTE 14 0"), 0u);
    ToPage(4);
    // Four presses, a pause past the window, one more: nothing.
    for (int i = 0; i < 4; ++i) Tap(kServiceExit);
    Advance(3100);
    Tap(kServiceExit);
    EXPECT_EQ(Count("OzVol", "msg OZ:MSG:KEYDOWN 128 0"), 0u);
    for (int i = 0; i < 5; ++i) Tap(kCapture);
    EXPECT_EQ(Count("OzMain", "msg OZ:MSG:APP_EXECUTE 14 0"), 1u);
    Advance(3100);
    for (int i = 0; i < 4; ++i) Tap(kServiceExit);
    TapThrough(kServiceExit);
    Control().WaitWindow("explorer");
    EXPECT_EQ(Count("OzMain", "msg WM_CLOSE 0 0"), 1u);
    EXPECT_EQ(Count("OzAudio", "msg OZ:MSG:KEYDOWN 128 0"), 1u);
    Control().WaitWindow("OzSetup", true);
}

namespace {

void WritePng(const fs::path& file, const std::vector<uint16_t>& pixels, int width, int height)
{
    fs::create_directories(file.parent_path());
    std::vector<uint8_t> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgb[i * 3] = static_cast<uint8_t>((pixels[i] >> 11) << 3);
        rgb[i * 3 + 1] = static_cast<uint8_t>(((pixels[i] >> 5) & 0x3F) << 2);
        rgb[i * 3 + 2] = static_cast<uint8_t>((pixels[i] & 0x1F) << 3);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr);
}

std::vector<uint16_t> ReadPng565(const fs::path& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    std::vector<uint16_t> pixels(rgb.size() / 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint16_t>(((rgb[i * 3] >> 3) << 11) | ((rgb[i * 3 + 1] >> 2) << 5) | (rgb[i * 3 + 2] >> 3));
    return pixels;
}

}  // namespace

// Every page against setup/tests/golden/page<N>.png (OZ_UPDATE_GOLDEN=1 writes them). The system
// page's processor and memory values come from the host and are left out of the comparison.
TEST_F(OzSetupTest, EveryPageMatchesItsReference)
{
    StartSetup();
    for (int page = 0; page < 5; ++page) {
        auto screen = Control().Screenshot();
        if (page == 4) {
            for (int row : {0, 2})
                for (int y = 56 + 72 * row; y < 116 + 72 * row; ++y)
                    for (int x = 356; x < 700; ++x) screen.pixels[static_cast<size_t>(y * screen.width + x)] = 0;
        }
        const std::string name = "page" + std::to_string(page);
        const fs::path golden = fs::path(OZSETUP_GOLDEN_DIR) / (name + ".png");
        if (std::getenv("OZ_UPDATE_GOLDEN")) {
            WritePng(golden, screen.pixels, screen.width, screen.height);
        } else if (ReadPng565(golden) != screen.pixels) {
            WritePng(fs::path(OZSETUP_FAILURE_DIR) / (name + ".actual.png"), screen.pixels, screen.width, screen.height);
            ADD_FAILURE() << name << " differs from " << golden << "; actual in " << OZSETUP_FAILURE_DIR;
        }
        Tap(kNextPage);
    }
}

// Held, the frequency's arrow repeats on the unit clock; each repeat stores the value and, while
// the route uses the transmitter, tunes it.
TEST_F(OzSetupTest, AHeldFrequencyArrowStoresAndTunesAtEveryRepeat)
{
    for (uint32_t output : {2u, 0u}) {
        SCOPED_TRACE("Output " + std::to_string(output));
        ASSERT_TRUE(Control().SetNumber(u"OzSetup", u"Output", output));
        ASSERT_TRUE(Control().SetNumber(u"OzSetup", u"FMT frequency", 100000));
        HANDLE setup = StartSetup();
        ToPage(2);
        const uint32_t tunedBefore = Control().BoardValue("fm frequency");
        Advance(1000);
        Control().Press(LeftArrow(1).x, LeftArrow(1).y);
        Settle();
        for (int i = 0; i < 30; ++i) Advance(100);
        Control().Release(LeftArrow(1).x, LeftArrow(1).y);
        Settle();
        const uint32_t stored = Stored(u"OzSetup", u"FMT frequency");
        EXPECT_LT(stored, 99800u);
        EXPECT_EQ((100000u - stored) % 100u, 0u);
        EXPECT_EQ(Control().BoardValue("fm frequency"), output == 0 ? tunedBefore : stored);
        PostMessage(FindWindow(nullptr, u"OzSetup"), RegisterWindowMessage(OZMSG_KEYDOWN), OZKEY_BACK, 0);
        ASSERT_EQ(WaitForSingleObject(setup, 30000), WAIT_OBJECT_0);
        Settle();
    }
}

// The launcher's brightness popup stores the level and tells OzSetup, which shows it at once and
// steps from it; a level outside 0 to 4 is no brightness and changes nothing.
TEST_F(OzSetupTest, ABrightnessChangedElsewhereIsShownAndSteppedFrom)
{
    StartSetup();
    const HWND setup = FindWindow(nullptr, u"OzSetup");
    SendMessage(setup, RegisterWindowMessage(OZMSG_LCD_BRIGHT_UPDATE), 1, 0);
    SendMessage(setup, RegisterWindowMessage(OZMSG_LCD_BRIGHT_UPDATE), static_cast<WPARAM>(-1), 0);
    SendMessage(setup, RegisterWindowMessage(OZMSG_LCD_BRIGHT_UPDATE), 7, 0);
    Tap(LeftArrow(0));
    EXPECT_EQ(Stored(u"OzSetup", u"BrightnessOut"), 0u);
    EXPECT_EQ(Control().BoardValue("backlight"), 20u);
}
