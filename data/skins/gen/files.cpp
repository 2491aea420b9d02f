#include "files.h"

#include <algorithm>

namespace oz::skins {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

struct Run {
    int left;
    int right;
    bool operator==(const Run&) const = default;
};

std::vector<Run> RunsOfRow(const Canvas& canvas, int y)
{
    std::vector<Run> runs;
    int x = 0;
    while (x < canvas.Width()) {
        while (x < canvas.Width() && canvas.IsKey(x, y)) ++x;
        if (x == canvas.Width()) break;
        const int left = x;
        while (x < canvas.Width() && !canvas.IsKey(x, y)) ++x;
        runs.push_back({left, x});
    }
    return runs;
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const Canvas& canvas)
{
    const uint32_t width = static_cast<uint32_t>(canvas.Width());
    const uint32_t height = static_cast<uint32_t>(canvas.Height());
    const uint32_t stride = (width * 3 + 3) / 4 * 4;
    const uint32_t imageSize = stride * height;
    constexpr uint32_t kOffset = 14 + 40;
    std::vector<uint8_t> out;
    out.reserve(kOffset + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, kOffset + imageSize);
    Put32(out, 0);
    Put32(out, kOffset);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);  // BI_RGB
    Put32(out, imageSize);
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = canvas.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            const Rgb c = canvas.At(x, y);
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(static_cast<uint8_t>(c >> 8));
            out.push_back(static_cast<uint8_t>(c >> 16));
        }
        for (uint32_t pad = width * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> EncodeRegion(const Canvas& canvas)
{
    struct Rect {
        int left, top, right, bottom;
    };
    std::vector<Rect> rects;
    std::vector<Run> band;
    int bandTop = 0;
    auto closeBand = [&](int bottom) {
        for (const Run& r : band) rects.push_back({r.left, bandTop, r.right, bottom});
    };
    for (int y = 0; y < canvas.Height(); ++y) {
        std::vector<Run> runs = RunsOfRow(canvas, y);
        if (runs == band && !band.empty()) continue;
        closeBand(y);
        band = std::move(runs);
        bandTop = y;
    }
    closeBand(canvas.Height());

    Rect bound{0, 0, 0, 0};
    if (!rects.empty()) {
        bound = rects.front();
        for (const Rect& r : rects) {
            bound.left = std::min(bound.left, r.left);
            bound.top = std::min(bound.top, r.top);
            bound.right = std::max(bound.right, r.right);
            bound.bottom = std::max(bound.bottom, r.bottom);
        }
    }
    std::vector<uint8_t> out;
    const auto count = static_cast<uint32_t>(rects.size());
    Put32(out, 32);
    Put32(out, 1);  // RDH_RECTANGLES
    Put32(out, count);
    Put32(out, count * 16);
    for (int v : {bound.left, bound.top, bound.right, bound.bottom}) Put32(out, static_cast<uint32_t>(v));
    for (const Rect& r : rects)
        for (int v : {r.left, r.top, r.right, r.bottom}) Put32(out, static_cast<uint32_t>(v));
    return out;
}

std::vector<uint8_t> EncodeTemplate(const std::vector<std::u16string>& lines)
{
    std::vector<uint8_t> out;
    for (const std::u16string& line : lines) {
        for (char16_t c : line) Put16(out, c);
        Put16(out, u'\r');
        Put16(out, u'\n');
    }
    return out;
}

}  // namespace oz::skins
