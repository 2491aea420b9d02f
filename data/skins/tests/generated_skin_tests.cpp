// The skins the build made (OZ_SKINS_DIR): every template in the unit's format with the
// controls the dialogs and the task bar rely on, pictures that are valid .bmp files of the
// sizes the templates and the drawing code use, magenta only where a picture is copied with
// the colour key, and region files that are exactly the opaque part of their pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "oz/base/utf.h"
#include "ozgdi.h"
#include "readers.h"
#include "scratch.h"

using namespace skins_test;
namespace fs = std::filesystem;

namespace {

const fs::path kSkins = OZ_SKINS_DIR;

constexpr uint32_t kMagenta = 0xFF00FF;

bool KeysIn565(uint32_t c)
{
    return ((c >> 19) & 0x1F) == 0x1F && ((c >> 10) & 0x3F) == 0 && ((c >> 3) & 0x1F) == 0x1F;
}

struct Rect {
    long left, top, right, bottom;
    bool Meets(const Rect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// One template as the unit would read it, with the program folder it lies in.
struct Skin {
    std::string folder;  // "OzUtil"
    std::string name;    // "critical.TPL"
    Template tpl;

    const TemplateLine& Paper() const { return tpl.lines.at(0); }
    long PaperNumber(std::size_t i) const { return Number(Paper().fields.at(i)).value_or(-1); }
    std::vector<const TemplateLine*> Controls(const std::u16string& head) const
    {
        std::vector<const TemplateLine*> out;
        for (std::size_t i = 1; i < tpl.lines.size(); ++i)
            if (tpl.lines[i].head == head) out.push_back(&tpl.lines[i]);
        return out;
    }
};

fs::path PictureFile(const std::string& folder, const std::u16string& name)
{
    std::string path = Narrow(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    return kSkins / folder / path;
}

Rect RectOf(const TemplateLine& line)
{
    return {Number(line.fields.at(0)).value_or(-1), Number(line.fields.at(1)).value_or(-1),
            Number(line.fields.at(2)).value_or(-1), Number(line.fields.at(3)).value_or(-1)};
}

long Id(const TemplateLine& line) { return Number(line.fields.at(7)).value_or(-1); }

Bmp LoadBmp(const fs::path& path)
{
    std::string error;
    std::optional<Bmp> bmp = ParseBmp(ReadBytes(path), error);
    EXPECT_TRUE(bmp.has_value()) << path << ": " << error;
    return bmp.value_or(Bmp{});
}

Skin LoadSkin(const std::string& folder, const std::string& name)
{
    std::string error;
    std::optional<Template> t = ParseTemplate(ReadBytes(kSkins / folder / name), error);
    EXPECT_TRUE(t.has_value()) << folder << "/" << name << ": " << error;
    Skin s{folder, name, t.value_or(Template{})};
    EXPECT_FALSE(s.tpl.lines.empty()) << name;
    if (s.tpl.lines.empty()) s.tpl.lines.push_back({u"", {}});
    return s;
}

std::vector<Skin> AllSkins()
{
    std::vector<Skin> skins;
    for (const fs::directory_entry& folder : fs::directory_iterator(kSkins)) {
        if (!folder.is_directory()) continue;
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
            std::string ext = file.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            if (ext == ".tpl")
                skins.push_back(LoadSkin(folder.path().filename().string(), file.path().filename().string()));
        }
    }
    return skins;
}

// How many of the pixels differ between two pictures of one size.
double Difference(const Bmp& a, const Bmp& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 0;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) differ += a.pixels[i] != b.pixels[i];
    return static_cast<double>(differ) / static_cast<double>(a.pixels.size());
}

const char* const kTaskBarIcons[] = {"spk_N_bt.bmp",     "spk_A_bt.bmp",     "fmt_N_bt.bmp",      "fmt_A_bt.bmp",
                                     "fmtspk_N_bt.bmp",  "fmtspk_A_bt.bmp",  "spk_NM_bt.bmp",     "spk_NA_bt.bmp",
                                     "fmt_MN_bt.bmp",    "fmt_MA_bt.bmp",    "fmtspk_MN_bt.bmp",  "fmtspk_MA_bt.bmp",
                                     "head_N_bt.bmp",    "head_A_bt.bmp",    "head_MN_bt.bmp",    "head_MA_bt.bmp",
                                     "headfmt_N_bt.bmp", "headfmt_A_bt.bmp", "headfmt_MN_bt.bmp", "headfmt_MA_bt.bmp"};

}  // namespace

TEST(SkinsGenerated, EveryTemplateIsInTheUnitsFormat)
{
    const std::set<std::string> expected = {
        "Common/taskbar.TPL",  "OzUtil/critical.TPL",         "OzUtil/warning.TPL",       "OzUtil/infomation.TPL",
        "OzUtil/question.TPL", "OzUtil/warning_nobutton.TPL", "OzUtil/info_nobutton.TPL", "OzUtil/progressive.TPL",
        "OzMain/OzMain.tpl",   "OzMain/OzExtra.tpl",          "OzMain/mode.TPL"};
    std::set<std::string> found;
    const std::map<std::u16string, std::size_t> fieldCounts = {
        {u"button", 16}, {u"custom", 9}, {u"slider", 12}, {u"listbox", 24}};
    for (const Skin& s : AllSkins()) {
        SCOPED_TRACE(s.folder + "/" + s.name);
        found.insert(s.folder + "/" + s.name);
        // Every line is a template line written whole: nothing for the reader to skip.
        ASSERT_EQ(s.tpl.lines.size(), s.tpl.rawLines.size());
        for (const std::u16string& raw : s.tpl.rawLines) EXPECT_EQ(raw.back(), u';') << Narrow(raw);

        const TemplateLine& paper = s.Paper();
        ASSERT_EQ(paper.head, u"paper");
        ASSERT_EQ(paper.fields.size(), 9u);
        const long width = s.PaperNumber(0), height = s.PaperNumber(1);
        EXPECT_TRUE(width > 0 && width <= 800 && height > 0 && height <= 480);
        for (std::size_t i : {2, 3, 4}) EXPECT_TRUE(s.PaperNumber(i) >= 0 && s.PaperNumber(i) <= 255);
        EXPECT_TRUE(s.PaperNumber(6) == 0 || s.PaperNumber(6) == 1);
        EXPECT_EQ(Narrow(paper.fields[7]), "\\NAND Flash\\skin\\" + s.folder + "\\");
        for (std::size_t i : {5, 8}) {
            if (paper.fields[i].empty()) continue;
            const Bmp back = LoadBmp(PictureFile(s.folder, paper.fields[i]));
            EXPECT_EQ(back.width, width);
            EXPECT_EQ(back.height, height);
        }

        for (std::size_t i = 1; i < s.tpl.lines.size(); ++i) {
            const TemplateLine& line = s.tpl.lines[i];
            SCOPED_TRACE(Narrow(s.tpl.rawLines[i]));
            ASSERT_TRUE(fieldCounts.count(line.head));
            ASSERT_EQ(line.fields.size(), fieldCounts.at(line.head));
            const Rect r = RectOf(line);
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width &&
                        r.bottom <= height);
            EXPECT_TRUE(Number(line.fields[6]).has_value());
            EXPECT_TRUE(Id(line) >= 0 && Id(line) <= 65535);
            if (line.head == u"button") {
                for (std::size_t f : {8, 9, 10, 14}) EXPECT_TRUE(Number(line.fields[f]).has_value());
                for (std::size_t f : {11, 12, 13, 15}) {
                    if (line.fields[f].empty()) continue;
                    const Bmp picture = LoadBmp(PictureFile(s.folder, line.fields[f]));
                    EXPECT_EQ(picture.width, r.right - r.left);
                    EXPECT_EQ(picture.height, r.bottom - r.top);
                }
            }
        }
    }
    for (const std::string& name : expected) EXPECT_TRUE(found.count(name)) << name << " is missing";
}

// Every kind of message box: the text area the box writes into, and exactly the answer buttons
// of its kind, placed where the text cannot run under them, on the opaque panel, with a
// pressed picture that differs plainly from the released one.
TEST(SkinsGenerated, MessageBoxTemplatesHoldTheTextAreaAndTheirButtons)
{
    struct Case {
        const char* file;
        std::set<long> buttons;
    };
    const Case cases[] = {{"critical.TPL", {10002}},        {"warning.TPL", {10002}},     {"infomation.TPL", {10002}},
                          {"question.TPL", {10002, 10003}}, {"warning_nobutton.TPL", {}}, {"info_nobutton.TPL", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Skin s = LoadSkin("OzUtil", c.file);
        ASSERT_EQ(s.Paper().fields.size(), 9u);
        EXPECT_EQ(s.PaperNumber(0), 379);
        EXPECT_EQ(s.PaperNumber(1), 394);
        EXPECT_EQ(s.PaperNumber(6), 1) << "the box is shaped by its region";
        const Bmp back = LoadBmp(PictureFile("OzUtil", s.Paper().fields[5]));
        ASSERT_EQ(back.width, 379);

        std::vector<Rect> text;
        for (const TemplateLine* line : s.Controls(u"custom"))
            if (Id(*line) == 10000) text.push_back(RectOf(*line));
        ASSERT_EQ(text.size(), 1u) << "one text area, custom control 10000";
        EXPECT_GE(text[0].right - text[0].left, 330) << "the callers' longest lines need the width";
        EXPECT_GE(text[0].bottom - text[0].top, 4 * 24) << "four lines of the box's 24-pixel font";

        std::set<long> ids;
        for (const TemplateLine* line : s.Controls(u"button")) {
            const Rect r = RectOf(*line);
            ids.insert(Id(*line));
            EXPECT_FALSE(r.Meets(text[0])) << "button " << Id(*line) << " lies under the text";
            EXPECT_GE(r.bottom - r.top, 48) << "a touch target a finger hits";
            for (long y = r.top; y < r.bottom; ++y)
                for (long x = r.left; x < r.right; ++x)
                    ASSERT_NE(back.At(static_cast<int>(x), static_cast<int>(y)), kMagenta)
                        << "button " << Id(*line) << " over a hole of the panel at " << x << "," << y;
            ASSERT_FALSE(line->fields[11].empty());
            ASSERT_FALSE(line->fields[12].empty());
            EXPECT_NE(Number(line->fields[14]).value_or(0), 0) << "keyed corners need a lucid button";
            const Bmp normal = LoadBmp(PictureFile("OzUtil", line->fields[11]));
            const Bmp pushed = LoadBmp(PictureFile("OzUtil", line->fields[12]));
            EXPECT_GT(Difference(normal, pushed), 0.5) << "the pressed state must read at a glance";
        }
        EXPECT_EQ(ids, c.buttons);
        for (const Rect& r : text)
            for (long y = r.top; y < r.bottom; ++y)
                for (long x = r.left; x < r.right; ++x)
                    ASSERT_NE(back.At(static_cast<int>(x), static_cast<int>(y)), kMagenta) << "text area over a hole";
    }
}

// The progress dialog draws up to 35 blocks at x = 10 + 9 i, y = 13 over its paper.
TEST(SkinsGenerated, ProgressBlocksFitTheProgressPaper)
{
    const Skin s = LoadSkin("OzUtil", "progressive.TPL");
    const Bmp block = LoadBmp(kSkins / "OzUtil/img/progressbt.bmp");
    ASSERT_GT(block.width, 0);
    EXPECT_LE(block.width, 9) << "blocks would overlap";
    EXPECT_LE(10 + 9 * 34 + block.width, s.PaperNumber(0));
    EXPECT_LE(13 + block.height, s.PaperNumber(1));
    const Bmp back = LoadBmp(PictureFile("OzUtil", s.Paper().fields[5]));
    ASSERT_EQ(back.width, s.PaperNumber(0));
    for (int i = 0; i < 35; ++i)
        for (int y = 13; y < 13 + block.height; ++y)
            for (int x = 10 + 9 * i; x < 10 + 9 * i + block.width; ++x)
                ASSERT_NE(back.At(x, y), kMagenta) << "block " << i << " over a hole at " << x << "," << y;
}

// The wait dialog is 99 x 99 and draws each frame opaque at 0, 0.
TEST(SkinsGenerated, WaitFramesFillTheWaitDialogAndMove)
{
    std::vector<Bmp> frames;
    for (int i = 1; i <= 9; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "OzUtil/img/wait/loading_40_%02d.bmp", i);
        frames.push_back(LoadBmp(kSkins / name));
        EXPECT_EQ(frames.back().width, 99) << name;
        EXPECT_EQ(frames.back().height, 99) << name;
    }
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_GT(Difference(frames[i], frames[(i + 1) % frames.size()]), 0.0) << "frame " << i + 1 << " to the next";
}

TEST(SkinsGenerated, TaskBarHasEveryRoutePictureAndTheDigits)
{
    const Skin s = LoadSkin("Common", "taskbar.TPL");
    EXPECT_EQ(s.PaperNumber(0), 165);
    EXPECT_EQ(s.PaperNumber(1), 42);
    for (std::size_t i = 0; i < std::size(kTaskBarIcons); i += 2) {
        SCOPED_TRACE(kTaskBarIcons[i]);
        const Bmp normal = LoadBmp(kSkins / "Common/img" / kTaskBarIcons[i]);
        const Bmp pressed = LoadBmp(kSkins / "Common/img" / kTaskBarIcons[i + 1]);
        EXPECT_EQ(normal.height, 42);
        EXPECT_LE(normal.width, 90) << "the icon would run under the volume figure";
        EXPECT_GT(Difference(normal, pressed), 0.2);
        EXPECT_TRUE(std::count(normal.pixels.begin(), normal.pixels.end(), kMagenta) > 0)
            << "the bar shows around the icon";
    }
    // Digit d is the 13 x 16 cell at x = 13 d: ten cells, each inked and each different.
    const Bmp digits = LoadBmp(kSkins / "Common/img/timedatenum.bmp");
    ASSERT_EQ(digits.width, 130);
    ASSERT_EQ(digits.height, 16);
    std::set<std::vector<uint32_t>> cells;
    for (int d = 0; d < 10; ++d) {
        std::vector<uint32_t> cell;
        for (int y = 0; y < 16; ++y)
            for (int x = 13 * d; x < 13 * d + 13; ++x) cell.push_back(digits.At(x, y));
        EXPECT_TRUE(std::any_of(cell.begin(), cell.end(), [](uint32_t p) { return p != kMagenta; })) << "digit " << d;
        cells.insert(cell);
    }
    EXPECT_EQ(cells.size(), 10u);
}

// Magenta is the colour key: it may appear only in pictures that are copied with the key, and
// no other colour may turn into it in the display's RGB565.
TEST(SkinsGenerated, MagentaOnlyWhereTransparencyIsMeant)
{
    std::set<fs::path> keyed;
    for (const char* icon : kTaskBarIcons) keyed.insert(kSkins / "Common/img" / icon);
    keyed.insert(kSkins / "Common/img/timedatenum.bmp");
    // The audio player draws its play-time glyphs and spectrum bar with the key.
    for (const char* picture : {"EQ_num.bmp", "EQ_colon.bmp", "EQ_slash.bmp", "EQ_bar.bmp"})
        keyed.insert(kSkins / "OzAudio/img" / picture);
    // The DMB status control draws its signal bars with magenta transparent.
    for (char n = '1'; n <= '5'; ++n) keyed.insert(kSkins / "OzDMB/img" / (std::string("antena_0") + n + ".bmp"));
    // The photo viewer draws its selection rings and file-type icons with the key.
    for (const char* picture :
         {"thumb_A.bmp", "thumb_N.bmp", "ico_bmp.bmp", "ico_jpg.bmp", "ico_gif.bmp", "ico_ico.bmp", "ico_png.bmp"})
        keyed.insert(kSkins / "OzPhoto/img" / picture);
    for (const Skin& s : AllSkins()) {
        // A slider's thumb is copied with the key over its track.
        for (const TemplateLine* line : s.Controls(u"slider"))
            if (!line->fields.at(9).empty()) keyed.insert(PictureFile(s.folder, line->fields[9]));
        if (s.PaperNumber(6) == 1 && !s.Paper().fields[5].empty())
            keyed.insert(PictureFile(s.folder, s.Paper().fields[5]));
        for (const TemplateLine* line : s.Controls(u"button"))
            if (Number(line->fields.at(14)).value_or(0) != 0)
                for (std::size_t f : {11, 12, 13, 15})
                    if (!line->fields[f].empty()) keyed.insert(PictureFile(s.folder, line->fields[f]));
    }
    int pictures = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kSkins)) {
        if (e.path().extension() != ".bmp") continue;
        ++pictures;
        SCOPED_TRACE(e.path().string());
        const Bmp bmp = LoadBmp(e.path());
        const bool mayKey = keyed.count(e.path()) != 0;
        for (uint32_t p : bmp.pixels) {
            if (p == kMagenta) {
                ASSERT_TRUE(mayKey) << "magenta in a picture drawn opaque";
            } else {
                ASSERT_FALSE(KeysIn565(p)) << std::hex << p << " becomes the key in RGB565";
            }
        }
    }
    EXPECT_GT(pictures, 0);
}

// A paper with its region flag set gives its window the region in "<background>.rgn": a valid
// region data block that covers exactly the background's pixels that are not magenta.
TEST(SkinsGenerated, RegionFilesAreTheOpaquePartOfTheirPictures)
{
    int regions = 0;
    for (const Skin& s : AllSkins()) {
        if (s.PaperNumber(6) != 1) continue;
        ++regions;
        SCOPED_TRACE(s.folder + "/" + s.name);
        const fs::path picture = PictureFile(s.folder, s.Paper().fields[5]);
        const Bmp back = LoadBmp(picture);
        const std::vector<uint8_t> bytes = ReadBytes(picture.string() + ".rgn");
        std::string error;
        const std::optional<Region> region = ParseRegion(bytes, error);
        ASSERT_TRUE(region.has_value()) << error;

        std::vector<int> covered(back.pixels.size(), 0);
        RegionRect bound{back.width, back.height, 0, 0};
        for (const RegionRect& r : region->rects) {
            ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= back.width &&
                        r.bottom <= back.height);
            bound = {std::min(bound.left, r.left), std::min(bound.top, r.top), std::max(bound.right, r.right),
                     std::max(bound.bottom, r.bottom)};
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) ++covered[static_cast<std::size_t>(y * back.width + x)];
        }
        EXPECT_EQ(std::tie(bound.left, bound.top, bound.right, bound.bottom),
                  std::tie(region->bound.left, region->bound.top, region->bound.right, region->bound.bottom));
        for (int y = 0; y < back.height; ++y)
            for (int x = 0; x < back.width; ++x)
                ASSERT_EQ(covered[static_cast<std::size_t>(y * back.width + x)], back.At(x, y) == kMagenta ? 0 : 1)
                    << "at " << x << "," << y;

        // The unit reads (count + 2) x 16 bytes of the file into a region.
        const uint32_t count = static_cast<uint32_t>(region->rects.size());
        HRGN rgn = ExtCreateRegion(nullptr, (count + 2) * 16, reinterpret_cast<const RGNDATA*>(bytes.data()));
        ASSERT_NE(rgn, nullptr);
        for (int y = 0; y < back.height; ++y)
            for (int x = 0; x < back.width; ++x)
                ASSERT_EQ(PtInRegion(rgn, x, y) != FALSE, back.At(x, y) != kMagenta) << "at " << x << "," << y;
        DeleteObject(rgn);
    }
    EXPECT_GT(regions, 0);
}

// The unit's own bitmap-file loader reads every picture as the file says, from a private unit
// root laid out the way tests of the dialogs lay it out. One case per skin folder: pixel by pixel
// through the drawing interface, all of them in one case came close to the per-test bound in the
// sanitizer build on two cores.
static std::vector<std::string> SkinFolders()
{
    std::vector<std::string> folders;
    for (const fs::directory_entry& e : fs::directory_iterator(kSkins))
        if (e.is_directory()) folders.push_back(e.path().filename().string());
    std::sort(folders.begin(), folders.end());
    return folders;
}

class SkinFolderLoad : public ::testing::TestWithParam<std::string> {};

TEST_P(SkinFolderLoad, TheUnitsLoaderReadsEveryPicture)
{
    const ScratchFolder scratch;
    const fs::path& root = scratch.path();
    const fs::path folder = kSkins / GetParam();
    fs::create_directories(root / "NAND Flash/skin");
    fs::copy(folder, root / "NAND Flash/skin" / GetParam(), fs::copy_options::recursive);
    ::setenv("OZ_UNIT_ROOT", root.c_str(), 1);

    int pictures = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        if (e.path().extension() != ".bmp") continue;
        ++pictures;
        const std::string relative = fs::relative(e.path(), kSkins).string();
        std::string device = "\\NAND FLASH\\SKIN\\" + relative;  // the file system ignores case
        std::replace(device.begin(), device.end(), '/', '\\');
        SCOPED_TRACE(device);
        const Bmp bmp = LoadBmp(e.path());
        const std::u16string path = oz::ToUtf16(device);
        HBITMAP loaded = SHLoadDIBitmap(path.c_str());
        ASSERT_NE(loaded, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, loaded);
        for (int y = 0; y < bmp.height; ++y)
            for (int x = 0; x < bmp.width; ++x) {
                const uint32_t p = bmp.At(x, y);
                const COLORREF expected = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
                ASSERT_EQ(GetPixel(dc, x, y), expected) << "at " << x << "," << y;
            }
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(loaded);
    }
    ::unsetenv("OZ_UNIT_ROOT");
    EXPECT_GT(pictures, 0);
}

INSTANTIATE_TEST_SUITE_P(SkinsGenerated, SkinFolderLoad, ::testing::ValuesIn(SkinFolders()),
                         [](const ::testing::TestParamInfo<std::string>& folder) { return folder.param; });
