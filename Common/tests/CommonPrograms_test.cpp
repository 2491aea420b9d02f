// CCommon's program start, the one way every program starts another: the parameter string
// arrives as it was given, the process handle comes back only when it is asked for, and a
// program that is not there is a failure with its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common.h"
#include "oztestunit.h"

namespace fs = std::filesystem;

namespace {

using oz::test::TestUnit;

class CommonProgramsTest : public ::testing::Test {
protected:
    CommonProgramsTest()
    {
        m_unit.UseInThisProcess();
        // Where the build installs a program: a link in the unit's flash folder. Touch makes the
        // file its one argument names.
        const fs::path flash = m_unit.Root() / "NAND Flash";
        fs::create_directories(flash);
        fs::create_symlink("/usr/bin/touch", flash / "Touch.exe");
    }

    TestUnit m_unit;
};

TEST_F(CommonProgramsTest, StartsWithTheParametersAndGivesTheProcessWhenAsked)
{
    const fs::path made = m_unit.Scratch() / "made by touch";
    const std::u16string parameters = oz::ToUtf16(made.string());
    HANDLE process = nullptr;
    ASSERT_TRUE(CCommon::StartProgram(u"\\NAND Flash\\Touch.exe", parameters.c_str(), &process)) << GetLastError();
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(fs::exists(made)) << "the parameter string is the one argument";
    EXPECT_TRUE(CloseHandle(process));
}

TEST_F(CommonProgramsTest, AMissingProgramFailsWithItsReasonAndGivesNoProcess)
{
    for (LPCWSTR file : {u"\\NAND Flash\\NoSuch.exe", u"", static_cast<LPCWSTR>(nullptr)}) {
        HANDLE process = INVALID_HANDLE_VALUE;
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(CCommon::StartProgram(file, nullptr, &process));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(process, nullptr);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(CCommon::StartProgram(file, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
}

}  // namespace
