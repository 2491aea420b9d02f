#include "ChooserFixture.h"

#include <chrono>
#include <fstream>

#include "RegisteredMessages.h"
#include "oz/base/utf.h"
#include "ozcom.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace chooser_test {

namespace {

constexpr UINT kRunMessage = WM_APP + 1;
// Where the list sits on the screen: the dialog's visible corner and the list in the template.
constexpr int kListX = 451 + 14;
constexpr int kListY = 42 + 50;

std::string Utf8(const CString& text) { return oz::ToUtf8(oz::WideView(text.GetString())); }

// The chooser with a door for the test: a call run on its own thread.
class CTestChooser : public DirSelectDlg {
public:
    using DirSelectDlg::DirSelectDlg;
    using DirSelectDlg::m_pList;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kRunMessage) {
            (*reinterpret_cast<const std::function<void(DirSelectDlg&)>*>(lParam))(*this);
            return 0;
        }
        return DirSelectDlg::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

void ChooserTest::SetUp()
{
    DialogTest::SetUp();
    // The chooser runs in this process, whose static initialisers came before the unit: its
    // key message is registered with this test's unit now.
    WM_OZ_KEYDOWN = ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN");
    ASSERT_NE(WM_OZ_KEYDOWN, 0U);
    m_ended = m_result.get_future().share();
}

void ChooserTest::TearDown()
{
    Close();
    DialogTest::TearDown();
}

void ChooserTest::Close()
{
    if (!m_thread.joinable()) return;
    if (!Ended()) ::PostMessage(m_hChooser, WM_CLOSE, 0, 0);
    // A storage watcher stops at the end of its slice of unit time.
    oz::test::WaitUntil([&] { return m_ended.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready; },
                        {.limit = {}, .pause = {}, .step = [&] { Control().ClockAdvance(1000); }});
    m_thread.join();
    m_result = {};
    m_ended = m_result.get_future().share();
}

fs::path ChooserTest::Root() const { return SkinFolder().parent_path().parent_path().parent_path(); }

void ChooserTest::MakeFolder(const std::string& folder) { fs::create_directories(Root() / fs::u8path(folder)); }

void ChooserTest::Lay(const std::vector<std::string>& files)
{
    for (const auto& file : files) {
        const fs::path path = Root() / fs::u8path(file);
        fs::create_directories(path.parent_path());
        std::ofstream(path) << 'x';
    }
}

void ChooserTest::Open(DirSelectConfig config, const std::string& folder)
{
    m_thread = std::thread([this, config = std::move(config), folder]() mutable {
        // As a program's user-interface thread: the skin's picture decoder needs COM.
        CoInitializeEx(nullptr, 0);
        CTestChooser chooser(std::move(config));
        chooser.m_strFolder = oz::ToUtf16(folder).c_str();
        const INT_PTR result = chooser.DoModal();
        m_result.set_value({result, Utf8(chooser.GetPathName())});
    });
    // Its first paint fills the list: the unit is idle once it has.
    m_hChooser = reinterpret_cast<HWND>(static_cast<uintptr_t>(Control().WaitWindow("OzSelectDlg")));
    Settle();
}

void ChooserTest::OnChooser(const std::function<void(DirSelectDlg&)>& call)
{
    ::SendMessage(m_hChooser, kRunMessage, 0, reinterpret_cast<LPARAM>(&call));
}

Shown ChooserTest::State()
{
    Shown shown;
    OnChooser([&](DirSelectDlg& chooser) {
        auto& list = *static_cast<CTestChooser&>(chooser).m_pList;
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetText(i, text);
            shown.rows.push_back(Utf8(text));
        }
        shown.sel = list.GetCurSel();
        shown.folder = Utf8(chooser.m_strFolder);
    });
    OnChooser([&](DirSelectDlg& chooser) {
        if (CSkinSlider* slider = chooser.m_pSkin->GetSlider(IDC_DIRSELECT_SLIDER)) shown.slider = slider->GetPos();
    });
    return shown;
}

bool ChooserTest::Ended() { return m_ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

std::pair<INT_PTR, std::string> ChooserTest::Result()
{
    if (m_ended.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return {-2, "still open"};
    if (m_thread.joinable()) m_thread.join();
    return m_ended.get();
}

void ChooserTest::Key(WPARAM key)
{
    ::PostMessage(m_hChooser, WM_OZ_KEYDOWN, key, 0);
    Settle();
}

void ChooserTest::TapRow(int row)
{
    int height = 0;
    OnChooser([&](DirSelectDlg& chooser) { height = static_cast<CTestChooser&>(chooser).m_pList->GetItemHeight(0); });
    Control().Tap(kListX + 60, kListY + row * height + height / 2);
    Settle();
}

void ChooserTest::Advance(uint32_t milliseconds)
{
    Control().ClockAdvance(milliseconds);
    Settle();
}

void ChooserTest::Settle()
{
    // A listing's wait dialog closes only once its animation thread has slept out its step of
    // unit time: the clock moves on only while that dialog is up.
    const auto moveWhileAWaitBoxIsUp = [&] {
        if (CountWindows("waitcurser") > 0) Control().ClockAdvance(10);
    };
    ASSERT_TRUE(oz::test::WaitUntil([&] { return Control().Idle(20); },
                                    {.limit = std::chrono::seconds(30), .pause = {}, .step = moveWhileAWaitBoxIsUp}))
        << "the unit never came to rest";
}

}  // namespace chooser_test
