// Who frees a skin's controls: a program may use what it looked up after deleting the skin, for
// as long as the host window lives, and a window that makes and deletes a skin each time it opens
// leaves nothing behind once it is gone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "SkinControlKeeper.h"
#include "controls_fixture.h"

namespace velvix::test {
namespace {

constexpr UINT kButtonId = 1;
constexpr UINT kListId = 2;
constexpr UINT kSliderId = 3;
constexpr UINT kViewId = 4;  // a program's own custom control with a window
constexpr UINT kAreaId = 5;  // a plain custom control, a rectangle
constexpr UINT kViewType = 100;

// A program's picture view: its own window over the template's rectangle, as the programs make
// them. It counts its live objects so that the test sees when the library frees it.
class CViewControl : public CSkinCustom {
public:
    static inline int s_live = 0;
    CViewControl() { ++s_live; }
    ~CViewControl() override { --s_live; }

    void Init(CVelvix* manager, CWnd* host, unsigned int id, CRect& rect) override
    {
        CSkinCustom::Init(manager, host, id, rect);
        Create(nullptr, u"", WS_CHILD | WS_VISIBLE, m_rcCustom, host, id);
    }
};

class CAppSkin : public CVelvix {
public:
    using CVelvix::CVelvix;

protected:
    CSkinCustom* CreateCustom(UINT type) override
    {
        return type == kViewType ? new CViewControl : CVelvix::CreateCustom(type);
    }
};

class SkinOwnership : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        PutSkinFile("b.bmp", MakeBmp(2, 2, std::vector<COLORREF>(4, RGB(255, 0, 0))));
        PutSkinFile("c.bmp", MakeBmp(2, 2, std::vector<COLORREF>(4, RGB(0, 0, 255))));
        m_template = PutSkinFile("owned.tpl", MakeTemplate(u"paper:400,300,0,0,0,,0,\\NAND Flash\\skin\\test\\;\r\n"
                                                           u"button:10,10,60,40,,,0,1,0,0,0,b.bmp,,,0,;\r\n"
                                                           u"listbox:100,50,300,250,,,0,2,255,255,255,0,0,128,"
                                                           u"255,255,0,200,0,0,Face,20,,;\r\n"
                                                           u"slider:10,260,390,280,,,0,3,,,0,20;\r\n"
                                                           u"custom:310,10,390,90,,,0,4,100;\r\n"
                                                           u"custom:310,100,390,140,,,0,5,0;\r\n"));
    }

    CString m_template;
};

// What the program looked up before it deleted the skin.
struct LookedUp {
    CSkinButton* button;
    CSkinListBox* list;
    CSkinSlider* slider;
    CSkinCustom* view;
    CSkinCustom* area;
};

TEST_F(SkinOwnership, ControlsLiveOnWithTheHostWindowAfterTheSkinIsDeleted)
{
    const int before = LiveSkinControls();
    CTestHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    auto* skin = new CAppSkin(&host);
    ASSERT_TRUE(skin->Load(m_template));
    const LookedUp c{skin->GetButton(kButtonId), skin->GetList(kListId), skin->GetSlider(kSliderId),
                     skin->GetCustom(kViewId), skin->GetCustom(kAreaId)};
    ASSERT_TRUE(c.button && c.list && c.slider && c.view && c.area);
    EXPECT_EQ(LiveSkinControls(), before + 5);
    EXPECT_EQ(CViewControl::s_live, 1);
    Drain();

    delete skin;
    EXPECT_EQ(LiveSkinControls(), before + 5) << "the controls stay while the host window lives";
    EXPECT_EQ(CViewControl::s_live, 1);

    // Every control still answers, its window too.
    c.button->SetSkinBitmap(_T("c.bmp"), SKIN_BMP_NORMAL);
    c.button->RedrawWindow();
    CPoint inside(20, 20);
    EXPECT_TRUE(c.button->PtInButton(inside));
    EXPECT_EQ(c.list->AddString(u"kept"), 0);
    c.list->SetCurSel(0);
    c.slider->SetPos(40);
    EXPECT_EQ(c.slider->GetPos(), 40);
    EXPECT_EQ(c.area->GetRect(), CRect(310, 100, 390, 140));
    for (const UINT id : {kListId, kSliderId, kViewId})
        EXPECT_NE(::GetDlgItem(host.GetSafeHwnd(), static_cast<int>(id)), nullptr) << id;
    c.view->Invalidate();
    Drain();

    // A detached button paints its own picture, without the skin's background under it.
    CClientDC dc(&host);
    c.button->Draw(dc);
    EXPECT_EQ(Pixel(host, 30, 25), Displayed(RGB(0, 0, 255)));

    // The list still tells its host of a tap (besides taking the focus).
    host.Forget();
    Tap(140, 60);
    std::vector<WORD> codes = CTestHost::Codes(host.reached, c.list);
    std::erase_if(codes, [](WORD code) { return code > 2; });
    EXPECT_EQ(codes, std::vector<WORD>{0});

    host.DestroyWindow();
    Drain();
    EXPECT_EQ(LiveSkinControls(), before) << "the host window's end frees them";
    EXPECT_EQ(CViewControl::s_live, 0);
}

// The host's window closes as a message box, a chooser or a program's main window does.
class CClosingHost : public CWnd {
public:
    std::function<void()> onDestroy;

protected:
    void OnDestroy()
    {
        if (onDestroy) onDestroy();
        CWnd::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClosingHost, CWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST_F(SkinOwnership, SkinsMadeAndDeletedOverAndOverLeaveNoControlsBehind)
{
    struct Case {
        const char* when;  // the skin is deleted
        bool inDestroy;    // in the host's WM_DESTROY
        bool afterWindow;  // after the host's window is gone
    };
    const Case cases[] = {
        {"in WM_DESTROY, as every message box does", true, false},
        {"before the window is destroyed", false, false},
        {"after the window is gone", false, true},
    };
    const int before = LiveSkinControls();
    for (const Case& c : cases) {
        for (int round = 0; round < 40; ++round) {
            CClosingHost host;
            ASSERT_TRUE(
                host.CreateEx(0, nullptr, u"OzMessage", WS_POPUP | WS_VISIBLE, 210, 43, 400, 300, nullptr, nullptr));
            auto skin = std::make_unique<CAppSkin>(&host);
            ASSERT_TRUE(skin->Load(m_template));
            CSkinListBox* list = skin->GetList(kListId);
            ASSERT_NE(list, nullptr);
            if (c.inDestroy) host.onDestroy = [&] { skin.reset(); };
            if (!c.inDestroy && !c.afterWindow) skin.reset();
            list->AddString(u"still here");  // while the window lives, the list does
            host.DestroyWindow();
            skin.reset();
            Drain();
            ASSERT_EQ(LiveSkinControls(), before) << c.when << ", round " << round;
        }
    }
    EXPECT_EQ(CViewControl::s_live, 0);
}

}  // namespace
}  // namespace velvix::test
