// The registry: keys and typed values kept in the board's folder, names without regard to case.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ozkernel.h"
#include "registry_store.h"
#include "sync_unit.h"

namespace {

using oz::test::PrivateUnit;
using oz::test::ReadFile;

// Closes a key at the end of a test.
class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // A Key that was never filled stays null and closes nothing.
    ~Key()
    {
        if (m_key) RegCloseKey(m_key);
    }
    // Passed as the HKEY* out-parameter of RegCreateKeyEx or RegOpenKeyEx; it does not close a key
    // the field already holds.
    HKEY* Out() { return &m_key; }
    // The implicit conversion lets a Key go straight to RegSetValueEx, RegQueryValueEx and
    // RegFlushKey.
    operator HKEY() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

class Registry : public ::testing::Test {
protected:
    // The registry file inside the unit's root; the persistence test checks that it exists after a
    // flush, and the damage test writes it directly.
    std::filesystem::path File() const { return m_unit.Root() / ".board" / "registry"; }

    PrivateUnit m_unit;
};

TEST_F(Registry, ValuesPersistAcrossClosingAndReopening)
{
    {
        // Scoped so this key is closed before the reopen below, which must then find the stored
        // value.
        Key key;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"\\HARDWARE\\DEVICEMAP\\TOUCH", 0, nullptr, 0, 0, nullptr,
                                 key.Out(), &disposition),
                  ERROR_SUCCESS);
        // Neither TOUCH nor its parents existed in the fresh unit, so the create reports a new
        // key.
        EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
        const DWORD zero = 0;
        ASSERT_EQ(RegSetValueEx(key, u"CalFlag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero),
                  ERROR_SUCCESS);
        // The flush must write the file, since the existence check after the block depends on it.
        EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    }
    ASSERT_TRUE(std::filesystem::exists(File()));

    Key key;
    DWORD disposition = 0;
    // A different case, no leading backslash and a trailing backslash still reach the same key,
    // which now reports REG_OPENED_EXISTING_KEY.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"hardware\\DeviceMap\\touch\\", 0, nullptr, 0, 0, nullptr, key.Out(),
                             &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    DWORD type = 0;
    // Seeded with 99 so that reading 0 proves the stored value was copied out; size goes in as 4
    // and must come back as 4.
    DWORD value = 99;
    DWORD size = sizeof value;
    ASSERT_EQ(RegQueryValueEx(key, u"CALFLAG", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(size, 4u);

    Key parent;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"\\HARDWARE\\DEVICEMAP", 0, 0, parent.Out()), ERROR_SUCCESS)
        << "the missing parents were created too";
    // Null type, data and size only probe whether the value exists: CalFlag was set on TOUCH, not
    // on its parent.
    EXPECT_EQ(RegQueryValueEx(parent, u"CalFlag", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);

    Key other;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"\\HARDWARE\\DEVICEMAP\\TOUCH", 0, 0, other.Out()), ERROR_FILE_NOT_FOUND)
        << "each root has its own keys";
}

TEST_F(Registry, TextAndBinaryValuesKeepTheirBytes)
{
    Key key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectShow\\ThreadPriority", 0, nullptr, 0, 0,
                             nullptr, key.Out(), nullptr),
              ERROR_SUCCESS);
    // The text mixes Hangul with brackets, '=' and a line ending, characters that the registry
    // file also uses as syntax.
    const std::u16string text = u"한글 = [value] 100%\r\n";
    const std::vector<BYTE> binary = {0, 1, 0xFF, '\n', '=', 0};
    struct Case {
        const char16_t* name;
        DWORD type;
        const BYTE* data;
        DWORD size;
    };
    // The Text size counts the terminating null in UTF-16 bytes: 19 characters plus one, times 2,
    // is 40. The nameless case holds 7 characters plus a null, 16 bytes. Empty stores null data
    // with zero size, which is accepted, while null data with a nonzero size is refused in the
    // bad-arguments test.
    const Case cases[] = {
        {u"Text", REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>((text.size() + 1) * 2)},
        {u"Binary", REG_BINARY, binary.data(), static_cast<DWORD>(binary.size())},
        {u"[odd]=name%", REG_DWORD, reinterpret_cast<const BYTE*>("\xF7\0\0\0"), 4},
        {nullptr, REG_SZ, reinterpret_cast<const BYTE*>(u"default"), 16},
        {u"Empty", REG_BINARY, nullptr, 0},
    };
    for (const auto& c : cases) ASSERT_EQ(RegSetValueEx(key, c.name, 0, c.type, c.data, c.size), ERROR_SUCCESS);
    for (const auto& c : cases) {
        // Filled with 0xAA and 64 bytes long, larger than every case, so only the first size bytes
        // are compared.
        std::vector<BYTE> read(64, 0xAA);
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(read.size());
        ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, read.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        // ASSERT rather than EXPECT, because a size above the buffer would make the slice below
        // read past its end.
        ASSERT_EQ(size, c.size);
        EXPECT_EQ(std::vector<BYTE>(read.begin(), read.begin() + size), std::vector<BYTE>(c.data, c.data + c.size));
    }
}

TEST_F(Registry, QueriesReportSizesAndMissingValues)
{
    Key key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectShow\\VideoRenderer", 0, nullptr, 0, 0,
                             nullptr, key.Out(), nullptr),
              ERROR_SUCCESS);
    const BYTE data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(RegSetValueEx(key, u"Priority", 0, REG_BINARY, data, sizeof data), ERROR_SUCCESS);

    DWORD size = 0;
    // With null data the call succeeds and only reports the stored size.
    EXPECT_EQ(RegQueryValueEx(key, u"Priority", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 10u);
    BYTE small[4] = {};
    size = sizeof small;
    // A four-byte buffer is too small, so the call fails with ERROR_MORE_DATA and still sets size
    // to the 10 bytes needed.
    EXPECT_EQ(RegQueryValueEx(key, u"Priority", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u);

    // Deleting by a lowercase name removes the value stored as Priority, and a second delete finds
    // nothing.
    EXPECT_EQ(RegDeleteValue(key, u"priority"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(key, u"Priority", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key, u"Priority"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, BadHandlesAndArgumentsAreRefused)
{
    Key key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"A", 0, nullptr, 0, 0, nullptr, key.Out(), nullptr), ERROR_SUCCESS);
    const BYTE three[3] = {};
    // REG_DWORD needs four bytes, so three are refused.
    EXPECT_EQ(RegSetValueEx(key, u"Short", 0, REG_DWORD, three, 3), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(key, u"Null", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    // A value cannot be written on a predefined root itself, only on keys below it.
    EXPECT_EQ(RegSetValueEx(HKEY_LOCAL_MACHINE, u"AtTheRoot", 0, REG_BINARY, three, 3), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"A\\Missing", 0, 0, key.Out()), ERROR_FILE_NOT_FOUND);
    // A key name of 256 characters is refused.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, std::u16string(256, u'x').c_str(), 0, nullptr, 0, 0, nullptr, key.Out(),
                             nullptr),
              ERROR_INVALID_PARAMETER);

    HKEY closed = nullptr;
    // A raw HKEY rather than a Key, so the test can close it twice and use it after closing
    // without a destructor closing it again.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"A", 0, 0, &closed), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueEx(closed, u"x", 0, REG_BINARY, three, 3), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegFlushKey(closed), ERROR_INVALID_HANDLE);
    // Closing a predefined root reports success.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    // A handle of another kind is no key.
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // The rejected close leaves the event handle intact, so CloseHandle still succeeds afterwards.
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(event)), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(event));
}

TEST_F(Registry, DamagedLinesCostNothingElseAndTheFileIsKept)
{
    // Written before any registry call in this fresh unit, so the open below loads this text.
    std::filesystem::create_directories(File().parent_path());
    const std::string damaged =
        "OZREG 1\n"
        "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\TOUCH]\n"
        "CalFlag=4:01000000\n"
        "this line is garbage\n"
        "Broken=4:0g\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
        "Kept=3:abcd\n";
    std::ofstream(File(), std::ios::binary) << damaged;

    Key key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, 0, key.Out()), ERROR_SUCCESS);
    BYTE kept[2] = {};
    DWORD size = sizeof kept;
    // Kept=3:abcd loads as two bytes, the first of them 0xAB.
    ASSERT_EQ(RegQueryValueEx(key, u"Kept", nullptr, nullptr, kept, &size), ERROR_SUCCESS);
    EXPECT_EQ(kept[0], 0xAB);
    EXPECT_EQ(RegQueryValueEx(key, u"Broken", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // The first change keeps the damaged file beside the new one and says so.
    const BYTE one[1] = {1};
    // The first change rewrites the file, and the damaged original must survive beside it
    // unchanged.
    ASSERT_EQ(RegSetValueEx(key, u"New", 0, REG_BINARY, one, 1), ERROR_SUCCESS);
    std::string keptText;
    for (const auto& entry : std::filesystem::directory_iterator(File().parent_path()))
        if (entry.path().filename().string().rfind("registry.damaged-", 0) == 0) keptText = ReadFile(entry.path());
    EXPECT_EQ(keptText, damaged);
    const std::string log = ReadFile(oz::kernel::DebugLogPath());
    EXPECT_NE(log.find("[REGISTRY] 2 unreadable line(s) from line 4"), std::string::npos) << log;

    Key touch;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"HARDWARE\\DEVICEMAP\\TOUCH", 0, 0, touch.Out()), ERROR_SUCCESS);
    DWORD flag = 0;
    size = sizeof flag;
    ASSERT_EQ(RegQueryValueEx(touch, u"CalFlag", nullptr, nullptr, reinterpret_cast<BYTE*>(&flag), &size),
              ERROR_SUCCESS);
    // CalFlag=4:01000000 holds four bytes stored low byte first and reads back as the DWORD 1, so
    // the damaged lines after it cost its key nothing.
    EXPECT_EQ(flag, 1u);
}

TEST(RegistryFile, ParsesWhatItWritesAndSkipsWhatItCannotRead)
{
    using oz::kernel::registry::Tree;
    unsigned damagedLines = 0;
    unsigned first = 0;
    // Names are written percent-escaped: %5b and %5d stand for brackets, %3d for '=' and %25 for
    // '%'. A key with no values and a value with an empty name are kept too.
    const std::string text =
        "OZREG 1\n"
        "[HKEY_CURRENT_USER\\%5bodd%5d]\n"
        "[HKEY_CURRENT_USER\\%5bodd%5d\\키]\n"
        "%3dname%25=1:410000\n"
        "=4:07000000\n"
        "[HKEY_CURRENT_USER\\Empty]\n";
    Tree tree = Tree::Parse(text, damagedLines, first);
    EXPECT_EQ(damagedLines, 0u);
    // A parse without damage serializes back to the identical text.
    EXPECT_EQ(tree.Serialize(), text);
    // Lookup ignores case in the root and the key names and takes the unescaped names.
    auto* key = tree.Find(u"hkey_current_user\\[ODD]\\키");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(Tree::FindValue(*key, u"=NAME%"), nullptr);

    const struct {
        const char* text;
        unsigned damaged;
        unsigned first;
    } bad[] = {
        {"", 0, 0},
        {"OZREG 2\n", 1, 1},
        {"OZREG 1\nvalue=4:00000000\n", 1, 2},        // a value before any key
        {"OZREG 1\n[]\n[HKEY_CURRENT_USER\n", 2, 2},  // empty and unterminated keys
        {"OZREG 1\n[A]\nx=4\ny=99999999999:00\nz=1:0\n", 3, 3},
        {"OZREG 1\n[A%4]\n[A%zz]\n", 2, 2},           // broken escapes
        {"OZREG 1\n[A\\B]\nv=1:00\nV=1:00\n", 1, 4},  // the same name twice
    };
    for (const auto& b : bad) {
        // The same two out-parameters are reused for every row and checked after each parse.
        Tree::Parse(b.text, damagedLines, first);
        EXPECT_EQ(damagedLines, b.damaged) << b.text;
        EXPECT_EQ(first, b.first) << b.text;
    }
}

}  // namespace
