// CArchive: UTF-16 lines as the skin templates are read and written, numbers and strings round
// trips, and damaged data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx_unit_root.h"
#include "ozafx.h"

namespace {

using oz::test::ArchiveCauseOf;
using oz::test::FileCauseOf;

// UTF-16LE bytes of a text.
std::string Le(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        // Each UTF-16 unit is stored low byte first, then high byte. For example 가 (U+AC00)
        // becomes 00 AC, the same pair TheStoredFormIsFixed expects after the length byte.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Every archive test runs on the zoned private unit root.
class CArchiveTest : public oz::test::ZonedUnitRootTest {
protected:
    void SetUp() override
    {
        ZonedUnitRootTest::SetUp();
        // Creates the skin folder and its OzMain subfolder, so the files these tests make in them
        // have somewhere to go.
        std::filesystem::create_directories(Host("NAND Flash/skin/OzMain"));
    }

    // Every line ReadString gives for a file holding `bytes`, read through a buffer of that size.
    std::vector<CString> Lines(const std::string& bytes, int bufferSize = 4096)
    {
        // Writes the raw bytes through the host path, then reads them back through the unit's
        // backslash path.
        MakeFile("NAND Flash/skin/t.tpl", bytes);
        CFile file(u"\\NAND Flash\\skin\\t.tpl", CFile::modeRead | CFile::shareDenyNone);
        CArchive archive(&file, CArchive::load, bufferSize);
        std::vector<CString> lines;
        // The line starts as "stale". The check after the loop then proves that the final, failing
        // ReadString also empties its argument.
        CString line(u"stale");
        while (archive.ReadString(line)) lines.push_back(line);
        EXPECT_TRUE(line.IsEmpty());
        return lines;
    }
};

// Turns literals into CStrings, so a whole vector can be compared with EXPECT_EQ.
std::vector<CString> Texts(std::initializer_list<const char16_t*> texts)
{
    std::vector<CString> items;
    for (const char16_t* text : texts) items.emplace_back(text);
    return items;
}

TEST_F(CArchiveTest, KoreanLinesRoundTrip)
{
    // The lines include an empty one, leading spaces and a trailing tab, and syllables outside the
    // common range. The round trip must keep each of them exactly.
    const std::vector<CString> written = Texts({
        u"paper:800,480,0,0,0,bg.jpg,0,\\NAND Flash\\skin\\OzMain\\,;",
        u"button:12.000000,20.000000,100.000000,80.000000,내비게이션,,0,1001,255,255,255,n.bmp,p.bmp,,0,;",
        u"",
        u"   공백과 탭\t",
        u"똠방각하 — 확장 음절",
    });
    {
        CFile file(u"\\NAND Flash\\skin\\OzMain\\OzMain.tpl.tmp", CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store);
        for (const CString& line : written) {
            archive.WriteString(line);
            // WriteString adds no line end of its own, so CR LF is written separately. The reader
            // has to split on it.
            archive.WriteString(u"\r\n");
        }
        // The archive is closed before the file, so its buffered bytes reach the file while the
        // file is still open.
        archive.Close();
        file.Close();
    }
    CFile file(u"\\NAND Flash\\skin\\OzMain\\OzMain.tpl.tmp", CFile::modeRead);
    CArchive archive(&file, CArchive::load);
    std::vector<CString> read;
    CString line;
    while (archive.ReadString(line)) read.push_back(line);
    EXPECT_EQ(read, written);
}

TEST_F(CArchiveTest, LineEndsAsTheTemplatesHaveThem)
{
    struct Row {
        const char* what;
        std::u16string text;
        std::vector<CString> lines;
    };
    // Only LF ends a line, whether or not a CR comes before it. A CR followed by anything else
    // stays in the text. A final line without an end still counts, and an empty file gives no
    // lines at all.
    const std::vector<Row> rows = {
        {"CR LF and lone LF", u"가\r\n나\n다\r\n", Texts({u"가", u"나", u"다"})},
        {"last line without an end", u"가\r\n나", Texts({u"가", u"나"})},
        {"empty lines count", u"\r\n\n가\r\n\r\n", Texts({u"", u"", u"가", u""})},
        {"a lone CR is text", u"a\rb\r\r\nc\r", Texts({u"a\rb\r", u"c\r"})},
        {"the byte-order mark stays in the first line", u"\uFEFFpaper:1\r\nx", Texts({u"\uFEFFpaper:1", u"x"})},
        {"empty file", u"", {}},
    };
    // Each row's text is turned into UTF-16LE bytes before it is written.
    for (const Row& row : rows) EXPECT_EQ(Lines(Le(row.text)), row.lines) << row.what;

    // An odd byte at the end cannot be a character.
    EXPECT_EQ(Lines(Le(u"가\r\n나") + "\x41"), Texts({u"가", u"나"}));
}

TEST_F(CArchiveTest, LinesCrossTheBufferBoundary)
{
    // With a 128-byte buffer, every place of the CR LF pair against the buffer's end is met.
    std::u16string text;
    std::vector<CString> expected;
    // Line i holds i characters plus CR LF, so it takes 2i+4 bytes. The end offsets therefore step
    // by growing amounts and land at many different places within a 128-byte buffer.
    for (int i = 0; i < 70; ++i) {
        std::u16string line(static_cast<size_t>(i), u'가');
        text += line + u"\r\n";
        expected.emplace_back(line.c_str(), static_cast<int>(line.size()));
    }
    EXPECT_EQ(Lines(Le(text), 128), expected);
    // An overlong line is read whole.
    const std::u16string longLine(100000, u'나');
    // 100000 characters are 200000 bytes, far more than the 4096-byte buffer. ReadString has to
    // keep growing the line across many refills.
    const auto lines = Lines(Le(longLine + u"\r\n끝"), 4096);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].GetLength(), 100000);
    EXPECT_EQ(lines[1], u"끝");
}

TEST_F(CArchiveTest, NumbersAndStringsRoundTrip)
{
    const CString shortText(u"가나다");
    // 300 characters need more than the one-byte length, and 70000 need more than a 16-bit one.
    // Between them they exercise both longer length forms.
    const CString wordText(CString(u'가', 300));
    const CString longText(CString(u'나', 70000));
    {
        CFile file(u"\\NAND Flash\\values.bin", CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store, 4096);
        // The values are stored with no type tags, so they must be read back in the same order and
        // with the same types.
        archive << BYTE{0xFE} << 'c' << true << WORD{0xBEEF} << SHORT{-2} << -123456 << UINT{0xDEADBEEF}
                << LONGLONG{-5000000000} << ULONGLONG{18000000000000000000ull} << 1.5f << -0.1;
        // The empty CString and the raw literal are stored the same way as the CString values.
        archive << shortText << CString() << wordText << longText << u"리터럴";
    }
    CFile file(u"\\NAND Flash\\values.bin", CFile::modeRead);
    // The load uses a different buffer size from the store, so the data must not depend on the
    // buffer.
    CArchive archive(&file, CArchive::load, 8192);
    BYTE b = 0;
    char c = 0;
    bool flag = false;
    WORD w = 0;
    SHORT s = 0;
    int i = 0;
    UINT u = 0;
    LONGLONG ll = 0;
    ULONGLONG ull = 0;
    float f = 0;
    double d = 0;
    archive >> b >> c >> flag >> w >> s >> i >> u >> ll >> ull >> f >> d;
    EXPECT_EQ(b, 0xFE);
    EXPECT_EQ(c, 'c');
    EXPECT_TRUE(flag);
    EXPECT_EQ(w, 0xBEEF);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(i, -123456);
    EXPECT_EQ(u, 0xDEADBEEFu);
    EXPECT_EQ(ll, -5000000000);
    EXPECT_EQ(ull, 18000000000000000000ull);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -0.1);
    CString t1, t2, t3, t4, t5;
    archive >> t1 >> t2 >> t3 >> t4 >> t5;
    EXPECT_EQ(t1, shortText);
    EXPECT_TRUE(t2.IsEmpty());
    EXPECT_EQ(t3, wordText);
    EXPECT_EQ(t4, longText);
    EXPECT_EQ(t5, u"리터럴");
    // Every stored byte has been consumed, so one more read must raise endOfFile.
    EXPECT_EQ(ArchiveCauseOf([&] { archive >> b; }), CArchiveException::endOfFile);
}

TEST_F(CArchiveTest, TheStoredFormIsFixed)
{
    {
        CFile file(u"\\NAND Flash\\form.bin", CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store);
        // The int is 4 little-endian bytes and the WORD is 2. 가 is a length byte 01 followed by 00
        // AC. The 255-character text stores FF, then the 16-bit length FF 00, then 510 bytes, for
        // 522 bytes in total.
        archive << 0x01020304 << WORD{0x0506} << CString(u"가") << CString(u'a', 255);
    }
    const std::string bytes = ReadHost("NAND Flash/form.bin");
    ASSERT_EQ(bytes.size(), 4u + 2u + 3u + 3u + 510u);
    EXPECT_EQ(bytes.substr(0, 9), std::string("\x04\x03\x02\x01\x06\x05\x01\x00\xAC", 9));
    // A length of 255 cannot fit in the one-byte form, because FF there marks that a 16-bit length
    // follows.
    EXPECT_EQ(bytes.substr(9, 3), std::string("\xFF\xFF\x00", 3));
}

TEST_F(CArchiveTest, DamagedDataEndsInAnArchiveException)
{
    struct Row {
        const char* what;
        std::string bytes;
    };
    // The rows are: a length of 5 with only 2 characters present; the FF marker with only one byte
    // of its 16-bit length; FF FFFF followed by the largest positive 32-bit length with only one
    // character present; and an empty file. Each must raise endOfFile.
    const Row rows[] = {
        {"string cut short", std::string("\x05", 1) + Le(u"가나")},
        {"length cut short", std::string("\xFF\x10", 2)},
        {"huge length", std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7) + Le(u"가")},
        {"nothing", std::string()},
    };
    for (const Row& row : rows) {
        MakeFile("NAND Flash/bad.bin", row.bytes);
        CFile file(u"\\NAND Flash\\bad.bin", CFile::modeRead);
        CArchive archive(&file, CArchive::load);
        CString text;
        EXPECT_EQ(ArchiveCauseOf([&] { archive >> text; }), CArchiveException::endOfFile) << row.what;
    }
}

TEST_F(CArchiveTest, TheDirectionIsEnforced)
{
    // The file is opened for both reading and writing, so the loading archive that follows can use
    // the same file.
    CFile file(u"\\NAND Flash\\d.bin", CFile::modeCreate | CFile::modeReadWrite);
    {
        CArchive storing(&file, CArchive::store);
        int value = 0;
        CString text;
        // Reading from a storing archive raises writeOnly, and writing to a loading one raises
        // readOnly.
        EXPECT_EQ(ArchiveCauseOf([&] { storing >> value; }), CArchiveException::writeOnly);
        EXPECT_EQ(ArchiveCauseOf([&] { storing.ReadString(text); }), CArchiveException::writeOnly);
        EXPECT_TRUE(storing.IsStoring());
        EXPECT_EQ(storing.GetFile(), &file);
    }
    CArchive loading(&file, CArchive::load);
    EXPECT_EQ(ArchiveCauseOf([&] { loading << 1; }), CArchiveException::readOnly);
    EXPECT_EQ(ArchiveCauseOf([&] { loading.WriteString(u"x"); }), CArchiveException::readOnly);
    EXPECT_TRUE(loading.IsLoading());
    loading.Close();
    // Once closed, the archive refuses any operation with the generic cause.
    EXPECT_EQ(ArchiveCauseOf([&] { loading << 1; }), CArchiveException::generic);
}

TEST_F(CArchiveTest, ClosingALoadingArchiveLeavesTheFileWhereTheReaderIs)
{
    // The file is 9 units long: 가, CR, LF three times, which is 18 bytes.
    MakeFile("NAND Flash/pos.bin", Le(u"가\r\n나\r\n다\r\n"));
    CFile file(u"\\NAND Flash\\pos.bin", CFile::modeRead);
    {
        CArchive archive(&file, CArchive::load);
        CString line;
        ASSERT_TRUE(archive.ReadString(line));
        BYTE bytes[3] = {};
        EXPECT_EQ(archive.Read(bytes, 3), 3u);
    }
    // ReadString took 6 bytes and Read took 3 more. A destroyed loading archive must leave the
    // file at 9, however much it had buffered ahead.
    EXPECT_EQ(file.GetPosition(), 9u);
    CArchive rest(&file, CArchive::load);
    BYTE bytes[16] = {};
    EXPECT_EQ(rest.Read(bytes, 16), 9u);
    // The 9 bytes that remain start at the high byte of the second CR. That is why the expected
    // text drops its first byte.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 9), Le(u"\r\n다\r\n").substr(1));
}

TEST_F(CArchiveTest, StoringFlushesAtCloseAndOnDestruction)
{
    CFile file(u"\\NAND Flash\\s.bin", CFile::modeCreate | CFile::modeWrite);
    {
        CArchive archive(&file, CArchive::store);
        archive.WriteString(u"가나");
        // Stored bytes stay in the buffer until a Flush, a Close or destruction.
        EXPECT_EQ(ReadHost("NAND Flash/s.bin").size(), 0u);
        archive.Flush();
        EXPECT_EQ(ReadHost("NAND Flash/s.bin"), Le(u"가나"));
        archive.WriteString(u"다");
    }
    EXPECT_EQ(ReadHost("NAND Flash/s.bin"), Le(u"가나다"));
    {
        // With bNoFlushOnDelete, the destructor discards 라. Abort below drops 마 the same way.
        CArchive dropped(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        dropped.WriteString(u"라");
    }
    {
        CArchive aborted(&file, CArchive::store);
        aborted.WriteString(u"마");
        aborted.Abort();
    }
    EXPECT_EQ(ReadHost("NAND Flash/s.bin"), Le(u"가나다"));
    // A large write passes the buffer by and keeps the order.
    {
        // "<" waits in the 128-byte buffer. The 1000-byte block is larger than the buffer, so the
        // buffer must be written out first, or the block would land before "<".
        CArchive archive(&file, CArchive::store, 128);
        archive.WriteString(u"<");
        const std::string block(1000, 'z');
        archive.Write(block.data(), static_cast<UINT>(block.size()));
        archive.WriteString(u">");
    }
    const std::string bytes = ReadHost("NAND Flash/s.bin");
    // The 6 bytes already written, then "<", the block and ">", at offsets 6, 8 and 1008.
    EXPECT_EQ(bytes.size(), 6u + 2u + 1000u + 2u);
    EXPECT_EQ(bytes.substr(6, 2), Le(u"<"));
    EXPECT_EQ(bytes.substr(1008), Le(u">"));
}

TEST_F(CArchiveTest, AFailedFlushRaisesOnceAndTheDestructorStaysQuiet)
{
    MakeFile("NAND Flash/ro.bin", "x");
    CFile readOnly(u"\\NAND Flash\\ro.bin", CFile::modeRead);
    // A default-constructed CFile is closed, so every write fails.
    CFile memory;  // a closed file: every write fails
    {
        CArchive archive(&memory, CArchive::store);
        archive.WriteString(u"가");
        // The failed Flush drops its buffered bytes, which is why the Close that follows has
        // nothing left to raise about.
        EXPECT_EQ(FileCauseOf([&] { archive.Flush(); }), CFileException::invalidFile);
        // Nothing is left to write twice.
        EXPECT_EQ(FileCauseOf([&] { archive.Close(); }), -1);
    }
    {
        CArchive archive(&readOnly, CArchive::store);
        archive.WriteString(u"가");
        // The destructor's failure is dropped (the sanitizer build checks nothing leaks).
    }
    // The failed store did not change the read-only file's single byte.
    EXPECT_EQ(ReadHost("NAND Flash/ro.bin"), "x");
}

TEST_F(CArchiveTest, WorksOverAMemoryFile)
{
    CMemFile memory;
    {
        CArchive archive(&memory, CArchive::store);
        archive << CString(u"가나") << 42;
    }
    // Storing left the memory file's position at its end. A loading archive reads from the current
    // position, so it has to be rewound first.
    memory.SeekToBegin();
    CArchive archive(&memory, CArchive::load);
    CString text;
    int number = 0;
    archive >> text >> number;
    EXPECT_EQ(text, u"가나");
    EXPECT_EQ(number, 42);
}

}  // namespace
