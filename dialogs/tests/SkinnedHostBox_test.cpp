// A skinned program that asks its question from the touch itself: a button's click, an
// auto-repeat tick, a slider's end and a list's notice each open a message box while the touch
// still holds the capture. One tap on "예" answers the box once, and nothing behind it runs again.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "OzUtil.h"
#include "SkinHost.h"
#include "dialog_fixture.h"

namespace oz::test {
namespace {

using oz::test::SkinCommand;
using oz::test::SkinHostThread;

constexpr UINT kButton = 1;
constexpr UINT kRepeater = 2;
constexpr UINT kList = 801;
constexpr UINT kSlider = 802;
constexpr POINT kYes{312, 385};  // the question box's "예" (the box stands at 210, 43)

// The controls stay left of the box.
const std::u16string kTemplate =
    u"paper:800,480,0,0,0,,0,\\NAND Flash\\skin\\host\\;\r\n"
    u"button:20,20,120,80,,,0,1,0,0,0,,,,0,;\r\n"
    u"button:20,100,120,160,,,0,2,0,0,0,,,,0,;\r\n"
    u"slider:20,180,180,200,,,0,802,,,0,20;\r\n"
    u"listbox:20,220,180,420,,,0,801,255,255,255,0,0,128,255,255,0,200,0,0,Face,"
    u"20,,;\r\n";

class SkinnedHostBox : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        const std::filesystem::path folder = SkinFolder().parent_path() / "host";
        std::filesystem::create_directories(folder);
        std::ofstream file(folder / "host.tpl", std::ios::binary);
        for (const char16_t unit : kTemplate)
            file.put(static_cast<char>(unit & 0xFF)).put(static_cast<char>(unit >> 8));
    }

    int BoxesOpened() const { return m_opened; }
    std::vector<int> Answers()
    {
        std::lock_guard guard(m_lock);
        return m_answers;
    }
    // Closes whatever boxes a failure left open, so that the host can end.
    void CloseBoxes()
    {
        for (int i = 0; i < 8 && CountWindows("OzMessage") > 0; ++i) {
            ::PostMessage(::FindWindow(nullptr, _T("OzMessage")), WM_CLOSE, 0, 0);
            ASSERT_TRUE(Control().Idle());
        }
    }
    // The program's WM_COMMAND handler: these commands ask "삭제하시겠습니까?".
    void AskOn(SkinHostThread& host)
    {
        host.ReactToCommands([this](CWnd& wnd, const SkinCommand& c) {
            auto& skinned = static_cast<oz::test::CSkinHostWnd&>(wnd);
            const bool asks = c.id == kButton || c.id == kRepeater || (c.id == kSlider && c.code == SKN_SLIDER_END) ||
                              (c.id == kList && c.code == SKN_LIST_SELECT && skinned.m_pSkin &&
                               skinned.m_pSkin->GetList(kList)->GetCurSel() == 1);
            if (!asks) return;
            ++m_opened;
            const int answer = CMessageDlg::OzMessageBox(_T("삭제하시겠습니까?"), MSGBOX_QUESTION, &wnd);
            std::lock_guard guard(m_lock);
            m_answers.push_back(answer);
        });
    }
    void Advance(int ms)
    {
        for (int done = 0; done < ms; done += 100) {
            Control().ClockAdvance(100);
            ASSERT_TRUE(Control().Idle());
        }
    }

private:
    std::atomic<int> m_opened = 0;
    std::mutex m_lock;
    std::vector<int> m_answers;
};

TEST_F(SkinnedHostBox, OneTapOnYesAnswersTheBoxThatTheTouchOpenedOnce)
{
    SkinHostThread host(CString(_T("\\NAND Flash\\skin\\host\\host.tpl")));
    ASSERT_TRUE(host.Loaded());
    const int row = host.Run([](CVelvix& skin) {
        skin.GetButton(kRepeater)->SetAutoRepeat(true);
        CSkinListBox* list = skin.GetList(kList);
        for (const char16_t* item : {u"하나", u"둘", u"셋"}) list->AddString(item);
        return list->GetItemHeight(0);
    });
    ASSERT_GT(row, 0);
    AskOn(host);
    ASSERT_TRUE(Control().Idle());

    struct Case {
        const char* what;
        std::function<void()> touch;  // leaves the box open and the finger up
    };
    const int firstRow = 220 + row / 2;
    const int secondRow = 220 + row + row / 2;
    const Case cases[] = {
        {"a button's click", [&] { Control().Tap(70, 50); }},
        {"an auto-repeat button's tick, held on behind the box",
         [&] {
             Control().Press(70, 130);
             ASSERT_TRUE(Control().Idle());
             Advance(1100);  // the first repeat opens the box
             Advance(500);
             Control().Release(70, 130);
         }},
        {"a slider's end",
         [&] {
             Control().Press(60, 190);
             Control().Move(120, 190);
             Control().Release(120, 190);
         }},
        {"a list's notice as the finger comes up on another row",
         [&] {
             Control().Press(100, firstRow);
             ASSERT_TRUE(Control().Idle());
             Control().Release(100, secondRow);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int opened = BoxesOpened();
        const size_t answered = Answers().size();
        c.touch();
        ASSERT_TRUE(Control().Idle());
        EXPECT_EQ(CountWindows("OzMessage"), 1u);
        EXPECT_EQ(BoxesOpened(), opened + 1) << "the touch opened one box";

        Control().Tap(kYes.x, kYes.y);
        ASSERT_TRUE(Control().Idle());
        EXPECT_EQ(BoxesOpened(), opened + 1) << "no second box";
        const auto answers = Answers();
        EXPECT_EQ(std::vector<int>(answers.begin() + static_cast<std::ptrdiff_t>(answered), answers.end()),
                  std::vector<int>{IDOK});
        EXPECT_EQ(CountWindows("OzMessage"), 0u);
        CloseBoxes();
        ASSERT_TRUE(Control().Idle());
    }
}

}  // namespace
}  // namespace oz::test
