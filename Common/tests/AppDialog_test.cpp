// The programs' dialog base on a private unit with a manual clock: the start picture until the
// skin is shown, then the skin and the program's drawing over it; a touch reaches the skin's
// buttons only once the skin counts as loaded; an audio update reaches the task bar only once the
// bar exists.
#include <gtest/gtest.h>

#include <vector>

#include "AppDialog.h"
#include "RegisteredMessages.h"
#include "oztestunit.h"
#include "program_unit.h"

namespace {

using oz::test::TestUnit;
using oz::test::TestUnitOptions;

constexpr UINT kTestDialog = 0x7A01;
const AfxDialogTemplates g_appDialogTemplates{
    {kTestDialog, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 480, u"", u"System", 8, {}},
};

// The calculator's skin: its key "7" spans (16, 214)-(162, 276).
LPCTSTR const kCalcTemplate = u"\\NAND Flash\\skin\\OzCalc\\OzCalc.TPL";
constexpr UINT kKeySeven = 1007;
const CPoint kOnKeySeven(80, 245);

constexpr COLORREF kStartColour = RGB(255, 0, 0);
constexpr COLORREF kOverColour = RGB(0, 255, 0);
const CRect kOverSkin(700, 300, 710, 310);

class CTestAppDialog : public CAppDialog {
public:
    CTestAppDialog() : CAppDialog(kTestDialog) {}
    using CAppSkinHost::CreateTaskBar;
    using CAppSkinHost::LoadSkin;
    using CAppSkinHost::m_bSkinLoaded;
    using CAppSkinHost::m_TaskBar;

    std::vector<UINT> m_commands;

protected:
    void PaintStartPicture(CDC& dc) override { dc.FillSolidRect(CRect(0, 0, 800, 480), kStartColour); }
    void PaintOverSkin(CDC& dc) override { dc.FillSolidRect(&kOverSkin, kOverColour); }
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        m_commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

class AppDialogTest : public ::testing::Test {
protected:
    AppDialogTest() : m_unit(TestUnitOptions{})
    {
        m_unit.UseInThisProcess();
        // This program's static initialisers ran before any unit: the id is asked for again.
        WM_OZ_AUDIOUPDATE = ::RegisterWindowMessage(u"OZ:MSG:AUDIOUPDATE");
        EXPECT_GE(PrepareProgramUnit(m_unit.Root()), 0);
        EXPECT_TRUE(m_dialog.Create(kTestDialog));
        Drain();
    }
    ~AppDialogTest() override
    {
        if (m_dialog.m_hWnd) m_dialog.DestroyWindow();
        AfxDeleteTempObjects();
        CoUninitialize();
    }

    static void Drain()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    uint16_t Shown(CPoint point)
    {
        m_dialog.RedrawWindow();
        Drain();
        const HDC dc = ::GetDC(m_dialog.m_hWnd);
        const COLORREF colour = GetPixel(dc, point.x, point.y);
        ::ReleaseDC(m_dialog.m_hWnd, dc);
        return To565(colour);
    }
    void Tap(CPoint point)
    {
        const LPARAM where = MAKELPARAM(point.x, point.y);
        m_dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, where);
        m_dialog.SendMessage(WM_LBUTTONUP, 0, where);
        Drain();
    }

    TestUnit m_unit;
    CTestAppDialog m_dialog;
};

TEST_F(AppDialogTest, TheStartPictureShowsUntilTheSkinThenTheSkinWithTheProgramsDrawing)
{
    EXPECT_EQ(Shown(kOverSkin.TopLeft()), To565(kStartColour));
    EXPECT_EQ(Shown(kOnKeySeven), To565(kStartColour));
    ASSERT_TRUE(m_dialog.LoadSkin(new CVelvix(&m_dialog), kCalcTemplate));
    EXPECT_EQ(Shown(kOverSkin.TopLeft()), To565(kOverColour));
    const uint16_t key = Shown(kOnKeySeven);
    EXPECT_NE(key, To565(kStartColour));
    EXPECT_NE(key, To565(kOverColour));
}

TEST_F(AppDialogTest, ATouchReachesTheSkinsButtonOnlyOnceTheSkinCountsAsLoaded)
{
    Tap(kOnKeySeven);
    EXPECT_TRUE(m_dialog.m_commands.empty());
    ASSERT_TRUE(m_dialog.LoadSkin(new CVelvix(&m_dialog), kCalcTemplate));
    // A program that refuses a partial skin takes the flag back: the buttons stay deaf.
    m_dialog.m_bSkinLoaded = FALSE;
    Tap(kOnKeySeven);
    EXPECT_TRUE(m_dialog.m_commands.empty());
    m_dialog.m_bSkinLoaded = TRUE;
    Tap(kOnKeySeven);
    EXPECT_EQ(m_dialog.m_commands, std::vector<UINT>{kKeySeven});
}

// Without an earphone the bar's reading of the audio state turns the earphone line off.
TEST_F(AppDialogTest, AnAudioUpdateReachesTheTaskBarOnlyOnceItExists)
{
    constexpr uint32_t kGpioOff = 0xE200242C;
    const auto linesTurnedOff = [&](uint64_t mark) {
        size_t count = 0;
        for (const auto& entry : m_unit.Control().Log("TBT0:", mark)) count += entry.code == kGpioOff ? 1 : 0;
        return count;
    };
    uint64_t mark = m_unit.Control().LastLogSequence();
    EXPECT_EQ(m_dialog.SendMessage(WM_OZ_AUDIOUPDATE, 0, 0), 1);
    EXPECT_EQ(linesTurnedOff(mark), 0u);
    m_dialog.CreateTaskBar(&m_dialog);
    ASSERT_NE(m_dialog.m_TaskBar.m_hWnd, nullptr);
    Drain();
    mark = m_unit.Control().LastLogSequence();
    EXPECT_EQ(m_dialog.SendMessage(WM_OZ_AUDIOUPDATE, 0, 0), 1);
    EXPECT_EQ(linesTurnedOff(mark), 1u);
}

}  // namespace
