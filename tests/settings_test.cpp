// The settings store across the unit's processes: written by one program, read by another
// under another case of the section, and kept whole through a unit killed at any moment.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common.h"
#include "oztestunit.h"

extern char** environ;

namespace {

using oz::test::ProgramResult;
using oz::test::RunProgram;
using oz::test::TestUnit;

ProgramResult Client(const std::vector<std::string>& args) { return RunProgram(OZ_SETTINGS_CLIENT, args); }

class UnitSettings : public ::testing::Test {
protected:
    UnitSettings() { m_unit.UseInThisProcess(); }
    TestUnit m_unit;
};

TEST_F(UnitSettings, WrittenByOneProgramReadByAnotherUnderAnotherCase)
{
    // Two programs of the unit, each through CCommon.
    ASSERT_EQ(Client({"write", "OzSetup", "Volume", "9"}).status, 0);
    const auto read = Client({"read", "OZSETUP", "Volume", "number"});
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.out, "9\n");

    ASSERT_EQ(Client({"write", "OZSETUP", "Name", "--string", "소리 On"}).status, 0);
    EXPECT_EQ(Client({"read", "ozsetup", "Name", "string"}).out, "소리 On\n");
    EXPECT_EQ(Client({"read", "OZSETUP", "Missing", "number"}).status, 1);
}

TEST_F(UnitSettings, UnitctlAndTheProgramsSeeOneStore)
{
    ASSERT_EQ(m_unit.Unitctl({"setting", "set", "OzSetup", "Brightness", "80"}).status, 0);
    DWORD brightness = 0;
    EXPECT_NE(CCommon::ReadSetting(_T("OZSETUP"), _T("Brightness"), 4, &brightness), 0);
    EXPECT_EQ(brightness, 80u);

    ASSERT_EQ(CCommon::WriteSetting(_T("OZSETUP"), _T("Output"), 1, _T("FM 88.1")), 1u);
    const auto get = m_unit.Unitctl({"setting", "get", "OzSetup", "Output"});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "FM 88.1\n");
}

TEST_F(UnitSettings, ValuesOutliveTheUnit)
{
    const DWORD volume = 17;
    ASSERT_EQ(CCommon::WriteSetting(_T("OzSetup"), _T("Volume"), 4, &volume), 1u);
    m_unit.Stop();
    m_unit.Start();
    DWORD read = 0;
    EXPECT_NE(CCommon::ReadSetting(_T("OZSETUP"), _T("Volume"), 4, &read), 0);
    EXPECT_EQ(read, 17u);
}

// A program writing 1, 2, 3, ... as fast as the unit takes them; its standard output says
// which values the unit acknowledged.
class Counter {
public:
    Counter()
    {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        m_out.Reset(fds[0]);
        oz::unit::UniqueFd write(fds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, write.Get(), STDOUT_FILENO);
        std::string program = OZ_SETTINGS_CLIENT;
        std::string args[] = {"count", "OzSetup", "Counter", "1"};
        char* argv[] = {program.data(), args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
        EXPECT_EQ(::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Counter()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }

    // Waits until `count` more values were acknowledged (false if none comes for long).
    bool WaitForAcknowledged(int count)
    {
        const uint32_t target = m_acknowledged + static_cast<uint32_t>(count);
        while (m_acknowledged < target) {
            pollfd p{m_out.Get(), POLLIN, 0};
            if (::poll(&p, 1, 60000) <= 0 || !ReadSome()) return false;
        }
        return true;
    }

    // Takes in what was acknowledged so far, without waiting.
    uint32_t Acknowledged()
    {
        pollfd p{m_out.Get(), POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && ReadSome()) {}
        return m_acknowledged;
    }

private:
    bool ReadSome()
    {
        char buffer[4096];
        const ssize_t n = ::read(m_out.Get(), buffer, sizeof buffer);
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                m_acknowledged = std::max(m_acknowledged, static_cast<uint32_t>(std::stoul(m_line)));
                m_line.clear();
            } else {
                m_line.push_back(buffer[i]);
            }
        }
        return true;
    }

    pid_t m_pid = 0;
    oz::unit::UniqueFd m_out;
    std::string m_line;
    uint32_t m_acknowledged = 0;
};

TEST_F(UnitSettings, AUnitKilledDuringWritesKeepsEveryAcknowledgedWrite)
{
    Counter counter;
    for (int round = 0; round < 20; ++round) {
        // A few writes into the round, the unit dies in the middle of the next one.
        ASSERT_TRUE(counter.WaitForAcknowledged(1 + round % 4)) << "round " << round << "\n" << m_unit.LogText();
        m_unit.Kill();
        m_unit.Start();
        // Every value acknowledged before the read below was durable before its answer.
        const uint32_t acknowledged = counter.Acknowledged();
        const auto stored = m_unit.Control().GetNumber(u"OZSETUP", u"Counter");
        ASSERT_TRUE(stored) << "round " << round;
        ASSERT_GE(*stored, acknowledged) << "round " << round;
    }
    const std::string log = m_unit.LogText();
    EXPECT_EQ(log.find("corrupt"), std::string::npos) << log;
    for (const auto& entry : std::filesystem::directory_iterator(m_unit.BoardFolder())) {
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
    }
}

}  // namespace
