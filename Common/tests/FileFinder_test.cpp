// The file finder and the path and file helpers on a private unit root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common.h"
#include "files_support.h"

namespace {

// Converts a CString to UTF-8 through a wide view, so device paths can be compared with
// std::string lists and shown in failure messages.
std::string Utf8(const CString& text) { return oz::ToUtf8(oz::WideView(text)); }

// Fixture on the base unit-root fixture; its host folder holds the two top-level device folders
// the tests below use. The base helpers take host-relative names with "/", while the finder takes
// device paths with "\".
class FileFinderTest : public oz::test::UnitRootTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so its helpers are ready before the folders are made.
        UnitRootTest::SetUp();
        MakeFolder("NAND Flash");
        MakeFolder("SDMMC Card");
    }

    // Asks the host file system directly, through the base Host mapping, so the check does not
    // depend on the finder under test.
    bool IsFolder(const std::string& relative) const { return std::filesystem::is_directory(Host(relative)); }

    // Every path the finder gives for a pattern, walked as the programs walk it.
    static std::vector<std::string> Walk(LPCTSTR pattern)
    {
        std::vector<std::string> paths;
        CFileFinder finder;
        BOOL more = finder.FindFile(pattern);
        // FindFile only says whether anything matched. Each FindNextFile makes the next entry
        // current and returns whether one more remains, so the path is read after the step. With
        // one match, FindFile gives TRUE and the first FindNextFile gives FALSE, yet that entry is
        // still pushed.
        while (more) {
            more = finder.FindNextFile();
            paths.push_back(Utf8(finder.GetFilePath()));
        }
        return paths;
    }
};

// With no folder to search, every accessor must give an empty, zero or FALSE result rather than a
// stale entry.
TEST_F(FileFinderTest, AMissingFolderFindsNothing)
{
    CFileFinder finder;
    EXPECT_FALSE(finder.FindFile(u"\\SDMMC Card\\없는 폴더\\*.*"));
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFileName(), u"");
    EXPECT_EQ(finder.GetLength(), 0u);
    EXPECT_FALSE(finder.IsDirectory());
    EXPECT_EQ(finder.GetFileExt(), u"");
    // Zeroed only so a valid pointer is passed; the FALSE result is what is checked.
    FILETIME time{};
    EXPECT_FALSE(finder.GetLastWriteTime(&time));
}

TEST_F(FileFinderTest, OneMatchIsCurrentAfterTheFirstStep)
{
    // Two files are in the folder but only one matches the pattern; the five-byte content gives
    // the length checked below.
    MakeFile("SDMMC Card/song.live.mp3", "12345");
    MakeFile("SDMMC Card/cover.jpg");
    CFileFinder finder;
    ASSERT_TRUE(finder.FindFile(u"\\SDMMC Card\\*.mp3"));
    EXPECT_EQ(finder.GetFileName(), u"");  // nothing is current before the first step
    // FALSE here means nothing follows, not that the step failed: the one match is now current.
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFileName(), u"song.live.mp3");
    // The root is the pattern's folder without its trailing "\".
    EXPECT_EQ(finder.GetRoot(), u"\\SDMMC Card");
    EXPECT_EQ(finder.GetFilePath(), u"\\SDMMC Card\\song.live.mp3");
    // The extension is taken after the last ".", so "song.live.mp3" gives "MP3", upper-cased, and
    // both accessors agree.
    EXPECT_EQ(finder.GetFileExt(), u"MP3");
    EXPECT_EQ(finder.GetFileExtension(), u"MP3");
    EXPECT_EQ(finder.GetLength(), 5u);
    EXPECT_FALSE(finder.IsDirectory());
    FILETIME written{};
    EXPECT_TRUE(finder.GetLastWriteTime(&written));
    // A non-zero tick count shows a real write time was copied out.
    EXPECT_NE(oz::FileTimeToTicks(written), 0u);
    // A null pointer gives FALSE.
    EXPECT_FALSE(finder.GetCreationTime(nullptr));
    // The entries have run out: further steps change nothing.
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFileName(), u"song.live.mp3");
}

TEST_F(FileFinderTest, TheWalkReachesEveryEntryTheLastIncluded)
{
    // The files are made in the order b, a, 가, yet the walk lists a before b, so the result is not
    // in the order of creation.
    MakeFile("SDMMC Card/AUDIO/b.mp3");
    MakeFile("SDMMC Card/AUDIO/a.mp3");
    MakeFile("SDMMC Card/AUDIO/가.wma");
    MakeFolder("SDMMC Card/AUDIO/앨범");
    // Files and the folder are both returned, and the last entry appears although the step that
    // made it current returned FALSE.
    EXPECT_EQ(Walk(u"\\SDMMC Card\\AUDIO\\*.*"),
              (std::vector<std::string>{"\\SDMMC Card\\AUDIO\\a.mp3", "\\SDMMC Card\\AUDIO\\b.mp3",
                                        "\\SDMMC Card\\AUDIO\\가.wma", "\\SDMMC Card\\AUDIO\\앨범"}));
    // A doubled "\" as the programs build it resolves too.
    EXPECT_EQ(Walk(u"\\SDMMC Card\\AUDIO\\\\*.wma"), (std::vector<std::string>{"\\SDMMC Card\\AUDIO\\가.wma"}));

    CFileFinder finder;
    ASSERT_TRUE(finder.FindFile(u"\\SDMMC Card\\AUDIO\\*.*"));
    int folders = 0;
    // more starts as TRUE so the first step is taken; each entry, the last included, is examined
    // after its step, as in Walk.
    for (BOOL more = TRUE; more;) {
        more = finder.FindNextFile();
        if (finder.IsDirectory()) {
            ++folders;
            EXPECT_EQ(finder.GetFileName(), u"앨범");
            // IsDots is FALSE for a folder with a real name.
            EXPECT_FALSE(finder.IsDots());
            // A folder has no extension.
            EXPECT_EQ(finder.GetFileExt(), u"");
        }
    }
    EXPECT_EQ(folders, 1);
    // After Close there is no search left to step.
    finder.Close();
    EXPECT_FALSE(finder.FindNextFile());
}

TEST_F(FileFinderTest, RootsOfThePatterns)
{
    MakeFile("SDMMC Card/x.mp3");
    MakeFile("readme.txt");
    struct Row {
        const char16_t* pattern;
        const char16_t* root;
        const char16_t* firstPath;
    };
    // A null or empty pattern behaves like "\*.*", whose root is "\". A pattern without a leading
    // "\" gets an empty root yet yields paths under "\". A name without wildcards finds that entry
    // itself, with its parent as root. In every row the first entry under "\" is "\NAND Flash".
    const Row rows[] = {
        {u"\\SDMMC Card\\*.mp3", u"\\SDMMC Card", u"\\SDMMC Card\\x.mp3"},
        {u"\\*.*", u"\\", u"\\NAND Flash"},
        {nullptr, u"\\", u"\\NAND Flash"},
        {u"", u"\\", u"\\NAND Flash"},
        {u"*.txt", u"", u"\\readme.txt"},
        {u"\\SDMMC Card", u"\\", u"\\SDMMC Card"},
    };
    for (const Row& row : rows) {
        // A null pattern cannot pass through Utf8, so it gets a label of its own for the failure
        // messages.
        const std::string what = row.pattern ? Utf8(row.pattern) : std::string("(null)");
        CFileFinder finder;
        ASSERT_TRUE(finder.FindFile(row.pattern)) << what;
        EXPECT_EQ(finder.GetRoot(), CString(row.root)) << what;
        // The step's result is ignored: only the entry it makes current is checked.
        finder.FindNextFile();
        EXPECT_EQ(finder.GetFilePath(), CString(row.firstPath)) << what;
    }
    // The folder named by a pattern without wildcards is found itself, with or without a "\".
    CFileFinder finder;
    ASSERT_TRUE(finder.FindFile(u"\\SDMMC Card\\"));
    finder.FindNextFile();
    EXPECT_TRUE(finder.IsDirectory());
    EXPECT_EQ(finder.GetRoot(), u"\\SDMMC Card");
}

TEST_F(FileFinderTest, AttributeTestsCompareTheWholeWord)
{
    MakeFile("NAND Flash/hidden.dat");
    ASSERT_TRUE(SetFileAttributes(u"\\NAND Flash\\hidden.dat", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // 0x22 is the two flags just set; a host that cannot store them reads back something else, and
    // the test is skipped.
    if (GetFileAttributes(u"\\NAND Flash\\hidden.dat") != 0x22u)
        GTEST_SKIP() << "the host keeps no extended attributes";
    MakeFile("NAND Flash/temp.dat");
    ASSERT_TRUE(SetFileAttributes(u"\\NAND Flash\\temp.dat", FILE_ATTRIBUTE_TEMPORARY));

    CFileFinder finder;
    ASSERT_TRUE(finder.FindFile(u"\\NAND Flash\\hidden.dat"));
    finder.FindNextFile();
    // Both are FALSE although each bit is set: these tests compare the whole attribute word with
    // one flag, and the word holds two.
    EXPECT_FALSE(finder.IsHidden());
    EXPECT_FALSE(finder.IsArchived());
    // MatchesMask is true when any bit of the mask is present: ARCHIVE is, SYSTEM is not, and
    // DIRECTORY is not.
    EXPECT_TRUE(finder.MatchesMask(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(finder.MatchesMask(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_FALSE(finder.MatchesMask(FILE_ATTRIBUTE_DIRECTORY));

    // The same finder starts a new search without being closed first.
    ASSERT_TRUE(finder.FindFile(u"\\NAND Flash\\temp.dat"));
    finder.FindNextFile();
    EXPECT_TRUE(finder.IsTemporary());
    EXPECT_FALSE(finder.IsNormal());

    // NORMAL replaces the TEMPORARY flag, so the two whole-word tests swap results.
    ASSERT_TRUE(SetFileAttributes(u"\\NAND Flash\\temp.dat", FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(finder.FindFile(u"\\NAND Flash\\temp.dat"));
    finder.FindNextFile();
    EXPECT_TRUE(finder.IsNormal());
    EXPECT_FALSE(finder.IsTemporary());
}

TEST(SplitPathTest, FolderTitleAndExtension)
{
    struct Row {
        const char16_t* path;
        BOOL result;
        const char16_t* folder;
        const char16_t* title;
        const char16_t* extension;
    };
    // The folder keeps its trailing "\" and the title is everything after the last "\". An empty
    // path returns FALSE and clears all three outputs.
    const Row rows[] = {
        {u"\\NAND Flash\\Sound\\ClickSound1.wav", TRUE, u"\\NAND Flash\\Sound\\", u"ClickSound1.wav", u".wav"},
        {u"readme", TRUE, u"", u"readme", u""},
        {u"", FALSE, u"", u"", u""},
        // The extension starts at the first "." of the whole path.
        {u"\\SDMMC Card\\v1.2\\노래.mp3", TRUE, u"\\SDMMC Card\\v1.2\\", u"노래.mp3", u".2\\노래.mp3"},
        {u"\\SDMMC Card\\", TRUE, u"\\SDMMC Card\\", u"", u""},
        {u"song.live.mp3", TRUE, u"", u"song.live.mp3", u".live.mp3"},
    };
    for (const Row& row : rows) {
        // Each output starts as "x" so a cleared output can be told apart from one left alone.
        CString folder(u"x"), title(u"x"), extension(u"x");
        EXPECT_EQ(SplitPath(row.path, folder, title, extension), row.result) << Utf8(row.path);
        EXPECT_EQ(folder, CString(row.folder)) << Utf8(row.path);
        EXPECT_EQ(title, CString(row.title)) << Utf8(row.path);
        EXPECT_EQ(extension, CString(row.extension)) << Utf8(row.path);
    }
}

TEST(ReplaceAllTest, ReplacedTextIsNotScannedAgain)
{
    CString text(u"a:b:c");
    ReplaceAll(text, u":", u"\\colon");
    EXPECT_EQ(text, u"a\\colonb\\colonc");
    CString doubled(u"aa");
    // Each "a" becomes "aa" once: the inserted text is skipped over, so "aa" ends as "aaaa" and
    // the call terminates.
    ReplaceAll(doubled, u"a", u"aa");
    EXPECT_EQ(doubled, u"aaaa");
    // An empty search text changes nothing.
    ReplaceAll(doubled, u"", u"x");
    EXPECT_EQ(doubled, u"aaaa");
}

TEST_F(FileFinderTest, CreateFolderPathMakesEveryFolderButNotTheFile)
{
    // The last component is taken as a file name: the three folders above it are made, and the
    // file is not.
    CreateFolderPath(u"\\NAND Flash\\가\\나\\다\\memo.txt");
    EXPECT_TRUE(IsFolder("NAND Flash/가/나/다"));
    EXPECT_FALSE(Exists("NAND Flash/가/나/다/memo.txt"));
    // Existing folders and a bare name change nothing.
    CreateFolderPath(u"\\NAND Flash\\가\\x");
    // A bare name has no folder part, so nothing is made.
    CreateFolderPath(u"name");
    EXPECT_FALSE(Exists("name"));
}

TEST_F(FileFinderTest, MoveFileByCopyCopiesEveryBlock)
{
    // The sizes include an empty file, a single byte and lengths that are not multiples of 1024.
    for (const size_t size : {size_t{0}, size_t{1}, size_t{1024}, size_t{2053}}) {
        std::string content;
        // The bytes follow i * 7 % 251, which repeats only every 251 bytes, so a block copied to
        // the wrong place shows as a content mismatch.
        for (size_t i = 0; i < size; ++i) content += static_cast<char>(i * 7 % 251);
        // The source is remade every round while the previous round's destination stays, so later
        // rounds also move onto an existing file.
        MakeFile("NAND Flash/src.bin", content);
        ASSERT_TRUE(MoveFileByCopy(u"\\NAND Flash\\src.bin", u"\\SDMMC Card\\dst.bin")) << size;
        EXPECT_EQ(ReadHost("SDMMC Card/dst.bin"), content) << size;
        EXPECT_FALSE(Exists("NAND Flash/src.bin")) << size;
    }
}

TEST_F(FileFinderTest, MoveFileByCopyReplacesAReadOnlyDestination)
{
    MakeFile("NAND Flash/new.txt", "new");
    MakeFile("SDMMC Card/old.txt", "old");
    ASSERT_TRUE(SetFileAttributes(u"\\SDMMC Card\\old.txt", FILE_ATTRIBUTE_READONLY));
    // The destination's read-only attribute does not stop the move.
    EXPECT_TRUE(MoveFileByCopy(u"\\NAND Flash\\new.txt", u"\\SDMMC Card\\old.txt"));
    EXPECT_EQ(ReadHost("SDMMC Card/old.txt"), "new");
}

TEST_F(FileFinderTest, MoveFileByCopyKeepsTheFileErrorsText)
{
    MakeFile("SDMMC Card/keep.txt", "keep");
    EXPECT_FALSE(MoveFileByCopy(u"\\NAND Flash\\없음.txt", u"\\SDMMC Card\\keep.txt"));
    // The error text names the missing source path.
    EXPECT_NE(FileErrorMessage().Find(u"\\NAND Flash\\없음.txt"), -1) << Utf8(FileErrorMessage());
    EXPECT_EQ(ReadHost("SDMMC Card/keep.txt"), "keep");

    // A source in use elsewhere: nothing is lost on either side.
    MakeFile("NAND Flash/busy.txt", "busy");
    {
        // The exclusive open lasts until the end of this block, so the move below runs while the
        // source is held.
        CFile held(u"\\NAND Flash\\busy.txt", CFile::modeRead | CFile::shareExclusive);
        EXPECT_FALSE(MoveFileByCopy(u"\\NAND Flash\\busy.txt", u"\\SDMMC Card\\keep.txt"));
    }
    EXPECT_EQ(ReadHost("NAND Flash/busy.txt"), "busy");
    EXPECT_EQ(ReadHost("SDMMC Card/keep.txt"), "keep");
    // The error text stays within 1024 characters.
    EXPECT_LE(FileErrorMessage().GetLength(), 1024);

    // A move onto itself must not empty the file.
    EXPECT_FALSE(MoveFileByCopy(u"\\NAND Flash\\busy.txt", u"\\NAND Flash\\busy.txt"));
    EXPECT_EQ(ReadHost("NAND Flash/busy.txt"), "busy");
}

TEST_F(FileFinderTest, LineReadersTakeBytesAsTheyCome)
{
    // The length 14 is given so the zero byte after "cd" is kept; without it the string would stop
    // there.
    MakeFile("NAND Flash/lines.txt", std::string("ab\r\ncd\0ef\nlast", 14));
    CFile file(u"\\NAND Flash\\lines.txt", CFile::modeRead);
    BOOL end = FALSE;
    // The line stops at the CR, and the end flag stays FALSE while bytes remain.
    EXPECT_EQ(ReadLine(file, &end), u"ab");
    EXPECT_FALSE(end);
    // The LF after a CR is dropped at the start of the next line; a zero byte ends a line.
    EXPECT_EQ(ReadLine(&file, &end), u"cd");
    // A lone LF does not end a line.
    EXPECT_EQ(ReadLine(file, &end), u"eflast");
    // The LF is left out of the text, and reaching the end of the file sets the flag.
    EXPECT_TRUE(end);
    // Past the end the next read gives an empty string; the end-flag argument may be left out.
    EXPECT_EQ(ReadLine(file), u"");
    // A null file pointer gives an empty string.
    EXPECT_EQ(ReadLine(static_cast<CFile*>(nullptr), &end), u"");

    MakeFile("NAND Flash/korean.txt", "\xB0\xA1\xB3\xAA\r\n\xB4\xD9");
    CFile korean(u"\\NAND Flash\\korean.txt", CFile::modeRead);
    // ReadLine widens each byte to the character of the same value, without multibyte decoding.
    EXPECT_EQ(ReadLine(korean), CString(u"\u00B0\u00A1\u00B3\u00AA"));
    end = FALSE;
    // ReadLineMultiByte decodes the bytes after the CR LF as multibyte text, giving one character
    // here, and sets the end flag at the end of the file.
    EXPECT_EQ(ReadLineMultiByte(korean, &end), u"다");
    EXPECT_TRUE(end);
}

TEST_F(FileFinderTest, WriteLineAndTheWholeFileReaders)
{
    {
        CFile file(u"\\NAND Flash\\out.txt", CFile::modeCreate | CFile::modeWrite);
        // WriteLine encodes the text as multibyte bytes and ends it with CR LF; the reference and
        // pointer forms behave alike.
        WriteLine(file, u"가나");
        WriteLine(&file, u"ok");
    }
    // The file was closed when its block ended, so the host read sees every byte.
    EXPECT_EQ(ReadHost("NAND Flash/out.txt"), "\xB0\xA1\xB3\xAA\r\nok\r\n");

    // The literal is split so that "cd" is not read as part of the hex escape "\x01", which would
    // otherwise absorb both letters.
    MakeFile("NAND Flash/marker.bin", std::string("ab\x01"
                                                  "cd",
                                                  5));
    CFile file(u"\\NAND Flash\\marker.bin", CFile::modeRead);
    // ReadToMarker stops at the byte 0x01 and consumes it, so ReadAll then returns only the rest.
    EXPECT_EQ(ReadToMarker(file), u"ab");
    EXPECT_EQ(ReadAll(&file), u"cd");
    file.SeekToBegin();
    // After rewinding, ReadAll returns everything, with the marker kept as U+0001.
    EXPECT_EQ(ReadAll(file), CString(u"ab\u0001cd"));
}

}  // namespace
