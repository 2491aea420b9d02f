// A host that deletes its skin and closes its window, and so frees the skin's lists and sliders,
// while it handles one of their notifications: the control must not go on with the touch on
// freed memory.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls_fixture.h"

namespace velvix::test {
namespace {

constexpr UINT kListId = 801;

// As a window that closes on a choice: the first command deletes the skin and the window.
class CClosingHost : public CWnd {
public:
    CVelvix* m_pSkin = nullptr;
    int m_nCommands = 0;

protected:
    BOOL OnCommand(WPARAM, LPARAM) override
    {
        ++m_nCommands;
        delete m_pSkin;
        m_pSkin = nullptr;
        DestroyWindow();
        return TRUE;
    }
};

using SkinHostCloses = ControlTest;

TEST_F(SkinHostCloses, OnAListOrSliderNotificationTheControlStopsTouchingItself)
{
    const CString path =
        PutSkinFile("closing.tpl", MakeTemplate(u"paper:800,480,0,0,0,,0,\\NAND Flash\\skin\\test\\;\r\n"
                                                u"listbox:100,50,300,250,,,0,801,255,255,255,0,0,128,"
                                                u"255,255,0,200,0,0,Face,20,,;\r\n"
                                                u"slider:400,100,600,120,,,0,802,,,0,20;\r\n"));
    struct Case {
        const char* what;
        std::function<void()> touch;
    };
    const Case cases[] = {
        {"a tap on a list row", [&] { Tap(140, 80); }},
        {"a drag of the slider",
         [&] {
             Press(450, 110);
             Move(500, 110);
             Release(500, 110);
         }},
    };
    for (const Case& c : cases) {
        CClosingHost host;
        ASSERT_TRUE(host.CreateEx(0, nullptr, u"Closing", WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr));
        host.m_pSkin = new CVelvix(&host);
        ASSERT_TRUE(host.m_pSkin->Load(path));
        CSkinListBox* list = host.m_pSkin->GetList(kListId);
        ASSERT_NE(list, nullptr);
        for (const char16_t* item : {u"one", u"two", u"three"}) list->AddString(item);
        Drain();

        c.touch();
        Drain();
        EXPECT_EQ(host.m_nCommands, 1) << c.what;
        EXPECT_EQ(host.m_pSkin, nullptr) << c.what;
        EXPECT_EQ(host.GetSafeHwnd(), nullptr) << c.what << ": the host closed, and the control with it";
    }
}

}  // namespace
}  // namespace velvix::test
