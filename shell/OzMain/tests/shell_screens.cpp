#include "shell_screens.h"

#include "oz/unit/board_protocol.h"
#include "reference_screen.h"

namespace fs = std::filesystem;

namespace oz::test {

void LayRivor(ShellUnit& shell)
{
    shell.Control().BoardInput(oz::unit::board::kBoardSdCard, true);
    // create_directories makes both the card folder and the Rivor folder under it, and does
    // nothing if they already exist.
    fs::create_directories(shell.Root() / "SDMMC Card" / "Rivor");
    shell.LayAt("\\SDMMC Card\\Rivor\\Rivor.exe", OZ_RIVOR);
}

::testing::AssertionResult ScreenMatchesReference(ShellUnit& shell, const std::string& name)
{
    const auto shown = shell.Control().Screenshot();
    return oz::test::MatchesReference(shown.pixels, shown.width, fs::path(OZMAIN_GOLDEN_DIR) / (name + ".png"),
                                      OZMAIN_FAILURE_DIR);
}

}  // namespace oz::test
