// A unit whose whole root is a small medium that fills up: filled while the unit runs and full
// when it starts, the unit serves, the shell runs and starts DMB, and settings writes that find
// no room are refused with nothing lost. On the real clock: without room for the clock's page,
// the programs keep the host's time.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oztestunit.h"
#include "small_medium.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kShell = "\\NAND Flash\\OzMain.exe";
constexpr int kDmbButtonX = 304;  // the home menu's DMB button
constexpr int kDmbButtonY = 142;

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(FullFlash, TheUnitStartsTheShellRunsDmbStartsAndRefusedSettingsLoseNothing)
{
    // Declared first, gone last: the medium is unmounted before the unit's folder is removed.
    std::unique_ptr<oz::test::TestUnit> unit;
    std::optional<oz::test::SmallMedium> flash;
    oz::test::TestUnitOptions options;
    options.manualClock = false;
    options.boot = kShell;
    options.prepare = [&](const fs::path& root) {
        flash.emplace(root, "size=8m");
        if (!flash->Mounted()) return;
        // The skins are only read: they stay on the build's medium.
        const fs::path skins = root / "NAND Flash" / "skin";
        fs::create_directories(skins);
        ASSERT_EQ(::mount(OZ_SKINS_DIR, skins.c_str(), nullptr, MS_BIND, nullptr), 0);
        oz::test::LayProgram(root, kShell, OZMAIN_PROGRAM);
        oz::test::LayProgram(root, "\\NAND Flash\\OzDMB.exe", OZ_DMB_PROGRAM);
        fs::create_directories(root / "SDMMC Card");
        std::ofstream(root / "SDMMC Card" / "card.txt") << "mounted\n";
    };
    unit = std::make_unique<oz::test::TestUnit>(options);
    if (!flash->Mounted()) GTEST_SKIP() << "no private mount namespace with a tmpfs here: " << flash->Why();
    auto& control = unit->Control();
    const auto startDmb = [&] {
        control.WaitWindow("OzMain");
        ASSERT_TRUE(control.Idle());
        control.Tap(kDmbButtonX, kDmbButtonY);
        control.WaitWindow("VOVI");
        ASSERT_TRUE(control.Idle());
    };
    ASSERT_TRUE(control.SetNumber(u"OzSetup", u"Volume", 9));

    {
        SCOPED_TRACE("filled while the unit runs");
        flash->Fill();
        startDmb();
    }
    {
        SCOPED_TRACE("full when the unit starts");
        unit->Stop();
        flash->Fill();  // what the stop gave back
        unit->Start();
        startDmb();
    }
    EXPECT_EQ(Occurrences(unit->LogText(), "boot: started"), 2u) << "the shell started once each time\n"
                                                                 << unit->LogText();

    // Writes that still fit are kept; the first that finds no room is refused.
    std::vector<std::u16string> stored;
    std::optional<std::u16string> refused;
    for (char16_t i = 0; i < 100 && !refused; ++i) {
        const std::u16string name = u"Text " + std::u16string(1, static_cast<char16_t>(u'A' + i));
        if (control.SetString(u"OzSetup", name, std::u16string(255, u'x'))) {
            stored.push_back(name);
        } else {
            refused = name;
        }
    }
    ASSERT_TRUE(refused);
    unit->Stop();
    unit->Start();
    EXPECT_EQ(control.GetNumber(u"OZSETUP", u"Volume"), 9u);
    for (const auto& name : stored) EXPECT_TRUE(control.GetString(u"OZSETUP", name));
    EXPECT_FALSE(control.GetString(u"OZSETUP", *refused));
}

}  // namespace
