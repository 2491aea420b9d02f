// The storage watcher in the shell: a USB disk coming and going is told to every program once
// each way; the storage card is told by its own keys, and other folders not at all.
#include <gtest/gtest.h>

#include <fstream>

#include "oz/unit/board_protocol.h"
#include "shell_unit.h"

namespace fs = std::filesystem;

namespace oz::test {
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

    // The card and a folder of no medium: the watcher says nothing (the card's keys do).
    shell.Control().BoardInput(kBoardSdCard, true);
    std::ofstream(shell.Root() / "SDMMC Card" / "photo.jpg") << "x";
    shell.Control().BoardInput(kBoardSdCard, false);
    fs::create_directory(shell.Root() / "Temp");
    fs::remove(shell.Root() / "Temp");
    // The card's keys and the watcher's are told on ways of their own: the disk comes only once
    // the card's last key was heard, or the order below would be a race between the two.
    ASSERT_TRUE(shell.WaitLogged("OzAudio", "msg OZ:MSG:KEYDOWN 131 0", mark));

    shell.Control().BoardInput(kBoardUsbDisk, true);
    ASSERT_TRUE(shell.WaitLogged("OzAudio", "msg OZ:MSG:KEYDOWN 117 0", mark));
    shell.Control().BoardInput(kBoardUsbDisk, false);
    ASSERT_TRUE(shell.WaitLogged("OzAudio", "msg OZ:MSG:KEYDOWN 118 0", mark));
    ASSERT_TRUE(shell.Control().Idle());
    std::vector<std::string> told;
    for (const auto& e : shell.LogSince(mark, "OzAudio"))
        if (e.what.starts_with("msg OZ:MSG:KEYDOWN")) told.push_back(e.what.substr(19));
    EXPECT_EQ(told, (std::vector<std::string>{"130 0", "131 0", "117 0", "118 0"}));
}

}  // namespace
}  // namespace oz::test
