// Reading SAMI subtitle files of 1, 2, 4 and 8 MiB (the largest the video window reads), in two
// shapes: an ordinary file of many short blocks, and one block whose text runs through the whole
// file with markup, character references and line breaks all the way. Both grow with the file,
// not with its square: the time per MiB stays flat and the fitted complexity is O(N).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "Sami.h"
#include "oz/base/codepage.h"

namespace {

constexpr std::size_t kMiB = 1u << 20;

std::string Repeated(std::string head, const std::string& piece, std::size_t size)
{
    while (head.size() + piece.size() <= size) head += piece;
    return head;
}

std::string ManyBlocks(std::size_t size)
{
    std::string file = oz::Utf16ToCp949(u"<SAMI><BODY>");
    const std::string block = oz::Utf16ToCp949(
        u"<SYNC Start=123456><P Class=KRCC>안녕하세요 &amp; <font color=red>반갑습니다</font><br>둘째 줄\r\n"
        u"<SYNC Start=124000><P Class=KRCC>&nbsp;\r\n");
    return Repeated(file, block, size);
}

std::string OneBlock(std::size_t size)
{
    return Repeated(oz::Utf16ToCp949(u"<SYNC Start=1><P Class=KRCC>"),
                    oz::Utf16ToCp949(u"가 <i>나</i>&nbsp;&lt;다&gt;<br>   라 "), size);
}

template <std::string (*Make)(std::size_t)>
void Parse(benchmark::State& state)
{
    const std::size_t size = static_cast<std::size_t>(state.range(0)) * kMiB;
    const std::string file = Make(size);
    for (auto _ : state) {
        const auto entries = ozvideo::ParseSami(file);
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.SetComplexityN(static_cast<int64_t>(file.size()));
}

BENCHMARK(Parse<ManyBlocks>)
    ->Name("SamiManyBlocks")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(Parse<OneBlock>)
    ->Name("SamiOneBlock")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
