// FilesFind: wildcards and case, "*.*", no dot entries, a path without wildcards, trailing "\",
// the root listing, attributes and the end of a search.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "find_match.h"
#include "kernel_files_support.h"

namespace oz::kernel {
namespace {

class FilesFind : public UnitRootTest {
protected:
    void SetUp() override
    {
        UnitRootTest::SetUp();
        MakeFolder("NAND Flash");
        // Only a.JPG gets content here: its five bytes "jpeg!" are the size that
        // ReportsAttributesSizesAndTimes expects. That test expects a size of 0 for the other
        // files.
        MakeFile("SDMMC Card/PHOTO/a.JPG", "jpeg!");
        MakeFile("SDMMC Card/PHOTO/b.jpg");
        MakeFile("SDMMC Card/PHOTO/c.png");
        MakeFile("SDMMC Card/PHOTO/noext");
        MakeFile("SDMMC Card/PHOTO/사진.jpg");
        MakeFolder("SDMMC Card/PHOTO/Album");
        MakeFile("MotBody.dat");
        // The board's folder exists on the host, so the tests can show two things: the root
        // listing leaves ".board" out, and searching at or in it gives ERROR_ACCESS_DENIED.
        MakeFile(".board/registry");
    }

    // Every name a search returns, in order; the last error when it finds nothing.
    static std::vector<std::string> Find(const char16_t* pattern, DWORD& error)
    {
        std::vector<std::string> names;
        WIN32_FIND_DATA data;
        // Clearing the last error first means error can only pick up what FindFirstFile itself
        // sets.
        SetLastError(0);
        const HANDLE search = FindFirstFile(pattern, &data);
        // A successful search reports 0, so every case that lists names expects error 0. On
        // failure the last error is read straight after the call, before anything else can change
        // it.
        error = search == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            names.push_back(ToUtf8(data.cFileName));
        } while (FindNextFile(search, &data));
        // The do-while ends when FindNextFile returns false. That must be because the entries ran
        // out, not because of another failure, and the handle must then close.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(search));
        return names;
    }
};

using Names = std::vector<std::string>;

// Each case runs one search and compares both the names, in order, and the error. The lists follow
// byte order of the UTF-8 names, so "Album" comes before "a.JPG" and "사진.jpg" comes last.
TEST_F(FilesFind, PatternsMatchAsOnTheDevice)
{
    struct FindCase {
        const char16_t* pattern;
        Names names;
        DWORD error;
    };
    // The folder Album appears among the files, and no "." or ".." entries appear.
    const Names photos = {"Album", "a.JPG", "b.jpg", "c.png", "noext", "사진.jpg"};
    // ".board" is absent although it exists on the host.
    const Names root = {"MotBody.dat", "NAND Flash", "SDMMC Card"};
    const FindCase cases[] = {
        // The root lists the media folders and root files, never the board's folder.
        {u"\\*.*", root, 0},
        {u"\\\\*.*", root, 0},
        {u"*.*", root, 0},
        {u"\\*", root, 0},
        // Wildcards without regard to case; "*.*" also takes names without a dot.
        {u"\\SDMMC Card\\PHOTO\\*.*", photos, 0},
        {u"\\sdmmc card\\photo\\*.*", photos, 0},
        {u"\\SDMMC Card\\PHOTO\\\\*.*", photos, 0},
        {u"SDMMC Card\\PHOTO\\*.JPG", {"a.JPG", "b.jpg", "사진.jpg"}, 0},
        {u"\\SDMMC Card\\PHOTO\\?.?NG", {"c.png"}, 0},
        {u"\\SDMMC Card\\PHOTO\\NOEXT.*", {"noext"}, 0},
        {u"\\SDMMC Card\\PHOTO\\*A*", {"Album", "a.JPG"}, 0},
        {u"\\SDMMC Card\\PHOTO\\*.gif", {}, ERROR_FILE_NOT_FOUND},
        // Without wildcards: the named entry itself, in its stored spelling.
        {u"\\SDMMC Card\\PHOTO\\A.jpg", {"a.JPG"}, 0},
        {u"\\sdmmc card\\photo", {"PHOTO"}, 0},
        {u"\\SDMMC Card\\PHOTO\\", {"PHOTO"}, 0},
        {u"\\SDMMC Card\\", {"SDMMC Card"}, 0},
        {u"\\SDMMC Card\\PHOTO\\missing.jpg", {}, ERROR_FILE_NOT_FOUND},
        {u"\\SDMMC Card\\Nowhere\\*.*", {}, ERROR_PATH_NOT_FOUND},
        {u"\\MotBody.dat\\*.*", {}, ERROR_PATH_NOT_FOUND},
        {u"\\", {}, ERROR_FILE_NOT_FOUND},
        {u"\\.board", {}, ERROR_ACCESS_DENIED},
        {u"\\.board\\*.*", {}, ERROR_ACCESS_DENIED},
        {u"\\SDMMC Card\\PHO/TO\\*.*", {}, ERROR_INVALID_NAME},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(ToUtf8(c.pattern));
        DWORD error = 0;
        // Comparing whole vectors checks the order of the entries as well as which ones are
        // present.
        EXPECT_EQ(Find(c.pattern, error), c.names);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(FilesFind, ReportsAttributesSizesAndTimes)
{
    // The attributes are set through the API, so the search must report the values
    // SetFileAttributes stored.
    ASSERT_TRUE(SetFileAttributes(u"\\SDMMC Card\\PHOTO\\b.jpg", FILE_ATTRIBUTE_TEMPORARY));
    ASSERT_TRUE(SetFileAttributes(u"\\SDMMC Card\\PHOTO\\c.png", FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(SetFileAttributes(u"\\SDMMC Card\\PHOTO\\noext", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

    struct Expected {
        const char* name;
        DWORD attributes;
        DWORD size;
    };
    // The entries are listed in search order. a.JPG had no attribute set and shows ARCHIVE with
    // size 5. "사진.jpg" follows noext and is not checked.
    const Expected expected[] = {
        {"Album", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"a.JPG", FILE_ATTRIBUTE_ARCHIVE, 5},
        {"b.jpg", FILE_ATTRIBUTE_TEMPORARY, 0},
        {"c.png", FILE_ATTRIBUTE_NORMAL, 0},
        {"noext", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, 0},
    };
    WIN32_FIND_DATA data;
    Handle search(FindFirstFile(u"\\SDMMC Card\\PHOTO\\*.*", &data));
    ASSERT_TRUE(search.Valid());
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(ToUtf8(data.cFileName), e.name);
        EXPECT_EQ(data.dwFileAttributes, e.attributes);
        EXPECT_EQ(data.nFileSizeLow, e.size);
        EXPECT_EQ(data.nFileSizeHigh, 0u);
        // For each entry, the search data and GetFileAttributes on the same path must agree.
        EXPECT_EQ(data.dwFileAttributes, GetFileAttributes((u"\\SDMMC Card\\PHOTO\\" + ToUtf16(e.name)).c_str()));
        // This is an ASSERT because each of the five entries, noext included, still has a later
        // one ("사진.jpg" follows noext).
        ASSERT_TRUE(FindNextFile(search.Get(), &data));
    }

    // Times are the host's, in 100 ns units since 1601.
    struct stat st;
    ASSERT_EQ(::stat(Host("SDMMC Card/PHOTO/a.JPG").c_str(), &st), 0);
    Handle one(FindFirstFile(u"\\SDMMC Card\\PHOTO\\a.jpg", &data));
    ASSERT_TRUE(one.Valid());
    // FILETIME holds the 64-bit tick count as two 32-bit words; the high word is shifted up by 32
    // and joined with the low word.
    const uint64_t ticks = (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    // stat counts seconds from 1970. Adding 11644473600 seconds moves that count to 1601, and
    // multiplying by 10000000 plus nanoseconds / 100 gives 100 ns ticks.
    EXPECT_EQ(ticks, (static_cast<uint64_t>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
                         static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100);
}

// b.jpg is removed on the host after the first result. The next call returns "사진.jpg", so an entry
// gone since the search began is not returned, and the search then ends with ERROR_NO_MORE_FILES.
TEST_F(FilesFind, SkipsEntriesRemovedDuringTheSearch)
{
    WIN32_FIND_DATA data;
    Handle search(FindFirstFile(u"\\SDMMC Card\\PHOTO\\*.jpg", &data));
    ASSERT_TRUE(search.Valid());
    EXPECT_EQ(ToUtf8(data.cFileName), "a.JPG");
    std::filesystem::remove(Host("SDMMC Card/PHOTO/b.jpg"));
    ASSERT_TRUE(FindNextFile(search.Get(), &data));
    EXPECT_EQ(ToUtf8(data.cFileName), "사진.jpg");
    EXPECT_FALSE(FindNextFile(search.Get(), &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
}

TEST_F(FilesFind, SearchHandlesAreTheirOwnKind)
{
    WIN32_FIND_DATA data;
    Handle file(Open(u"\\MotBody.dat", GENERIC_READ, FILE_SHARE_READ));
    ASSERT_TRUE(file.Valid());
    EXPECT_FALSE(FindNextFile(file.Get(), &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindClose(file.Get()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // Opening a real search handle here is only done so that it can be closed and then reused
    // below.
    const HANDLE search = FindFirstFile(u"\\*.*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(search));
    // The search was closed above, so using it again must fail with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FindNextFile(search, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// MatchesPattern is checked without files. "*" matches an empty name, "*.*" also takes names with
// no dot, "song.*" matches a bare "SONG" but not "songs", and "?" needs exactly one character.
TEST(FilesPattern, MatchesWildcardsWithoutRegardToCase)
{
    struct MatchCase {
        const char16_t* pattern;
        const char16_t* name;
        bool matches;
    };
    const MatchCase cases[] = {
        {u"*", u"", true},
        {u"*.*", u"README", true},
        {u"*.*", u".hidden", true},
        {u"*.mp3", u"Song.MP3", true},
        {u"*.mp3", u"Song.mp3.txt", false},
        {u"a*b*c", u"aXbYbZc", true},
        {u"a*b*c", u"aXbYbZ", false},
        {u"?", u"", false},
        {u"??.txt", u"ab.TXT", true},
        {u"??.txt", u"abc.txt", false},
        {u"*a", u"banana", true},
        {u"song.*", u"SONG", true},
        {u"song.*", u"songs", false},
        {u"사진*", u"사진 1.jpg", true},
        {u"사진*", u"사잔.jpg", false},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(ToUtf8(c.pattern) + " / " + ToUtf8(c.name));
        EXPECT_EQ(files::MatchesPattern(c.pattern, c.name), c.matches);
    }
}

}  // namespace
}  // namespace oz::kernel
