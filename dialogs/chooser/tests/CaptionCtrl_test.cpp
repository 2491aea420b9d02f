// The caption on a headless unit: what it draws over its background for a short, an empty and a
// long (Korean) name, how a long name scrolls and comes in again, where scrolling starts, and a
// tap. The caption lives in a pop-up of a thread of the test, as in a program's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "OzChooser.h"
#include "dialog_fixture.h"
#include "oz/base/utf.h"
#include "ozcom.h"

namespace fs = std::filesystem;

namespace {

constexpr UINT kCaptionDoor = WM_APP + 1;
// The host's place on the screen; the caption fills its top left as in oztext.tpl (540 x 36).
constexpr int kHostX = 0, kHostY = 100, kCaptionWidth = 540, kCaptionHeight = 36;
constexpr uint16_t kTextWhite = 0xFFFF;

// The host pop-up with a door for the test: a call run on its thread.
class CCaptionHost : public CWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kCaptionDoor) {
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CaptionTest : public oz::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        const fs::path sounds = SkinFolder().parent_path().parent_path() / "Sound";
        fs::create_directories(sounds);
        fs::copy(OZ_SOUNDS_DIR, sounds, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::promise<HWND> made;
        m_thread = std::thread([this, &made] {
            CoInitializeEx(nullptr, 0);
            CCaptionHost host;
            host.CreateEx(0, nullptr, u"CaptionHost", WS_POPUP | WS_VISIBLE,
                          CRect(kHostX, kHostY, kHostX + 800, kHostY + 60), nullptr, 0);
            m_host = &host;
            made.set_value(host.GetSafeHwnd());
            MSG message;
            while (::GetMessage(&message, nullptr, 0, 0) > 0) {
                ::TranslateMessage(&message);
                ::DispatchMessage(&message);
            }
            m_caption.reset();
            host.DestroyWindow();
            CoUninitialize();
        });
        m_hHost = made.get_future().get();
        Make(kCaptionWidth);
    }

    void TearDown() override
    {
        if (m_thread.joinable()) {
            Run([] { ::PostQuitMessage(0); });
            m_thread.join();
        }
        DialogTest::TearDown();
    }

    void Run(const std::function<void()>& call)
    {
        ::SendMessage(m_hHost, kCaptionDoor, 0, reinterpret_cast<LPARAM>(&call));
    }

    // A new caption of that width in place of the last.
    void Make(int width)
    {
        Run([&] {
            m_caption = std::make_unique<CCaptionCtrl>();
            CRect rect(0, 0, width, kCaptionHeight);
            m_caption->Init(nullptr, m_host, 300, rect);
            m_caption->SetTapHandler([this] { ++m_taps; });
        });
        m_nWidth = width;
        Settle();
    }

    void SetPath(const char16_t* path)
    {
        Run([&] { m_caption->SetPath(path); });
        Settle();
    }

    void Settle() { ASSERT_TRUE(Control().Idle()); }
    void Advance(uint32_t milliseconds)
    {
        Control().ClockAdvance(milliseconds);
        Settle();
    }

    // For each column of the caption, how many of its pixels are white: only the text is white,
    // and only where a glyph covers a pixel whole, whatever lies under it.
    std::vector<int> WhiteColumns()
    {
        const auto pixels = Region(kHostX, kHostY, m_nWidth, kCaptionHeight);
        std::vector<int> columns(static_cast<size_t>(m_nWidth));
        for (size_t i = 0; i < pixels.size(); ++i) columns[i % columns.size()] += pixels[i] == kTextWhite;
        return columns;
    }
    static bool Blank(const std::vector<int>& columns)
    {
        return std::all_of(columns.begin(), columns.end(), [](int n) { return n == 0; });
    }

    HWND m_hHost = nullptr;
    CCaptionHost* m_host = nullptr;
    std::unique_ptr<CCaptionCtrl> m_caption;
    int m_nWidth = 0;
    int m_taps = 0;

private:
    std::thread m_thread;
};

constexpr char16_t kLongName[] =
    u"\\SDMMC Card\\Books\\봄 여름 가을 겨울 사계절의 아주 긴 이야기 모음집 첫째 권과 둘째 권 그리고 셋째 권.txt";

TEST_F(CaptionTest, ShowsTheNameOfThePathOverItsBackgroundAndNothingForAnEmptyPath)
{
    const auto background = Region(kHostX, kHostY, kCaptionWidth, kCaptionHeight);
    EXPECT_TRUE(Blank(WhiteColumns())) << "empty until the first path";

    SetPath(u"\\SDMMC Card\\Books\\사계절.txt");
    std::string name;
    int extent = 0;
    Run([&] {
        name = oz::ToUtf8(oz::WideView(m_caption->m_strName.GetString()));
        extent = m_caption->m_szText.cx;
    });
    EXPECT_EQ(name, "사계절.txt");
    const auto columns = WhiteColumns();
    // Drawn from the top left corner, within the name's extent.
    EXPECT_GT(columns[2] + columns[3] + columns[4] + columns[5], 0);
    ASSERT_GT(extent, 0);
    EXPECT_TRUE(std::all_of(columns.begin() + extent, columns.end(), [](int n) { return n == 0; }));
    Advance(3000);
    EXPECT_EQ(WhiteColumns(), columns) << "a name that fits stays still";

    SetPath(u"");
    EXPECT_EQ(Region(kHostX, kHostY, kCaptionWidth, kCaptionHeight), background);
    SetPath(u"plain.txt");  // no folder: the whole text is the name
    Run([&] { name = oz::ToUtf8(oz::WideView(m_caption->m_strName.GetString())); });
    EXPECT_EQ(name, "plain.txt");
}

TEST_F(CaptionTest, ALongNameScrollsFivePixelsEvery300MsAndComesInAgainFromTheRight)
{
    SetPath(kLongName);
    int extent = 0;
    Run([&] { extent = m_caption->m_szText.cx; });
    ASSERT_GT(extent, kCaptionWidth);
    ASSERT_LT(extent, 800);
    auto before = WhiteColumns();
    Advance(299);
    EXPECT_EQ(WhiteColumns(), before);
    Advance(1);
    const auto after = WhiteColumns();
    EXPECT_TRUE(std::equal(after.begin(), after.end() - 5, before.begin() + 5)) << "the text moved 5 pixels left";

    // Past its end the name leaves the caption empty, then enters again at the right edge.
    for (int tick = 0; tick < extent / 5; ++tick) Advance(300);
    EXPECT_TRUE(Blank(WhiteColumns()));
    for (int i = 0; i < 2 && Blank(WhiteColumns()); ++i) Advance(300);
    const auto entering = WhiteColumns();
    EXPECT_FALSE(Blank(entering));
    EXPECT_TRUE(std::all_of(entering.begin(), entering.end() - 10, [](int n) { return n == 0; }));

    // A new path starts again at the left; a short one stops the scrolling at once.
    SetPath(kLongName);
    EXPECT_EQ(WhiteColumns(), before);
    Advance(300);
    SetPath(u"\\SDMMC Card\\a.txt");
    before = WhiteColumns();
    Advance(300);
    Advance(300);
    EXPECT_EQ(WhiteColumns(), before);
}

TEST_F(CaptionTest, ANameAsWideAsTheCaptionStaysAndOnePixelWiderScrolls)
{
    SetPath(kLongName);
    int extent = 0;
    Run([&] { extent = m_caption->m_szText.cx; });
    for (const int width : {extent, extent - 1}) {
        SCOPED_TRACE(width);
        Make(width);
        SetPath(kLongName);
        const auto before = WhiteColumns();
        Advance(300);
        EXPECT_EQ(WhiteColumns() == before, width == extent);
    }
}

TEST_F(CaptionTest, ATapClicksAndRunsTheHandler)
{
    SetPath(u"\\SDMMC Card\\a.txt");
    Control().SoundsHeard(true);
    Control().Tap(kHostX + 200, kHostY + kCaptionHeight / 2);
    Settle();
    EXPECT_EQ(m_taps, 1);
    const auto heard = Control().SoundsHeard(true);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].source, "\\NAND Flash\\Sound\\ClickSound1.wav");
}

}  // namespace
