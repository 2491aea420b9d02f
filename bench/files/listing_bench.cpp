// A folder of 5,000 files listed in one of the file manager's panes (its skinned list filled,
// sizes and times read for the detail caption) against a bare FindFirstFile/FindNextFile walk
// of the same folder; the counter "ratio" is the first over the second (goal: at most 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FileExplorer.h"
#include "Velvix.h"
#include "ozcom.h"
#include "ozkernel.h"
#include "oztestunit.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 5000;
const CString kFolder = _T("\\SDMMC Card\\many");

// One unit and one pane for the whole run, the folder written once.
struct Pane {
    Pane()
    {
        unit.UseInThisProcess();
        const fs::path folder = unit.Root() / "SDMMC Card" / "many";
        fs::create_directories(folder);
        for (int i = 0; i < kFiles; ++i) std::ofstream(folder / ("track" + std::to_string(10000 + i) + ".mp3")) << i;
        host.CreateEx(0, nullptr, _T("OzFile"), WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr);
        CString skin = _T("\\NAND Flash\\skin\\OzFile"), title = _T("list"), normal, selected, face = _T("굴림");
        CRect rect(18, 90, 330, 356);
        list.Init(nullptr, skin, title, rect, normal, selected, face, 20, RGB(0, 0, 0), RGB(90, 90, 90),
                  RGB(255, 255, 0), RGB(0, 0, 90), 1004);
        list.Create(SKIN_LIST_STYLE, rect, &host, 1004);
        explorer.SetListBox(&list);
    }
    ~Pane()
    {
        list.DestroyWindow();
        host.DestroyWindow();
        AfxDeleteTempObjects();
    }
    oz::test::TestUnit unit{oz::test::TestUnitOptions{.manualClock = false}};
    CWnd host;
    CSkinListBox list;
    CFileExplorer explorer;
};

// Ended before main returns, while the unit still answers.
std::unique_ptr<Pane> g_pane;

Pane& ThePane()
{
    if (!g_pane) g_pane = std::make_unique<Pane>();
    return *g_pane;
}

// Mean seconds of one walk, for the pane's ratio (the walk runs first).
double g_walkSeconds = 0;

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FindWalk(benchmark::State& state)
{
    ThePane();
    const std::u16string pattern = std::u16string(static_cast<LPCTSTR>(kFolder)) + u"\\*.*";
    int found = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        WIN32_FIND_DATA data{};
        found = 0;
        const HANDLE find = ::FindFirstFile(pattern.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) {
            state.SkipWithError("the folder cannot be listed");
            break;
        }
        do ++found;
        while (::FindNextFile(find, &data));
        ::FindClose(find);
        total += Seconds(start);
    }
    if (found != kFiles) state.SkipWithError("the walk missed files");
    g_walkSeconds = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
}

void BM_PaneListing(benchmark::State& state)
{
    Pane& pane = ThePane();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pane.explorer.LoadExplorer(kFolder);
        total += Seconds(start);
    }
    if (pane.list.GetCount() != kFiles + 1) state.SkipWithError("the pane missed rows");
    const double mean = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
    state.counters["ratio"] = g_walkSeconds > 0 ? mean / g_walkSeconds : 0;
}

}  // namespace

BENCHMARK(BM_FindWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaneListing)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_pane.reset();
    return 0;
}
