// Files that cannot be played: RenderFile answers with an error (never hangs, never crashes),
// leaves nothing behind in the graph, and the graph still renders a good file afterwards.
#include <algorithm>
#include <fstream>
#include <random>

#include "media_fixture.h"

namespace oz::media::test {
namespace {

struct BadFile {
    const char* label;
    const char16_t* path;
    // Writes the file under the unit root (null: nothing is written).
    void (*make)(const std::filesystem::path& root);
    HRESULT expected;
};

void Write(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string Noise(size_t size)
{
    std::mt19937 random(8);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::string Head(const std::string& name, size_t size)
{
    std::ifstream in(MediaSource(name), std::ios::binary);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

const BadFile kBadFiles[] = {
    {"Missing", u"\\SDMMC Card\\MEDIA\\none.mp3", nullptr, VFW_E_NOT_FOUND},
    {"MissingFolder", u"\\SDMMC Card\\NOWHERE\\tone.mp3", nullptr, VFW_E_NOT_FOUND},
    {"Empty", u"", nullptr, VFW_E_NOT_FOUND},
    {"Folder", u"\\SDMMC Card\\MEDIA", nullptr, VFW_E_NOT_FOUND},
    {"BoardFolder", u"\\.board\\settings", nullptr, VFW_E_NOT_FOUND},
    {"ZeroBytes", u"\\SDMMC Card\\BAD\\zero.wmv",
     [](const std::filesystem::path& root) { Write(root / "SDMMC Card/BAD/zero.wmv", ""); }, E_FAIL},
    {"Noise", u"\\SDMMC Card\\BAD\\noise.mp3",
     [](const std::filesystem::path& root) { Write(root / "SDMMC Card/BAD/noise.mp3", Noise(64 * 1024)); }, E_FAIL},
    {"Text", u"\\SDMMC Card\\BAD\\notes.avi",
     [](const std::filesystem::path& root) {
         Write(root / "SDMMC Card/BAD/notes.avi", std::string(2000, 'a') + "\n안녕하세요\n");
     },
     E_FAIL},
    {"AviHeaderThenNoise", u"\\SDMMC Card\\BAD\\broken.avi",
     [](const std::filesystem::path& root) {
         Write(root / "SDMMC Card/BAD/broken.avi", Head("bars.avi", 512) + Noise(32 * 1024));
     },
     E_FAIL},
    {"CutWmvHeader", u"\\SDMMC Card\\BAD\\cut.wmv",
     [](const std::filesystem::path& root) { Write(root / "SDMMC Card/BAD/cut.wmv", Head("clip.wmv", 300)); }, E_FAIL},
};

class OzMediaUnplayable : public MediaTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(OzMediaUnplayable, RenderFileFailsAndTheGraphStaysUsable)
{
    const BadFile& bad = GetParam();
    if (bad.make != nullptr) bad.make(Root());
    ComPtr<IGraphBuilder> graph = NewGraph();
    const HRESULT hr = Opened(graph.Get(), bad.path);
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    if (bad.expected != E_FAIL) {
        EXPECT_EQ(hr, bad.expected);
    }

    ComPtr<IBaseFilter> left;
    EXPECT_EQ(graph->FindFilterByName(kAudioRendererName, left.Put()), VFW_E_NOT_FOUND);
    EXPECT_EQ(graph->FindFilterByName(bad.path, left.Put()), VFW_E_NOT_FOUND);
    ASSERT_EQ(Opened(graph.Get(), DevicePath("tone.mp3").c_str()), S_OK);
    EXPECT_EQ(Query<IMediaControl>(graph.Get())->Run(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(BadInput, OzMediaUnplayable, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& param) { return param.param.label; });

class OzMediaBadInput : public MediaTest {};

// A file whose middle is damaged plays as far as it can and then ends or reports the failure:
// either way the program hears of it.
TEST_F(OzMediaBadInput, DamagedMiddleEndsOrFailsWithAnEvent)
{
    std::string bytes = Head("tone.mp3", 1 << 20);
    const std::string noise = Noise(8 * 1024);
    bytes.replace(bytes.size() / 2, noise.size(), noise);
    Write(Root() / "SDMMC Card/BAD/damaged.mp3", bytes);
    ComPtr<IGraphBuilder> graph = NewGraph();
    ASSERT_EQ(Opened(graph.Get(), u"\\SDMMC Card\\BAD\\damaged.mp3"), S_OK);
    auto events = Query<IMediaEventEx>(graph.Get());
    ASSERT_EQ(Query<IMediaControl>(graph.Get())->Run(), S_OK);
    EXPECT_TRUE(oz::test::WaitUntil(
        [&] {
            LONG code = 0;
            LONG_PTR p1 = 0;
            LONG_PTR p2 = 0;
            return events->GetEvent(&code, &p1, &p2, 1000) == S_OK && (code == EC_COMPLETE || code == EC_ERRORABORT);
        },
        {.limit = kLongWait, .pause = {}}));
}

// A stream that fails after it started (its sound device gone) ends for the program as a
// stream that played out: the abort comes, then the completion every end-of-file path waits
// for, and the position stands at the duration.
TEST_F(OzMediaBadInput, AStreamThatFailsHalfWayAlsoCompletesAtItsEnd)
{
    ComPtr<IGraphBuilder> graph = NewGraph();
    ASSERT_EQ(Opened(graph.Get(), DevicePath("tone.mp3").c_str()), S_OK);
    ASSERT_EQ(Outputs().Audios().size(), 1u);
    Outputs().Audios()[0]->FailAfter(44100 * 4);  // one of the tone's three seconds
    auto events = Query<IMediaEventEx>(graph.Get());
    ASSERT_EQ(Query<IMediaControl>(graph.Get())->Run(), S_OK);
    std::vector<LONG> before;
    ASSERT_TRUE(WaitForEvent(events.Get(), EC_COMPLETE, kLongWait, &before));
    EXPECT_NE(std::find(before.begin(), before.end(), EC_ERRORABORT), before.end());
    auto seeking = Query<IMediaSeeking>(graph.Get());
    LONGLONG position = 0;
    LONGLONG duration = 0;
    ASSERT_EQ(seeking->GetCurrentPosition(&position), S_OK);
    ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_GT(duration, 0);
    EXPECT_EQ(position, duration);
}

TEST_F(OzMediaBadInput, RenderFileRefusesAPlayListAndASecondFile)
{
    ComPtr<IGraphBuilder> graph = NewGraph();
    EXPECT_EQ(graph->RenderFile(DevicePath("tone.mp3").c_str(), u"list"), E_INVALIDARG);
    ASSERT_EQ(Opened(graph.Get(), DevicePath("tone.mp3").c_str()), S_OK);
    EXPECT_EQ(graph->RenderFile(DevicePath("tone.wma").c_str(), nullptr), VFW_E_WRONG_STATE);
}

}  // namespace
}  // namespace oz::media::test
