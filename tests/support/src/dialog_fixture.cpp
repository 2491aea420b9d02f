#include "dialog_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "oz/base/utf.h"
#include "reference_screen.h"
#include "wait_until.h"

extern char** environ;

namespace fs = std::filesystem;

namespace ozutil_test {

namespace {

constexpr auto kPatience = std::chrono::seconds(30);
constexpr auto kLookAgain = std::chrono::milliseconds(2);
constexpr uint32_t kRemoteEnable = 0xE3002404;

uint32_t Word(const std::vector<uint8_t>& bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

}  // namespace

// ---- Probe ------------------------------------------------------------------------------------

Probe::Probe(const fs::path& program, const fs::path& folder, const std::string& title)
    : m_log(folder / (title + ".log")), m_output(folder / (title + ".out"))
{
    std::vector<std::string> args{program.string(), title};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string output = m_output.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());  // where the probe writes its log
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int rc = ::posix_spawn(&m_pid, args.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error(std::string("cannot start the probe: ") + std::strerror(rc));
}

Probe::~Probe()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

std::string Probe::Output() const
{
    std::ifstream in(m_output);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Probe::Lines() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool Probe::Has(const std::string& line, size_t from) const
{
    const auto lines = Lines();
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i] == line) return true;
    return false;
}

bool Probe::WaitFor(const std::string& line, size_t from) const
{
    return oz::test::WaitUntil([&] { return Has(line, from); }, {.limit = kPatience, .pause = kLookAgain});
}

int Probe::WaitExit()
{
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (m_pid > 0 && std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            return status;
        }
        std::this_thread::sleep_for(kLookAgain);
    }
    return -1;
}

LRESULT Probe::Send(ozutil_probe::ProbeCommand command, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(m_window, ozutil_probe::MessageOf(command), wParam, lParam);
}

void Probe::Post(ozutil_probe::ProbeCommand command, WPARAM wParam, LPARAM lParam) const
{
    ::PostMessage(m_window, ozutil_probe::MessageOf(command), wParam, lParam);
}

// ---- DialogFixture --------------------------------------------------------------------------

void DialogFixture::SetUp()
{
    oz::unitctl::TestUnitOptions options;
    options.manualClock = true;  // the boxes' timers and the animation move only when told
    m_unit = std::make_unique<oz::unitctl::TestUnit>(options);
    m_unit->UseInThisProcess();
    const fs::path skins = m_unit->Root() / "NAND Flash" / "skin";
    fs::create_directories(skins);
    fs::copy(m_folders.skins, skins, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void DialogFixture::TearDown()
{
    // A sanitizer's finding in the program fails the test that drove it.
    for (const auto& probe : m_probes) {
        const std::string output = probe->Output();
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error:"), std::string::npos) << output;
    }
    m_probes.clear();
}

fs::path DialogFixture::SkinFolder() const { return m_unit->Root() / "NAND Flash" / "skin" / "OzUtil"; }

Probe& DialogFixture::StartProbe(const std::string& title)
{
    m_probes.push_back(std::make_unique<Probe>(m_folders.probe, m_unit->Scratch(), title));
    Probe& probe = *m_probes.back();
    EXPECT_TRUE(probe.WaitFor("ready")) << title << " never got ready";
    probe.m_window = reinterpret_cast<HWND>(static_cast<uintptr_t>(Control().WaitWindow(title)));
    EXPECT_TRUE(Control().Idle());
    return probe;
}

std::optional<oz::unit::WindowSummary> DialogFixture::Find(const std::string& title)
{
    for (const auto& w : Control().Windows())
        if (w.depth == 0 && w.title == title) return w;
    return std::nullopt;
}

size_t DialogFixture::CountWindows(const std::string& title)
{
    size_t count = 0;
    for (const auto& w : Control().Windows()) count += w.depth == 0 && w.title == title;
    return count;
}

std::vector<uint32_t> DialogFixture::AudioSwitches(uint64_t mark)
{
    std::vector<uint32_t> values;
    for (const auto& entry : Control().Log("RMC0:", mark))
        if (entry.code == kRemoteEnable) values.push_back(Word(entry.input));
    return values;
}

std::vector<uint16_t> DialogFixture::Region(int x, int y, int width, int height)
{
    const auto shown = Control().Screenshot();
    std::vector<uint16_t> pixels;
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column) pixels.push_back(shown.At(column, row));
    return pixels;
}

::testing::AssertionResult DialogFixture::ScreenMatches(const std::string& name)
{
    const auto shown = Control().Screenshot();
    return oz::test::MatchesReference(shown.pixels, shown.width, m_folders.references / (name + ".png"),
                                      m_folders.failures);
}

}  // namespace ozutil_test
