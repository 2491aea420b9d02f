// Library sections: one block per unit, starting from the library's image at the first
// attachment and living while any process has it attached.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "oz/kernel/unit_section.h"
#include "ozkernel.h"
#include "sync_unit.h"

namespace {

using oz::kernel::AttachSharedSection;
using oz::kernel::DetachSharedSection;
using oz::kernel::UnitSharedSection;
using oz::test::Helper;
using oz::test::PrivateUnit;

// The skin library's image: click index 0, repeat delay 1000, repeat interval 100.
constexpr uint32_t kImage[3] = {0, 1000, 100};

class Sections : public ::testing::Test {
protected:
    static uint32_t* Attach(const char* name = "Velvix")
    {
        return static_cast<uint32_t*>(AttachSharedSection(name, sizeof kImage, std::as_bytes(std::span(kImage))));
    }
    static std::string Text(uint32_t* words)
    {
        std::string text;
        for (int i = 0; i < 3; ++i) {
            if (i) text += ' ';
            text += std::to_string(std::atomic_ref<uint32_t>(words[i]).load());
        }
        return text;
    }

    PrivateUnit m_unit;
};

TEST_F(Sections, WritesAreSharedAndTheImageReturnsAfterTheLastDetach)
{
    uint32_t* words = Attach();
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(Text(words), "0 1000 100");

    Helper helper("section Velvix");
    ASSERT_EQ(helper.Receive(), "0 1000 100");
    std::atomic_ref<uint32_t>(words[0]).store(5);
    helper.Send("get");
    EXPECT_EQ(helper.Receive(), "5 1000 100");
    helper.Send("set 2 77");
    ASSERT_EQ(helper.Receive(), "ok");
    EXPECT_EQ(Text(words), "5 1000 77");

    // While the helper keeps it, leaving and coming back finds it as it was.
    ASSERT_TRUE(DetachSharedSection(words));
    words = Attach();
    EXPECT_EQ(Text(words), "5 1000 77");

    EXPECT_EQ(helper.Finish(), 0);
    ASSERT_TRUE(DetachSharedSection(words));
    words = Attach();
    EXPECT_EQ(Text(words), "0 1000 100");
    DetachSharedSection(words);
}

TEST_F(Sections, KilledProcessNoLongerKeepsTheSection)
{
    {
        Helper helper("section Velvix");
        ASSERT_EQ(helper.Receive(), "0 1000 100");
        helper.Send("set 0 9");
        ASSERT_EQ(helper.Receive(), "ok");
        helper.Kill();
    }
    uint32_t* words = Attach();
    EXPECT_EQ(Text(words), "0 1000 100");
    DetachSharedSection(words);
}

// A library asks for its section at every use and reaches the one of the unit the process is in
// now: a test process that moves on to another unit must not go on with the gone unit's block.
TEST_F(Sections, ALibrarysSectionIsTheOneOfTheUnitTheProcessIsIn)
{
    const auto section = [] {
        return static_cast<uint32_t*>(UnitSharedSection("Velvix", sizeof kImage, std::as_bytes(std::span(kImage))));
    };
    uint32_t* first = section();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(section(), first);
    std::atomic_ref<uint32_t>(first[0]).store(5);
    {
        PrivateUnit other;
        uint32_t* second = section();
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second, first);
        EXPECT_EQ(Text(second), "0 1000 100") << "the other unit's section starts from the image";
    }
    EXPECT_EQ(section(), first);
    EXPECT_EQ(Text(first), "5 1000 100");
}

TEST_F(Sections, AttachmentsInOneProcessAreCounted)
{
    uint32_t* first = Attach();
    uint32_t* second = Attach();
    EXPECT_EQ(first, second);
    std::atomic_ref<uint32_t>(first[1]).store(1);
    EXPECT_TRUE(DetachSharedSection(first));
    EXPECT_EQ(std::atomic_ref<uint32_t>(second[1]).load(), 1u) << "still attached once";
    EXPECT_TRUE(DetachSharedSection(second));
    EXPECT_FALSE(DetachSharedSection(second));
    EXPECT_EQ(Text(Attach()), "0 1000 100");
}

TEST_F(Sections, ZerosFollowTheImageAndNamesAreSeparate)
{
    const std::vector<std::byte> image = {std::byte{1}, std::byte{2}};
    auto* bytes = static_cast<std::byte*>(AttachSharedSection("Brodix", 4096, image));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], std::byte{1});
    EXPECT_EQ(bytes[1], std::byte{2});
    for (size_t i = 2; i < 4096; ++i) ASSERT_EQ(bytes[i], std::byte{0}) << i;
    auto* zeros = static_cast<std::byte*>(AttachSharedSection("Zeros", 64));
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(zeros[0], std::byte{0});
}

TEST_F(Sections, MismatchedSizesAndBadArgumentsAreRefused)
{
    Helper helper("section Velvix");
    ASSERT_EQ(helper.Receive(), "0 1000 100");
    // Another process attached it at 12 bytes; another layout cannot join.
    EXPECT_EQ(AttachSharedSection("Velvix", 16), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(AttachSharedSection("Velvix", 0), nullptr);
    EXPECT_EQ(AttachSharedSection("Tiny", 1, std::as_bytes(std::span(kImage))), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
