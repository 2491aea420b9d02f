// The generator on small descriptions: template lines the unit reads back as meant, the drawing
// rules that keep magenta out of what is seen, the region encoding, and a clear error naming
// the line for every kind of faulty description.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <span>

#include "canvas.h"
#include "description.h"
#include "files.h"
#include "generator.h"
#include "oz/gdi/jpeg_decoder.h"
#include "painter.h"
#include "readers.h"
#include "skin_template.h"

using namespace oz::skins;
using namespace skins_test;

namespace {

const char* const kHead = "folder Test\ncolour panel #202830\n";

// The text is named "test.skin", so every DescriptionError it raises should begin with that name
// and a line number counted from the head.
FileSet Build(const std::string& body)
{
    const std::string text = std::string(kHead) + body;
    return BuildSkin(ParseDescriptionText(text, "test.skin", OZ_SKINS_SOURCE_DIR));
}

// files.at throws if the generator wrote no file at that path; a parse failure is recorded without
// stopping and yields an empty Template, so the caller's size check then stops the test.
Template TemplateOf(const FileSet& files, const std::string& path)
{
    std::string error;
    std::optional<Template> t = ParseTemplate(files.at(path), error);
    EXPECT_TRUE(t.has_value()) << error;
    return t.value_or(Template{});
}

// The tests below expect pixels no step touched to read as kKey, so the canvas shows exactly what
// the steps cover.
Canvas Paint(int w, int h, const std::string& steps)
{
    const Description d = ParseDescriptionText(
        std::string(kHead) + "picture a.bmp " + std::to_string(w) + " " + std::to_string(h) + " keyed\n" + steps,
        "test.skin", ".");
    Canvas canvas(w, h);
    Painter(d, canvas).Run(d.pictures.at(0).steps);
    return canvas;
}

}  // namespace

// Worked through: button 7 at x 10, y 5, size 40 x 20 is written as 10,5,50,25 (right and bottom,
// not size), its id comes after the title, #FF8001 becomes 255,128,1, and ':', ';', ',' and the
// newline in the title become escape words.
TEST(SkinsGenerator, ButtonLineReadsBackAsWritten)
{
    const FileSet files = Build(
        "picture n.bmp 40 20 keyed\n  round 0 0 40 20 6 panel\n"
        "picture bg.bmp 100 50\n  fill panel\n"
        "template t.TPL\n"
        "  paper 100 50 #102030 back=bg.bmp\n"
        "  button 7 10 5 40 20 normal=n.bmp title=\"a:b;c,d\\ne\" colour=#FF8001 lucid=1\n"
        "  custom 10000 0 30 100 20 type=3\n");
    // The folder from kHead prefixes the path, and the name keeps the case it was given.
    const Template t = TemplateOf(files, "Test/t.TPL");
    ASSERT_EQ(t.lines.size(), 3u);
    EXPECT_EQ(Narrow(t.rawLines[0]), "paper:100,50,16,32,48,bg.bmp,0,\\NAND Flash\\skin\\Test\\,;");
    EXPECT_EQ(Narrow(t.rawLines[1]),
              "button:10,5,50,25,a\\colonb\\semicolonc\\commad\\newlinee,,0,7,255,128,1,n.bmp,,,1,;");
    EXPECT_EQ(Narrow(t.rawLines[2]), "custom:0,30,100,50,,,0,10000,3;");
    // Field 4 of a button line is its title; the description's newline unescapes to CR LF.
    EXPECT_EQ(UnescapeTitle(t.lines[1].fields[4]), u"a:b;c,d\r\ne");
}

// Titles that hold an escape word themselves would come back changed: refused.
TEST(SkinsGenerator, EscapesRoundTripOrAreRefused)
{
    // Includes a lone backslash and backslash-letter texts, which must also survive the escaping.
    for (const std::u16string text : {u"", u"plain", u"a:b", u"x;y,z", u"1\r\n2", u"\\", u"\\c", u"::;;,,"})
        EXPECT_EQ(UnescapeTitle(EscapeTitle(text)), text);
    // The description itself spells out "\colon", which would unescape to ':' rather than come
    // back as written.
    EXPECT_THROW(Build("picture bg.bmp 10 10\n fill panel\ntemplate t.tpl\n paper 10 10 panel\n"
                       " button 1 0 0 5 5 title=\"a\\colonb\"\n"),
                 DescriptionError);
}

// Shapes on magenta: without a matte their edges are hard (never a blend with magenta); with a
// matte they blend with the colour the picture will lie on.
TEST(SkinsGenerator, EdgesOverTheKeyAreHardOrMatted)
{
    // A radius of 7.3 leaves edge pixels partly covered, so anti-aliasing would show there if it
    // were applied.
    const Canvas hard = Paint(20, 20, "disc 10 10 7.3 #00FF00\n");
    const Canvas soft = Paint(20, 20, "matte #000000\ndisc 10 10 7.3 #00FF00\n");
    int blended = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            EXPECT_TRUE(hard.At(x, y) == kKey || hard.At(x, y) == 0x00FF00) << x << "," << y;
            const Rgb s = soft.At(x, y);
            // Blending green with the black matte leaves red and blue at zero, so any red or blue
            // in a pixel that is not kKey can only come from magenta.
            EXPECT_TRUE(s == kKey || (s & 0xFF00FF) == 0) << "a mix with magenta at " << x << "," << y;
            blended += s != kKey && s != 0x00FF00;
        }
    // Without this, a matte that drew hard edges would also pass the loop.
    EXPECT_GT(blended, 0);
    // Cutting with the key is never blended either.
    const Canvas cut = Paint(20, 20, "fill #303030\ndisc 10 10 7.3 key\n");
    for (Rgb p : cut.Pixels()) EXPECT_TRUE(p == kKey || p == 0x303030);
}

// Rows with the same runs share one band; every band lists its runs left to right.
TEST(SkinsGenerator, RegionBandsFollowThePicture)
{
    // Rows 1 and 2 have runs [0,2) and [3,6); row 3 is then completed to [0,6); rows 0 and 4 stay
    // key and give no rectangles.
    Canvas c(6, 5);
    for (int y = 1; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            if (x != 2) c.Set(x, y, 0x101010);
    c.Set(2, 3, 0x101010);
    std::string error;
    const std::optional<Region> r = ParseRegion(EncodeRegion(c), error);
    ASSERT_TRUE(r.has_value()) << error;
    ASSERT_EQ(r->rects.size(), 3u);
    // Rows 1 and 2 merge into one band from top 1 to bottom 3 holding two rects; row 3 is its own
    // band.
    const std::vector<std::array<int, 4>> expected = {{0, 1, 2, 3}, {3, 1, 6, 3}, {0, 3, 6, 4}};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ((std::array<int, 4>{r->rects[i].left, r->rects[i].top, r->rects[i].right, r->rects[i].bottom}),
                  expected[i]);
    EXPECT_EQ(r->bound.right, 6);
    EXPECT_EQ(r->bound.bottom, 4);

    // A canvas left entirely as key must still encode to a valid region, one with no rectangles.
    const std::optional<Region> none = ParseRegion(EncodeRegion(Canvas(4, 4)), error);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->rects.empty());
}

// A .jpg picture, read back by the platform's own decoder, shows what the same steps draw into a
// .bmp within JPEG's error, at every pixel and on the whole.
TEST(SkinsGenerator, JpegPictureReadsBackAsDrawn)
{
    const std::string steps =
        " vgrad 0 0 120 80 #103050 #E0F0FF\n round 10 10 60 30 8 #F04020\n ring 90 50 20 4 #20C040\n"
        " line 5 75 115 45 2 #FFFFFF\n text 10 45 70 24 #000000 \"확인\" size=18\n";
    // The same steps go to a .bmp for reference and to a .JPG in a subfolder; the backslash in the
    // picture name becomes '/' in the file set's path.
    const FileSet files = Build("picture p.bmp 120 80\n" + steps + "picture img\\p.JPG 120 80\n" + steps);
    std::string error;
    const std::optional<Bmp> drawn = ParseBmp(files.at("Test/p.bmp"), error);
    ASSERT_TRUE(drawn.has_value()) << error;

    const std::vector<uint8_t>& jpeg = files.at("Test/img/p.JPG");
    // The decoder reads the bytes in place from the file set.
    const auto decoder = oz::gdi::JpegDecoder::Open(std::as_bytes(std::span(jpeg)));
    ASSERT_TRUE(decoder);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(decoder->ReadHeader(width, height));
    ASSERT_EQ(width, 120);
    ASSERT_EQ(height, 80);
    // Rgb24 gives bytes in R, G, B order, which is why channel 0 is matched against bits 16..23 of
    // the 0xRRGGBB value below.
    decoder->SetOutput(oz::gdi::JpegOutput::Rgb24);
    std::vector<std::byte> rgb(120 * 80 * 3);
    ASSERT_TRUE(decoder->Decode(rgb, 120, 80));
    long total = 0;
    int worst = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                const int want = static_cast<int>(drawn->At(x, y) >> (16 - 8 * channel) & 0xFF);
                const int got = std::to_integer<int>(rgb[static_cast<std::size_t>((y * 120 + x) * 3 + channel)]);
                total += std::abs(want - got);
                worst = std::max(worst, std::abs(want - got));
            }
    // At the generator's quality with full-resolution colour this picture comes back within 1.5
    // on average and 23 at worst; halved colour or quality 75 give about 3 and 60.
    EXPECT_LT(static_cast<double>(total) / (120 * 80 * 3), 2.0);
    // Both limits sit above the values measured at the generator's settings and below those of
    // halved colour or quality 75, so either setting would fail here.
    EXPECT_LE(worst, 32) << "a pixel far from what was drawn: colour subsampled or a low quality";
}

TEST(SkinsGenerator, FaultyDescriptionsNameTheirLine)
{
    struct Case {
        const char* what;
        // So a fault on a body's second line is reported as "test.skin:4:".
        const char* body;  // follows the two head lines, so its first line is line 3
        const char* message;
    };
    // Each message is matched as a substring, so only the distinctive part of the expected error
    // is given.
    const Case cases[] = {
        {"unknown step", "picture a.bmp 4 4\n  circle 1 1 1 panel\n", "test.skin:4:"},
        {"magenta left in an opaque picture", "picture a.bmp 4 4\n  disc 2 2 1 panel\n", "not declared keyed"},
        {"a colour the display keys", "picture a.bmp 4 4\n  fill #FC02FC\n", "take for magenta"},
        {"unclosed quote", "picture a.bmp 40 20\n  fill panel\n  text 0 0 40 20 panel \"ab\n", "not closed"},
        {"bad colour", "picture a.bmp 4 4\n  fill #12345\n", "#RRGGBB"},
        {"unknown colour", "picture a.bmp 4 4\n  fill teal\n", "unknown colour"},
        {"label wider than its box", "picture a.bmp 20 20\n  fill panel\n  text 0 0 20 20 #FFFFFF \"확인합니다\"\n",
         "pixels wide"},
        {"part using itself", "part p\n  use p\npicture a.bmp 4 4\n  use p\n", "16 deep"},
        {"step outside a picture", "rect 0 0 1 1 panel\n", "outside a picture"},
        {"keyed JPEG", "picture a.jpg 4 4 keyed\n  fill key\n", "cannot be keyed"},
        {"picture of another kind", "picture a.png 4 4\n  fill panel\n", ".bmp or .jpg"},
        {"picture made twice", "picture a.bmp 4 4\n fill panel\npicture A.BMP 4 4\n fill panel\n", "made twice"},
        {"paper not first", "template t.tpl\n  custom 1 0 0 5 5\n  paper 10 10 panel\n", "start with its paper"},
        {"control off the paper", "template t.tpl\n  paper 10 10 panel\n  custom 1 5 5 10 10\n", "not inside"},
        {"missing picture", "template t.tpl\n  paper 10 10 panel\n  button 1 0 0 5 5 normal=n.bmp\n", "not made"},
        {"button picture of another size",
         "picture n.bmp 6 5 keyed\n  fill key\ntemplate t.tpl\n  paper 10 10 panel\n  button 1 0 0 5 5 normal=n.bmp\n",
         "the control 5 x 5"},
        {"keyed picture drawn opaque",
         "picture n.bmp 5 5 keyed\n  fill key\ntemplate t.tpl\n  paper 10 10 panel\n  button 1 0 0 5 5 normal=n.bmp "
         "lucid=0\n",
         "drawn opaque"},
        {"region picture as a button picture",
         "picture bg.bmp 10 10 keyed\n  fill panel\ntemplate t.tpl\n  paper 10 10 panel region back=bg.bmp\n"
         "  button 1 0 0 10 10 normal=bg.bmp\n",
         "region file"},
        {"duplicate id", "template t.tpl\n  paper 10 10 panel\n  custom 1 0 0 5 5\n  custom 1 5 5 5 5\n", "used twice"},
        {"id beyond WM_COMMAND", "template t.tpl\n  paper 10 10 panel\n  button 70000 0 0 5 5\n", "0..65535"},
        {"background of another size",
         "picture bg.bmp 9 10\n  fill panel\ntemplate t.tpl\n  paper 10 10 panel back=bg.bmp\n", "the paper 10 x 10"},
        {"unknown option", "template t.tpl\n  paper 10 10 panel\n  custom 1 0 0 5 5 kind=2\n", "no option \"kind\""},
        {"not a number", "picture a.bmp 4 x\n", "no whole number"},
        {"picture name with a comma", "picture a,b.bmp 4 4\n", "','"},
        {"missing include", "include nowhere.skinc\n", "cannot read"},
        {"text box beyond reason", "picture a.bmp 4 4\n  fill panel\n  text 0 0 5000 10 panel \"a\"\n", "-4000..4000"},
        {"control size beyond reason", "template t.tpl\n  paper 10 10 panel\n  custom 1 2000000000 0 2000000000 5\n",
         "not inside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Build(c.body);
            // Reached only when Build returns normally; an exception of any other type leaves the
            // try and fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const DescriptionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // rfind at position 0 checks that the message starts with the file name, not just
            // contains it.
            EXPECT_EQ(std::string(e.what()).rfind("test.skin", 0), 0u) << e.what();
        }
    }
    // Without kHead there is no folder line, which is an error on its own.
    EXPECT_THROW(ParseDescriptionText("picture a.bmp 4 4\n", "test.skin", "."), DescriptionError) << "no folder";
    // Far-away geometry is drawn (clipped), not overflowed.
    EXPECT_NO_THROW(
        Build("picture a.bmp 4 4\n  fill panel\n  line -999999 0 999999 3 2 #FFFFFF\n"
              "  disc 999999 999999 999999 #FFFFFF\n  poly #FFFFFF -999999 -999999 999999 0 0 999999\n"));
}
