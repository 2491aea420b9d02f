// The photo viewer's rules without a window: files, pages, the picture view, the slide show,
// the storage keys and the folder scan.
#include <gtest/gtest.h>

#include <map>

#include "PhotoRules.h"

using namespace photo;

namespace {

// The type index finds an extension anywhere in the path, so the folder A.BMP makes a .jpg file
// type 0, while the listing check looks only at the ending. .ico gets a type (3) but is not
// listed, and .jpeg gets neither. CaptionOf drops the folder part and then the last four
// characters: "IMG_0001.JPG" gives "IMG_0001", "README" gives "RE", and the three-character "a.b"
// gives an empty caption.
TEST(PhotoFiles, TypeIndexSearchesTheWholePathAndTheFilterOnlyTheEnd)
{
    struct Case {
        std::u16string_view path;
        // Expected FileTypeIndex result; -1 where no type is found.
        int type;
        // Expected IsListedPicture result.
        bool listed;
    };
    const Case cases[] = {
        {u"\\SDMMC Card\\PHOTO\\a.bmp", 0, true},
        {u"\\SDMMC Card\\PHOTO\\X.JPG", 1, true},
        {u"\\SDMMC Card\\PHOTO\\x.Jpg", 1, true},
        {u"\\SDMMC Card\\PHOTO\\x.gif", 2, true},
        {u"\\SDMMC Card\\PHOTO\\x.ico", 3, false},
        {u"\\SDMMC Card\\PHOTO\\x.png", 4, true},
        {u"\\SDMMC Card\\PHOTO\\x.jpeg", -1, false},
        {u"\\SDMMC Card\\A.BMP\\x.jpg", 0, true},  // the folder's ".BMP" comes first
        {u"\\SDMMC Card\\PHOTO\\README", -1, false},
        {u".jp", -1, false},
    };
    for (const Case& c : cases) {
        // The message narrows each UTF-16 unit to a char, which reads correctly only for ASCII
        // paths like these.
        EXPECT_EQ(FileTypeIndex(c.path), c.type) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(IsListedPicture(c.path), c.listed) << std::string(c.path.begin(), c.path.end());
    }
    EXPECT_EQ(CaptionOf(u"\\SDMMC Card\\PHOTO\\IMG_0001.JPG"), u"IMG_0001");
    EXPECT_EQ(CaptionOf(u"\\SDMMC Card\\PHOTO\\README"), u"RE");
    EXPECT_EQ(CaptionOf(u"\\SDMMC Card\\a.b"), u"");
}

// Walks the page model through a sequence of steps on a list of `length`, checking the
// invariant after each one.
struct Step {
    // Label printed with any failing check of this step.
    const char* what;
    // The command under test; it takes the position the previous step left, and the list length.
    Position (*apply)(Position, int);
    // Expected page, first index of that page, and selected slot after the command.
    int page, start, slot;
    // Expected rebuild flag. In the table, moves to another page and slider releases on a list
    // longer than one page set it; moves inside a page and refused moves clear it.
    bool rebuild;
};

// These adapters give every command the signature of Step::apply, so the table can hold them as
// plain function pointers.
Position Next(Position p, int n) { return NextPage(p, n); }
Position Prev(Position p, int n) { return PreviousPage(p, n); }
// true moves the selection up, false moves it down.
Position Up(Position p, int n) { return MoveSelection(p, n, true); }
Position Down(Position p, int n) { return MoveSelection(p, n, false); }
// Slider releases at fixed positions on its 0 to 100 scale.
Position SliderAt46(Position p, int n) { return SliderReleased(p, n, 46); }
Position SliderAt100(Position p, int n) { return SliderReleased(p, n, 100); }
Position SliderAt0(Position p, int n) { return SliderReleased(p, n, 0); }

// Thirteen pictures at six per page give pages starting at 0, 6 and 12, and the last page holds
// one picture. Each row starts from the position the row before left, so the rows must stay in
// this order.
TEST(PhotoPages, ThirteenPicturesWalkedByEveryCommand)
{
    const int n = 13;
    EXPECT_EQ(PageCount(n), 3);
    EXPECT_EQ(SliderForPage(0, n), 0);
    EXPECT_EQ(SliderForPage(6, n), 46);
    // The last page's start maps to the slider's end, 100, not to twelve thirteenths of it.
    EXPECT_EQ(SliderForPage(12, n), 100);  // slot 0 filled, five empty slots

    const Step steps[] = {
        {"up on the first file does nothing", Up, 0, 0, 0, false},
        {"next page", Next, 1, 6, 0, true},
        {"next page", Next, 2, 12, 0, true},
        {"next page at the end does nothing", Next, 2, 12, 0, false},
        {"down on the last file does nothing", Down, 2, 12, 0, false},
        {"up from slot 0 goes to slot 5 of the page before", Up, 1, 6, 5, true},
        {"down from slot 5 goes to slot 0 of the next page", Down, 2, 12, 0, true},
        {"previous page", Prev, 1, 6, 0, true},
        {"down within the page", Down, 1, 6, 1, false},
        {"previous page selects slot 0", Prev, 0, 0, 0, true},
        {"previous page on page 0 does nothing", Prev, 0, 0, 0, false},
        {"slider at 46 names index 5: page 0 rebuilt", SliderAt46, 0, 0, 0, true},
        {"slider at 100 names index 12", SliderAt100, 2, 12, 0, true},
        {"slider at 0", SliderAt0, 0, 0, 0, true},
    };
    // Only slot is set before the walk. With a non-empty list, the walk starts from slot 0 of page
    // 0.
    Position p;
    p.slot = 0;
    for (const Step& step : steps) {
        p = step.apply(p, n);
        EXPECT_EQ(p.page, step.page) << step.what;
        EXPECT_EQ(p.start, step.start) << step.what;
        EXPECT_EQ(p.slot, step.slot) << step.what;
        EXPECT_EQ(p.rebuild, step.rebuild) << step.what;
        // After every command, the position must still be consistent with a list of n.
        EXPECT_TRUE(Holds(p, n)) << step.what;
    }
}

// With at most one page the slider cannot change pages. Any release, here at 80, keeps start at 0
// and asks for no rebuild.
TEST(PhotoPages, SixOrFewerPicturesOnlyResetTheSlider)
{
    for (int n : {0, 1, 6}) {
        Position p;
        // An empty list has no selection, written as slot -1; other lists start at slot 0.
        p.slot = n ? 0 : -1;
        const Position after = SliderReleased(p, n, 80);
        EXPECT_FALSE(after.rebuild) << n;
        EXPECT_EQ(after.start, 0) << n;
        EXPECT_TRUE(Holds(after, n)) << n;
    }
    // Six pictures put the slider at 0 for page 0, and five put it at 100, so a full single page
    // and a partial one place it at opposite ends.
    EXPECT_EQ(SliderForPage(0, 6), 0);
    EXPECT_EQ(SliderForPage(0, 5), 100);
}

// ShowIndex picks the page that holds the index, and the slot within it. Index 8 of 13 lands on
// page 1 (start 6), slot 2, and needs a rebuild.
TEST(PhotoPages, ShowIndexFindsThePageOfThePicture)
{
    Position p;
    p = ShowIndex(p, 13, 8);
    EXPECT_EQ(p, (Position{1, 6, 2, 0, true}));
    p = ShowIndex(p, 13, 10);  // the same page: only the selection
    // Index 10 is slot 4 of the same page. The fourth member then holds 2, the slot the call
    // before chose.
    EXPECT_EQ(p, (Position{1, 6, 4, 2, false}));
    // With no pictures the slot is -1, whatever index is asked for.
    EXPECT_EQ(ShowIndex(p, 0, 3).slot, -1);
}

TEST(PhotoView, FitTable)
{
    struct Case {
        int pw, ph, vw, vh;
        int x, y, w, h;
    };
    // For 1600x1200 into 640x400, the view-to-picture ratios are 0.4 across and 0.333 down. The
    // smaller ratio scales the picture to 533x400, centred at x = (640 - 533) / 2 = 53. Smaller
    // pictures are enlarged: 600x200 has 40 pixels of slack across and 200 down, so it is widened
    // to 640, its height becomes 213, and y is 93.
    const Case cases[] = {
        {1600, 1200, 640, 400, 53, 0, 533, 400},   // case 1, sx > sy
        {1200, 1600, 640, 400, 170, 0, 300, 400},  // case 1, sx > sy, portrait
        {2000, 800, 640, 400, 0, 72, 640, 256},    // case 1, sx <= sy
        {1000, 300, 640, 400, 0, 104, 640, 192},   // case 2: wider only
        {300, 1000, 640, 400, 260, 0, 120, 400},   // case 3: taller only
        {600, 200, 640, 400, 0, 93, 640, 213},     // case 4: less slack in width
        {320, 240, 640, 400, 53, 0, 533, 400},     // case 5: less slack in height
    };
    for (const Case& c : cases) {
        const View v = Fit(c.pw, c.ph, c.vw, c.vh);
        EXPECT_EQ(v.x, c.x) << c.pw << "x" << c.ph;
        EXPECT_EQ(v.y, c.y) << c.pw << "x" << c.ph;
        EXPECT_EQ(v.width, c.w) << c.pw << "x" << c.ph;
        EXPECT_EQ(v.height, c.h) << c.pw << "x" << c.ph;
        // Every fitted view here starts at zoom step 6.
        EXPECT_EQ(v.step, 6);
    }
    // A picture of zero width fits to zero width.
    EXPECT_EQ(Fit(0, 10, 640, 400).width, 0);
}

// ZoomOut raises the step by one and ZoomIn lowers it. From the fitted 6 there are six steps each
// way, ending at 12 and at 0, after which the call returns the view unchanged.
TEST(PhotoView, ZoomStepsAndPercentages)
{
    const View fitted = Fit(1600, 1200, 640, 400);
    // Adding 0.5 before the cast rounds to the nearest percent: 533 of 1600 is 33.3%, and one step
    // in gives 640 of 1600, 40%.
    EXPECT_EQ(static_cast<int>(ZoomPercent(fitted, 1600, 1200) + 0.5f), 33);
    EXPECT_EQ(static_cast<int>(ZoomPercent(ZoomIn(fitted, 640, 400), 1600, 1200) + 0.5f), 40);

    View out = fitted;
    int widthBefore = out.width;
    for (int i = 0; i < 6; ++i) {
        out = ZoomOut(out, 640, 400);
        EXPECT_LT(out.width, widthBefore);
        // Each step keeps the picture centred across the 640-wide view.
        EXPECT_EQ(out.x, 320 - out.width / 2);
        widthBefore = out.width;
    }
    EXPECT_EQ(ZoomOut(out, 640, 400), out);  // the seventh does nothing

    View in = fitted;
    for (int i = 0; i < 6; ++i) in = ZoomIn(in, 640, 400);
    EXPECT_EQ(in.step, 0);
    EXPECT_EQ(ZoomIn(in, 640, 400), in);

    // The width limits stop the size, not the step.
    View narrow = fitted;
    // At this width ZoomOut still counts the step, to 7, but keeps the size.
    narrow.width = 90;
    narrow.height = 60;
    const View counted = ZoomOut(narrow, 640, 400);
    EXPECT_EQ(counted.step, 7);
    EXPECT_EQ(counted.width, 90);
    View wide = fitted;
    // At this width ZoomIn likewise lowers the step, to 5, and keeps the size.
    wide.width = 4001;
    const View held = ZoomIn(wide, 640, 400);
    EXPECT_EQ(held.step, 5);
    EXPECT_EQ(held.width, 4001);
}

// A picture larger than the view along an axis may move only as far as keeps the view covered.
// With width 1000 in 640, x stays between -360 and 0, and every dx is clamped to that range.
TEST(PhotoView, PanNeverBringsAnEdgeInside)
{
    View v;
    v.width = 1000;
    v.height = 300;
    v.x = -100;
    v.y = 50;
    for (int dx : {-1000, -50, 0, 40, 200, 1000}) {
        const View moved = Pan(v, 640, 400, dx, 30);
        EXPECT_LE(moved.x, 0) << dx;
        EXPECT_GE(moved.x + moved.width, 640) << dx;
        EXPECT_EQ(moved.y, 50) << dx;  // not larger than the view in height: never moved
    }
    // Inside the range the move is exact: -100 - 30 = -130.
    EXPECT_EQ(Pan(v, 640, 400, -30, 0).x, -130);
    View small = Fit(320, 240, 640, 400);
    small.width = 300;
    small.height = 200;
    // A picture smaller than the view both ways does not pan at all.
    EXPECT_EQ(Pan(small, 640, 400, 50, 50), small);
}

// Turn swaps width and height and centres the result again. The taller side overhangs, so y is
// (400 - 533) / 2, which integer division makes -66.
TEST(PhotoView, TurnSwapsTheSizeAndTapBandsSplitTheView)
{
    View v;
    v.width = 533;
    v.height = 400;
    const View turned = Turn(v, 640, 400);
    EXPECT_EQ(turned.width, 400);
    EXPECT_EQ(turned.height, 533);
    EXPECT_EQ(turned.x, (640 - 400) / 2);
    EXPECT_EQ(turned.y, (400 - 533) / 2);

    // TapBand sorts an x position into three bands: up to 150 is Back, up to 650 is Middle, and
    // beyond that is On. With true the bounds move in to 200 and 600.
    EXPECT_EQ(TapBand(150, false), Tap::Back);
    EXPECT_EQ(TapBand(151, false), Tap::Middle);
    EXPECT_EQ(TapBand(650, false), Tap::Middle);
    EXPECT_EQ(TapBand(651, false), Tap::On);
    EXPECT_EQ(TapBand(200, true), Tap::Back);
    EXPECT_EQ(TapBand(201, true), Tap::Middle);
    EXPECT_EQ(TapBand(600, true), Tap::Middle);
    EXPECT_EQ(TapBand(601, true), Tap::On);
}

// NextSlide wraps past the last index to 0, also for a single picture. SlideInterval gives 1000 ms
// when its flag is false; otherwise it gives seconds × 1000, with a floor of 1000.
TEST(PhotoSlides, IndexWrapsAndTheIntervalHasAFloorAndNoOverflow)
{
    EXPECT_EQ(NextSlide(12, 13), 0);
    EXPECT_EQ(NextSlide(0, 1), 0);
    EXPECT_EQ(NextSlide(3, 13), 4);
    EXPECT_EQ(SlideInterval(false, 0), 1000u);
    EXPECT_EQ(SlideInterval(true, 0), 1000u);
    EXPECT_EQ(SlideInterval(true, 0xFFFFFFFF), 1000u);  // stored as -1
    EXPECT_EQ(SlideInterval(true, 1), 1000u);
    EXPECT_EQ(SlideInterval(true, 10), 10000u);
    // 5,000,000 s is 5,000,000,000 ms, beyond the int range, so the result is clamped to
    // 0x7FFFFFFF.
    EXPECT_EQ(SlideInterval(true, 5000000), 0x7FFFFFFFu);
    // TooSoon compares the tick difference with 400 ms: 1399 - 1000 = 399 is too soon, 400 is not.
    EXPECT_TRUE(TooSoon(1399, 1000));
    EXPECT_FALSE(TooSoon(1400, 1000));
    EXPECT_TRUE(TooSoon(5, 0xFFFFFF00));  // 261 ms, across the tick count's wrap
    // 0x200 - 0xFFFFFF00 wraps to 0x300, which is 768 ms and long enough.
    EXPECT_FALSE(TooSoon(0x200, 0xFFFFFF00));
}

// Each photo folder follows only its own medium's events. The card folder answers codes 130 and
// 131, the disk folder 117 and 118, and each ignores the other pair and unrelated codes such as
// 38.
TEST(PhotoStorage, OnlyTheFolderMediumCounts)
{
    const std::u16string_view card = u"\\SDMMC Card\\PHOTO";
    const std::u16string_view disk = u"\\이동식디스크\\PHOTO";
    const std::u16string_view flash = u"\\NAND Flash\\PHOTO";  // outside the disk: the card's
    EXPECT_EQ(StorageEvent(card, 130), Medium::In);
    EXPECT_EQ(StorageEvent(card, 131), Medium::Out);
    EXPECT_EQ(StorageEvent(card, 117), Medium::None);
    EXPECT_EQ(StorageEvent(card, 118), Medium::None);
    EXPECT_EQ(StorageEvent(disk, 117), Medium::In);
    EXPECT_EQ(StorageEvent(disk, 118), Medium::Out);
    EXPECT_EQ(StorageEvent(disk, 130), Medium::None);
    EXPECT_EQ(StorageEvent(disk, 131), Medium::None);
    EXPECT_EQ(StorageEvent(flash, 131), Medium::Out);
    EXPECT_EQ(StorageEvent(card, 38), Medium::None);
}

// A folder tree in memory; a folder listing itself makes a link loop.
struct Tree {
    // The listing for each folder path; paths missing from the map list as empty.
    std::map<std::u16string, std::vector<FolderEntry>> folders;
    // Number of listings the scan asked for.
    int listed = 0;
    // The scan calls this with a folder path; it returns a copy of that folder's entries.
    std::vector<FolderEntry> operator()(const std::u16string& folder)
    {
        ++listed;
        const auto found = folders.find(folder);
        return found == folders.end() ? std::vector<FolderEntry>{} : found->second;
    }
};

// Entries with attribute 0x10 are folders and are scanned where they appear, so the files of m, n
// and o come between a.jpg and z.PNG. x.jpeg has no type and t.jpg, marked 0x100, is left out;
// files marked 0 and 0x21 count.
TEST(PhotoScan, FilesInFinderOrderWithSubFoldersWhereTheyAreMet)
{
    Tree tree;
    tree.folders[u"\\P"] = {{u"a.jpg", 0x20}, {u"m", 0x10}, {u"x.jpeg", 0x20}, {u"t.jpg", 0x100}, {u"z.PNG", 0x20}};
    tree.folders[u"\\P\\m"] = {{u"b.gif", 0}, {u"n", 0x10}, {u"x.ico", 0}};
    tree.folders[u"\\P\\m\\n"] = {{u"c.bmp", 0x21}, {u"o", 0x10}};
    tree.folders[u"\\P\\m\\n\\o"] = {{u"d.Jpg", 0}};
    // std::ref hands the scan this tree itself, so the listing count lands here and not in a copy.
    const ScanResult result = ScanPictures(u"\\P", std::ref(tree));
    const std::vector<std::u16string> expected = {u"\\P\\a.jpg", u"\\P\\m\\b.gif", u"\\P\\m\\n\\c.bmp",
                                                  u"\\P\\m\\n\\o\\d.Jpg", u"\\P\\z.PNG"};
    EXPECT_EQ(result.files, expected);
    EXPECT_FALSE(result.cut);
    // A root with no map entry lists nothing and yields no files.
    EXPECT_EQ(ScanPictures(u"\\", std::ref(tree)).files.size(), 0u);
}

// At the root, NAND Flash and WINDOWS are passed over, and so is Windows inside the card, leaving
// c.jpg and r.jpg. The card's file comes first because its folder is met before r.jpg.
TEST(PhotoScan, TheUnitsOwnFoldersAreNoPhotoFolders)
{
    Tree tree;
    tree.folders[u"\\"] = {{u"NAND Flash", 0x10}, {u"WINDOWS", 0x10}, {u"SDMMC Card", 0x10}, {u"r.jpg", 0x20}};
    tree.folders[u"\\NAND Flash"] = {{u"skin.bmp", 0x20}};
    tree.folders[u"\\WINDOWS"] = {{u"w.jpg", 0x20}};
    tree.folders[u"\\SDMMC Card"] = {{u"Windows", 0x10}, {u"c.jpg", 0x20}};
    tree.folders[u"\\SDMMC Card\\Windows"] = {{u"x.jpg", 0x20}};
    tree.folders[u"\\NAND Flash\\PHOTO"] = {{u"n.jpg", 0x20}};
    EXPECT_EQ(ScanPictures(u"\\", std::ref(tree)).files,
              (std::vector<std::u16string>{u"\\SDMMC Card\\c.jpg", u"\\r.jpg"}));
    // A folder the user chose is scanned wherever it lies.
    EXPECT_EQ(ScanPictures(u"\\NAND Flash\\PHOTO", std::ref(tree)).files,
              (std::vector<std::u16string>{u"\\NAND Flash\\PHOTO\\n.jpg"}));
}

// Every listing returns a.jpg and a folder named loop, so each level adds one longer path. The
// scan must stop with cut set, keep what it found, and give no path longer than kMaxPath.
TEST(PhotoScan, ALinkLoopEndsAndKeepsWhatWasFound)
{
    // "loop" leads back into the folder itself, as a link to its parent would.
    struct Loop {
        int listed = 0;
        std::vector<FolderEntry> operator()(const std::u16string&)
        {
            ++listed;
            return {{u"a.jpg", 0}, {u"loop", 0x10}};
        }
    } loop;
    const ScanResult result = ScanPictures(u"\\SDMMC Card\\PHOTO", std::ref(loop));
    EXPECT_TRUE(result.cut);
    ASSERT_FALSE(result.files.empty());
    EXPECT_EQ(result.files.front(), u"\\SDMMC Card\\PHOTO\\a.jpg");
    for (const auto& file : result.files) EXPECT_LE(file.size(), kMaxPath);

    // A wide loop is stopped by the entry cap before the path limit.
    struct Wide {
        std::vector<FolderEntry> operator()(const std::u16string&)
        {
            // Fifty sub-folders per folder make the tree grow wide rather than deep, so the entry
            // cap, 1000 here, ends the scan before paths reach kMaxPath.
            std::vector<FolderEntry> entries(50, FolderEntry{u"d", 0x10});
            entries.push_back({u"p.jpg", 0});
            return entries;
        }
    } wide;
    const ScanResult capped = ScanPictures(u"\\X", std::ref(wide), 1000);
    EXPECT_TRUE(capped.cut);
}

}  // namespace
