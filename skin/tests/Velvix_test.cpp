// CVelvix reading templates from the unit's files and writing them back after a drag; the
// generated skins; the paper's region file.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SkinTestFiles.h"
#include "Velvix.h"

namespace fs = std::filesystem;

namespace {

using oz::test::Utf8;

// The CR LF lines of a template's text.
std::vector<CString> Lines(const std::u16string& text)
{
    // Splits text at each CR LF pair only, so a lone LF stays inside its line. A last piece with
    // no line end is still taken, and a trailing CR LF adds no empty line. Empty text gives no
    // lines. For example, "a\r\nb" gives "a", then start becomes 3, no pair is found, and "b" runs
    // to the end.
    std::vector<CString> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u"\r\n", start);
        if (end == std::u16string::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start).c_str());
        // Steps past both characters of the pair.
        start = end + 2;
    }
    return lines;
}

// A skin with its inside open to the tests, as a program's own skin class would have it.
class TestSkin : public CVelvix {
public:
    // Built with nullptr, unlike the host window that the second file passes to CVelvix.
    TestSkin() : CVelvix(nullptr) {}
    using CVelvix::LoadPaperRegion;
    using CVelvix::m_arrControls;
    using CVelvix::m_bModified;
    using CVelvix::m_bRegion;
    using CVelvix::m_nBackBlue;
    using CVelvix::m_nBackGreen;
    using CVelvix::m_nBackRed;
    using CVelvix::m_nHeight;
    using CVelvix::m_nWidth;
    using CVelvix::m_rgnPaper;
    using CVelvix::m_strBackName;
    using CVelvix::m_strFolder;
    using CVelvix::m_strPath;
    using CVelvix::m_strPressedName;

    CSkinButton& Button(int index) { return Control<CSkinButton>(index); }
    template <class Kind>
    Kind& Control(int index)
    {
        // dynamic_cast yields null when the control at index is of another class. Throwing makes
        // the test fail there instead of dereferencing null.
        auto* control = dynamic_cast<Kind*>(m_arrControls.GetAt(index));
        if (!control) throw std::runtime_error("another kind of control");
        return *control;
    }
};

class VelvixFiles : public ::testing::Test {
protected:
    // Writes the text into the unit's skin folder and returns the device-style path that Load and
    // SaveButtonPosition take.
    CString WriteTemplate(const std::string& name, const std::u16string& text)
    {
        oz::test::WriteText(m_skin / name, text);
        return DevicePath(name);
    }
    static CString DevicePath(const std::string& name) { return oz::test::SkinPath(name); }
    std::u16string ReadText(const std::string& name) const { return oz::test::ReadText(m_skin / name); }

    // Declared before m_skin, so it is constructed first and m_skin can be initialised from
    // m_root.Skin().
    oz::test::TempRoot m_root;
    fs::path m_skin = m_root.Skin();
};

TEST_F(VelvixFiles, LoadReadsEveryKindInOrderAndSkipsWhatItCannotRead)
{
    // Used twice. As the whole body of a button line it gives too few fields, so that line is
    // skipped. As a title it must be kept whole, which 114 checks.
    const std::u16string overlong(200000, u'x');
    // Of these lines, the BOM paper line, the comment, "Button:" (the head is case-sensitive), the
    // one-field button and "gauge" are all skipped. That leaves five controls, and the second
    // paper line.
    const CString path =
        WriteTemplate("t.tpl",
                      u"\xFEFFpaper:1,1,0,0,0,x;\r\n"  // a byte-order mark spoils the first line's head
                      u"paper:800,480,10,20,300,back.bmp,1,,pressed.bmp;\r\n"
                      u"button:0,0,100,50,Play,,0,1001,255,255,255,n.bmp,p.bmp,d.bmp,1,;\n"  // a lone LF ends a line
                      u"# designer's note: buttons first\r\n"
                      u"Button:0,0,1,1,,,0,9;\r\n"
                      u"button:" +
                          overlong +
                          u"\r\n"
                          u"button:0,0,1,1," +
                          overlong +
                          u",,0,1002;\r\n"
                          u"listbox:0,60,400,400,,,0,0,0,0,0,255,255,255,0,0,0,200,200,200,굴림,20,,;\r\n"
                          u"slider:0,410,400,440,,,0,0,track.bmp,thumb.bmp,0,10;\r\n"
                          u"gauge:1,2,3,4,,,0,5;\r\n"
                          u"custom:1,2,3,4,,,0,10000,0");  // the last line needs no line end
    TestSkin skin;
    ASSERT_TRUE(skin.Load(path));
    EXPECT_EQ(skin.m_strPath, path);
    EXPECT_EQ(skin.GetRect(), CRect(0, 0, 800, 480));
    EXPECT_EQ(skin.m_nWidth, 800);
    EXPECT_EQ(skin.m_nHeight, 480);
    // A blue of 300 is kept as written, not clamped.
    EXPECT_EQ((std::array{skin.m_nBackRed, skin.m_nBackGreen, skin.m_nBackBlue}), (std::array{10, 20, 300}));
    EXPECT_EQ(skin.m_strBackName, CString(u"back.bmp"));
    EXPECT_EQ(skin.m_bRegion, 1);
    // The paper line's folder field is empty, so the default folder is used.
    EXPECT_EQ(skin.m_strFolder, CString(SKIN_DEFAULT_FOLDER));
    EXPECT_EQ(skin.m_strPressedName, CString(u"pressed.bmp"));

    ASSERT_EQ(skin.m_arrControls.GetSize(), 5);
    EXPECT_EQ(skin.Button(0).GetID(), 1001u);
    EXPECT_EQ(skin.Button(0).GetRect(), CRect(0, 0, 100, 50));
    EXPECT_EQ(skin.Button(0).GetLucid(), 1);
    EXPECT_EQ(skin.Button(1).GetID(), 1002u);
    // The 200000-character field is taken as this button's title.
    EXPECT_EQ(skin.Button(1).GetTitle().GetLength(), 200000);
    EXPECT_EQ(skin.Control<CSkinListBox>(2).GetRect(), CRect(0, 60, 400, 400));
    EXPECT_EQ(skin.Control<CSkinSlider>(3).GetRect(), CRect(0, 410, 400, 440));
    EXPECT_EQ(skin.Control<CSkinCustom>(4).GetID(), 10000u);
}

TEST_F(VelvixFiles, MissingTemplateLeavesTheSkinEmpty)
{
    TestSkin skin;
    // A template that cannot be opened makes Load return false and leaves a zero rect and no
    // controls.
    EXPECT_FALSE(skin.Load(DevicePath("none.tpl")));
    EXPECT_EQ(skin.GetRect(), CRect(0, 0, 0, 0));
    EXPECT_EQ(skin.m_arrControls.GetSize(), 0);
}

TEST_F(VelvixFiles, SavingAfterADragRewritesButtonLinesOnly)
{
    // The template mixes spaces around the head and colon, an escaped colon in a title, a second
    // button with id 1, a non-button control and a line with no known head.
    const CString path = WriteTemplate("home.tpl",
                                       u"paper:800,480,0,0,0,back.bmp,0,\\NAND Flash\\skin\\,;\r\n"
                                       u"  button : 10,10,110,60,a\\colonb,,0,1,255,255,255,n.bmp,p.bmp,,1,mv.bmp;\r\n"
                                       u"button:200,10,300,60,Two,,0,2;\r\n"
                                       u"button:5,5,6,6,Dup,,0,1;\r\n"
                                       u" custom : 1,2,3,4,,,0,7,0;\r\n"
                                       u"no line at all\r\n");
    TestSkin skin;
    ASSERT_TRUE(skin.Load(path));

    // Nothing dragged: nothing written.
    skin.SaveButtonPosition(path);
    // m_bModified is still false, so SaveButtonPosition returns before making the work file.
    EXPECT_FALSE(fs::exists(m_skin / "home.tpl.tmp"));

    // GetRect returns a reference, so this moves the stored button.
    skin.Button(0).GetRect().left = 400;  // the first button of id 1 now stands elsewhere
    skin.Button(0).GetRect().right = 500;
    // Set by hand because no drag happens here.
    skin.m_bModified = true;
    skin.SaveButtonPosition(path);
    EXPECT_FALSE(skin.IsModified());
    EXPECT_TRUE(fs::exists(m_skin / "home.tpl.tmp"));  // the work file stays
    // Button lines are rebuilt with %f coordinates, and the missing trailing fields are filled in.
    // The "Dup" button shares id 1, so it takes the first id-1 button's new rect. Other lines lose
    // their surrounding spaces, unknown lines are copied as they stand, and every line ends in CR
    // LF.
    EXPECT_EQ(
        Utf8(CString(ReadText("home.tpl").c_str())),
        Utf8(u"paper:800,480,0,0,0,back.bmp,0,\\NAND Flash\\skin\\,;\r\n"
             u"button:400.000000,10.000000,500.000000,60.000000,a\\colonb,,0,1,255,255,255,n.bmp,p.bmp,,1,mv.bmp;\r\n"
             u"button:200.000000,10.000000,300.000000,60.000000,Two,,0,2,0,0,0,,,,0,;\r\n"
             u"button:400.000000,10.000000,500.000000,60.000000,Dup,,0,1,0,0,0,,,,0,;\r\n"
             u"custom:1,2,3,4,,,0,7,0;\r\n"
             u"no line at all\r\n"));

    // What was written reads back as the same skin.
    TestSkin again;
    ASSERT_TRUE(again.Load(path));
    // Three buttons and the custom control; the unknown line still adds nothing.
    ASSERT_EQ(again.m_arrControls.GetSize(), 4);
    EXPECT_EQ(again.Button(0).GetRect(), CRect(400, 10, 500, 60));
    // The escape written back as "\\colon" still reads as a colon.
    EXPECT_EQ(again.Button(0).GetTitle(), CString(u"a:b"));
    // Coordinates such as 200.000000 read back as whole numbers.
    EXPECT_EQ(again.Button(1).GetRect(), CRect(200, 10, 300, 60));
}

TEST_F(VelvixFiles, AFailedWriteLeavesTheTemplateAndTheFlag)
{
    const std::u16string text = u"paper:10,10,0,0,0,b;\r\nbutton:0,0,5,5,,,0,1;\r\n";
    const CString path = WriteTemplate("t.tpl", text);
    TestSkin skin;
    ASSERT_TRUE(skin.Load(path));
    skin.Button(0).GetRect().left = 3;
    skin.m_bModified = true;

    // The work file cannot be made: a folder has its name.
    fs::create_directories(m_skin / "t.tpl.tmp");
    skin.SaveButtonPosition(path);
    // The flag stays set after a failed save, so a later save can try again.
    EXPECT_TRUE(skin.IsModified());
    EXPECT_EQ(ReadText("t.tpl"), text);

    // The template itself is gone: nothing is made in its place.
    skin.SaveButtonPosition(DevicePath("gone.tpl"));
    EXPECT_TRUE(skin.IsModified());
    EXPECT_FALSE(fs::exists(m_skin / "gone.tpl"));
}

TEST_F(VelvixFiles, AnEmptyTemplateIsWrittenAsOneLineEnd)
{
    const CString path = WriteTemplate("empty.tpl", u"");
    TestSkin skin;
    // A template with no paper line still loads.
    ASSERT_TRUE(skin.Load(path));
    skin.m_bModified = true;
    skin.SaveButtonPosition(path);
    EXPECT_EQ(ReadText("empty.tpl"), u"\r\n");
}

TEST_F(VelvixFiles, RegionFileShapesThePaperOrLeavesItRectangular)
{
    // Builds region file bytes holding rects copies of one 10 by 10 rect, with count as the
    // header's declared rect count.
    auto region = [](uint32_t count, int rects) {
        return oz::test::RegionBytes(std::vector<RECT>(static_cast<size_t>(rects), RECT{0, 0, 10, 10}), count);
    };
    struct Case {
        const char* what;
        std::optional<std::string> file;  // nothing: no file
        int regionFlag;
        bool shaped;
    };
    const Case cases[] = {
        {"a good file", region(1, 1), 1, true},
        {"a good file but no region asked", region(1, 1), 0, false},
        {"no file", std::nullopt, 1, false},
        {"shorter than its header", region(1, 1).substr(0, 20), 1, false},
        {"shorter than its count", region(2, 1), 1, false},
        {"a lying count", region(0xFFFFFFFF, 1), 1, false},
    };
    for (const Case& c : cases) {
        // Clears the previous case's file, so the no-file case really finds none.
        fs::remove(m_skin / "back.bmp.rgn");
        // The region file is named after the back picture with ".rgn" added.
        if (c.file) std::ofstream(m_skin / "back.bmp.rgn", std::ios::binary) << *c.file;
        const CString path = WriteTemplate(
            "r.tpl", u"paper:10,10,0,0,0,back.bmp," + std::u16string(c.regionFlag ? u"1" : u"0") + u";\r\n");
        TestSkin skin;
        ASSERT_TRUE(skin.Load(path));
        EXPECT_EQ(skin.LoadPaperRegion(), c.shaped) << c.what;
        // A refused file leaves no region at all, never an empty one.
        EXPECT_EQ(skin.m_rgnPaper.GetSafeHandle() != nullptr, c.shaped) << c.what;
    }
}

// One backslash is added only when the folder lacks a trailing one and the name lacks a leading
// one. When both have one, both are kept. An empty folder yields the name alone, and an empty name
// leaves the folder with no separator added.
TEST(VelvixPaths, MergePath)
{
    struct Case {
        const char16_t* folder;
        const char16_t* name;
        const char16_t* joined;
    };
    const Case cases[] = {
        {u"\\NAND Flash\\skin\\", u"img\\a.bmp", u"\\NAND Flash\\skin\\img\\a.bmp"},
        {u"\\NAND Flash\\skin", u"img\\a.bmp", u"\\NAND Flash\\skin\\img\\a.bmp"},
        {u"\\NAND Flash\\skin\\", u"\\a.bmp", u"\\NAND Flash\\skin\\\\a.bmp"},
        {u"\\NAND Flash\\skin", u"\\a.bmp", u"\\NAND Flash\\skin\\a.bmp"},
        {u"", u"a.bmp", u"a.bmp"},
        {u"\\skin", u"", u"\\skin"},
    };
    for (const Case& c : cases) EXPECT_EQ(CVelvix::MergePath(c.folder, c.name), CString(c.joined)) << Utf8(c.joined);
}

// The generated skins, copied onto a private unit root: every line is taken by a reader, and the
// values are those the descriptions give.
class VelvixGeneratedSkins : public VelvixFiles {
protected:
    void SetUp() override
    {
        // Base SetUp runs first so the temporary root exists before the copy.
        VelvixFiles::SetUp();
        // overwrite_existing lets the copy succeed over files the fixture may already have made.
        fs::copy(OZ_SKINS_DIR, m_skin, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
};

// Each template is read line by line through SkinTemplate::AddLine. A line that comes back as None
// would be one no reader took.
TEST_F(VelvixGeneratedSkins, EveryLineOfEveryTemplateIsRead)
{
    int templates = 0;
    for (const auto& entry : fs::recursive_directory_iterator(m_skin)) {
        std::string ext = entry.path().extension().string();
        // Lower-cases the extension so ".TPL" files count as well.
        for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ext != ".tpl") continue;
        ++templates;
        const std::string name = fs::relative(entry.path(), m_skin).string();
        SkinTemplate skin;
        for (const CString& line : Lines(ReadText(name)))
            EXPECT_NE(skin.AddLine(line), SkinLineKind::None) << name << ": " << Utf8(line);
        // Each template must also carry a paper line.
        EXPECT_TRUE(skin.paper) << name;
    }
    // Requires a minimum count, so an empty or partial copy cannot pass with no templates checked.
    EXPECT_GE(templates, 8);
}

TEST_F(VelvixGeneratedSkins, TaskBarAndMessageBoxReadBackAsDescribed)
{
    TestSkin bar;
    // The device path resolves to the copied files under the unit root.
    ASSERT_TRUE(bar.Load(u"\\NAND Flash\\skin\\Common\\taskbar.TPL"));
    EXPECT_EQ(bar.GetRect(), CRect(0, 0, 165, 42));
    EXPECT_EQ(bar.m_strBackName, CString(u"img\\taskbar_bg.bmp"));
    // The folder comes out as the template's own folder with a trailing backslash.
    EXPECT_EQ(bar.m_strFolder, CString(u"\\NAND Flash\\skin\\Common\\"));
    EXPECT_EQ(bar.m_bRegion, 0);
    EXPECT_EQ(bar.m_arrControls.GetSize(), 0);

    TestSkin box;
    ASSERT_TRUE(box.Load(u"\\NAND Flash\\skin\\OzUtil\\question.TPL"));
    EXPECT_EQ(box.GetRect(), CRect(0, 0, 379, 394));
    EXPECT_EQ(box.m_bRegion, 1);
    EXPECT_EQ(box.m_strFolder, CString(u"\\NAND Flash\\skin\\OzUtil\\"));
    ASSERT_EQ(box.m_arrControls.GetSize(), 3);
    CSkinCustom& text = box.Control<CSkinCustom>(0);
    EXPECT_EQ(text.GetID(), 10000u);
    EXPECT_EQ(text.GetRect(), CRect(16, 162, 363, 298));
    // Lookup by id returns the object held in the control list, not a copy.
    EXPECT_EQ(box.GetCustom(10000), &text);
    EXPECT_EQ(box.Button(1).GetID(), 10002u);
    EXPECT_EQ(box.Button(1).GetRect(), CRect(22, 312, 182, 372));
    EXPECT_EQ(box.GetButton(10002), &box.Button(1));
    EXPECT_EQ(box.Button(2).GetID(), 10003u);
    EXPECT_EQ(box.Button(2).GetRect(), CRect(197, 312, 357, 372));
    // The buttons' pictures as the template names them.
    SkinTemplate parsed;
    // The skin does not expose button picture names, so the lines are parsed separately to check
    // them.
    for (const CString& line : Lines(ReadText("OzUtil/question.TPL"))) parsed.AddLine(line);
    ASSERT_EQ(parsed.controls.size(), 3u);
    // std::get throws if the second control was not parsed as a button line.
    EXPECT_EQ(std::get<ButtonLine>(parsed.controls[1]).strNormal, CString(u"img\\msg_yes_N_bt.bmp"));
    EXPECT_EQ(std::get<ButtonLine>(parsed.controls[1]).strPushed, CString(u"img\\msg_yes_A_bt.bmp"));
    // Its region file is accepted.
    EXPECT_TRUE(box.LoadPaperRegion());
}

}  // namespace
