// The static services: path splitting, URL escapes, pictures, fonts and the per-window pump.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "controls_fixture.h"

namespace velvix::test {
namespace {

std::string Utf8(const CString& text) { return oz::ToUtf8(oz::WideView(text.GetString())); }

std::vector<BYTE> Bytes(const CByteArray& array) { return {array.GetData(), array.GetData() + array.GetSize()}; }

std::vector<BYTE> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(VelvixPaths, ParsePathSplitsAtTheLastBackslashAndTheFirstDot)
{
    struct Case {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* name;
        const char16_t* extension;
    };
    const Case cases[] = {
        {u"\\SDMMC Card\\Music\\song.mp3", u"\\SDMMC Card\\Music\\", u"song.mp3", u".mp3"},
        {u"song.mp3", u"", u"song.mp3", u".mp3"},
        // The extension starts at the path's first dot, in the folder if that is where it is.
        {u"\\SDMMC Card\\My.Music\\song.mp3", u"\\SDMMC Card\\My.Music\\", u"song.mp3", u".Music\\song.mp3"},
        {u"\\Music\\a.tar.gz", u"\\Music\\", u"a.tar.gz", u".tar.gz"},
        {u"\\Music\\README", u"\\Music\\", u"README", u""},
        {u"\\Music\\", u"\\Music\\", u"", u""},
    };
    for (const Case& c : cases) {
        // Every output starts as "x", so a case whose expected part is empty proves that the call
        // wrote it and did not just leave it alone.
        CString folder = u"x", name = u"x", extension = u"x";
        EXPECT_EQ(CVelvix::ParsePath(c.path, folder, name, extension), 1) << Utf8(c.path);
        EXPECT_EQ(Utf8(folder), Utf8(c.folder)) << Utf8(c.path);
        EXPECT_EQ(Utf8(name), Utf8(c.name)) << Utf8(c.path);
        EXPECT_EQ(Utf8(extension), Utf8(c.extension)) << Utf8(c.path);
    }
    // With an empty path the call gives 0 and none of the three outputs changes, which the joined
    // "keptkeptkept" shows at once.
    CString folder = u"kept", name = u"kept", extension = u"kept";
    EXPECT_EQ(CVelvix::ParsePath(u"", folder, name, extension), 0);
    EXPECT_EQ(Utf8(folder + name + extension), "keptkeptkept");
}

TEST(VelvixUrl, EncodeKeepsLettersDigitsDashAndUnderscore)
{
    struct Case {
        const char16_t* text;
        const char* expected;
    };
    // A dot is 0x2E, so "file.mp3" escapes only its dot; a space alone becomes '+', while '%' and
    // '+' themselves must be escaped to read back as they were.
    const Case cases[] = {
        {u"Az09-_", "Az09-_"},
        {u"a b", "a+b"},
        {u"file.mp3", "file%2Emp3"},
        {u"\x01%+", "%01%25%2B"},
        {u"\u00E9", "%E9"},
        // Wider units keep the first two of their hexadecimal digits.
        {u"\u0100", "%10"},
        {u"\uAC00", "%AC"},
        {u"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8(CVelvix::URLEncode(c.text)), c.expected) << Utf8(c.text);
}

TEST(VelvixUrl, DecodeTurnsEscapesAndPlusIntoBytes)
{
    struct Case {
        const char16_t* text;
        std::vector<BYTE> expected;
    };
    const Case cases[] = {
        {u"", {}},
        {u"%41%42c", Bytes("ABc")},
        {u"a+b", Bytes("a b")},
        {u"%e9%6a%6A", {0xE9, 0x6A, 0x6A}},
        // A '%' with fewer than two units after it ends the text.
        {u"ab%4", Bytes("ab")},
        {u"ab%", Bytes("ab")},
        // A '%' without two hexadecimal digits after it stands for itself.
        {u"%zz1", Bytes("%zz1")},
        {u"%4g%41", Bytes("%4gA")},
        {u"100%+1", Bytes("100% 1")},
        // Any other unit gives its low byte.
        {u"\uAC41", {0x41}},
    };
    for (const Case& c : cases) {
        CByteArray bytes;
        CVelvix::URLDecode(c.text, bytes);
        EXPECT_EQ(Bytes(bytes), c.expected) << Utf8(c.text);
    }

    // The byte 0x99 stays in front of the decoded 'A', so the call adds to the array and does not
    // clear it first.
    CByteArray appended;
    appended.Add(0x99);
    CVelvix::URLDecode(u"A", appended);
    EXPECT_EQ(Bytes(appended), (std::vector<BYTE>{0x99, 'A'})) << "decoding appends";
}

TEST(VelvixUrl, DecodingTheEncodingGivesBackEveryUnitBelow256)
{
    // Every unit from 1 to 255 in one string, so the round trip covers each one-byte value except
    // zero.
    CString text;
    std::vector<BYTE> units;
    for (int unit = 1; unit < 256; ++unit) {
        text += static_cast<TCHAR>(unit);
        units.push_back(static_cast<BYTE>(unit));
    }
    CByteArray bytes;
    CVelvix::URLDecode(CVelvix::URLEncode(text), bytes);
    EXPECT_EQ(Bytes(bytes), units);
}

// A 1-bit BMP of width × height, its rows all zero.
std::vector<uint8_t> MonochromeBmp(int32_t width, int32_t height)
{
    // Rows of a BMP are padded to whole 4-byte words: a width of 37 gives (37 + 31) / 32 × 4 = 8
    // bytes, and 65536 gives 8192.
    const uint32_t stride = (static_cast<uint32_t>(width) + 31) / 32 * 4;
    // The 8 bytes after the two headers are the two-entry palette, four bytes per entry, so the
    // rows start right after it.
    const uint32_t offset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + 8;
    // The vector starts zero-filled, which leaves palette entry 0 black and every pixel row zero.
    std::vector<uint8_t> bytes(offset + stride * static_cast<uint32_t>(height), 0);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfSize = static_cast<DWORD>(bytes.size());
    file.bfOffBits = offset;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 1;
    std::memcpy(bytes.data(), &file, sizeof file);
    std::memcpy(bytes.data() + sizeof file, &info, sizeof info);
    // The three bytes just before the rows are blue, green and red of entry 1; its fourth,
    // reserved byte stays zero.
    bytes[offset - 4] = bytes[offset - 3] = bytes[offset - 2] = 0xFF;  // palette entry 1 is white
    return bytes;
}

using VelvixServices = ControlTest;

TEST_F(VelvixServices, LoadDIBitmapTakesBmpByContentAndDrawsOtherPicturesForTheDisplay)
{
    const COLORREF red = RGB(255, 0, 0);
    const COLORREF green = RGB(0, 255, 0);
    const std::vector<uint8_t> bmp = MakeBmp(2, 2, {red, green, green, red});
    PutSkinFile("picture.bmp", bmp);
    PutSkinFile("bitmap.png", bmp);  // a BMP whatever its name says
    PutSkinFile("picture.png", MakePng(3, 5, RGB(0, 0, 255)));
    PutSkinFile("broken.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    std::vector<uint8_t> cut = bmp;
    cut.pop_back();  // the last row is no longer whole
    PutSkinFile("cut.bmp", cut);
    // More pixels than the imaging factory decodes, though the system's loader would take it.
    PutSkinFile("huge.bmp", MonochromeBmp(65536, 1025));

    struct Case {
        const char16_t* name;
        int width;  // 0: no picture
        int height;
        int bitsPerPixel;
        COLORREF topLeft;
        COLORREF topRight;
    };
    const Case cases[] = {
        {u"picture.bmp", 2, 2, 24, red, green},
        {u"bitmap.png", 2, 2, 24, red, green},
        {u"picture.png", 3, 5, 16, Displayed(RGB(0, 0, 255)), Displayed(RGB(0, 0, 255))},
        {u"missing.png", 0, 0, 0, 0, 0},
        {u"broken.png", 0, 0, 0, 0, 0},
        {u"cut.bmp", 0, 0, 0, 0, 0},
        {u"huge.bmp", 0, 0, 0, 0, 0},
        {u"..\\test", 0, 0, 0, 0, 0},  // a folder
    };
    CWnd windowless;
    // Each case is tried with no window, with a CWnd that has no window and with the live host,
    // and all three must give the same result.
    for (CWnd* window : {static_cast<CWnd*>(nullptr), &windowless, static_cast<CWnd*>(&m_host)}) {
        for (const Case& c : cases) {
            const CString path = SkinFolder() + c.name;
            HBITMAP bitmap = CVelvix::LoadDIBitmap(window, path);
            if (c.width == 0) {
                EXPECT_EQ(bitmap, nullptr) << Utf8(path);
                continue;
            }
            ASSERT_NE(bitmap, nullptr) << Utf8(path);
            BITMAP info{};
            // GetObject fills a BITMAP, which gives the size and the depth: 24 bits for the BMP
            // files, 16 for the PNG drawn for the display.
            ASSERT_NE(GetObject(bitmap, sizeof info, &info), 0);
            EXPECT_EQ(info.bmWidth, c.width) << Utf8(path);
            EXPECT_EQ(info.bmHeight, c.height) << Utf8(path);
            EXPECT_EQ(info.bmBitsPixel, c.bitsPerPixel) << Utf8(path);
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ previous = SelectObject(dc, bitmap);
            EXPECT_EQ(GetPixel(dc, 0, 0), c.topLeft) << Utf8(path);
            EXPECT_EQ(GetPixel(dc, c.width - 1, 0), c.topRight) << Utf8(path);
            // The bitmap is selected out before the DC and the bitmap are deleted, because GDI
            // does not delete a bitmap still selected into a DC.
            SelectObject(dc, previous);
            DeleteDC(dc);
            DeleteObject(bitmap);
        }
    }
}

TEST_F(VelvixServices, LoadDIBitmapOpensEachPictureOnce)
{
    const std::pair<std::string, std::vector<uint8_t>> pictures[] = {
        {"once.bmp", MakeBmp(2, 1, {RGB(255, 0, 0), RGB(0, 0, 255)})},
        {"once.png", MakePng(3, 2, RGB(0, 255, 0))},
    };
    for (const auto& [name, bytes] : pictures) {
        const CString path = PutSkinFile(name, bytes);
        // Non-blocking, so that read fails as soon as the queue is empty and the loop below ends
        // instead of waiting.
        const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watcher, 0);
        // Closes are watched too: the kernel folds an event into an identical unread one before it.
        ASSERT_GE(inotify_add_watch(watcher, HostSkinFile(name).c_str(), IN_OPEN | IN_CLOSE), 0);
        HBITMAP bitmap = CVelvix::LoadDIBitmap(nullptr, path);
        EXPECT_NE(bitmap, nullptr) << name;
        DeleteObject(bitmap);
        // The kernel queues the events before open returns.
        int opens = 0;
        // Aligned like inotify_event so that each record can be read in place through the cast
        // below.
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = read(watcher, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->mask & IN_OPEN) ++opens;
                // Each record is the fixed header followed by `len` bytes of name, so the next
                // record starts after both.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        close(watcher);
        EXPECT_EQ(opens, 1) << name;
    }
}

// The section's description, colour table and rows, as the bytes they are.
std::vector<uint8_t> SectionContents(HBITMAP bitmap)
{
    DIBSECTION section{};
    // GetObject gives the full DIBSECTION size only for a DIB section; any other bitmap yields an
    // empty vector.
    if (GetObject(bitmap, sizeof section, &section) != sizeof section) return {};
    std::vector<uint8_t> contents(reinterpret_cast<const uint8_t*>(&section.dsBmih),
                                  reinterpret_cast<const uint8_t*>(&section.dsBmih) + sizeof section.dsBmih);
    const auto* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    // The rows are bmWidthBytes × bmHeight bytes, e.g. 8 × 3 = 24 for the 37-pixel monochrome
    // picture.
    contents.insert(contents.end(), bits, bits + section.dsBm.bmWidthBytes * section.dsBm.bmHeight);
    RGBQUAD table[256]{};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    // The count of entries actually read: 2 for a 1-bit section, none for a 24-bit one, so only
    // real entries are compared.
    const UINT colours = GetDIBColorTable(dc, 0, 256, table);
    SelectObject(dc, previous);
    DeleteDC(dc);
    contents.insert(contents.end(), reinterpret_cast<const uint8_t*>(table),
                    reinterpret_cast<const uint8_t*>(table + colours));
    return contents;
}

TEST_F(VelvixServices, LoadDIBitmapOfABmpIsWhatTheSystemLoaderMakes)
{
    std::vector<uint8_t> monochrome = MonochromeBmp(37, 3);
    // The last 3 × 8 bytes are the three rows; filling them with at × 37, cut to a byte, gives
    // every row a different pattern, so a row put in the wrong place would show.
    for (std::size_t at = monochrome.size() - 3 * 8; at < monochrome.size(); ++at)
        monochrome[at] = static_cast<uint8_t>(at * 37);
    std::vector<uint8_t> topDown = monochrome;
    // A negative height marks a BMP whose rows are stored top row first; only that field of the
    // copy is rewritten.
    const int32_t up = -3;
    std::memcpy(topDown.data() + sizeof(BITMAPFILEHEADER) + offsetof(BITMAPINFOHEADER, biHeight), &up, sizeof up);
    PutSkinFile(
        "colours.bmp",
        MakeBmp(3, 2, {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12), RGB(13, 14, 15), RGB(16, 17, 18)}));
    PutSkinFile("monochrome.bmp", monochrome);
    PutSkinFile("topdown.bmp", topDown);
    for (const char16_t* name : {u"colours.bmp", u"monochrome.bmp", u"topdown.bmp"}) {
        const CString path = SkinFolder() + name;
        HBITMAP loaded = CVelvix::LoadDIBitmap(nullptr, path);
        HBITMAP system = SHLoadDIBitmap(path);
        ASSERT_NE(loaded, nullptr) << Utf8(path);
        ASSERT_NE(system, nullptr) << Utf8(path);
        // The header, the rows and the colour table must match byte for byte, so the two loaders
        // agree on row order, padding and palette.
        EXPECT_EQ(SectionContents(loaded), SectionContents(system)) << Utf8(path);
        DeleteObject(loaded);
        DeleteObject(system);
    }
}

TEST_F(VelvixServices, CreateFontReplacesTheFontAndPutsTheContrastBack)
{
    // A known contrast is set first, so the check after the fonts are made shows that CreateFont
    // put it back.
    ASSERT_TRUE(SystemParametersInfo(SPI_SETFONTSMOOTHINGCONTRAST, 1400, nullptr, 0));
    CFont font;
    CVelvix::CreateFont(font, u"굴림", 22);
    const HGDIOBJ first = font.GetSafeHandle();
    ASSERT_NE(first, nullptr);
    LOGFONT made{};
    ASSERT_NE(font.GetLogFont(&made), 0);
    EXPECT_EQ(made.lfHeight, 22);
    EXPECT_EQ(made.lfWidth, 0);
    EXPECT_EQ(made.lfWeight, 0);
    EXPECT_EQ(made.lfQuality, CLEARTYPE_QUALITY);
    EXPECT_EQ(std::u16string(made.lfFaceName), u"굴림");

    CVelvix::CreateFont(font, u"Arial", -30);
    ASSERT_NE(font.GetSafeHandle(), nullptr);
    EXPECT_NE(font.GetSafeHandle(), first);
    LOGFONT gone{};
    // GetObject gives 0 for a handle that no longer names an object, which shows that replacing
    // the font deleted the old one.
    EXPECT_EQ(GetObject(first, sizeof gone, &gone), 0) << "the first font is deleted";
    ASSERT_NE(font.GetLogFont(&made), 0);
    EXPECT_EQ(made.lfHeight, -30);
    EXPECT_EQ(std::u16string(made.lfFaceName), u"Arial");

    UINT contrast = 0;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETFONTSMOOTHINGCONTRAST, 0, &contrast, 0));
    EXPECT_EQ(contrast, 1400u);

    // A face name longer than the description holds is cut to its 31 units.
    const std::u16string longFace(40, u'F');
    CVelvix::CreateFont(font, longFace.c_str(), 12);
    ASSERT_NE(font.GetLogFont(&made), 0);
    EXPECT_EQ(std::u16string(made.lfFaceName), longFace.substr(0, LF_FACESIZE - 1));

    LOGFONT description{};
    description.lfHeight = 16;
    description.lfWeight = FW_BOLD;
    description.lfQuality = 0;
    // The description is passed by reference: CreateFont writes ClearType quality into the
    // caller's own copy while keeping its weight.
    CVelvix::CreateFont(font, description);
    EXPECT_EQ(description.lfQuality, CLEARTYPE_QUALITY) << "the caller's description says ClearType too";
    ASSERT_NE(font.GetLogFont(&made), 0);
    EXPECT_EQ(made.lfWeight, FW_BOLD);
    EXPECT_EQ(made.lfQuality, CLEARTYPE_QUALITY);
}

TEST_F(VelvixServices, PumpMessageDispatchesOnlyThatWindowsMessages)
{
    CTestHost other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, u"Other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    Drain();
    for (WORD id : {1, 2}) {
        // Each message carries the id in wParam, a notification code of zero and an lParam of
        // zero, two per window, all queued before the pump.
        ASSERT_TRUE(m_host.PostMessage(WM_COMMAND, id, 0));
        ASSERT_TRUE(other.PostMessage(WM_COMMAND, id, 0));
    }
    // Only messages queued for the host are taken and dispatched; the other window's two stay in
    // the queue.
    CVelvix::PumpMessage(m_host.GetSafeHwnd());
    EXPECT_EQ(m_host.sent, (std::vector<Command>{{1, 0, 0}, {2, 0, 0}}));
    EXPECT_TRUE(other.sent.empty()) << "another window's messages stay queued";
    // Drain dispatches what is left, and the other window now gets both its messages, so they were
    // still queued and not lost.
    Drain();
    EXPECT_EQ(other.sent.size(), 2u);
    other.DestroyWindow();
}

}  // namespace
}  // namespace velvix::test
