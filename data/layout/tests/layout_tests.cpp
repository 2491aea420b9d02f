// Laying the build's files into a root a user already keeps files in: the user's files (the
// cards, the board's store, files they changed or put where the build ships) are never touched,
// and the build's own files end up present and current, however often it runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "layout.h"

namespace fs = std::filesystem;
using namespace oz::layout;

namespace {

class Scratch {
public:
    // Makes a unique folder under the system temporary folder with mkdtemp and aborts the run if
    // that fails. The destructor removes the whole tree and ignores any errors.
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "layout-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_path = pattern;
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // The class is not copyable, so only one object ever removes the folder.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

void Put(const fs::path& file, const std::string& text)
{
    // Creates the parent folders, then replaces any existing content with the bytes as given.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string Get(const fs::path& file)
{
    // A missing or empty file gives an empty string.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(Layout, KeepsTheUsersFilesAndUpdatesItsOwn)
{
    Scratch s;
    const fs::path root = s.path() / "root";
    // What a user keeps: the cards' files, the board's store, files of their own in the flash
    // (in a folder they spelled otherwise), and their own picture where the build ships one.
    const std::map<std::string, std::string> users = {
        {"SDMMC Card/MUSIC/song.mp3", "song"},
        {"이동식디스크/사진/a.jpg", "photo"},
        {".board/settings", "Volume=7"},
        {"NAND FLASH/memo.txt", "memo"},
        {"NAND FLASH/skin/Common/own.bmp", "the user's own"},
    };
    // These files are laid before any build runs, so none of them has an entry in .board/shipped.
    for (const auto& [path, text] : users) Put(root / path, text);

    const fs::path v1 = s.path() / "v1";
    Put(v1 / "skin/Common/a.bmp", "a1");
    Put(v1 / "skin/Common/b.bmp", "b1");
    Put(v1 / "skin/Common/own.bmp", "shipped own");
    Put(v1 / "Sound/click.wav", "click");
    Put(v1 / "OzDMB.exe", "program");
    fs::permissions(v1 / "OzDMB.exe", fs::perms::owner_all);
    const std::vector<Piece> first = {{"NAND Flash/skin", v1 / "skin"},
                                      {"NAND Flash/Sound", v1 / "Sound"},
                                      {"NAND Flash/OzDMB.exe", v1 / "OzDMB.exe"}};
    // Four files are copied: a.bmp, b.bmp, click.wav and OzDMB.exe. own.bmp already holds other
    // bytes and has no record of being laid, so it is kept. Every DEST resolves into the existing
    // "NAND FLASH".
    const Report laid = LayOut(first, root);
    EXPECT_EQ(laid.copied.size(), 4u);
    EXPECT_EQ(laid.kept, std::vector<std::string>{"NAND Flash/skin/Common/own.bmp"});
    EXPECT_FALSE(fs::exists(root / "NAND Flash")) << "a second flash folder beside the user's \"NAND FLASH\"";
    EXPECT_EQ(Get(root / "NAND FLASH/skin/Common/a.bmp"), "a1");
    EXPECT_EQ(Get(root / "NAND FLASH/Sound/click.wav"), "click");
    // Checks that the copy keeps the owner's execute bit given by owner_all.
    EXPECT_NE(fs::status(root / "NAND FLASH/OzDMB.exe").permissions() & fs::perms::owner_exec, fs::perms::none);

    // Laid again unchanged: nothing to do.
    const Report again = LayOut(first, root);
    // Every target already hashes to what is shipped, so nothing is copied. The record lists the
    // same files, so nothing is removed.
    EXPECT_TRUE(again.copied.empty());
    EXPECT_TRUE(again.removed.empty());

    // The user edits a shipped picture; the next build changes both pictures, drops the sound
    // and adds a picture.
    Put(root / "NAND FLASH/skin/Common/b.bmp", "b edited");
    const fs::path v2 = s.path() / "v2";
    Put(v2 / "skin/Common/a.bmp", "a2");
    Put(v2 / "skin/Common/b.bmp", "b2");
    Put(v2 / "skin/Common/own.bmp", "shipped own 2");
    Put(v2 / "skin/Common/c.bmp", "c2");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // On the first run, a.bmp still matches its recorded hash and is replaced, and c.bmp is
        // new. b.bmp and own.bmp differ from both the record and the build, so they stay.
        // click.wav is no longer shipped but unchanged, so it is removed. The second run finds
        // everything current. Copies are listed in lower-case DEST order.
        const Report r = LayOut({{"NAND Flash/skin", v2 / "skin"}, {"NAND Flash/OzDMB.exe", v1 / "OzDMB.exe"}}, root);
        using Dests = std::vector<std::string>;
        EXPECT_EQ(r.copied,
                  (run == 0 ? Dests{"NAND Flash/skin/Common/a.bmp", "NAND Flash/skin/Common/c.bmp"} : Dests{}));
        EXPECT_EQ(r.removed, (run == 0 ? Dests{"NAND Flash/Sound/click.wav"} : Dests{}));
        EXPECT_EQ(Get(root / "NAND FLASH/skin/Common/a.bmp"), "a2");
        EXPECT_EQ(Get(root / "NAND FLASH/skin/Common/c.bmp"), "c2");
        EXPECT_EQ(Get(root / "NAND FLASH/skin/Common/b.bmp"), "b edited");
        EXPECT_FALSE(fs::exists(root / "NAND FLASH/Sound/click.wav"));
        // Each run must leave every user file unchanged, byte for byte.
        for (const auto& [path, text] : users) EXPECT_EQ(Get(root / path), text) << path;
    }
}

TEST(Layout, RefusesManifestsThatReachTheUsersData)
{
    Scratch s;
    Put(s.path() / "file", "x");
    const std::string source = (s.path() / "file").string();
    const std::pair<const char*, std::string> cases[] = {
        {"the card", "sdmmc CARD/x\t" + source},
        {"the card's navigation folder itself", "SDMMC Card/Rivor\t" + source},
        {"a card folder beside the navigation program's", "SDMMC Card/RivorMaps/x\t" + source},
        {"the card's demo books folder itself", "SDMMC Card/Books\t" + source},
        {"the card's sample memo folder itself", "SDMMC Card/Memo\t" + source},
        {"the disk", "이동식디스크/x\t" + source},
        {"the disk's sample folder itself", "이동식디스크/자료\t" + source},
        {"a disk folder beside the samples", "이동식디스크/자료실/x\t" + source},
        {"the board's folder", ".board/settings\t" + source},
        {"the board's air folder itself", ".board/air\t" + source},
        {"beside the board's air", ".board/airs/x\t" + source},
        {"above the root", "NAND Flash/../../x\t" + source},
        {"absolute", "/etc/x\t" + source},
        {"no source", "NAND Flash/x"},
    };
    for (const auto& [what, line] : cases) {
        SCOPED_TRACE(what);
        Put(s.path() / "manifest", "NAND Flash/ok\t" + source + "\n" + line + "\n");
        try {
            ReadManifest(s.path() / "manifest");
            ADD_FAILURE() << "accepted";
        } catch (const LayoutError& e) {
            // Each error names the manifest path followed by ":" and the line number.
            EXPECT_NE(std::string(e.what()).find("manifest:2"), std::string::npos) << e.what();
        }
    }
    // A source that is neither a file nor a folder makes LayOut throw.
    EXPECT_THROW(LayOut({{"NAND Flash/x", s.path() / "missing"}}, s.path() / "root"), LayoutError);
    // Both lines are accepted: the board's folder names match without regard to case, and single
    // files below the disk's sample folder are allowed.
    Put(s.path() / "manifest", ".Board/Air/air.txt\t" + source + "\n이동식디스크/자료/a.mp3\t" + source + "\n");
    EXPECT_EQ(ReadManifest(s.path() / "manifest").size(), 2u);
}

TEST(Layout, MakesAShippedFolderThatHoldsNothing)
{
    Scratch s;
    const fs::path root = s.path() / "root";
    fs::create_directories(root / "WINDOWS");
    fs::create_directories(s.path() / "empty");
    // An empty source folder still makes its DEST, inside the existing "WINDOWS" rather than a new
    // "Windows", and copies nothing.
    const Report r = LayOut({{"Windows/TPEGDATA", s.path() / "empty"}}, root);
    EXPECT_TRUE(r.copied.empty());
    EXPECT_TRUE(fs::is_directory(root / "WINDOWS/TPEGDATA"));
    EXPECT_FALSE(fs::exists(root / "Windows"));
}

// The navigation program lives on the SD card, where the unit keeps it; the card's other
// files stay the user's.
TEST(Layout, ShipsTheNavigationProgramOntoTheCardBesideTheUsersFiles)
{
    Scratch s;
    const fs::path root = s.path() / "root";
    Put(root / "sdmmc card/MUSIC/song.mp3", "song");
    Put(root / "sdmmc card/Rivor/maps.dat", "the user's maps");
    Put(s.path() / "Rivor", "navigation");
    // Rivor.exe lies below the card's navigation folder, so CheckDest lets it pass.
    Put(s.path() / "manifest", "SDMMC Card/Rivor/Rivor.exe\t" + (s.path() / "Rivor").string() + "\n");
    const Report laid = LayOut(ReadManifest(s.path() / "manifest"), root);
    EXPECT_EQ(laid.copied, std::vector<std::string>{"SDMMC Card/Rivor/Rivor.exe"});
    EXPECT_EQ(Get(root / "sdmmc card/Rivor/Rivor.exe"), "navigation");
    // The user's map file in that same folder is not in the manifest, so it stays.
    EXPECT_EQ(Get(root / "sdmmc card/Rivor/maps.dat"), "the user's maps");
    EXPECT_EQ(Get(root / "sdmmc card/MUSIC/song.mp3"), "song");
}
