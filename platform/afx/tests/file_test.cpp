// CFile over the unit's files: open modes, share conflicts, positions, status, and the
// exceptions the programs catch.
#include <gtest/gtest.h>

#include <string>

#include "afx_unit_root.h"
#include "ozafx.h"

namespace {

using oz::test::FileCauseOf;

// Each case starts from one ten-byte file "0123456789" whose name contains Hangul, so every open
// below also checks non-ASCII names.
class CFileTest : public oz::test::ZonedUnitRootTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs before MakeFile, which is the order gtest needs when a fixture
        // overrides SetUp.
        ZonedUnitRootTest::SetUp();
        MakeFile("NAND Flash/가나.txt", "0123456789");
    }
};

TEST_F(CFileTest, OpenModesDecideWhatHappensToTheFile)
{
    // One row per flag set passed to Open: whether Open must succeed, and the bytes the host holds
    // once the object has closed the file again.
    struct Row {
        const char* what;
        UINT flags;
        BOOL opens;
        const char* contentAfter;  // after opening and closing again
    };
    // Only modeCreate without modeNoTruncate empties the file. modeWrite alone and modeCreate with
    // modeNoTruncate both keep the ten bytes.
    const Row rows[] = {
        {"read an existing file", CFile::modeRead | CFile::shareDenyNone, TRUE, "0123456789"},
        {"write keeps the content", CFile::modeWrite, TRUE, "0123456789"},
        {"create empties it", CFile::modeCreate | CFile::modeWrite, TRUE, ""},
        {"no-truncate keeps it", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, TRUE, "0123456789"},
        {"binary and text flags change nothing", CFile::modeRead | CFile::typeBinary | CFile::typeText, TRUE,
         "0123456789"},
    };
    for (const Row& row : rows) {
        // The ten bytes are rewritten for every row, so a row that emptied the file cannot affect
        // the next one.
        MakeFile("NAND Flash/가나.txt", "0123456789");
        CFile file;
        // The path is upper case while the host file is mixed case, so each row also checks that
        // names match regardless of case.
        EXPECT_EQ(file.Open(u"\\NAND FLASH\\가나.TXT", row.flags), row.opens) << row.what;
        // The object is closed before the host copy is read, so the check sees the file as the
        // object left it.
        file.Close();
        EXPECT_EQ(ReadHost("NAND Flash/가나.txt"), row.contentAfter) << row.what;
    }
}

TEST_F(CFileTest, MissingFilesAndFoldersReportTheirCause)
{
    // When it is given this object, Open fills it on failure instead of throwing. The same object
    // is reused by the second failing Open below.
    CFileException error;
    CFile file;
    // A missing file gives four results: the cause fileNotFound, the kernel code
    // ERROR_FILE_NOT_FOUND, the name exactly as passed, and a handle left at hFileNull.
    EXPECT_FALSE(file.Open(u"\\NAND Flash\\없음.txt", CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(error.m_strFileName, u"\\NAND Flash\\없음.txt");
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);

    // A missing folder gives badPath rather than fileNotFound, even with modeCreate, because
    // creating a file does not make its parent folders.
    EXPECT_FALSE(file.Open(u"\\NAND Flash\\없는 폴더\\a.txt", CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);
    // Without an exception object, failure shows only as the FALSE return and nothing is thrown.
    EXPECT_FALSE(file.Open(u"\\NAND Flash\\a.txt", CFile::modeRead));  // without an exception object

    // A name without the leading "\" is read from the root.
    CString name;
    // The constructor form throws instead of returning FALSE. FileCauseOf runs the lambda and
    // reports the cause it caught, and it passes the carried file name back through name.
    EXPECT_EQ(FileCauseOf([] { CFile f(u"SDMMC Card\\x.mp3", CFile::modeRead); }, &name), CFileException::badPath);
    // The reported name has the leading "\" added, which shows the relative name was resolved from
    // the root.
    EXPECT_EQ(name, u"\\SDMMC Card\\x.mp3");
    // The failed read-only open above did not create the file as a side effect.
    EXPECT_FALSE(Exists("NAND Flash/없음.txt"));
}

TEST_F(CFileTest, ShareModesHoldBetweenOpens)
{
    // first stays open while second is tried on the same file. secondOpens says whether the two
    // share requests are compatible.
    struct Row {
        const char* what;
        UINT first;
        UINT second;
        bool secondOpens;
    };
    // Plain modeRead, with no share flag, acts like shareExclusive. A writer opened with
    // shareDenyNone still refuses a later opener that asks for deny-write, because a writer is
    // already present.
    const Row rows[] = {
        {"exclusive refuses a reader", CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone,
         false},
        {"compat is exclusive", CFile::modeRead, CFile::modeRead | CFile::shareDenyNone, false},
        {"deny-none lets a writer in", CFile::modeRead | CFile::shareDenyNone, CFile::modeWrite | CFile::shareDenyNone,
         true},
        {"deny-write lets a reader in", CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyNone,
         true},
        {"deny-write refuses a writer", CFile::modeRead | CFile::shareDenyWrite,
         CFile::modeWrite | CFile::shareDenyNone, false},
        {"a writer refuses deny-write", CFile::modeWrite | CFile::shareDenyNone,
         CFile::modeRead | CFile::shareDenyWrite, false},
        {"deny-read refuses a reader", CFile::modeWrite | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone,
         false},
    };
    // Both objects are locals of the loop body, so both close at the end of each row and no claim
    // on the file carries into the next row.
    for (const Row& row : rows) {
        CFile first;
        // ASSERT stops the test here, because a row whose first open failed would measure nothing.
        ASSERT_TRUE(first.Open(u"\\NAND Flash\\가나.txt", row.first)) << row.what;
        CFile second;
        CFileException error;
        // Open returns BOOL, so the row's bool is turned into TRUE or FALSE before the comparison.
        EXPECT_EQ(second.Open(u"\\NAND Flash\\가나.txt", row.second, &error), row.secondOpens ? TRUE : FALSE)
            << row.what;
        if (!row.secondOpens) {
            // A refused second open reports sharingViolation through its exception object.
            EXPECT_EQ(error.m_cause, CFileException::sharingViolation) << row.what;
        }
    }
    // The claims end with the object.
    CFile again(u"\\NAND Flash\\가나.txt", CFile::modeRead | CFile::shareExclusive);
    // The exclusive open works only because every object from the loop is gone. A length of 10
    // shows that no row's writer changed the content.
    EXPECT_EQ(again.GetLength(), 10u);
}

TEST_F(CFileTest, ReadingWritingAndPositions)
{
    // modeCreate starts a new empty file, and modeReadWrite lets the same object both read and
    // write it.
    CFile file(u"\\NAND Flash\\data.bin", CFile::modeCreate | CFile::modeReadWrite);
    const char data[] = "abcdefghij";
    // Write moves the position forward by the count, from 0 to 10.
    file.Write(data, 10);
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.GetLength(), 10u);
    file.SeekToBegin();
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    // Seeking from the end by -3 gives 10 - 3 = 7, which is returned as the new position and
    // points at "h".
    EXPECT_EQ(file.Seek(-3, CFile::end), 7);
    // At position 7 a request for 16 bytes gets only the 3 bytes left before the end.
    EXPECT_EQ(file.Read(buffer, 16), 3u);
    EXPECT_EQ(std::string(buffer, 3), "hij");
    // At the end of the file Read returns 0 rather than throwing. A request for 0 bytes also
    // returns 0.
    EXPECT_EQ(file.Read(buffer, 16), 0u);
    EXPECT_EQ(file.Read(buffer, 0), 0u);
    // begin gives 0 + 2 = 2, current then gives 2 + 3 = 5, and SeekToEnd returns the length, 10.
    EXPECT_EQ(file.Seek(2, CFile::begin), 2);
    EXPECT_EQ(file.Seek(3, CFile::current), 5);
    EXPECT_EQ(file.SeekToEnd(), 10u);

    // Shrinking the file below the position moves the position to the new end, from 10 to 4.
    file.SetLength(4);
    EXPECT_EQ(file.GetLength(), 4u);
    EXPECT_EQ(file.GetPosition(), 4u);
    // Growing the file to 6 pads it with zero bytes. Flush pushes the bytes through before the
    // host copy is read.
    file.SetLength(6);
    file.Flush();
    // The string is built with an explicit length of 6 so that the two trailing zero bytes are
    // compared too.
    EXPECT_EQ(ReadHost("NAND Flash/data.bin"), std::string("abcd\0\0", 6));

    // A seek to before the start throws badSeek.
    EXPECT_EQ(FileCauseOf([&] { file.Seek(-1, CFile::begin); }), CFileException::badSeek);
    // GetFileName gives only the last part of the name, while GetFilePath gives the device path as
    // it was opened.
    EXPECT_EQ(file.GetFileName(), u"data.bin");
    EXPECT_EQ(file.GetFilePath(), u"\\NAND Flash\\data.bin");
    file.Close();
    // Once the file is closed, the path reads back as empty.
    EXPECT_EQ(file.GetFilePath(), u"");
    file.Close();  // closing twice is harmless
}

TEST_F(CFileTest, WrongUsesRaiseFileExceptions)
{
    // The file is opened read-only, so Write throws accessDenied and the exception carries the
    // file's path as its name.
    CFile reader(u"\\NAND Flash\\가나.txt", CFile::modeRead | CFile::shareDenyNone);
    CString name;
    EXPECT_EQ(FileCauseOf([&] { reader.Write("x", 1); }, &name), CFileException::accessDenied);
    EXPECT_EQ(name, u"\\NAND Flash\\가나.txt");

    // A default-constructed CFile has no file behind it. Read, Write and GetLength each throw
    // invalidFile rather than returning an error value.
    CFile closed;
    char byte = 0;
    EXPECT_EQ(FileCauseOf([&] { (void)closed.Read(&byte, 1); }), CFileException::invalidFile);
    EXPECT_EQ(FileCauseOf([&] { closed.Write(&byte, 1); }), CFileException::invalidFile);
    EXPECT_EQ(FileCauseOf([&] { (void)closed.GetLength(); }), CFileException::invalidFile);
}

TEST_F(CFileTest, StatusGivesLocalTimesSizeAndAttributes)
{
    // before and after bracket the write, so the modification time is checked without a fixed
    // clock value, with one second of slack on each side.
    const CTime before = CTime::GetCurrentTime();
    {
        // The block closes the file at its closing brace, before the static GetStatus reads the
        // file by name.
        CFile file(u"\\NAND Flash\\메모.emf", CFile::modeCreate | CFile::modeWrite);
        file.Write("12345", 5);
        CFileStatus open{};
        // The member GetStatus works on the open object and already reports the 5 bytes written.
        ASSERT_TRUE(file.GetStatus(open));
        EXPECT_EQ(open.m_size, 5);
        EXPECT_EQ(CString(open.m_szFullName), u"\\NAND Flash\\메모.emf");
    }
    const CTime after = CTime::GetCurrentTime() + CTimeSpan(1);

    CFileStatus status{};
    // A lower-case folder name and an upper-case extension still find the file. m_szFullName
    // echoes the name as it was passed, not the spelling stored on the host.
    ASSERT_TRUE(CFile::GetStatus(u"\\nand flash\\메모.EMF", status));
    EXPECT_EQ(status.m_size, 5);
    // A newly written file reports only the archive attribute.
    EXPECT_EQ(status.m_attribute, CFile::archive);
    EXPECT_LE(before - CTimeSpan(1), status.m_mtime);
    EXPECT_LE(status.m_mtime, after);
    EXPECT_EQ(CString(status.m_szFullName), u"\\nand flash\\메모.EMF");

    // Setting the attributes to FILE_ATTRIBUTE_NORMAL reads back as CFile::normal.
    ASSERT_TRUE(SetFileAttributes(u"\\NAND Flash\\메모.emf", FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(CFile::GetStatus(u"\\NAND Flash\\메모.emf", status));
    EXPECT_EQ(status.m_attribute, CFile::normal);
    // A folder path succeeds and reports the directory attribute.
    ASSERT_TRUE(CFile::GetStatus(u"\\NAND Flash", status));
    EXPECT_EQ(status.m_attribute, CFile::directory);
    // A missing name and an empty name both return FALSE rather than throwing.
    EXPECT_FALSE(CFile::GetStatus(u"\\NAND Flash\\없음", status));
    EXPECT_FALSE(CFile::GetStatus(u"", status));
}

TEST_F(CFileTest, RemoveAndRenameRaiseOnFailure)
{
    // Rename returns nothing and signals failure only by throwing. Here it succeeds, so the new
    // name exists.
    CFile::Rename(u"\\NAND Flash\\가나.txt", u"\\NAND Flash\\다라.txt");
    EXPECT_TRUE(Exists("NAND Flash/다라.txt"));
    // Renaming the old name, which no longer exists, throws fileNotFound.
    EXPECT_EQ(FileCauseOf([] { CFile::Rename(u"\\NAND Flash\\가나.txt", u"\\NAND Flash\\x.txt"); }),
              CFileException::fileNotFound);
    {
        // held opens the file with plain modeRead, which acts as exclusive, so Remove on the same
        // name runs into a sharing violation.
        CFile held(u"\\NAND Flash\\다라.txt", CFile::modeRead);
        EXPECT_EQ(FileCauseOf([] { CFile::Remove(u"\\NAND Flash\\다라.txt"); }), CFileException::sharingViolation);
    }
    // The block has closed held, so Remove now succeeds.
    CFile::Remove(u"\\NAND Flash\\다라.txt");
    EXPECT_FALSE(Exists("NAND Flash/다라.txt"));
    CString name;
    // Removing a file that is already gone throws fileNotFound, with the path as the exception's
    // name.
    EXPECT_EQ(FileCauseOf([] { CFile::Remove(u"\\NAND Flash\\다라.txt"); }, &name), CFileException::fileNotFound);
    EXPECT_EQ(name, u"\\NAND Flash\\다라.txt");
}

TEST_F(CFileTest, AHandleGivenToTheObjectStaysOpen)
{
    // The handle is made by the kernel call, not by CFile.
    const HANDLE handle = CreateFile(u"\\NAND Flash\\가나.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    {
        // The object wraps a handle it was given. Once the block destroys it, the checks below
        // show the destructor left that handle open.
        CFile wrapped(handle);
        EXPECT_EQ(wrapped.GetLength(), 10u);
        // Converting the object to HANDLE returns the wrapped handle unchanged.
        EXPECT_EQ(static_cast<HANDLE>(wrapped), handle);
    }
    EXPECT_EQ(GetFileSize(handle, nullptr), 10u);
    // The test closes the handle itself. CloseHandle succeeding proves the handle was still open.
    EXPECT_TRUE(CloseHandle(handle));
}

TEST_F(CFileTest, MemoryFileGrowsAndHandsOverItsBuffer)
{
    // The constructor argument of 1024 is less than the 1500 bytes written next, so the buffer has
    // to grow past it.
    CMemFile memory(1024);
    std::string block(1500, 'x');
    memory.Write(block.data(), static_cast<UINT>(block.size()));
    EXPECT_EQ(memory.GetLength(), 1500u);
    // A write past the end fills the gap with zeros.
    memory.Seek(1600, CFile::begin);
    memory.Write("y", 1);
    // Seeking to 1600 does not change the length by itself. The one byte written there makes it
    // 1600 + 1 = 1601.
    EXPECT_EQ(memory.GetLength(), 1601u);
    // Reading from 1499 gets the last "x" followed by three bytes of the zero-filled gap.
    memory.Seek(1499, CFile::begin);
    char read[4] = {};
    EXPECT_EQ(memory.Read(read, 4), 4u);
    EXPECT_EQ(std::string(read, 4), std::string("x\0\0\0", 4));
    // The header written last goes back to the start, as the memo writer does.
    memory.SeekToBegin();
    // The write covers bytes 0 to 3 and leaves byte 4, an "x", so the first five bytes read
    // "HEADx".
    memory.Write("HEAD", 4);
    EXPECT_EQ(memory.GetPosition(), 4u);
    // From position 4, a seek of -5 would reach -1, so it throws badSeek.
    EXPECT_EQ(FileCauseOf([&] { memory.Seek(-5, CFile::current); }), CFileException::badSeek);

    // The length is read before Detach, because after Detach the memory file reports a length of
    // 0.
    const DWORD length = memory.GetLength();
    // Detach hands the buffer to the caller, and the memory file then reads as empty.
    BYTE* buffer = memory.Detach();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "HEADx");
    // The last byte, at index 1600, is the "y" written past the gap.
    EXPECT_EQ(buffer[length - 1], 'y');
    {
        CFile out(u"\\NAND Flash\\memo0.emf", CFile::modeCreate | CFile::modeWrite);
        out.Write(buffer, length);
    }
    // The caller owns the detached buffer and releases it with std::free.
    std::free(buffer);
    EXPECT_EQ(ReadHost("NAND Flash/memo0.emf").size(), 1601u);
    EXPECT_EQ(memory.GetLength(), 0u);
    EXPECT_EQ(memory.Read(read, 4), 0u);

    // The emptied file can be written again, and "ab" leaves the position at 2.
    memory.Write("ab", 2);
    // Shrinking to 1 moves the position to 1. Growing to 3 pads with zeros, so reading from the
    // start gives "a" and two zero bytes.
    memory.SetLength(1);
    EXPECT_EQ(memory.GetPosition(), 1u);
    memory.SetLength(3);
    memory.SeekToBegin();
    EXPECT_EQ(memory.Read(read, 4), 3u);
    EXPECT_EQ(std::string(read, 3), std::string("a\0\0", 3));
}

}  // namespace
