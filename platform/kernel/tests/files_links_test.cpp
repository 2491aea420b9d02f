// Links laid in the unit root from the host side (a card's folder holding them): the device has
// none, so below the root's own entries a link is an entry of its own. Paths never pass through
// one, searches list it as a plain entry and never enter it, no file function reads or writes
// what it names, a delete removes the link alone, and change watches never follow it. The root's
// own entries (the media) may be links: that is how a medium is mounted from elsewhere.
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "files_path.h"
#include "kernel_files_support.h"

namespace oz::kernel {
namespace {

class FilesLinks : public UnitRootTest {
protected:
    void SetUp() override
    {
        UnitRootTest::SetUp();
        MakeOutsideFile("keep.txt", "outside data");
        MakeOutsideFile("sub/deep.txt", "deep");
        MakeOutsideFile("medium/m.txt", "on the linked medium");
        MakeFile("NAND Flash/flash.txt", "flash");
        MakeFile("SDMMC Card/real/a.txt", "a");
        MakeFile("SDMMC Card/loop/b.txt", "b");
        MakeLink("SDMMC Card/linked", Outside());
        MakeLink("SDMMC Card/secret.txt", Outside("keep.txt"));
        MakeLink("SDMMC Card/inside.txt", "real/a.txt");
        MakeLink("SDMMC Card/loop/self", ".");
        MakeLink("SDMMC Card/loop/up", "..");
        MakeLink("Linked Medium", Outside("medium"));
    }

    // The outside folder's entries and contents, to see that nothing there changed.
    std::vector<std::string> OutsideState() const
    {
        std::vector<std::string> state;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Outside())) {
            const auto relative = std::filesystem::relative(entry.path(), Outside()).string();
            state.push_back(relative + "=" + (entry.is_regular_file() ? Read(entry.path()) : "folder"));
        }
        std::sort(state.begin(), state.end());
        return state;
    }
};

// Every path below a folder as a program's folder scan finds it (the choosers, the players, the
// photo pages): entered where the search says "folder". Bounded, so that a walk without end
// shows as too many entries rather than a test that never ends.
void WalkFolders(const std::u16string& folder, std::set<std::string>& found)
{
    WIN32_FIND_DATA data;
    const HANDLE search = FindFirstFile((folder + u"\\*.*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::u16string path = folder + u"\\" + data.cFileName;
        if (found.size() > 100) break;
        found.insert(ToUtf8(path));
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) WalkFolders(path, found);
    } while (FindNextFile(search, &data));
    FindClose(search);
}

TEST_F(FilesLinks, PathsNeverPassThroughALinkBelowTheRoot)
{
    struct Case {
        const char16_t* path;
        DWORD error;
        bool link;
        std::string host;  // relative to the root, when mapped
    };
    const Case cases[] = {
        {u"\\SDMMC Card\\linked\\keep.txt", ERROR_PATH_NOT_FOUND, false, {}},
        {u"\\SDMMC Card\\LINKED\\sub\\deep.txt", ERROR_PATH_NOT_FOUND, false, {}},
        {u"\\SDMMC Card\\linked\\", ERROR_PATH_NOT_FOUND, false, {}},
        {u"\\SDMMC Card\\linked\\new.txt", ERROR_PATH_NOT_FOUND, false, {}},
        {u"\\SDMMC Card\\loop\\self\\self\\b.txt", ERROR_PATH_NOT_FOUND, false, {}},
        {u"\\SDMMC Card\\loop\\up\\real\\a.txt", ERROR_PATH_NOT_FOUND, false, {}},
        // The link itself is an entry of its own.
        {u"\\SDMMC Card\\linked", ERROR_SUCCESS, true, "SDMMC Card/linked"},
        {u"\\sdmmc card\\SECRET.TXT", ERROR_SUCCESS, true, "SDMMC Card/secret.txt"},
        {u"\\SDMMC Card\\loop\\self", ERROR_SUCCESS, true, "SDMMC Card/loop/self"},
        // A medium mounted by a link is the medium.
        {u"\\Linked Medium\\m.txt", ERROR_SUCCESS, false, "Linked Medium/m.txt"},
        {u"\\linked medium", ERROR_SUCCESS, false, "Linked Medium"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        const files::MappedPath mapped = files::MapPath(c.path);
        EXPECT_EQ(mapped.error, c.error);
        EXPECT_EQ(mapped.link, c.link);
        if (c.error == ERROR_SUCCESS) {
            EXPECT_EQ(mapped.host, Host(c.host).string());
        }
    }
    // What the unit reads through a host path never lies behind a link; a program to start may.
    EXPECT_FALSE(HostPath(u"\\SDMMC Card\\secret.txt"));
    EXPECT_FALSE(HostPath(u"\\SDMMC Card\\linked"));
    EXPECT_EQ(ProgramPath(u"\\SDMMC Card\\secret.txt"), Host("SDMMC Card/secret.txt"));
    EXPECT_EQ(HostPath(u"\\Linked Medium\\m.txt"), Host("Linked Medium/m.txt"));
}

TEST_F(FilesLinks, SearchesListALinkAsAPlainEntryAndNeverEnterIt)
{
    struct Listed {
        std::string name;
        DWORD attributes;
        DWORD size;
    };
    std::vector<Listed> listed;
    WIN32_FIND_DATA data;
    {
        Handle search(FindFirstFile(u"\\SDMMC Card\\*.*", &data));
        ASSERT_TRUE(search.Valid());
        do listed.push_back({ToUtf8(data.cFileName), data.dwFileAttributes, data.nFileSizeLow});
        while (FindNextFile(search.Get(), &data));
    }
    const std::vector<std::pair<std::string, bool>> expected = {
        {"inside.txt", false}, {"linked", false}, {"loop", true}, {"real", true}, {"secret.txt", false}};
    ASSERT_EQ(listed.size(), expected.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(listed[i].name);
        EXPECT_EQ(listed[i].name, expected[i].first);
        EXPECT_EQ((listed[i].attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, expected[i].second);
        if (!expected[i].second) {
            EXPECT_EQ(listed[i].size, 0u) << "nothing to read";
        }
        const std::u16string path = u"\\SDMMC Card\\" + ToUtf16(listed[i].name);
        EXPECT_EQ(GetFileAttributes(path.c_str()), listed[i].attributes);
    }
    WIN32_FILE_ATTRIBUTE_DATA about{};
    ASSERT_TRUE(GetFileAttributesEx(u"\\SDMMC Card\\secret.txt", GetFileExInfoStandard, &about));
    EXPECT_EQ(about.nFileSizeLow, 0u);

    // Named without wildcards, a link is the same plain entry; through it there is nothing.
    Handle named(FindFirstFile(u"\\SDMMC Card\\linked", &data));
    ASSERT_TRUE(named.Valid());
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    for (const char16_t* through :
         {u"\\SDMMC Card\\linked\\*.*", u"\\SDMMC Card\\linked\\keep.txt", u"\\SDMMC Card\\loop\\self\\*.*"}) {
        SCOPED_TRACE(ToUtf8(through));
        EXPECT_EQ(FindFirstFile(through, &data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    }

    // A folder scan of the whole card ends, and finds only what lies on it; a medium mounted by
    // a link is scanned as the medium.
    std::set<std::string> found;
    WalkFolders(u"\\SDMMC Card", found);
    EXPECT_EQ(found,
              (std::set<std::string>{"\\SDMMC Card\\inside.txt", "\\SDMMC Card\\linked", "\\SDMMC Card\\loop",
                                     "\\SDMMC Card\\loop\\b.txt", "\\SDMMC Card\\loop\\self", "\\SDMMC Card\\loop\\up",
                                     "\\SDMMC Card\\real", "\\SDMMC Card\\real\\a.txt", "\\SDMMC Card\\secret.txt"}));
    found.clear();
    WalkFolders(u"", found);
    EXPECT_TRUE(found.count("\\Linked Medium\\m.txt"));
    EXPECT_FALSE(found.count("\\SDMMC Card\\linked\\keep.txt"));
}

TEST_F(FilesLinks, NoFileFunctionReadsOrWritesWhatALinkNames)
{
    const auto before = OutsideState();
    struct stat kept {};
    ASSERT_EQ(::stat(Outside("keep.txt").c_str(), &kept), 0);
    const auto open = [](const char16_t* path, DWORD access, DWORD disposition) -> DWORD {
        const HANDLE file = Open(path, access, 0, disposition);
        const DWORD error = GetLastError();
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return file == INVALID_HANDLE_VALUE ? error : static_cast<DWORD>(ERROR_SUCCESS);
    };
    const auto result = [](BOOL ok) -> DWORD { return ok ? ERROR_SUCCESS : GetLastError(); };
    DWORD handle = 0;
    const char16_t* secret = u"\\SDMMC Card\\secret.txt";
    struct Case {
        const char* what;
        DWORD error;
        DWORD expected;
    };
    const Case cases[] = {
        {"read", open(secret, GENERIC_READ, OPEN_EXISTING), ERROR_ACCESS_DENIED},
        {"read a link inside the root", open(u"\\SDMMC Card\\inside.txt", GENERIC_READ, OPEN_EXISTING),
         ERROR_ACCESS_DENIED},
        {"write", open(secret, GENERIC_WRITE, OPEN_EXISTING), ERROR_ACCESS_DENIED},
        {"open always", open(secret, GENERIC_WRITE, OPEN_ALWAYS), ERROR_ACCESS_DENIED},
        {"create always", open(secret, GENERIC_WRITE, CREATE_ALWAYS), ERROR_ACCESS_DENIED},
        {"truncate", open(secret, GENERIC_WRITE, TRUNCATE_EXISTING), ERROR_ACCESS_DENIED},
        {"create new", open(secret, GENERIC_WRITE, CREATE_NEW), ERROR_FILE_EXISTS},
        {"create through", open(u"\\SDMMC Card\\linked\\new.txt", GENERIC_WRITE, CREATE_NEW), ERROR_PATH_NOT_FOUND},
        {"copy from", result(CopyFile(secret, u"\\NAND Flash\\copy.txt", FALSE)), ERROR_ACCESS_DENIED},
        {"copy onto", result(CopyFile(u"\\NAND Flash\\flash.txt", secret, FALSE)), ERROR_ACCESS_DENIED},
        {"copy through", result(CopyFile(u"\\NAND Flash\\flash.txt", u"\\SDMMC Card\\linked\\keep.txt", FALSE)),
         ERROR_PATH_NOT_FOUND},
        {"move", result(MoveFile(secret, u"\\NAND Flash\\moved.txt")), ERROR_ACCESS_DENIED},
        {"move a folder link", result(MoveFile(u"\\SDMMC Card\\linked", u"\\Moved")), ERROR_ACCESS_DENIED},
        {"move through", result(MoveFile(u"\\SDMMC Card\\linked\\keep.txt", u"\\NAND Flash\\moved.txt")),
         ERROR_PATH_NOT_FOUND},
        {"version", result(GetFileVersionInfoSize(secret, &handle) != 0), ERROR_ACCESS_DENIED},
        {"attributes", result(SetFileAttributes(secret, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)),
         ERROR_ACCESS_DENIED},
        {"folder through", result(CreateDirectory(u"\\SDMMC Card\\linked\\made", nullptr)), ERROR_PATH_NOT_FOUND},
        {"delete through", result(DeleteFile(u"\\SDMMC Card\\linked\\keep.txt")), ERROR_PATH_NOT_FOUND},
        {"remove a folder link", result(RemoveDirectory(u"\\SDMMC Card\\linked")), ERROR_DIRECTORY},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error, c.expected) << c.what;
    EXPECT_FALSE(Exists("NAND Flash/copy.txt"));
    EXPECT_FALSE(Exists("NAND Flash/moved.txt"));
    EXPECT_FALSE(Exists("Moved"));
    EXPECT_EQ(ReadHost("NAND Flash/flash.txt"), "flash");
    EXPECT_EQ(ReadHost("SDMMC Card/real/a.txt"), "a");

    // Deleted, a link goes, and only the link.
    EXPECT_TRUE(DeleteFile(secret)) << GetLastError();
    EXPECT_TRUE(DeleteFile(u"\\SDMMC Card\\linked")) << GetLastError();
    EXPECT_FALSE(Exists("SDMMC Card/secret.txt"));
    EXPECT_FALSE(Exists("SDMMC Card/linked"));
    EXPECT_EQ(OutsideState(), before);
    struct stat now {};
    ASSERT_EQ(::stat(Outside("keep.txt").c_str(), &now), 0);
    EXPECT_EQ(now.st_mode, kept.st_mode);
}

TEST_F(FilesLinks, WatchesNeverFollowALinkOutOfTheRoot)
{
    Handle tree(FindFirstChangeNotification(u"\\", TRUE, FILE_NOTIFY_CHANGE_DIR_NAME));
    ASSERT_TRUE(tree.Valid()) << GetLastError();
    std::filesystem::create_directory(Outside("sub/made"));
    EXPECT_NE(WaitForSingleObject(tree.Get(), 0), WAIT_OBJECT_0) << "a change outside the root";
    EXPECT_EQ(FindFirstChangeNotification(u"\\SDMMC Card\\linked", TRUE, FILE_NOTIFY_CHANGE_DIR_NAME),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // A medium mounted by a link is watched as the medium.
    std::filesystem::create_directory(Outside("medium/album"));
    EXPECT_EQ(WaitForSingleObject(tree.Get(), kPatience), WAIT_OBJECT_0);
}

}  // namespace
}  // namespace oz::kernel
