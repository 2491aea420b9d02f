// Draws the demo card's sample memo with the memo writer: a greeting's frame in width 5, a wave
// in width 3 and a spiral in width 1 that runs below the first screen, so the page scrolls.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "MemoEmf.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_memo OUT.emf\n");
        return 2;
    }
    memo::Memo m;
    const auto stroke = [&m](int width, auto point, int count) {
        const auto start = static_cast<int32_t>(m.points.size());
        for (int i = 0; i < count; ++i) {
            const memo::Point p = point(i);
            m.points.push_back(i == 0 ? memo::Point{-p.x, p.y} : p);
        }
        if (m.widths.empty() || m.widths.back().width != width) m.widths.push_back(memo::WidthChange{start + 1, width});
    };
    const memo::Point frame[] = {{60, 70}, {740, 70}, {740, 380}, {60, 380}, {60, 70}};
    stroke(
        5, [&](int i) { return frame[i]; }, 5);
    stroke(
        3,
        [](int i) {
            return memo::Point{100 + i * 6, static_cast<int32_t>(225 + 80 * std::sin(i * 0.15))};
        },
        100);
    stroke(
        1,
        [](int i) {
            const double a = i * 0.1, r = 20 + i * 0.9;
            return memo::Point{static_cast<int32_t>(400 + r * std::cos(a)),
                               static_cast<int32_t>(520 + r * std::sin(a))};
        },
        300);
    const auto bytes = memo::Write(m, memo::Device{800, 480, 152, 91});
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
