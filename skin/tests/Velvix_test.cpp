// CVelvix reading templates from the unit's files and writing them back after a drag; the
// generated skins; the paper's region file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <array>

#include "Velvix.h"

namespace fs = std::filesystem;

namespace {

std::string Utf8(const CString& text) { return oz::ToUtf8(oz::WideView(text.GetString())); }

// A skin with its inside open to the tests, as a program's own skin class would have it.
class TestSkin : public CVelvix {
public:
    TestSkin() : CVelvix(nullptr) {}
    using CVelvix::LoadPaperRegion;
    using CVelvix::m_arrControlLines;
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

    ButtonLine& Button(size_t index) { return std::get<ButtonLine>(m_arrControlLines.at(index)); }
};

class VelvixFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/oz-velvix-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        ::setenv("OZ_UNIT_ROOT", m_root.c_str(), 1);
        m_skin = m_root / "NAND Flash" / "skin";
        fs::create_directories(m_skin);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    // Writes host file skin/<name> as UTF-16LE and gives its device path.
    CString WriteTemplate(const std::string& name, const std::u16string& text)
    {
        std::ofstream out(m_skin / name, std::ios::binary);
        for (char16_t unit : text) {
            out.put(static_cast<char>(unit & 0xFF));
            out.put(static_cast<char>(unit >> 8));
        }
        return DevicePath(name);
    }
    static CString DevicePath(const std::string& name)
    {
        return CString(u"\\NAND Flash\\skin\\") + CString(oz::ToUtf16(name).c_str());
    }
    std::u16string ReadText(const std::string& name) const
    {
        std::string bytes(fs::file_size(m_skin / name), '\0');
        std::ifstream(m_skin / name, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8);
        return text;
    }

    fs::path m_root;
    fs::path m_skin;
};

TEST_F(VelvixFiles, LoadReadsEveryKindInOrderAndSkipsWhatItCannotRead)
{
    const std::u16string overlong(200000, u'x');
    const CString path = WriteTemplate(
        "t.tpl", u"\xFEFFpaper:1,1,0,0,0,x;\r\n"  // a byte-order mark spoils the first line's head
                 u"paper:800,480,10,20,300,back.bmp,1,,pressed.bmp;\r\n"
                 u"button:0,0,100,50,Play,,0,1001,255,255,255,n.bmp,p.bmp,d.bmp,1,;\n"  // a lone LF ends a line
                 u"# designer's note: buttons first\r\n"
                 u"Button:0,0,1,1,,,0,9;\r\n"
                 u"button:" + overlong + u"\r\n"
                 u"button:0,0,1,1," + overlong + u",,0,1002;\r\n"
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
    EXPECT_EQ((std::array{skin.m_nBackRed, skin.m_nBackGreen, skin.m_nBackBlue}), (std::array{10, 20, 300}));
    EXPECT_EQ(skin.m_strBackName, CString(u"back.bmp"));
    EXPECT_EQ(skin.m_bRegion, 1);
    EXPECT_EQ(skin.m_strFolder, CString(SKIN_DEFAULT_FOLDER));
    EXPECT_EQ(skin.m_strPressedName, CString(u"pressed.bmp"));

    ASSERT_EQ(skin.m_arrControlLines.size(), 5u);
    EXPECT_EQ(skin.Button(0).nID, 1001ul);
    EXPECT_EQ(skin.Button(1).nID, 1002ul);
    EXPECT_EQ(skin.Button(1).strTitle.GetLength(), 200000);
    EXPECT_TRUE(std::holds_alternative<ListBoxLine>(skin.m_arrControlLines[2]));
    EXPECT_TRUE(std::holds_alternative<SliderLine>(skin.m_arrControlLines[3]));
    EXPECT_EQ(std::get<CustomLine>(skin.m_arrControlLines[4]).nID, 10000ul);
}

TEST_F(VelvixFiles, MissingTemplateLeavesTheSkinEmpty)
{
    TestSkin skin;
    EXPECT_FALSE(skin.Load(DevicePath("none.tpl")));
    EXPECT_EQ(skin.GetRect(), CRect(0, 0, 0, 0));
    EXPECT_TRUE(skin.m_arrControlLines.empty());
}

TEST_F(VelvixFiles, SavingAfterADragRewritesButtonLinesOnly)
{
    const CString path = WriteTemplate("home.tpl", u"paper:800,480,0,0,0,back.bmp,0,\\NAND Flash\\skin\\,;\r\n"
                                                   u"  button : 10,10,110,60,a\\colonb,,0,1,255,255,255,n.bmp,p.bmp,,1,mv.bmp;\r\n"
                                                   u"button:200,10,300,60,Two,,0,2;\r\n"
                                                   u"button:5,5,6,6,Dup,,0,1;\r\n"
                                                   u" custom : 1,2,3,4,,,0,7,0;\r\n"
                                                   u"no line at all\r\n");
    TestSkin skin;
    ASSERT_TRUE(skin.Load(path));

    // Nothing dragged: nothing written.
    skin.SaveButtonPosition(path);
    EXPECT_FALSE(fs::exists(m_skin / "home.tpl.tmp"));

    skin.Button(0).left = 400;  // the first button of id 1 now stands elsewhere
    skin.Button(0).right = 500.75;
    skin.m_bModified = true;
    skin.SaveButtonPosition(path);
    EXPECT_FALSE(skin.IsModified());
    EXPECT_TRUE(fs::exists(m_skin / "home.tpl.tmp"));  // the work file stays
    EXPECT_EQ(Utf8(CString(ReadText("home.tpl").c_str())),
              Utf8(u"paper:800,480,0,0,0,back.bmp,0,\\NAND Flash\\skin\\,;\r\n"
                   u"button:400.000000,10.000000,500.000000,60.000000,a\\colonb,,0,1,255,255,255,n.bmp,p.bmp,,1,mv.bmp;\r\n"
                   u"button:200.000000,10.000000,300.000000,60.000000,Two,,0,2,0,0,0,,,,0,;\r\n"
                   u"button:400.000000,10.000000,500.000000,60.000000,Dup,,0,1,0,0,0,,,,0,;\r\n"
                   u"custom:1,2,3,4,,,0,7,0;\r\n"
                   u"no line at all\r\n"));

    // What was written reads back as the same skin.
    TestSkin again;
    ASSERT_TRUE(again.Load(path));
    ASSERT_EQ(again.m_arrControlLines.size(), 4u);
    EXPECT_EQ(again.Button(0).Rect(), CRect(400, 10, 500, 60));
    EXPECT_EQ(again.Button(0).strTitle, CString(u"a:b"));
    EXPECT_EQ(again.Button(1).Rect(), CRect(200, 10, 300, 60));
}

TEST_F(VelvixFiles, AFailedWriteLeavesTheTemplateAndTheFlag)
{
    const std::u16string text = u"paper:10,10,0,0,0,b;\r\nbutton:0,0,5,5,,,0,1;\r\n";
    const CString path = WriteTemplate("t.tpl", text);
    TestSkin skin;
    ASSERT_TRUE(skin.Load(path));
    skin.Button(0).left = 3;
    skin.m_bModified = true;

    // The work file cannot be made: a folder has its name.
    fs::create_directories(m_skin / "t.tpl.tmp");
    skin.SaveButtonPosition(path);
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
    ASSERT_TRUE(skin.Load(path));
    skin.m_bModified = true;
    skin.SaveButtonPosition(path);
    EXPECT_EQ(ReadText("empty.tpl"), u"\r\n");
}

TEST_F(VelvixFiles, RegionFileShapesThePaperOrLeavesItRectangular)
{
    auto region = [](DWORD count, int rects) {
        std::vector<char> out;
        auto put = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
        };
        for (uint32_t v : {32u, 1u, count, 16u * rects, 0u, 0u, 10u, 10u}) put(v);
        for (int r = 0; r < rects; ++r)
            for (uint32_t v : {0u, 0u, 10u, 10u}) put(v);
        return std::string(out.begin(), out.end());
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
        fs::remove(m_skin / "back.bmp.rgn");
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
        VelvixFiles::SetUp();
        fs::copy(OZ_SKINS_DIR, m_skin, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
};

TEST_F(VelvixGeneratedSkins, EveryLineOfEveryTemplateIsRead)
{
    int templates = 0;
    for (const auto& entry : fs::recursive_directory_iterator(m_skin)) {
        std::string ext = entry.path().extension().string();
        for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ext != ".tpl") continue;
        ++templates;
        const std::string name = fs::relative(entry.path(), m_skin).string();
        std::u16string text = ReadText(name);
        SkinTemplate skin;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(u"\r\n", start);
            if (end == std::u16string::npos) end = text.size();
            const CString line(text.substr(start, end - start).c_str());
            EXPECT_NE(skin.AddLine(line), SkinLineKind::None) << name << ": " << Utf8(line);
            start = end + 2;
        }
        EXPECT_TRUE(skin.paper) << name;
    }
    EXPECT_GE(templates, 8);
}

TEST_F(VelvixGeneratedSkins, TaskBarAndMessageBoxReadBackAsDescribed)
{
    TestSkin bar;
    ASSERT_TRUE(bar.Load(u"\\NAND Flash\\skin\\Common\\taskbar.TPL"));
    EXPECT_EQ(bar.GetRect(), CRect(0, 0, 165, 42));
    EXPECT_EQ(bar.m_strBackName, CString(u"img\\taskbar_bg.bmp"));
    EXPECT_EQ(bar.m_strFolder, CString(u"\\NAND Flash\\skin\\Common\\"));
    EXPECT_EQ(bar.m_bRegion, 0);
    EXPECT_TRUE(bar.m_arrControlLines.empty());

    TestSkin box;
    ASSERT_TRUE(box.Load(u"\\NAND Flash\\skin\\OzUtil\\question.TPL"));
    EXPECT_EQ(box.GetRect(), CRect(0, 0, 379, 394));
    EXPECT_EQ(box.m_bRegion, 1);
    EXPECT_EQ(box.m_strFolder, CString(u"\\NAND Flash\\skin\\OzUtil\\"));
    ASSERT_EQ(box.m_arrControlLines.size(), 3u);
    const auto& text = std::get<CustomLine>(box.m_arrControlLines[0]);
    EXPECT_EQ(text.nID, 10000ul);
    EXPECT_EQ(text.Rect(), CRect(16, 162, 363, 298));
    EXPECT_EQ(box.Button(1).nID, 10002ul);
    EXPECT_EQ(box.Button(1).Rect(), CRect(22, 312, 182, 372));
    EXPECT_EQ(box.Button(1).strNormal, CString(u"img\\msg_yes_N_bt.bmp"));
    EXPECT_EQ(box.Button(1).strPushed, CString(u"img\\msg_yes_A_bt.bmp"));
    EXPECT_EQ(box.Button(2).nID, 10003ul);
    EXPECT_EQ(box.Button(2).Rect(), CRect(197, 312, 357, 372));
    // Its region file is accepted.
    EXPECT_TRUE(box.LoadPaperRegion());
}

}  // namespace
