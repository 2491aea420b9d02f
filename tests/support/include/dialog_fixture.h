// The fixture of the dialog library's tests and of the dialogs built on it: a private headless
// unit with a manual clock and the generated skins, the probe program that opens the dialogs on
// command, and the screen compared with reference pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ozafx.h"
#include "oztestunit.h"
#include "peer_process.h"
#include "probe_commands.h"

namespace oz::test {

// The probe program as the dialog tests' peer: its main window, to which the test sends its
// commands, and its log.
class DialogPeer : public oz::test::PeerProcess {
public:
    DialogPeer(const std::filesystem::path& program, const std::filesystem::path& folder, const std::string& title);

    HWND Window() const { return m_window; }
    LRESULT Send(oz::test::probe::ProbeCommand command, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void Post(oz::test::probe::ProbeCommand command, WPARAM wParam = 0, LPARAM lParam = 0) const;

private:
    friend class DialogFixture;
    HWND m_window = nullptr;
};

// Where a test program's dialogs come from and where its pictures go.
struct DialogFolders {
    std::filesystem::path probe;       // the probe program
    std::filesystem::path skins;       // the generated skins, copied onto the unit
    std::filesystem::path references;  // the reference pictures
    std::filesystem::path failures;    // the pictures of a failed comparison
};

class DialogFixture : public ::testing::Test {
protected:
    explicit DialogFixture(DialogFolders folders) : m_folders(std::move(folders)) {}
    void SetUp() override;
    void TearDown() override;

    oz::unitctl::UnitControl& Control() { return m_unit->Control(); }
    // The unit's "\NAND Flash\skin\OzUtil" folder on the host.
    std::filesystem::path SkinFolder() const;

    // Starts the probe program as a peer whose main window has this title and waits for it.
    DialogPeer& StartPeer(const std::string& title = "OzMain");

    // The top-level window of that title, as unitd keeps it.
    std::optional<oz::unit::WindowSummary> Find(const std::string& title);
    size_t CountWindows(const std::string& title);
    // The values the audio output was switched to (RMC0:) since `mark` (LastLogSequence).
    std::vector<uint32_t> AudioSwitches(uint64_t mark);
    uint64_t Mark() { return Control().LastLogSequence(); }

    // The screen as shown against tests/golden/<name>.png, at zero tolerance. OZ_UPDATE_GOLDEN=1
    // writes the reference; on a difference the actual picture and a diff (differing pixels red)
    // go to the build tree's test output.
    ::testing::AssertionResult ScreenMatches(const std::string& name);
    // The pixels of one screen rectangle, rows packed.
    std::vector<uint16_t> Region(int x, int y, int width, int height);

private:
    DialogFolders m_folders;
    std::unique_ptr<oz::test::TestUnit> m_unit;
    std::vector<std::unique_ptr<DialogPeer>> m_peers;
};

#ifdef OZUTIL_PROBE
// The fixture as a test program names it: its probe, skins and references are the program's own
// build settings.
class DialogTest : public DialogFixture {
protected:
    DialogTest() : DialogFixture({OZUTIL_PROBE, OZ_SKINS_DIR, OZUTIL_GOLDEN_DIR, OZUTIL_FAILURE_DIR}) {}
};
#endif

}  // namespace oz::test
