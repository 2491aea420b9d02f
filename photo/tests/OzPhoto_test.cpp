// OzPhoto on a headless unit with a manual clock and a recording "OzMain" stand-in: its life with
// the shell, the pages that decode on a worker, the storage keys and the wallpaper.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ShellProtocol.h"
#include "oz/unitctl/test_unit.h"
#include "ozkernel.h"
#include "ozuser.h"
#include "standin_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path kPictures = OZ_PHOTO_PICTURES;
constexpr int kThumbX[3] = {22, 297, 572};
constexpr int kThumbY[2] = {78, 256};
// The empty slot's fill and the accent of the selection ring, in RGB565.
constexpr uint16_t kNoImageFill = 0x0041;
constexpr uint16_t kAccent = 0x2C7F;

enum class Slot { Picture, NoImage, BigImage };

class OzPhotoTest : public ::testing::Test {
protected:
    // Lays the unit with `photos` (a folder of the test pictures) as "\SDMMC Card\PHOTO".
    void Boot(const fs::path& photos, bool withShellStandIn = true)
    {
        oz::unitctl::TestUnitOptions options;
        options.manualClock = true;
        options.prepare = [photos, withShellStandIn](const fs::path& root) {
            const fs::path flash = root / "NAND Flash";
            fs::create_directories(flash);
            fs::copy(OZ_SKINS_DIR, flash / "skin", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            fs::copy_file(kPictures / "custom.bmk", flash / "skin" / "OzMain" / "custom.bmk",
                          fs::copy_options::overwrite_existing);
            oz::unitctl::LayProgram(root, "\\NAND Flash\\OzPhoto.exe", OZ_PHOTO_PROGRAM);
            if (withShellStandIn) oz::standin::Lay(root, "OzMain");
            oz::standin::Lay(root, "OzMessage");
            fs::create_directories(root / "SDMMC Card" / "PHOTO");
            if (!photos.empty())
                fs::copy(photos, root / "SDMMC Card" / "PHOTO", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        };
        m_unit = std::make_unique<oz::unitctl::TestUnit>(options);
        m_unit->UseInThisProcess();
        if (withShellStandIn) {
            Start(u"\\NAND Flash\\OzMain.exe", u"");
            Control().WaitWindow("OzMain");
        }
    }

    void TearDown() override
    {
        ::unsetenv("OZ_PHOTO_HOLD");
        for (HANDLE process : m_processes) {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }

    oz::unitctl::UnitControl& Control() { return m_unit->Control(); }
    const fs::path& Root() const { return m_unit->Root(); }

    HANDLE Start(const std::u16string& program, std::u16string argument)
    {
        PROCESS_INFORMATION info{};
        EXPECT_TRUE(CreateProcess(program.c_str(), argument.empty() ? nullptr : argument.data(), nullptr, nullptr, FALSE, 0,
                                  nullptr, nullptr, nullptr, &info));
        CloseHandle(info.hThread);
        m_processes.push_back(info.hProcess);
        return info.hProcess;
    }

    // Starts the viewer and steps the clock until it told the shell it has loaded.
    HWND StartPhoto(const std::u16string& argument = u"")
    {
        const size_t loads = Count("msg OZ:MSG:M_LOAD_COMPLETE 5 0");
        Start(u"\\NAND Flash\\OzPhoto.exe", argument);
        for (int i = 0; i < 2000 && Count("msg OZ:MSG:M_LOAD_COMPLETE 5 0") == loads; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Advance(1);
        }
        EXPECT_EQ(Count("msg OZ:MSG:M_LOAD_COMPLETE 5 0"), loads + 1);
        return FindWindow(nullptr, u"OzPhoto");
    }

    void Settle() { ASSERT_TRUE(Control().Idle()); }
    void Advance(uint32_t ms)
    {
        Control().ClockAdvance(ms);
        Settle();
    }

    std::vector<std::string> Log(std::string_view window = "OzMain")
    {
        std::vector<std::string> lines;
        for (const auto& entry : oz::standin::ReadLog(Root(), window)) lines.push_back(entry.what);
        return lines;
    }
    size_t Count(const std::string& what, std::string_view window = "OzMain")
    {
        const auto lines = Log(window);
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), what));
    }

    void Key(HWND window, WPARAM key)
    {
        PostMessage(window, RegisterWindowMessage(OZMSG_KEYDOWN), key, 0);
        Settle();
    }

    Slot SlotShows(int slot) { return SlotShows(Control().Screenshot(), slot); }
    static Slot SlotShows(const oz::unitctl::ScreenPixels& screen, int slot)
    {
        const int x = kThumbX[slot % 3], y = kThumbY[slot / 3];
        if (screen.At(x + 30, y + 30) != kNoImageFill) return Slot::Picture;
        return (screen.At(x, y + 70) >> 11) > 20 ? Slot::BigImage : Slot::NoImage;
    }
    bool Selected(int slot)
    {
        const auto screen = Control().Screenshot();
        return screen.At(kThumbX[slot % 3] - 1, kThumbY[slot / 3] + 40) == kAccent;
    }

    template <class Condition>
    bool WaitFor(bool moveClock, Condition condition)
    {
        // Bounded by time, not by rounds: a screenshot costs far more in the sanitizer build.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (moveClock)
                Control().ClockAdvance(10);
            else
                Settle();
        }
        return false;
    }
    template <class Condition>
    bool WaitFor(Condition condition)
    {
        return WaitFor(false, condition);
    }
    // The wait dialog over a scan animates on the unit's clock, and its end waits for its thread:
    // the clock moves while the page is awaited.
    bool PageShows(std::vector<Slot> expected, bool moveClock = false)
    {
        const bool shown = WaitFor(moveClock, [&] {
            const auto screen = Control().Screenshot();
            for (int i = 0; i < 6; ++i)
                if (SlotShows(screen, i) != expected[static_cast<size_t>(i)]) return false;
            return true;
        });
        if (!shown) {
            const auto screen = Control().Screenshot();
            for (int i = 0; i < 6; ++i)
                ADD_FAILURE() << "slot " << i << " centre " << std::hex << screen.At(kThumbX[i % 3] + 30, kThumbY[i / 3] + 30)
                              << " edge " << screen.At(kThumbX[i % 3], kThumbY[i / 3] + 70);
        }
        return shown;
    }

    std::unique_ptr<oz::unitctl::TestUnit> m_unit;
    std::vector<HANDLE> m_processes;
};

constexpr Slot P = Slot::Picture, N = Slot::NoImage, B = Slot::BigImage;

TEST_F(OzPhotoTest, FirstStartStoresTheDefaultFolderShowsAPageAndTellsTheShellItsExit)
{
    Boot(kPictures / "test" / "thirteen");
    ASSERT_FALSE(Control().GetString(u"OzPhoto", u"SubDirectory"));
    const HWND photo = StartPhoto();
    ASSERT_TRUE(photo);
    EXPECT_EQ(Control().GetString(u"OzPhoto", u"SubDirectory"), u"\\SDMMC Card\\PHOTO\\*.*");
    EXPECT_EQ(Count("msg OZ:MSG:APP_EXECUTE 5 0"), 1u);
    EXPECT_TRUE(PageShows({P, P, P, P, P, P}));
    EXPECT_TRUE(Selected(0));

    // Down to slot 5, then over the page's edge.
    for (int i = 0; i < 5; ++i) Key(photo, OZKEY_DOWN);
    EXPECT_TRUE(Selected(5));
    Key(photo, OZKEY_DOWN);
    EXPECT_TRUE(PageShows({P, P, P, P, P, P}));
    EXPECT_TRUE(Selected(0));
    // Next page: one picture and five empty slots.
    Control().Tap(366 + 32, 428 + 24);
    Settle();
    EXPECT_TRUE(PageShows({P, N, N, N, N, N}));

    Key(photo, OZKEY_BACK);
    Control().WaitWindow("OzPhoto", true);
    const auto lines = Log();
    const auto exit = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("msg OZ:MSG:APP_EXIT 5 "); });
    const auto closed = std::find(lines.begin(), lines.end(), "msg OZ:MSG:M_CLOSE_COMPLETE 5 0");
    ASSERT_NE(exit, lines.end());
    ASSERT_NE(closed, lines.end());
    EXPECT_LT(exit, closed);
}

TEST_F(OzPhotoTest, AStartWithAPictureOpensItWithoutTouchingTheStoredFolder)
{
    Boot(kPictures / "test" / "thirteen");
    ASSERT_TRUE(Control().SetString(u"OzPhoto", u"SubDirectory", u"\\SDMMC Card\\ELSEWHERE\\*.*"));
    StartPhoto(u"\\SDMMC Card\\PHOTO\\p08.jpg");
    Control().WaitWindow("fullview");
    EXPECT_TRUE(IsWindowVisible(FindWindow(nullptr, u"fullview")));
    EXPECT_EQ(Control().GetString(u"OzPhoto", u"SubDirectory"), u"\\SDMMC Card\\ELSEWHERE\\*.*");

    // A second start without argument raises it and tells the shell the picture does not cover
    // the screen (the full view is not in full-screen mode).
    Start(u"\\NAND Flash\\OzPhoto.exe", u"");
    EXPECT_TRUE(WaitFor([&] { return Count("msg OZ:MSG:ACTIVE 5 0") == 1; }));
    EXPECT_EQ(Count("msg OZ:MSG:ACTIVE 5 1"), 0u);
}

TEST_F(OzPhotoTest, AHeldDecodeBlocksNeitherSentMessagesNorKeysAndTheNewestPageWins)
{
    ::setenv("OZ_PHOTO_HOLD", "\\NAND Flash\\hold", 1);
    Boot(kPictures / "test" / "thirteen");
    std::ofstream(Root() / "NAND Flash" / "hold") << "held\n";
    const HWND photo = StartPhoto();
    ASSERT_TRUE(photo);
    EXPECT_TRUE(PageShows({N, N, N, N, N, N}));

    // Another process's sent message is answered at once, and a key moves the selection.
    DWORD_PTR answer = 1;
    EXPECT_TRUE(SendMessageTimeout(photo, RegisterWindowMessage(u"OZ:MSG:PAUSE"), 0, 0, SMTO_NORMAL, 5000, &answer));
    EXPECT_EQ(answer, 0u);
    Key(photo, OZKEY_DOWN);
    EXPECT_TRUE(Selected(1));

    // Two page changes while the first picture is still held (the clock moves between the taps,
    // or the second would be a double click): only the last page lands.
    Control().Tap(366 + 32, 428 + 24);
    Advance(1000);
    Control().Tap(366 + 32, 428 + 24);
    Settle();
    fs::remove(Root() / "NAND Flash" / "hold");
    EXPECT_TRUE(PageShows({P, N, N, N, N, N}));
}

TEST_F(OzPhotoTest, CorruptOversizedAndRefusedPicturesShowTheBigImagePicture)
{
    Boot({});
    const fs::path photos = Root() / "SDMMC Card" / "PHOTO";
    for (const char* bad : {"empty.jpg", "huge.jpg", "lying.bmp", "text.jpg", "truncated.jpg"})
        fs::copy_file(kPictures / "test" / "bad" / bad, photos / bad);
    fs::copy_file(kPictures / "test" / "sizes" / "j4000x3000.jpg", photos / "z4000.jpg");
    StartPhoto();
    EXPECT_TRUE(PageShows({B, B, B, B, B, B}));
}

TEST_F(OzPhotoTest, StorageKeysEmptyAndRefillThePageAndAnswerOnlyItsOwnBox)
{
    Boot(kPictures / "test" / "thirteen");
    const HWND photo = StartPhoto();
    EXPECT_TRUE(PageShows({P, P, P, P, P, P}));

    Key(photo, OZKEY_SD_OUT);
    EXPECT_TRUE(PageShows({N, N, N, N, N, N}));
    // The card comes back: the folder is scanned anew 1.5 s later, on the unit's clock.
    Key(photo, OZKEY_SD_IN);
    Advance(1499);
    EXPECT_EQ(SlotShows(0), Slot::NoImage);
    Control().ClockAdvance(1);
    EXPECT_TRUE(PageShows({P, P, P, P, P, P}, true));
    Settle();
    EXPECT_TRUE(Selected(0));
    // The other medium's keys change nothing.
    Key(photo, OZKEY_USB_OUT);
    EXPECT_EQ(SlotShows(0), Slot::Picture);

    // Another program's question (the file manager's delete) stays unanswered: the keys reach
    // every program.
    Start(u"\\NAND Flash\\OzMessage.exe", u"");
    Control().WaitWindow("OzMessage");
    Key(photo, OZKEY_SD_OUT);
    Key(photo, OZKEY_USB_IN);
    EXPECT_EQ(Count("msg OZ:MSG:KEYDOWN 126 0", "OzMessage"), 0u);
}

}  // namespace
