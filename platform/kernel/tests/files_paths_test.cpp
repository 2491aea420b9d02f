// Device paths onto the unit root: case, separators, roots, "..", missing parts, refusals.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "kernel_files_support.h"

namespace oz::kernel {
namespace {

struct PathCase {
    const char16_t* device;
    std::optional<std::string> host;  // relative to the unit root; nothing = refused
};

class FilesPaths : public UnitRootTest {
protected:
    void SetUp() override
    {
        UnitRootTest::SetUp();
        MakeFile("NAND Flash/skin/OzMain/OzMain.tpl");
        MakeFile("NAND Flash/Sound/ClickSound1.wav");
        MakeFolder("SDMMC Card/AUDIO");
        MakeFile("이동식디스크/사진 모음/가나.jpg");
        MakeFolder("Windows/TPEGDATA");
        MakeFile("MotBody.dat");
        MakeFile(".board/registry");
        MakeFolder("NAND Flash/.board");
    }
};

TEST_F(FilesPaths, MapsDevicePathsOntoTheUnitRoot)
{
    const PathCase cases[] = {
        {u"\\NAND Flash\\skin\\OzMain\\OzMain.tpl", "NAND Flash/skin/OzMain/OzMain.tpl"},
        // Every component without regard to case, the stored spelling kept.
        {u"\\NAND FLASH\\Sound\\ClickSound1.WAV", "NAND Flash/Sound/ClickSound1.wav"},
        {u"\\nand flash\\SKIN\\ozmain\\OzMain.TPL", "NAND Flash/skin/OzMain/OzMain.tpl"},
        {u"\\motbody.DAT", "MotBody.dat"},
        {u"\\Windows\\tpegdata", "Windows/TPEGDATA"},
        // Doubled, missing and trailing separators.
        {u"\\\\NAND Flash\\\\skin", "NAND Flash/skin"},
        {u"SDMMC Card\\AUDIO\\", "SDMMC Card/AUDIO"},
        {u"sdmmc card\\audio", "SDMMC Card/AUDIO"},
        {u"\\이동식디스크\\사진 모음\\가나.jpg", "이동식디스크/사진 모음/가나.jpg"},
        // The root, and "." and ".." resolved without ever leaving it.
        {u"\\", ""},
        {u"", ""},
        {u"\\\\", ""},
        {u"\\..", ""},
        {u"\\..\\..\\NAND Flash", "NAND Flash"},
        {u"\\NAND Flash\\skin\\..\\Sound\\.\\ClickSound1.wav", "NAND Flash/Sound/ClickSound1.wav"},
        // Missing components keep the caller's spelling after the stored ones.
        {u"\\NAND FLASH\\New Folder\\Memo 1.txt", "NAND Flash/New Folder/Memo 1.txt"},
        {u"\\nand flash\\skin\\ozmain\\custom.bmk", "NAND Flash/skin/OzMain/custom.bmk"},
        // Only the root's board folder is hidden.
        {u"\\NAND Flash\\.BOARD", "NAND Flash/.board"},
        {u"\\.board", std::nullopt},
        {u"\\.Board\\registry", std::nullopt},
        {u"\\NAND Flash\\..\\.board\\registry", std::nullopt},
        {u".board", std::nullopt},
        // A file used as a folder.
        {u"\\MotBody.dat\\x", std::nullopt},
        {u"\\MotBody.dat\\", std::nullopt},
        // Names the device cannot store: '/' is no separator there.
        {u"\\NAND Flash/skin", std::nullopt},
        {u"\\a*b", std::nullopt},
        {u"\\a:b", std::nullopt},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(ToUtf8(c.device));
        const auto mapped = HostPath(c.device);
        ASSERT_EQ(mapped.has_value(), c.host.has_value());
        if (c.host) {
            EXPECT_EQ(*mapped, c.host->empty() ? Root() : Root() / *c.host);
        }
    }
}

TEST_F(FilesPaths, NamesDifferingOnlyByCaseResolveTheSameWayEveryTime)
{
    MakeFile("Dup/readme.TXT", "lower");
    MakeFile("Dup/README.txt", "upper");
    // An exact spelling names its own entry; any other spelling the first in byte order.
    EXPECT_EQ(*HostPath(u"\\Dup\\readme.TXT"), Root() / "Dup/readme.TXT");
    EXPECT_EQ(*HostPath(u"\\Dup\\README.txt"), Root() / "Dup/README.txt");
    EXPECT_EQ(*HostPath(u"\\dup\\Readme.Txt"), Root() / "Dup/README.txt");
    EXPECT_EQ(*HostPath(u"\\DUP\\readme.txt"), Root() / "Dup/README.txt");
}

TEST_F(FilesPaths, RefusalsCarryTheDevicesErrors)
{
    struct ErrorCase {
        const char16_t* path;
        DWORD error;
    };
    const ErrorCase cases[] = {
        {u"\\NAND Flash/skin", ERROR_INVALID_NAME},
        {u"\\.board", ERROR_ACCESS_DENIED},
        {u"\\MotBody.dat\\x", ERROR_PATH_NOT_FOUND},
        {u"\\NAND Flash\\nothing.txt", ERROR_FILE_NOT_FOUND},
        {u"\\NAND Flash\\No Folder\\nothing.txt", ERROR_PATH_NOT_FOUND},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        SetLastError(0);
        EXPECT_EQ(GetFileAttributes(c.path), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(FilesPaths, FilesReachedThroughAnySpellingAreTheSameFile)
{
    Handle file(Open(u"\\NAND FLASH\\SOUND\\CLICKSOUND1.WAV", GENERIC_WRITE, 0, OPEN_EXISTING));
    ASSERT_TRUE(file.Valid()) << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.Get(), "RIFF", 4, &written, nullptr));
    file.Reset();
    EXPECT_EQ(ReadHost("NAND Flash/Sound/ClickSound1.wav"), "RIFF");
    EXPECT_FALSE(Exists("NAND FLASH"));
}
// Names looked up without regard to case in a folder left alone for a while, then changed on the
// Linux side: every change is seen by the very next lookup.
TEST_F(FilesPaths, ChangesToAFolderAreSeenAtOnceByCaseInsensitiveLookups)
{
    MakeFile("Cached/Old.txt", "old");
    MakeFile("Cached/Keep.txt", "keep");
    const auto mapsTo = [&](const char16_t* device) {
        const auto mapped = HostPath(device);
        return mapped ? mapped->lexically_relative(Root()).string() : std::string("refused");
    };
    // The folder's last change old enough for its names to be kept between lookups, then looked
    // into once so that they are.
    const auto leaveAlone = [&] {
        const auto last = [&] {
            struct stat st {};
            ::stat(Host("Cached").c_str(), &st);
            return std::max(std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec),
                            std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec));
        };
        while (std::chrono::system_clock::now().time_since_epoch() - last() < std::chrono::milliseconds(200))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(mapsTo(u"\\Cached\\KEEP.TXT"), "Cached/Keep.txt");
    };

    leaveAlone();
    MakeFile("Cached/New.TXT", "new");
    EXPECT_EQ(mapsTo(u"\\Cached\\new.txt"), "Cached/New.TXT");

    leaveAlone();
    std::filesystem::rename(Host("Cached/Old.txt"), Host("Cached/Renamed.txt"));
    EXPECT_EQ(mapsTo(u"\\Cached\\RENAMED.txt"), "Cached/Renamed.txt");
    EXPECT_EQ(GetFileAttributes(u"\\Cached\\OLD.TXT"), INVALID_FILE_ATTRIBUTES);

    leaveAlone();
    std::filesystem::remove(Host("Cached/New.TXT"));
    SetLastError(0);
    EXPECT_EQ(GetFileAttributes(u"\\Cached\\NEW.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // A name differing only by case beside a kept one: the first in byte order still wins.
    leaveAlone();
    MakeFile("Cached/KEEP.txt", "upper");
    EXPECT_EQ(mapsTo(u"\\Cached\\keep.TXT"), "Cached/KEEP.txt");
}

}  // namespace
}  // namespace oz::kernel
