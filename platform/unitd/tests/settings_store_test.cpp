// The settings store on disk: values persist, sections ignore case, a corrupt file is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings_store.h"

namespace oz::unitd {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "oz-store-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    SettingsStore Load()
    {
        std::string error;
        auto store = SettingsStore::Load(m_folder, error);
        EXPECT_TRUE(store) << error;
        return store ? std::move(*store) : SettingsStore();
    }

    void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream(m_folder / name, std::ios::binary) << text;
    }

    std::string ReadFile(const std::string& name)
    {
        std::ifstream in(m_folder / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path m_folder;
};

SettingValue Number(uint32_t n) { return {true, n, {}}; }
SettingValue Text(std::u16string t) { return {false, 0, std::move(t)}; }

TEST_F(SettingsStoreTest, ValuesPersistAcrossLoads)
{
    {
        auto store = Load();
        EXPECT_EQ(store.Write(u"OzSetup", u"Volume", Number(7)), SettingsStore::WriteResult::Stored);
        EXPECT_EQ(store.Write(u"OZMAIN", u"APPSTATE", Text(u"0;3;")), SettingsStore::WriteResult::Stored);
        EXPECT_EQ(store.Write(u"OzSetup", u"Volume", Number(8)), SettingsStore::WriteResult::Stored);
    }
    auto store = Load();
    ASSERT_NE(store.Find(u"OZSETUP", u"Volume"), nullptr);
    EXPECT_EQ(*store.Find(u"OZSETUP", u"Volume"), Number(8));
    ASSERT_NE(store.Find(u"ozmain", u"APPSTATE"), nullptr);
    EXPECT_EQ(*store.Find(u"ozmain", u"APPSTATE"), Text(u"0;3;"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "settings.store.tmp"));
}

TEST_F(SettingsStoreTest, SectionsIgnoreCaseAndValueNamesDoNot)
{
    auto store = Load();
    store.Write(u"OzSetup", u"Volume", Number(7));
    EXPECT_NE(store.Find(u"OZSETUP", u"Volume"), nullptr);
    EXPECT_NE(store.Find(u"ozsetup", u"Volume"), nullptr);
    EXPECT_EQ(store.Find(u"OzSetup", u"VOLUME"), nullptr);
    EXPECT_EQ(store.Find(u"OzSetup ", u"Volume"), nullptr);
    // Folding is ASCII only: other letters are compared as they are.
    store.Write(u"Ä", u"v", Number(1));
    EXPECT_EQ(store.Find(u"ä", u"v"), nullptr);
    // One section, whichever spelling wrote last.
    store.Write(u"OZSETUP", u"Volume", Number(9));
    EXPECT_EQ(*store.Find(u"OzSetup", u"Volume"), Number(9));
    EXPECT_EQ(store.Values().size(), 2u);
}

TEST_F(SettingsStoreTest, ACorruptFileIsKeptAsideAndTheStoreStartsEmpty)
{
    const std::string damaged = "oz-settings 1\n[\"OzSetup\"]\n\"Volume\"=dword:000";
    WriteFile("settings.store", damaged);
    WriteFile("settings.corrupt-1", "an earlier one");
    {
        auto store = Load();
        EXPECT_TRUE(store.Values().empty());
        EXPECT_FALSE(std::filesystem::exists(m_folder / "settings.store"));
        EXPECT_EQ(ReadFile("settings.corrupt-1"), "an earlier one");
        EXPECT_EQ(ReadFile("settings.corrupt-2"), damaged);
        EXPECT_EQ(store.Write(u"OzSetup", u"Volume", Number(3)), SettingsStore::WriteResult::Stored);
    }
    EXPECT_EQ(*Load().Find(u"OzSetup", u"Volume"), Number(3));
    EXPECT_EQ(ReadFile("settings.corrupt-2"), damaged);
}

TEST_F(SettingsStoreTest, ALeftoverTemporaryFileIsDiscarded)
{
    {
        auto store = Load();
        store.Write(u"S", u"v", Number(1));
    }
    // What a kill between writing the temporary file and renaming it leaves.
    WriteFile("settings.store.tmp", "oz-settings 1\n[\"S\"]\n\"v\"=dword:00000002\nend 1\n");
    auto store = Load();
    EXPECT_EQ(*store.Find(u"S", u"v"), Number(1));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "settings.store.tmp"));
}

TEST(SettingsStore, AFullStoreRefusesNewValuesButTakesChanges)
{
    SettingsStore store;  // in memory: the limit does not depend on the disk
    for (size_t i = 0; i < SettingsStore::kMaxValues; ++i) {
        ASSERT_EQ(store.Write(u"S", u"v" + std::u16string(1, static_cast<char16_t>(0x4000 + i)), Number(1)),
                  SettingsStore::WriteResult::Stored);
    }
    EXPECT_EQ(store.Write(u"S", u"one more", Number(1)), SettingsStore::WriteResult::Full);
    EXPECT_EQ(store.Write(u"S", u"v\x4000", Number(2)), SettingsStore::WriteResult::Stored);
}

TEST_F(SettingsStoreTest, AFailedWriteLeavesTheStoreAsItWas)
{
    auto store = Load();
    ASSERT_EQ(store.Write(u"S", u"v", Number(1)), SettingsStore::WriteResult::Stored);
    // A folder in the way of the temporary file makes the write fail, whoever runs the test.
    std::filesystem::create_directory(m_folder / "settings.store.tmp");
    std::filesystem::create_directory(m_folder / "settings.store.tmp" / "x");
    EXPECT_EQ(store.Write(u"S", u"v", Number(2)), SettingsStore::WriteResult::Failed);
    EXPECT_EQ(store.Write(u"S", u"new", Number(2)), SettingsStore::WriteResult::Failed);
    EXPECT_EQ(*store.Find(u"S", u"v"), Number(1));
    EXPECT_EQ(store.Find(u"S", u"new"), nullptr);
    std::filesystem::remove_all(m_folder / "settings.store.tmp");
    EXPECT_EQ(*Load().Find(u"S", u"v"), Number(1));
}

}  // namespace
}  // namespace oz::unitd
