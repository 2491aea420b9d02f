/*
 * Starts a fresh unit per test with the owner program laid in its flash and the skins copied. It
 * loads the demo air, then launches the owner and waits for its window and its "ready" line. Tests
 * drive the owner by posting commands or sending copy-data text, and observe it by re-reading the
 * unit's debug log and counting lines by how they start; waits idle the unit rather than sleep. A
 * receiver in the test process scans and tunes as the shell would. TearDown dumps the log on
 * failure, then releases the tuner, kills the owner and drops the unit last.
 */
#include "owner_fixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "oz/display/png.h"
#include "ozuser.h"
#include "reference_screen.h"
#include "wait_until.h"

namespace brodix_test {

namespace fs = std::filesystem;

namespace {

constexpr auto kLongWait = std::chrono::seconds(30);

oz::test::TestUnitOptions OwnerUnit()
{
    oz::test::TestUnitOptions options;
    // Runs on the unit's root before the unit starts, laying the program at the path SetUp
    // launches.
    options.prepare = [](const fs::path& root) {
        oz::test::LayProgram(root, "\\NAND Flash\\BrodixOwner.exe", BRODIX_OWNER);
        const fs::path skins = root / "NAND Flash" / "skin";
        fs::create_directories(skins);
        fs::copy(OZ_SKINS_DIR, skins, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    };
    return options;
}

}  // namespace

bool Near(uint16_t pixel, int r, int g, int b, int tolerance)
{
    // Each RGB565 field is scaled to 0..255. For example, 0xF800 gives r = 31 * 255 / 31 = 255
    // with g and b 0, and each channel must then lie within `tolerance`.
    const int pr = ((pixel >> 11) & 0x1F) * 255 / 31, pg = ((pixel >> 5) & 0x3F) * 255 / 63,
              pb = (pixel & 0x1F) * 255 / 31;
    return std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance;
}

void OwnerFixture::SetUp()
{
    m_unit = std::make_unique<oz::test::TestUnit>(OwnerUnit());
    m_unit->UseInThisProcess();
    // The air is loaded before the owner starts, so its receiver sees the demo air from the
    // beginning.
    const auto loaded = m_unit->Unitctl({"air", "load", OZ_DEMO_AIR_DIR});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcess(u"\\NAND Flash\\BrodixOwner.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              nullptr, &info));
    m_process = info.hProcess;
    // Only the process handle is kept, for TearDown.
    CloseHandle(info.hThread);
    m_owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(Control().WaitWindow("VOVI")));
    ASSERT_NE(m_owner, nullptr);
    ASSERT_TRUE(WaitLog("ready"));
}

void OwnerFixture::TearDown()
{
    if (HasFailure()) {
        std::ifstream in(m_unit->Root() / ".board" / "debug.log");
        std::string line;
        while (std::getline(in, line)) std::cerr << "log: " << line.substr(0, 200) << "\n";
    }
    // The tuner goes first and the owner is killed next. The unit they both run on is dropped
    // last.
    m_tuner.reset();
    if (m_process) {
        TerminateProcess(m_process, 1);
        CloseHandle(m_process);
    }
    m_unit.reset();
}

std::vector<std::string> OwnerFixture::Lines()
{
    static constexpr std::string_view kPrefix = "[OWNER] ";
    std::vector<std::string> lines;
    // The whole log is read again on every call. For example, "[OWNER] 1234 start 1" yields "start
    // 1". A line with no space after the tick is skipped.
    std::ifstream in(m_unit->Root() / ".board" / "debug.log");
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find(kPrefix);
        if (at == std::string::npos) continue;
        const size_t space = line.find(' ', at + kPrefix.size());
        if (space != std::string::npos) lines.push_back(line.substr(space + 1));
    }
    return lines;
}

size_t OwnerFixture::Count(std::string_view start)
{
    size_t n = 0;
    // rfind(start, 0) == 0 is a prefix test.
    for (const std::string& line : Lines()) n += line.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}

std::string OwnerFixture::Last(std::string_view start)
{
    std::string found;
    for (const std::string& line : Lines())
        if (line.rfind(start, 0) == 0) found = line;
    return found;
}

bool OwnerFixture::WaitLog(std::string_view start, size_t count)
{
    // Each look idles the unit, then pauses 5 ms, for up to 30 s.
    return oz::test::WaitUntil(
        [&] {
            Control().Idle();
            return Count(start) >= count;
        },
        {.limit = kLongWait, .pause = std::chrono::milliseconds(5)});
}

void OwnerFixture::Command(UINT command, WPARAM wParam, LPARAM lParam)
{
    const std::string what = command == kOwnerStart  ? "start"
                             : command == kOwnerStop ? "stop"
                                                     : "done " + std::to_string(command - kOwnerStart);
    // Counted before posting so that an identical earlier line cannot end the wait. A failed wait
    // stops only this helper, with a fatal failure recorded.
    const size_t before = Count(what);
    PostMessage(m_owner, command, wParam, lParam);
    ASSERT_TRUE(WaitLog(what, before + 1)) << what;
}

WPARAM OwnerFixture::Pair(int low, int high)
{
    // Two 16-bit halves: Pair(10, -10) is 0xFFF6000A, which the owner splits back into 10 and -10.
    return static_cast<WPARAM>(static_cast<uint16_t>(low) | static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16);
}

void OwnerFixture::Text(ULONG_PTR kind, const std::u16string& text)
{
    // The size is in bytes, two per UTF-16 unit. SendMessage returns only after the owner has
    // handled the block, so the text only has to last for the call.
    COPYDATASTRUCT block{kind, static_cast<DWORD>(text.size() * 2), const_cast<char16_t*>(text.data())};
    SendMessage(m_owner, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
    Control().Idle();
}

void OwnerFixture::Signal(int level)
{
    const auto result = m_unit->Unitctl({"signal", std::to_string(level)});
    ASSERT_EQ(result.status, 0) << result.err;
}

void OwnerFixture::Tune(const char16_t* label)
{
    // The scan runs once per test, with a dwell of 30 while the clock moves 10 ms per look. It
    // must leave a list of more than 0 entries. Later calls only search the list, and the first
    // entry with that label is tuned.
    if (!m_tuner) {
        m_tuner = std::make_unique<CBrodix>();
        m_tuner->InitTpegModule(nullptr, nullptr);
        m_tuner->ScanChannel(30);
        oz::test::WaitUntil(
            [&] { return m_tuner->IsScanEnd(); },
            {.limit = {}, .pause = std::chrono::microseconds(200), .step = [&] { Control().ClockAdvance(10); }});
        ASSERT_GT(m_tuner->ParseChannelInfo(), 0);
    }
    for (int i = 0; i < m_tuner->GetCount(); ++i)
        if (m_tuner->GetLabel(i) == CString(label)) {
            ASSERT_EQ(m_tuner->SetChannel(i), 1);
            return;
        }
    FAIL() << "no channel of that label";
}

void OwnerFixture::Play(const char16_t* label)
{
    Tune(label);
    // Returns once the owner has logged its "start" line.
    Command(kOwnerStart);
}

std::vector<uint16_t> OwnerFixture::AniPixels()
{
    Control().Idle();
    const auto screen = Control().Screenshot();
    std::vector<uint16_t> pixels;
    // Row by row from the top, kAniWidth pixels per row, which is the width given to
    // MatchesReference.
    for (int y = kAniTop; y < kAniTop + kAniHeight; ++y)
        for (int x = kAniLeft; x < kAniLeft + kAniWidth; ++x) pixels.push_back(screen.At(x, y));
    return pixels;
}

::testing::AssertionResult OwnerFixture::AniMatches(const std::string& name, size_t tolerance)
{
    return oz::test::MatchesReference(AniPixels(), kAniWidth, fs::path(BRODIX_ANI_GOLDEN_DIR) / (name + ".png"),
                                      BRODIX_ANI_FAILURE_DIR, {.tolerance = tolerance});
}

}  // namespace brodix_test
