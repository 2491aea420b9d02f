// The settings store on disk: values persist through the journal and the store written whole,
// sections ignore case, a damaged file is kept, writes are answered in order once durable.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "setting_values.h"
#include "settings_store.h"
#include "small_medium.h"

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

using test::Number;
using test::Text;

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

// The disk refuses every byte while it lives: writes beyond a file size limit of 0 fail.
class RefusingDisk {
public:
    RefusingDisk()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, m_saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~RefusingDisk() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};

TEST_F(SettingsStoreTest, AFailedWriteLeavesTheStoreAsItWasAndTheNextWriteMendsTheFiles)
{
    auto store = Load();
    ASSERT_EQ(store.Write(u"S", u"v", Number(1)), SettingsStore::WriteResult::Stored);
    {
        RefusingDisk refusing;
        EXPECT_EQ(store.Write(u"S", u"v", Number(2)), SettingsStore::WriteResult::Failed);
        EXPECT_EQ(store.Write(u"S", u"new", Number(2)), SettingsStore::WriteResult::Failed);
        // Unchanged, but the files are in doubt: it is written, and fails too.
        EXPECT_EQ(store.Write(u"S", u"v", Number(1)), SettingsStore::WriteResult::Failed);
    }
    EXPECT_EQ(*store.Find(u"S", u"v"), Number(1));
    EXPECT_EQ(store.Find(u"S", u"new"), nullptr);
    EXPECT_EQ(*Load().Find(u"S", u"v"), Number(1));
    // The disk is back: the next write puts the files right, and later ones append again.
    ASSERT_EQ(store.Write(u"S", u"w", Number(3)), SettingsStore::WriteResult::Stored);
    ASSERT_EQ(store.Write(u"S", u"x", Number(4)), SettingsStore::WriteResult::Stored);
    const auto back = Load();
    EXPECT_EQ(back.Values().size(), 3u);
    EXPECT_EQ(*back.Find(u"S", u"x"), Number(4));
}

// The board folder a small tmpfs with no room left (a private mount namespace of this test's
// thread), holding a store written before or nothing yet: the store loads and serves what it
// holds; a write that finds no room is refused and changes nothing, one that still fits is
// kept; once there is room writes are taken again, and a reload has every acknowledged value.
TEST_F(SettingsStoreTest, OnAFullMediumTheStoreLoadsAndRefusesWritesLosingNothing)
{
    const oz::test::SmallMedium medium(m_folder, "size=64k");
    if (!medium.Mounted()) GTEST_SKIP() << "no private mount namespace with a tmpfs here: " << medium.Why();
    const std::u16string text(255, u'x');
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written ? "a store written before" : "nothing yet");
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) std::filesystem::remove_all(entry);
        if (written) {
            auto store = Load();
            ASSERT_EQ(store.Write(u"S", u"v", Number(1)), SettingsStore::WriteResult::Stored);
        }
        const auto filler = medium.Fill();
        std::vector<std::u16string> stored;
        {
            auto store = Load();
            EXPECT_EQ(store.Find(u"S", u"v") != nullptr, written);
            auto result = SettingsStore::WriteResult::Stored;
            for (int i = 0; i < 100 && result == SettingsStore::WriteResult::Stored; ++i) {
                const std::u16string name = u"t" + std::u16string(1, static_cast<char16_t>(u'A' + i));
                result = store.Write(u"S", name, Text(text));
                if (result == SettingsStore::WriteResult::Stored) stored.push_back(name);
            }
            ASSERT_EQ(result, SettingsStore::WriteResult::Failed);
            EXPECT_EQ(store.Values().size(), stored.size() + (written ? 1 : 0)) << "the refused write is not served";
        }
        auto again = Load();
        EXPECT_EQ(again.Values().size(), stored.size() + (written ? 1 : 0));
        for (const auto& name : stored) EXPECT_NE(again.Find(u"S", name), nullptr);
        std::filesystem::remove(filler);
        ASSERT_EQ(again.Write(u"S", u"w", Number(2)), SettingsStore::WriteResult::Stored);
        EXPECT_EQ(Load().Values().size(), stored.size() + (written ? 2 : 1));
    }
}

TEST_F(SettingsStoreTest, AStoreWrittenBeforeTheJournalLoadsAndKeepsItsValues)
{
    // As the unit wrote it before writes went to a journal: no journal line, no journal.
    WriteFile("settings.store",
              "oz-settings 1\n[\"OzSetup\"]\n\"Volume\"=dword:0000000c\n"
              "[\"OZMAIN\"]\n\"APPSTATE\"=\"0;3;\"\nend 2\n");
    {
        auto store = Load();
        EXPECT_EQ(*store.Find(u"OZSETUP", u"Volume"), Number(12));
        EXPECT_EQ(store.Write(u"OzSetup", u"Volume", Number(13)), SettingsStore::WriteResult::Stored);
    }
    auto store = Load();
    EXPECT_EQ(*store.Find(u"OZSETUP", u"Volume"), Number(13));
    EXPECT_EQ(*store.Find(u"OzMain", u"APPSTATE"), Text(u"0;3;"));
}

// What a journal can hold after a kill or damage, beside a store that holds V=1 under journal 3.
TEST_F(SettingsStoreTest, TheJournalIsReadUpToItsLastWholeRecord)
{
    const std::string store = "oz-settings 1\njournal 3\n[\"S\"]\n\"V\"=dword:00000001\nend 1\n";
    const std::string header = "oz-settings-journal 1 3\n";
    const std::string two = "480d8c50 [\"S\"]\"V\"=dword:00000002\n";
    const std::string three = "3f0abcc6 [\"S\"]\"V\"=dword:00000003\n";
    struct Case {
        const char* what;
        std::string journal;
        uint32_t expected;
        bool keptAside;
    } cases[] = {
        {"whole records", header + two + three, 3, false},
        {"a last record cut short by a kill", header + two + three.substr(0, 20), 2, false},
        {"a damaged record", header + two + "480d8c50 [\"S\"]\"V\"=dword:00000009\n" + three, 2, true},
        {"an earlier journal the store holds", "oz-settings-journal 1 2\n" + three, 1, false},
        {"a journal started again, cut short", "", 1, false},
        {"a later journal than the store", "oz-settings-journal 1 4\n" + three, 1, true},
        {"not a journal", "garbage\n", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directory(m_folder);
        WriteFile("settings.store", store);
        WriteFile("settings.journal", c.journal);
        {
            auto loaded = Load();
            ASSERT_NE(loaded.Find(u"S", u"V"), nullptr);
            EXPECT_EQ(*loaded.Find(u"S", u"V"), Number(c.expected));
            EXPECT_EQ(std::filesystem::exists(m_folder / "settings.corrupt-1"), c.keptAside);
            if (c.keptAside) {
                EXPECT_EQ(ReadFile("settings.corrupt-1"), c.journal);
            }
            // Whatever was found, later writes land after what was read.
            ASSERT_EQ(loaded.Write(u"S", u"W", Number(7)), SettingsStore::WriteResult::Stored);
        }
        const auto again = Load();
        EXPECT_EQ(*again.Find(u"S", u"V"), Number(c.expected));
        EXPECT_EQ(*again.Find(u"S", u"W"), Number(7));
        EXPECT_FALSE(std::filesystem::exists(m_folder / "settings.corrupt-2"));
    }
}

TEST_F(SettingsStoreTest, TheJournalIsFoldedIntoTheStoreAndStaysSmall)
{
    {
        auto store = Load();
        for (uint32_t i = 0; i < 3000; ++i) {
            const std::u16string name = u"Value " + std::u16string(1, static_cast<char16_t>(u'A' + i % 40));
            store.Write(u"OzSetup", name, Text(std::u16string(40, u'x') + char16_t(u'0' + i % 7)),
                        [](SettingsStore::WriteResult r) { ASSERT_EQ(r, SettingsStore::WriteResult::Stored); });
        }
        ASSERT_EQ(store.Write(u"OzSetup", u"Last", Number(3000)), SettingsStore::WriteResult::Stored);
    }
    EXPECT_LE(std::filesystem::file_size(m_folder / "settings.journal"), 64u * 1024);
    EXPECT_NE(ReadFile("settings.store").find("\njournal "), std::string::npos);
    auto store = Load();
    EXPECT_EQ(store.Values().size(), 41u);
    EXPECT_EQ(*store.Find(u"OZSETUP", u"Last"), Number(3000));
    EXPECT_EQ(*store.Find(u"OZSETUP", u"Value A"), Text(std::u16string(40, u'x') + char16_t(u'0' + 2960 % 7)));
}

// Writes are answered from the loop, after the disk, in their order; reads never wait.
TEST_F(SettingsStoreTest, WritesAreAnsweredInOrderOnceDurableAndReadsSeeOnlyThoseAnswered)
{
    auto store = Load();
    std::vector<std::pair<int, SettingsStore::WriteResult>> answers;
    for (int i = 0; i < 50; ++i) {
        store.Write(u"S", u"v", Number(static_cast<uint32_t>(i)),
                    [&answers, i](SettingsStore::WriteResult r) { answers.emplace_back(i, r); });
    }
    // Nothing is answered or visible before the loop takes the results.
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(store.Find(u"S", u"v"), nullptr);
    while (answers.size() < 50) {
        pollfd p{store.CompletionFd(), POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 60000), 1);
        store.Complete();
        if (!answers.empty()) {
            EXPECT_EQ(*store.Find(u"S", u"v"), Number(static_cast<uint32_t>(answers.back().first)));
        }
    }
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(answers[static_cast<size_t>(i)], std::make_pair(i, SettingsStore::WriteResult::Stored));
    }
    EXPECT_EQ(*Load().Find(u"S", u"v"), Number(49));
}

}  // namespace
}  // namespace oz::unitd
