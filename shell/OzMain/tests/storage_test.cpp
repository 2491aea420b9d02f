// The storage watcher in the shell: a USB disk coming and going is told to every program once
// each way; the storage card and other folders are not.
#include <gtest/gtest.h>

#include <fstream>

#include "oz/unit/board_protocol.h"
#include "shell_unit.h"

namespace fs = std::filesystem;

namespace ozmain::test {
namespace {

using oz::unit::board::kBoardSdCard;
using oz::unit::board::kBoardUsbDisk;

TEST(Storage, AUsbDiskIsToldOnceEachWayAndNothingElseIs)
{
    ShellUnit shell;
    std::ofstream(shell.Root() / "이동식디스크" / "song.mp3") << "x";
    shell.Control().BoardInput(kBoardUsbDisk, false);
    shell.StartShell();
    shell.StartDirect("OzAudio");  // hears every broadcast
    const size_t mark = shell.LogSize();

    // The card and a folder of no medium: no word from the shell.
    shell.Control().BoardInput(kBoardSdCard, true);
    std::ofstream(shell.Root() / "SDMMC Card" / "photo.jpg") << "x";
    shell.Control().BoardInput(kBoardSdCard, false);
    fs::create_directory(shell.Root() / "Temp");
    fs::remove(shell.Root() / "Temp");

    shell.Control().BoardInput(kBoardUsbDisk, true);
    ASSERT_TRUE(shell.WaitLogged("OzAudio", "msg OZ:MSG:KEYDOWN 117 0", mark));
    shell.Control().BoardInput(kBoardUsbDisk, false);
    ASSERT_TRUE(shell.WaitLogged("OzAudio", "msg OZ:MSG:KEYDOWN 118 0", mark));
    ASSERT_TRUE(shell.Control().Idle());
    size_t told = 0;
    for (const auto& e : shell.LogSince(mark, "OzAudio")) told += e.what.rfind("msg OZ:MSG:KEYDOWN", 0) == 0;
    EXPECT_EQ(told, 2u);
}

}  // namespace
}  // namespace ozmain::test
