// Deleting, moving, copying, folders, attribute words and free space.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <utime.h>

#include <string>

#include "kernel_files_support.h"

namespace oz::kernel {
namespace {

// The template file (8 bytes) and its .tmp sibling (12 bytes) have different contents, so reading
// a file back shows which of them was moved or copied; the card's AUDIO folder starts empty.
class FilesOps : public UnitRootTest {
protected:
    void SetUp() override
    {
        UnitRootTest::SetUp();
        MakeFile("NAND Flash/skin/OzMain/OzMain.tpl", "template");
        MakeFile("NAND Flash/skin/OzMain/OzMain.tpl.tmp", "new template");
        MakeFolder("SDMMC Card/AUDIO");
    }

    // Names in a host folder, to see that nothing half-made is left behind.
    std::vector<std::string> Listing(const std::string& relative) const
    {
        // The names are sorted so that a comparison with a literal vector does not depend on
        // directory order, and a leftover temporary file or a second case spelling shows up as an
        // extra entry.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Host(relative)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Turns a BOOL result into 0 on success or the last error on failure, so a single EXPECT_EQ
    // shows the error code; GetLastError is read only when the call failed.
    static DWORD ErrorOf(BOOL result) { return result ? 0 : GetLastError(); }
};

TEST_F(FilesOps, DeletesFilesOnly)
{
    // Mixed case on purpose: this spelling resolves to NAND Flash/skin/OzMain/OzMain.tpl.
    const char16_t* tpl = u"\\nand flash\\SKIN\\ozmain\\ozmain.TPL";
    // A folder gives ERROR_ACCESS_DENIED, a missing file in an existing folder gives
    // ERROR_FILE_NOT_FOUND, a missing folder gives ERROR_PATH_NOT_FOUND, and the root gives
    // ERROR_ACCESS_DENIED.
    EXPECT_EQ(ErrorOf(DeleteFile(u"\\NAND Flash\\skin")), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ErrorOf(DeleteFile(u"\\NAND Flash\\skin\\none.tpl")), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ErrorOf(DeleteFile(u"\\NAND Flash\\none\\none.tpl")), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(ErrorOf(DeleteFile(u"\\")), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // A read-only file cannot be deleted; the bit is cleared again so that the remaining steps can
    // delete the file.
    ASSERT_TRUE(SetFileAttributes(tpl, FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ErrorOf(DeleteFile(tpl)), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributes(tpl, FILE_ATTRIBUTE_NORMAL));

    {
        // A file that a handle holds open stays, whatever that handle shares.
        Handle open(Open(tpl, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
        ASSERT_TRUE(open.Valid());
        EXPECT_EQ(ErrorOf(DeleteFile(tpl)), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // The handle was closed at the end of the block, so the same delete now succeeds.
    EXPECT_TRUE(DeleteFile(tpl));
    EXPECT_FALSE(Exists("NAND Flash/skin/OzMain/OzMain.tpl"));
}

TEST_F(FilesOps, MovesFilesAndFolders)
{
    // Into another folder, under a new name.
    ASSERT_TRUE(MoveFile(u"\\NAND FLASH\\skin\\OzMain\\OzMain.tpl.tmp", u"\\SDMMC Card\\audio\\노래 1.mp3"));
    // The target folder is named audio and resolves to AUDIO; the content shows that the .tmp file
    // is the one that moved.
    EXPECT_EQ(ReadHost("SDMMC Card/AUDIO/노래 1.mp3"), "new template");
    EXPECT_FALSE(Exists("NAND Flash/skin/OzMain/OzMain.tpl.tmp"));

    // Never over an existing entry, which stays as it was.
    EXPECT_EQ(ErrorOf(MoveFile(u"\\SDMMC Card\\AUDIO\\노래 1.mp3", u"\\NAND Flash\\skin\\OzMain\\OZMAIN.TPL")),
              static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The target is found under a different case (OZMAIN.TPL), and the refused move leaves its
    // content as it was.
    EXPECT_EQ(ReadHost("NAND Flash/skin/OzMain/OzMain.tpl"), "template");

    // A change of case only is a rename of the same entry.
    ASSERT_TRUE(MoveFile(u"\\NAND Flash\\skin\\OzMain\\OzMain.tpl", u"\\NAND Flash\\skin\\OzMain\\OZMAIN.TPL"));
    // A single entry with the new spelling means the old name was replaced and no second file was
    // made.
    EXPECT_EQ(Listing("NAND Flash/skin/OzMain"), std::vector<std::string>{"OZMAIN.TPL"});
    // The source and target spellings are equal but differ from the stored OZMAIN.TPL, and the
    // move still succeeds, renaming the entry to the spelling given.
    EXPECT_TRUE(MoveFile(u"\\NAND Flash\\skin\\OzMain\\ozmain.tpl", u"\\NAND Flash\\skin\\OzMain\\ozmain.tpl"));
    EXPECT_EQ(Listing("NAND Flash/skin/OzMain"), std::vector<std::string>{"ozmain.tpl"});

    // Folders move with their contents.
    ASSERT_TRUE(MoveFile(u"\\NAND Flash\\skin", u"\\SDMMC Card\\skin backup"));
    // The file keeps the ozmain.tpl spelling from the step above, now under the moved folder.
    EXPECT_EQ(ReadHost("SDMMC Card/skin backup/OzMain/ozmain.tpl"), "template");

    // A missing source gives ERROR_FILE_NOT_FOUND, a missing target folder gives
    // ERROR_PATH_NOT_FOUND, and a target inside the root's board folder gives ERROR_ACCESS_DENIED.
    EXPECT_EQ(ErrorOf(MoveFile(u"\\NAND Flash\\gone.txt", u"\\NAND Flash\\x.txt")),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ErrorOf(MoveFile(u"\\SDMMC Card\\AUDIO\\노래 1.mp3", u"\\No Folder\\x.mp3")),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(ErrorOf(MoveFile(u"\\SDMMC Card", u"\\.board\\hidden")), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // Even a handle that shares reading blocks the move, and the file stays under its old name.
    Handle open(Open(u"\\SDMMC Card\\AUDIO\\노래 1.mp3", GENERIC_READ, FILE_SHARE_READ));
    ASSERT_TRUE(open.Valid());
    EXPECT_EQ(ErrorOf(MoveFile(u"\\SDMMC Card\\AUDIO\\노래 1.mp3", u"\\SDMMC Card\\AUDIO\\b.mp3")),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(Exists("SDMMC Card/AUDIO/노래 1.mp3"));
}

TEST_F(FilesOps, MovesFilesToAnotherMediumByCopying)
{
    // A medium on another host file system: the card folder lives in memory.
    std::string other = "/dev/shm/oz-files-card-XXXXXX";
    // mkdtemp fills in the XXXXXX in place in the string; if no folder can be made there, the test
    // is skipped.
    if (::mkdtemp(other.data()) == nullptr) GTEST_SKIP() << "no second file system to move to";
    // The destructor removes the temporary folder on every way out, including the skips and failed
    // assertions below.
    struct Cleanup {
        std::string path;
        ~Cleanup() { std::filesystem::remove_all(path); }
    } cleanup{other};
    // The empty card folder is replaced with a symbolic link to the temporary folder, so the
    // card's contents live on the other file system.
    std::filesystem::remove(Host("SDMMC Card/AUDIO"));
    std::filesystem::remove(Host("SDMMC Card"));
    std::filesystem::create_directory_symlink(other, Host("SDMMC Card"));
    struct stat here, there;
    ASSERT_EQ(::stat(Root().c_str(), &here), 0);
    ASSERT_EQ(::stat(other.c_str(), &there), 0);
    // If the unit root and the temporary folder have the same st_dev, the move would not cross
    // file systems, so the test is skipped.
    if (here.st_dev == there.st_dev) GTEST_SKIP() << "the temporary folders share one file system";

    MakeFile("SDMMC Card/song.mp3", "taken");
    // song.mp3 already exists, and SONG.MP3 resolves to it; the refused move leaves it unchanged,
    // as checked below.
    EXPECT_EQ(ErrorOf(MoveFile(u"\\NAND Flash\\skin\\OzMain\\OzMain.tpl", u"\\SDMMC Card\\SONG.MP3")),
              static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Across file systems the file is copied to the target and the source is then removed.
    ASSERT_TRUE(MoveFile(u"\\NAND Flash\\skin\\OzMain\\OzMain.tpl", u"\\SDMMC Card\\OzMain.tpl"));
    EXPECT_EQ(ReadHost("SDMMC Card/OzMain.tpl"), "template");
    EXPECT_FALSE(Exists("NAND Flash/skin/OzMain/OzMain.tpl"));
    EXPECT_EQ(ReadHost("SDMMC Card/song.mp3"), "taken");

    // Folders do not cross media.
    EXPECT_EQ(ErrorOf(MoveFile(u"\\NAND Flash\\skin", u"\\SDMMC Card\\skin")),
              static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
    // The refused folder move leaves the source folder and its files in place.
    EXPECT_TRUE(Exists("NAND Flash/skin/OzMain/OzMain.tpl.tmp"));
}

TEST_F(FilesOps, CopiesReplacingTheTargetWholeOrNotAtAll)
{
    const char16_t* tmp = u"\\NAND Flash\\skin\\OzMain\\OzMain.tpl.tmp";
    // The target is spelled .TPL, unlike the stored OzMain.tpl.
    const char16_t* tpl = u"\\NAND Flash\\skin\\OzMain\\OzMain.TPL";

    // With fail-if-exists set to TRUE, the copy is refused with ERROR_FILE_EXISTS and the target
    // is unchanged.
    EXPECT_EQ(ErrorOf(CopyFile(tmp, tpl, TRUE)), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadHost("NAND Flash/skin/OzMain/OzMain.tpl"), "template");

    {
        // The target in use, read-only, or the source itself: refused, and the target intact.
        Handle user(Open(tpl, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
        EXPECT_EQ(ErrorOf(CopyFile(tmp, tpl, FALSE)), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    ASSERT_TRUE(SetFileAttributes(tpl, FILE_ATTRIBUTE_READONLY));
    // Setting ARCHIVE afterwards clears the read-only bit; the self-copy that follows fails, and
    // the test checks only that the target's content survives it.
    EXPECT_EQ(ErrorOf(CopyFile(tmp, tpl, FALSE)), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributes(tpl, FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_FALSE(CopyFile(tpl, tpl, FALSE));
    EXPECT_EQ(ReadHost("NAND Flash/skin/OzMain/OzMain.tpl"), "template");
    {
        // A source held open with no sharing cannot be read for the copy either.
        Handle exclusive(Open(tmp, GENERIC_READ, 0));
        EXPECT_EQ(ErrorOf(CopyFile(tmp, tpl, FALSE)), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }

    // The listing shows only two names: the target keeps its stored spelling OzMain.tpl instead of
    // .TPL, and no temporary file is left beside it.
    ASSERT_TRUE(CopyFile(tmp, tpl, FALSE));
    EXPECT_EQ(ReadHost("NAND Flash/skin/OzMain/OzMain.tpl"), "new template");
    EXPECT_EQ(ReadHost("NAND Flash/skin/OzMain/OzMain.tpl.tmp"), "new template");
    EXPECT_EQ(Listing("NAND Flash/skin/OzMain"), (std::vector<std::string>{"OzMain.tpl", "OzMain.tpl.tmp"}));

    EXPECT_EQ(ErrorOf(CopyFile(u"\\NAND Flash\\none", tpl, FALSE)), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ErrorOf(CopyFile(tmp, u"\\No Folder\\x", FALSE)), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A folder as the source gives ERROR_ACCESS_DENIED.
    EXPECT_EQ(ErrorOf(CopyFile(u"\\NAND Flash\\skin", u"\\NAND Flash\\skin2", FALSE)),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FilesOps, CopyKeepsAttributesAndLastWriteTime)
{
    const std::string source = Host("NAND Flash/skin/OzMain/OzMain.tpl.tmp").string();
    struct utimbuf old {};
    // Both host times are set to 1000000000 seconds after the epoch, so the copy's modification
    // time can be compared exactly.
    old.actime = 1000000000;
    old.modtime = 1000000000;
    ASSERT_EQ(::utime(source.c_str(), &old), 0);
    ASSERT_TRUE(SetFileAttributes(u"\\NAND Flash\\skin\\OzMain\\OzMain.tpl.tmp",
                                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));

    ASSERT_TRUE(CopyFile(u"\\NAND Flash\\skin\\OzMain\\OzMain.tpl.tmp", u"\\SDMMC Card\\copy.tpl", TRUE));
    // The copy reports exactly the source's HIDDEN and READONLY bits, with no ARCHIVE bit added.
    EXPECT_EQ(GetFileAttributes(u"\\SDMMC Card\\copy.tpl"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    struct stat st;
    ASSERT_EQ(::stat(Host("SDMMC Card/copy.tpl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(ReadHost("SDMMC Card/copy.tpl"), "new template");
}

TEST_F(FilesOps, MakesAndRemovesFolders)
{
    EXPECT_TRUE(CreateDirectory(u"\\SDMMC Card\\새 폴더", nullptr));
    // The same call also takes a path without a leading separator and with a trailing one.
    EXPECT_TRUE(CreateDirectoryW(u"SDMMC Card\\Memo Pad\\", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(Host("SDMMC Card/새 폴더")));
    EXPECT_TRUE(std::filesystem::is_directory(Host("SDMMC Card/Memo Pad")));
    // The existing folder under another case gives ERROR_ALREADY_EXISTS, a missing parent gives
    // ERROR_PATH_NOT_FOUND, the board folder gives ERROR_ACCESS_DENIED, and the root gives
    // ERROR_ALREADY_EXISTS.
    EXPECT_EQ(ErrorOf(CreateDirectory(u"\\sdmmc card\\MEMO PAD", nullptr)), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ErrorOf(CreateDirectory(u"\\SDMMC Card\\a\\b", nullptr)), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(ErrorOf(CreateDirectory(u"\\.board", nullptr)), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ErrorOf(CreateDirectory(u"\\", nullptr)), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    // A non-empty folder gives ERROR_DIR_NOT_EMPTY and a file gives ERROR_DIRECTORY; the last
    // removal succeeds even though it uses different case and a trailing separator.
    EXPECT_EQ(ErrorOf(RemoveDirectory(u"\\NAND Flash\\skin")), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_EQ(ErrorOf(RemoveDirectory(u"\\NAND Flash\\skin\\OzMain\\OzMain.tpl")), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_EQ(ErrorOf(RemoveDirectory(u"\\NAND Flash\\gone")), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ErrorOf(RemoveDirectory(u"\\")), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(RemoveDirectory(u"\\SDMMC CARD\\새 폴더\\"));
    EXPECT_FALSE(Exists("SDMMC Card/새 폴더"));
}

TEST_F(FilesOps, AttributeWordsFollowOurRule)
{
    struct AttributeCase {
        DWORD set;
        DWORD reported;
    };
    // The rows are applied in order to one file; COMPRESSED together with DIRECTORY is not kept on
    // a file and reads back as NORMAL.
    const AttributeCase fileCases[] = {
        {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
        {FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
        {FILE_ATTRIBUTE_TEMPORARY, FILE_ATTRIBUTE_TEMPORARY},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_NORMAL},
        {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},  // read-only again cleared
    };
    const char16_t* file = u"\\NAND Flash\\skin\\OzMain\\OzMain.tpl";
    // A file nobody set bits on reports the archive bit, as a written file on the device.
    EXPECT_EQ(GetFileAttributes(file), FILE_ATTRIBUTE_ARCHIVE);
    for (const AttributeCase& c : fileCases) {
        SCOPED_TRACE(c.set);
        ASSERT_TRUE(SetFileAttributes(file, c.set));
        EXPECT_EQ(GetFileAttributes(file), c.reported);
        struct stat st;
        ASSERT_EQ(::stat(Host("NAND Flash/skin/OzMain/OzMain.tpl").c_str(), &st), 0);
        // Read-only is stored in the host permissions: the file has no write bit at all (mode &
        // 0222 == 0) exactly when READONLY is reported.
        EXPECT_EQ((st.st_mode & 0222) == 0, (c.reported & FILE_ATTRIBUTE_READONLY) != 0);
    }

    // A folder reports DIRECTORY alone until HIDDEN is set, and HIDDEN is then reported alongside
    // it.
    EXPECT_EQ(GetFileAttributes(u"\\NAND Flash\\skin"), FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(SetFileAttributes(u"\\NAND Flash\\skin", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributes(u"\\NAND Flash\\skin"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributes(u"\\"), FILE_ATTRIBUTE_DIRECTORY);

    // Files made through CreateFile: archive, plus what they were created with.
    Handle plain(Open(u"\\SDMMC Card\\plain.txt", GENERIC_WRITE, 0, CREATE_NEW));
    Handle hidden(Open(u"\\SDMMC Card\\hidden.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN));
    Handle readOnly(Open(u"\\SDMMC Card\\ro.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes(u"\\SDMMC Card\\plain.txt"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributes(u"\\SDMMC Card\\hidden.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributes(u"\\SDMMC Card\\ro.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    // The handle that made a read-only file still writes it.
    DWORD written = 0;
    // The write goes through the creating handle even though the file was made read-only.
    EXPECT_TRUE(WriteFile(readOnly.Get(), "x", 1, &written, nullptr));

    // Remaking a file resets what it was created with.
    ASSERT_TRUE(SetFileAttributes(u"\\SDMMC Card\\plain.txt", FILE_ATTRIBUTE_TEMPORARY));
    // The first Reset closes the handle, which shares nothing, before the file is opened again
    // with CREATE_ALWAYS.
    plain.Reset();
    plain.Reset(Open(u"\\SDMMC Card\\plain.txt", GENERIC_WRITE, 0, CREATE_ALWAYS));
    ASSERT_TRUE(plain.Valid());
    EXPECT_EQ(GetFileAttributes(u"\\SDMMC Card\\plain.txt"), FILE_ATTRIBUTE_ARCHIVE);

    EXPECT_EQ(ErrorOf(SetFileAttributes(u"\\SDMMC Card\\none", FILE_ATTRIBUTE_NORMAL)),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FilesOps, AttributeDataCarriesSizeAndTimes)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesEx(u"\\NAND Flash\\skin\\OzMain\\OzMain.tpl", GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    // "template" is 8 bytes, so the whole size fits in the low word.
    EXPECT_EQ(data.nFileSizeLow, 8u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    // FILETIME counts 100-nanosecond intervals, so any real modification time has a nonzero high
    // word.
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_EQ(ErrorOf(GetFileAttributesEx(u"\\NAND Flash\\none", GetFileExInfoStandard, &data)),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // GetFileExMaxInfoLevel is not a level that can be read, so it gives ERROR_INVALID_PARAMETER.
    EXPECT_EQ(ErrorOf(GetFileAttributesEx(u"\\NAND Flash", GetFileExMaxInfoLevel, &data)),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FilesOps, FreeSpaceIsTheMediumsOwn)
{
    ULARGE_INTEGER toCaller{}, total{}, totalFree{};
    ASSERT_TRUE(GetDiskFreeSpaceEx(u"\\SDMMC Card\\", &toCaller, &total, &totalFree));
    struct statvfs vfs;
    ASSERT_EQ(::statvfs(Host("SDMMC Card").c_str(), &vfs), 0);
    // The total must equal the host's block count times its fragment size exactly.
    EXPECT_EQ(total.QuadPart, uint64_t{vfs.f_blocks} * vfs.f_frsize);
    // Other writers on the same host disk may move the free counts a little meanwhile.
    const auto near = [](uint64_t a, uint64_t b) { return (a > b ? a - b : b - a) < (uint64_t{256} << 20); };
    EXPECT_PRED2(near, totalFree.QuadPart, uint64_t{vfs.f_bfree} * vfs.f_frsize);
    // The caller's share is compared with f_bavail and the total free space with f_bfree.
    EXPECT_PRED2(near, toCaller.QuadPart, uint64_t{vfs.f_bavail} * vfs.f_frsize);
    EXPECT_LE(totalFree.QuadPart, total.QuadPart);

    // Null pointers for the first two outputs are accepted, and so is a path without the trailing
    // separator.
    EXPECT_TRUE(GetDiskFreeSpaceEx(u"\\SDMMC Card", nullptr, nullptr, &totalFree));
    EXPECT_EQ(ErrorOf(GetDiskFreeSpaceEx(u"\\No Card", &toCaller, &total, &totalFree)),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
}  // namespace oz::kernel
