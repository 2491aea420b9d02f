// The equaliser dialog on a private unit with the shipped skin: a slider's release stores and asks
// the codec for the preset, a drag only moves the label; the wraps of frequency and 3D; RESET once
// in 500 ms; stored values it cannot show count as missing; "OZ:MSG:OPTIONUPDATE" reloads for the
// new preset with the same labels; the back key closes it.
#include <gtest/gtest.h>

#include <filesystem>

#include "DisplayFixture.h"
#include "EqTables.h"
#include "OzEqualizerDlg.h"
#include "PlayerDisplays.h"
#include "RegisteredMessages.h"
#include "Velvix.h"
#include "common.h"
#include "ozcom.h"
#include "oztestunit.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kEqualizerRequest = 0xF0002050;

class CTestEqualizerDlg : public COzEqualizerDlg {
public:
    using COzEqualizerDlg::m_bSkinLoaded;
    using COzEqualizerDlg::m_p3DLabel;
    using COzEqualizerDlg::m_pGainLabels;
    using COzEqualizerDlg::m_pSkin;
    using COzEqualizerDlg::m_pSliders;
};

class EqualizerDlgTest : public oz::audio::test::UnitFixture {
protected:
    EqualizerDlgTest()
    {
        // A program registers these before it starts; this process met its unit only now.
        WM_OZ_KEYDOWN = RegisterWindowMessage(u"OZ:MSG:KEYDOWN");
        WM_OZ_OPTIONUPDATE = RegisterWindowMessage(u"OZ:MSG:OPTIONUPDATE");
        WM_OZ_AUDIOUPDATE = RegisterWindowMessage(u"OZ:MSG:AUDIOUPDATE");
        const fs::path skin = m_unit.Root() / "NAND Flash" / "skin";
        fs::create_directories(skin);
        fs::copy(OZ_SKINS_DIR, skin, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    ~EqualizerDlgTest() override
    {
        if (m_dlg.GetSafeHwnd()) m_dlg.DestroyWindow();
        m_dlg.FreeControls();
    }

    void Open(int preset)
    {
        m_dlg.SetPreset(preset);
        ASSERT_TRUE(m_dlg.Create(IDD_OZEQUALIZER_DIALOG, nullptr));
        Advance(1);  // the skin and labels
        Advance(1);  // the labels placed
        ASSERT_TRUE(m_dlg.m_bSkinLoaded);
    }
    void Command(UINT id, WORD code = 0)
    {
        m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0);
        Drain();
    }
    std::optional<DWORD> Stored(const std::u16string& prefix, int preset)
    {
        DWORD value = 0;
        if (!CCommon::ReadSetting(SETTINGS_SECTION_EQUALIZER, oz::audio::EqValueName(prefix.c_str(), preset).c_str(), 4,
                                  &value))
            return std::nullopt;
        return value;
    }
    void Store(const std::u16string& prefix, int preset, DWORD value)
    {
        CCommon::WriteSetting(SETTINGS_SECTION_EQUALIZER, oz::audio::EqValueName(prefix.c_str(), preset).c_str(), 4,
                              &value);
    }
    // The presets the codec was asked for since the mark.
    std::vector<uint32_t> Requests(uint64_t mark)
    {
        std::vector<uint32_t> presets;
        for (const auto& entry : m_unit.Control().Log({}, mark)) {
            if (entry.code != kEqualizerRequest || entry.input.size() < 8) continue;
            presets.push_back(entry.input[4] | entry.input[5] << 8 | entry.input[6] << 16 |
                              static_cast<uint32_t>(entry.input[7]) << 24);
        }
        return presets;
    }
    uint64_t Mark() { return m_unit.Control().LastLogSequence(); }

    CTestEqualizerDlg m_dlg;
};

TEST_F(EqualizerDlgTest, ASliderIsStoredAndHeardOnlyWhenReleased)
{
    Open(11);
    CSkinSlider* slider = m_dlg.m_pSliders[2];
    ASSERT_NE(slider, nullptr);
    uint64_t mark = Mark();
    slider->SetPos(20);
    Command(2030, 1);
    EXPECT_EQ(m_dlg.GetBandGain(2), 20);
    EXPECT_EQ(std::u16string(m_dlg.m_pGainLabels[2]->GetText()), u" 8") << "the label follows the drag";
    EXPECT_FALSE(Stored(oz::audio::EqGainPrefix(2), 11)) << "a drag stores nothing";
    EXPECT_TRUE(Requests(mark).empty());

    Command(2030, 0);
    EXPECT_EQ(Stored(oz::audio::EqGainPrefix(2), 11), DWORD{4}) << "DB BAND311 holds 24 - 20";
    EXPECT_EQ(Requests(mark), (std::vector<uint32_t>{11}));
    EXPECT_EQ(slider->GetPos(), 20);

    // Position 0 reads as index 25, which is refused: the gain stays, the slider goes back.
    mark = Mark();
    slider->SetPos(0);
    Command(2030, 0);
    EXPECT_EQ(m_dlg.GetBandGain(2), 20);
    EXPECT_EQ(slider->GetPos(), 20);
    EXPECT_EQ(Stored(oz::audio::EqGainPrefix(2), 11), DWORD{4});
    m_dlg.m_pSliders[0]->SetPos(99);
    Command(2028, 0);
    EXPECT_EQ(m_dlg.GetBandGain(0), 0) << "-12 dB";
    EXPECT_EQ(Stored(oz::audio::EqGainPrefix(0), 11), DWORD{24});
}

TEST_F(EqualizerDlgTest, FrequencyAnd3DWrapAndWideTogglesAreStored)
{
    Open(11);
    struct Case {
        UINT command;
        int expect;
    };
    // Frequency of band 2 from its factory 1: down to 0 wraps to 3, up from 3 wraps to 0.
    for (const Case& c : {Case{2020, 0}, Case{2020, 3}, Case{2021, 0}, Case{2021, 1}}) {
        Command(c.command);
        EXPECT_EQ(m_dlg.GetBandFrequency(1), c.expect) << c.command;
        EXPECT_EQ(Stored(oz::audio::EqFrequencyPrefix(1), 11), DWORD(c.expect));
    }
    for (const Case& c : {Case{2038, 15}, Case{2039, 0}, Case{2039, 1}}) {
        Command(c.command);
        EXPECT_EQ(m_dlg.Get3DDepth(), c.expect) << c.command;
        EXPECT_EQ(Stored(oz::audio::kEq3DPrefix, 11), DWORD(c.expect));
    }
    EXPECT_EQ(std::u16string(m_dlg.m_p3DLabel->GetText()), u"  6%");
    Command(2035);
    EXPECT_EQ(m_dlg.GetWideBand(2), 1);
    EXPECT_EQ(Stored(oz::audio::EqWidePrefix(1), 11), DWORD{1}) << "USE WIDE BAND311";
    Command(2035);
    EXPECT_EQ(Stored(oz::audio::EqWidePrefix(1), 11), DWORD{0});
}

TEST_F(EqualizerDlgTest, ResetRestoresTheFactoryRowOnceIn500Ms)
{
    Store(oz::audio::EqGainPrefix(3), 1, 0);
    Open(1);  // ROCK
    EXPECT_EQ(m_dlg.GetBandGain(3), 24);
    const uint64_t mark = Mark();
    Command(2040);
    const oz::audio::EqFactoryRow& rock = oz::audio::EqFactoryTable[1];
    for (int b = 0; b < 5; ++b) {
        EXPECT_EQ(m_dlg.GetBandGain(b), rock.gain[static_cast<size_t>(b)]) << b;
        EXPECT_EQ(Stored(oz::audio::EqGainPrefix(b), 1), DWORD(24 - rock.gain[static_cast<size_t>(b)])) << b;
        EXPECT_EQ(m_dlg.m_pSliders[static_cast<size_t>(b)]->GetPos(), 100 - 4 * rock.gain[static_cast<size_t>(b)]) << b;
    }
    EXPECT_EQ(m_dlg.Get3DDepth(), 3);
    EXPECT_EQ(Stored(oz::audio::kEq3DPrefix, 1), DWORD{3});
    Command(2034);  // an edit, then RESET again at once: ignored
    Advance(499);
    Command(2040);
    EXPECT_EQ(m_dlg.GetWideBand(1), 1);
    EXPECT_EQ(Requests(mark), (std::vector<uint32_t>{1, 1}));
    Advance(1);
    Command(2040);
    EXPECT_EQ(m_dlg.GetWideBand(1), 0);
    EXPECT_EQ(Requests(mark), (std::vector<uint32_t>{1, 1, 1}));
}

// What the store lacks, or holds in a form it cannot show, the board plays from the preset's
// factory row: the dialog shows that row, and stores nothing until the user changes something.
TEST_F(EqualizerDlgTest, MissingValuesShowTheFactoryRowTheBoardPlays)
{
    Open(1);  // ROCK, on a fresh store
    const oz::audio::EqFactoryRow& rock = oz::audio::EqFactoryTable[1];
    for (int b = 0; b < 5; ++b) {
        const auto i = static_cast<size_t>(b);
        EXPECT_EQ(m_dlg.GetBandFrequency(b), rock.frequency[i]) << b;
        EXPECT_EQ(m_dlg.GetBandGain(b), rock.gain[i]) << b;
        EXPECT_EQ(m_dlg.m_pSliders[i]->GetPos(), 100 - 4 * rock.gain[i]) << b;
        EXPECT_EQ(std::u16string(m_dlg.m_pGainLabels[i]->GetText()), oz::audio::EqGainText(rock.gain[i])) << b;
        EXPECT_FALSE(Stored(oz::audio::EqGainPrefix(b), 1)) << b;
    }
    EXPECT_EQ(m_dlg.Get3DDepth(), 3);
    EXPECT_EQ(std::u16string(m_dlg.m_p3DLabel->GetText()), u" 20%");
    EXPECT_FALSE(Stored(oz::audio::kEq3DPrefix, 1));
}

TEST_F(EqualizerDlgTest, StoredValuesItCannotShowCountAsMissing)
{
    Store(oz::audio::EqFrequencyPrefix(0), 11, 7);
    Store(oz::audio::EqGainPrefix(1), 11, 30);
    Store(oz::audio::EqGainPrefix(2), 11, 0xFFFFFFFF);
    Store(oz::audio::EqFrequencyPrefix(3), 11, 2);
    Store(oz::audio::EqGainPrefix(3), 11, 6);
    Open(11);  // USER: factory frequency index 1, flat gains
    EXPECT_EQ(m_dlg.GetBandFrequency(0), 1) << "HZ BAND111 = 7 is no index";
    EXPECT_EQ(m_dlg.GetBandGain(1), 12) << "DB BAND211 = 30 is no gain";
    EXPECT_EQ(m_dlg.GetBandGain(2), 12);
    EXPECT_EQ(m_dlg.m_pSliders[2]->GetPos(), 52);
    EXPECT_EQ(m_dlg.GetBandFrequency(3), 2);
    EXPECT_EQ(m_dlg.GetBandGain(3), 18);
    EXPECT_EQ(m_dlg.m_pSliders[3]->GetPos(), 28);
}

TEST_F(EqualizerDlgTest, OptionUpdateReloadsForTheNewPresetWithTheSameLabels)
{
    Open(11);
    CScrollLabel* const label = m_dlg.m_pGainLabels[0];
    CVelvix* const skin = m_dlg.m_pSkin;
    Store(oz::audio::EqGainPrefix(0), 4, 9);
    m_dlg.SetPreset(4);
    m_dlg.SendMessage(WM_OZ_OPTIONUPDATE, 0, 0);
    Advance(1);
    Advance(1);
    EXPECT_EQ(m_dlg.GetBandGain(0), 15);
    EXPECT_EQ(m_dlg.m_pGainLabels[0], label) << "the labels of the first run are kept";
    EXPECT_EQ(m_dlg.m_pSkin, skin);
    EXPECT_EQ(std::u16string(label->GetText()), u" 3");
}

TEST_F(EqualizerDlgTest, OnlyTheBackKeyCloses)
{
    Open(0);
    EXPECT_EQ(m_dlg.SendMessage(WM_OZ_KEYDOWN, 129, 0), 1);
    Drain();
    EXPECT_NE(m_dlg.m_pSkin, nullptr);
    EXPECT_EQ(m_dlg.SendMessage(WM_OZ_KEYDOWN, 128, 0), 1);
    Drain();
    EXPECT_EQ(m_dlg.m_pSkin, nullptr) << "closed: skin and labels freed";
    EXPECT_EQ(m_dlg.m_pGainLabels[0], nullptr);
}

}  // namespace
