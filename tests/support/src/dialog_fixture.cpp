/*
 * Sets up dialog tests: a headless unit on the manual clock with the skins copied into its root,
 * and probe peers started one per title and found by their window. It also gives the tests
 * readings of the unit: top-level windows, the remote log and screen pixels. A peer is driven by
 * messages sent or posted to its window. TearDown fails the test when a peer's output shows a
 * sanitizer report, then drops the peers.
 */
#include "dialog_fixture.h"

#include "reference_screen.h"

namespace fs = std::filesystem;

namespace oz::test {

namespace {

constexpr uint32_t kRemoteEnable = 0xE3002404;

// Reads little-endian from at most the first four bytes: {0x01, 0x02} gives 0x0201, and the
// missing high bytes stay zero.
uint32_t Word(const std::vector<uint8_t>& bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

}  // namespace

// ---- DialogPeer ----------------------------------------------------------------------------

// The probe is titled by its command line and writes "<title>.log" in its working folder.
DialogPeer::DialogPeer(const fs::path& program, const fs::path& folder, const std::string& title)
    : PeerProcess(
          program,
          {.args = {title}, .log = folder / (title + ".log"), .output = folder / (title + ".out"), .folder = folder})
{}

// Waits for the probe's window to handle the command and returns its answer; Post below returns at
// once.
LRESULT DialogPeer::Send(oz::test::probe::ProbeCommand command, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(m_window, oz::test::probe::MessageOf(command), wParam, lParam);
}

void DialogPeer::Post(oz::test::probe::ProbeCommand command, WPARAM wParam, LPARAM lParam) const
{
    ::PostMessage(m_window, oz::test::probe::MessageOf(command), wParam, lParam);
}

// ---- DialogFixture --------------------------------------------------------------------------

void DialogFixture::SetUp()
{
    oz::test::TestUnitOptions options;  // the manual clock: the boxes' timers and the animation move only when told
    m_unit = std::make_unique<oz::test::TestUnit>(options);
    m_unit->UseInThisProcess();
    // The skins are copied before any peer starts, so every probe finds them under NAND
    // Flash/skin.
    const fs::path skins = m_unit->Root() / "NAND Flash" / "skin";
    fs::create_directories(skins);
    fs::copy(m_folders.skins, skins, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void DialogFixture::TearDown()
{
    // A sanitizer's finding in the program fails the test that drove it.
    for (const auto& peer : m_peers) {
        const std::string output = peer->Output();
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error:"), std::string::npos) << output;
    }
    m_peers.clear();
}

fs::path DialogFixture::SkinFolder() const { return m_unit->Root() / "NAND Flash" / "skin" / "OzUtil"; }

DialogPeer& DialogFixture::StartPeer(const std::string& title)
{
    m_peers.push_back(std::make_unique<DialogPeer>(m_folders.probe, m_unit->Scratch(), title));
    DialogPeer& peer = *m_peers.back();
    // EXPECT rather than ASSERT: a peer that never reports ready still gets its window looked up
    // and is returned, with the failure recorded.
    EXPECT_TRUE(peer.WaitForLine("ready")) << title << " never got ready";
    // WaitWindow gives the handle as a number. It is widened through uintptr_t to make the HWND
    // that the probe commands go to.
    peer.m_window = reinterpret_cast<HWND>(static_cast<uintptr_t>(Control().WaitWindow(title)));
    // The unit must be idle before the test drives the new peer.
    EXPECT_TRUE(Control().Idle());
    return peer;
}

std::optional<oz::unit::WindowSummary> DialogFixture::Find(const std::string& title)
{
    // Only top-level windows (depth 0) count, and the first one with the title is returned.
    for (const auto& w : Control().Windows())
        if (w.depth == 0 && w.title == title) return w;
    return std::nullopt;
}

size_t DialogFixture::CountWindows(const std::string& title)
{
    size_t count = 0;
    // Each top-level window with the title adds 1 through the bool.
    for (const auto& w : Control().Windows()) count += w.depth == 0 && w.title == title;
    return count;
}

std::vector<uint32_t> DialogFixture::AudioSwitches(uint64_t mark)
{
    std::vector<uint32_t> values;
    // Keeps only entries of the RMC0: log from `mark` on whose code is kRemoteEnable. Each entry's
    // input word becomes one value, in log order.
    for (const auto& entry : Control().Log("RMC0:", mark))
        if (entry.code == kRemoteEnable) values.push_back(Word(entry.input));
    return values;
}

std::vector<uint16_t> DialogFixture::Region(int x, int y, int width, int height)
{
    const auto shown = Control().Screenshot();
    std::vector<uint16_t> pixels;
    // Pixels are taken row by row, left to right: Region(10, 20, 2, 2) gives (10,20), (11,20),
    // (10,21), (11,21).
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column) pixels.push_back(shown.At(column, row));
    return pixels;
}

::testing::AssertionResult DialogFixture::ScreenMatches(const std::string& name)
{
    const auto shown = Control().Screenshot();
    // Compared against references/<name>.png; a differing screen is kept in the failures folder.
    return oz::test::MatchesReference(shown.pixels, shown.width, m_folders.references / (name + ".png"),
                                      m_folders.failures);
}

}  // namespace oz::test
