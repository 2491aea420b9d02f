// Device control through unitd: opening devices, requests and their answers (also answers
// written into the input buffer), a unit that is absent or restarted, many callers at once.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "device_open.h"
#include "oz/unit/setting_layout.h"
#include "ozkernel.h"
#include "oztestunit.h"

namespace {

namespace layout = oz::unit::settings;
using oz::test::FakeUnit;
using oz::test::TestUnit;

// Tests CreateFile and DeviceIoControl on unit devices against two kinds of unit: TestUnit, whose
// settings survive being killed and started again and which can also be stopped, and FakeUnit,
// whose callback builds each reply from the request and which counts opens and requests. Every
// test first makes its unit the one this process talks to with UseInThisProcess, then opens a
// device by its colon-ended name. WriteNumber and ReadNumber wrap the settings write and read
// codes, building each request record with layout::BuildRecord.
HANDLE OpenDevice(const char16_t* name)
{
    return CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// A settings write of one number through DeviceIoControl, as a program sends it.
BOOL WriteNumber(HANDLE device, std::u16string_view section, std::u16string_view name, DWORD value, DWORD& answer)
{
    // The BuildRecord result is dereferenced unchecked, so the section and name given must be ones
    // it accepts.
    auto record = *layout::BuildRecord(section, name, layout::kTypeNumber, value, {});
    // Zeroed first, so a failed request leaves 0 rather than whatever the caller held.
    answer = 0;
    return DeviceIoControl(device, layout::kWriteCode, record.data(), static_cast<DWORD>(record.size()), &answer,
                           sizeof answer, nullptr, nullptr);
}

// Nothing is returned both when the request fails and when the reply says the setting was not
// found.
std::optional<DWORD> ReadNumber(HANDLE device, std::u16string_view section, std::u16string_view name)
{
    auto record = *layout::BuildRecord(section, name, layout::kTypeNumber, 0, {});
    std::vector<uint8_t> reply(layout::kReplySize, 0);
    if (!DeviceIoControl(device, layout::kReadCode, record.data(), static_cast<DWORD>(record.size()), reply.data(),
                         static_cast<DWORD>(reply.size()), nullptr, nullptr)) {
        return std::nullopt;
    }
    // The found flag sits at kFoundOffset, while the value occupies the reply's first four bytes.
    if (oz::unit::LoadU32(reply.data() + layout::kFoundOffset) == 0) return std::nullopt;
    return oz::unit::LoadU32(reply.data());
}

TEST(DeviceOpen, TheUnitsDevicesOpenUnderAnyCaseAndOthersDoNot)
{
    TestUnit unit;
    unit.UseInThisProcess();
    // Device names match in any case.
    for (const char16_t* name : {u"TBT0:", u"tbt0:", u"Tbt0:"}) {
        HANDLE h = OpenDevice(name);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(CloseHandle(h));
    }
    SetLastError(0);
    // An unknown device fails with ERROR_FILE_NOT_FOUND; the check below shows the lower-level
    // detail::OpenDevice also refuses the name without its trailing colon, with the same error.
    EXPECT_EQ(OpenDevice(u"XYZ9:"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(oz::kernel::detail::OpenDevice(u"TBT0", 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(DeviceOpen, WithoutAUnitOpeningFailsAtOnce)
{
    TestUnit unit;
    unit.UseInThisProcess();
    unit.Stop();  // the socket is gone
    SetLastError(0);
    // With the socket gone, opening fails at once with ERROR_DEVICE_NOT_CONNECTED.
    EXPECT_EQ(OpenDevice(u"TBT0:"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));

    unit.Start();
    HANDLE h = OpenDevice(u"TBT0:");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Kill, unlike Stop, leaves the socket file in place, so the same error must also come when a
    // connect finds no listener.
    unit.Kill();  // a socket file with nobody behind it
    ASSERT_TRUE(std::filesystem::exists(unit.Socket()));
    EXPECT_EQ(OpenDevice(u"TBT0:"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    DWORD answer = 7;
    // A handle opened before the unit died fails its requests the same way, and nothing is written
    // into answer.
    EXPECT_FALSE(WriteNumber(h, u"S", u"v", 1, answer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(answer, 0u);
    CloseHandle(h);
}

TEST(DeviceOpen, TheUnitIsAskedForADeviceOnce)
{
    // The callback's empty reply is never used, since only opening is exercised.
    FakeUnit fake([](oz::unit::DeviceRequest&) { return oz::unit::DeviceReply{}; });
    fake.UseInThisProcess();
    for (const char16_t* name : {u"TBT0:", u"tbt0:", u"TBT0:"}) {
        HANDLE h = OpenDevice(name);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(CloseHandle(h));
    }
    // Three CreateFile calls, names differing in case included, must reach the unit as one open.
    EXPECT_EQ(fake.Opens(), 1);
}

TEST(DeviceControl, AHandleKeepsWorkingAfterTheUnitRestarted)
{
    TestUnit unit;
    unit.UseInThisProcess();
    HANDLE h = OpenDevice(u"TBT0:");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD answer = 0;
    ASSERT_TRUE(WriteNumber(h, u"OzSetup", u"Volume", 11, answer));
    // A successful settings write answers 1.
    EXPECT_EQ(answer, 1u);
    unit.Kill();
    unit.Start();
    // The handle from before the restart still works, the value survived the restart, and the
    // section is found under another case.
    EXPECT_EQ(ReadNumber(h, u"OZSETUP", u"Volume"), 11u);
    CloseHandle(h);
}

TEST(DeviceControl, TheInputBufferComesBackAsTheDriverLeftIt)
{
    FakeUnit fake([](oz::unit::DeviceRequest& request) {
        oz::unit::DeviceReply reply;
        reply.result = 1;
        // The fake doubles every input byte and returns them as the new input, so the caller's in
        // buffer must show 2, 4, 6, 8.
        for (auto& b : request.input) b = static_cast<uint8_t>(b * 2);
        reply.input = request.input;
        reply.output = {0xAB, 0xCD, 0xEF};
        // The three output bytes are cut to the room the caller gave; out holds 8, so all three
        // come back.
        reply.output.resize(std::min<size_t>(reply.output.size(), request.outputSize));
        return reply;
    });
    fake.UseInThisProcess();
    HANDLE h = OpenDevice(u"GPIO0:");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    uint8_t in[4] = {1, 2, 3, 4};
    uint8_t out[8];
    std::memset(out, 0x55, sizeof out);
    DWORD returned = 99;
    ASSERT_TRUE(DeviceIoControl(h, 0xE2002428, in, sizeof in, out, sizeof out, &returned, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(in, in + 4), (std::vector<uint8_t>{2, 4, 6, 8}));
    // Only the three bytes returned are written; the fourth keeps its 0x55 fill, and returned
    // counts 3.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0xAB, 0xCD, 0xEF, 0x55}));
    EXPECT_EQ(returned, 3u);
    // No buffers at all is a request too.
    EXPECT_TRUE(DeviceIoControl(h, 0xE2002474, nullptr, 0, nullptr, 0, nullptr, nullptr));
    CloseHandle(h);
}

TEST(DeviceControl, ADriversFailureBecomesTheLastError)
{
    FakeUnit fake([](oz::unit::DeviceRequest& request) {
        oz::unit::DeviceReply reply;
        reply.result = 0;
        reply.error = 1234;
        reply.input = request.input;
        return reply;
    });
    fake.UseInThisProcess();
    HANDLE h = OpenDevice(u"TBT0:");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD answer = 0;
    DWORD returned = 99;
    // Output room is given so the test shows that a failure reports nothing, returned dropping
    // from 99 to 0.
    EXPECT_FALSE(DeviceIoControl(h, 1, nullptr, 0, &answer, sizeof answer, &returned, nullptr));
    // The driver's own error number reaches the caller unchanged.
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_EQ(returned, 0u);
    CloseHandle(h);
}

TEST(DeviceControl, AnAnswerThatDoesNotFitTheCallersBuffersIsNotTrusted)
{
    const struct {
        const char* what;
        size_t outputBytes;
        size_t inputBytes;
    } cases[] = {{"output larger than the room given", 5, 4}, {"input of another size", 0, 3}};
    for (const auto& c : cases) {
        // A fresh fake per case; the callback captures the case by reference, which stays valid
        // for the whole iteration.
        FakeUnit fake([&](oz::unit::DeviceRequest&) {
            oz::unit::DeviceReply reply;
            reply.result = 1;
            reply.output.assign(c.outputBytes, 0xEE);
            reply.input.assign(c.inputBytes, 0xEE);
            return reply;
        });
        fake.UseInThisProcess();
        HANDLE h = OpenDevice(u"TBT0:");
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        uint8_t in[4] = {};
        uint8_t out[4] = {};
        EXPECT_FALSE(DeviceIoControl(h, 1, in, sizeof in, out, sizeof out, nullptr, nullptr)) << c.what;
        // Both bad answers fail with ERROR_GEN_FAILURE and neither buffer is touched, both staying
        // zero.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE)) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(in, in + 4), std::vector<uint8_t>(4, 0)) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(4, 0)) << c.what;
        CloseHandle(h);
    }
}

TEST(DeviceControl, BadArgumentsAreRefusedBeforeAnyRequest)
{
    // A fake that would succeed, so any failure below comes from the checks before the request.
    FakeUnit fake([](oz::unit::DeviceRequest& request) { return oz::unit::DeviceReply{1, 0, {}, request.input}; });
    fake.UseInThisProcess();
    HANDLE h = OpenDevice(u"TBT0:");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    uint8_t buffer[4] = {};
    int overlapped = 0;
    const struct {
        const char* what;
        std::function<BOOL()> call;
        DWORD error;
    } cases[] = {
        {"a closed handle", [&] { return DeviceIoControl(nullptr, 1, nullptr, 0, nullptr, 0, nullptr, nullptr); },
         ERROR_INVALID_HANDLE},
        {"overlapped", [&] { return DeviceIoControl(h, 1, nullptr, 0, nullptr, 0, nullptr, &overlapped); },
         ERROR_NOT_SUPPORTED},
        {"input size without a buffer", [&] { return DeviceIoControl(h, 1, nullptr, 4, nullptr, 0, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"output size without a buffer",
         [&] { return DeviceIoControl(h, 1, nullptr, 0, nullptr, 4, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
        {"an input larger than a request carries",
         [&] { return DeviceIoControl(h, 1, buffer, 0x7FFFFFFF, nullptr, 0, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // None of the refused calls reached the unit.
    EXPECT_EQ(fake.Requests(), 0);
    CloseHandle(h);
    // A closed handle is refused just as a null one is.
    EXPECT_FALSE(DeviceIoControl(h, 1, nullptr, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(DeviceControl, ThreadsShareTheConnectionWithoutMixingReplies)
{
    // The driver answers each request with its own input, so a reply that went to the wrong
    // thread shows.
    FakeUnit fake([](oz::unit::DeviceRequest& request) {
        return oz::unit::DeviceReply{1, 0, request.input, request.input};
    });
    fake.UseInThisProcess();
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    // Each thread writes only its own slot, so the counts need no locking.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            HANDLE h = OpenDevice(u"TBT0:");
            for (int i = 0; i < kRounds; ++i) {
                // The values are unique per thread and round, so thread 3 round 7 sends 300007 and
                // a reply meant for another thread cannot match.
                uint32_t in = static_cast<uint32_t>(t * 100000 + i), out = 0;
                if (!DeviceIoControl(h, 1, &in, sizeof in, &out, sizeof out, nullptr, nullptr) || out != in) ++wrong[t];
            }
            CloseHandle(h);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
    // 8 threads by 200 rounds: all 1600 requests reached the unit.
    EXPECT_EQ(fake.Requests(), kThreads * kRounds);
}

TEST(DeviceControl, TwoProcessesHoldTheDeviceOpenAtOnce)
{
    TestUnit unit;
    unit.UseInThisProcess();
    HANDLE mine = OpenDevice(u"TBT0:");
    ASSERT_NE(mine, INVALID_HANDLE_VALUE);
    DWORD answer = 0;
    ASSERT_TRUE(WriteNumber(mine, u"OzSetup", u"Parent", 1, answer));  // the connection exists before the fork

    // Two pipes make a handshake: the child says it has opened, then waits for the parent's go
    // before writing.
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Open while the parent holds its handle, tell the parent, wait for its turn, write.
        HANDLE theirs = OpenDevice(u"TBT0:");
        // 'y' or 'n' tells the parent whether the child's open worked.
        char c = theirs == INVALID_HANDLE_VALUE ? 'n' : 'y';
        // _exit skips the test framework's exit handlers in the child; status 3 marks a broken
        // handshake, 1 a wrong answer.
        if (::write(toParent[1], &c, 1) != 1 || ::read(toChild[0], &c, 1) != 1) ::_exit(3);
        DWORD childAnswer = 0;
        // The child writes Child = 2 and reads the Parent value written before the fork, with the
        // section in other cases.
        const bool ok = theirs != INVALID_HANDLE_VALUE && WriteNumber(theirs, u"OZSETUP", u"Child", 2, childAnswer) &&
                        childAnswer == 1 && ReadNumber(theirs, u"ozsetup", u"Parent") == 1u;
        CloseHandle(theirs);
        ::_exit(ok ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    // Both hold the device now; the parent's requests still work and its replies stay its own.
    EXPECT_EQ(ReadNumber(mine, u"OZSETUP", u"Parent"), 1u);
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The child's write is visible to the parent after the child exits.
    EXPECT_EQ(ReadNumber(mine, u"OzSetup", u"Child"), 2u);
    CloseHandle(mine);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
}

}  // namespace
