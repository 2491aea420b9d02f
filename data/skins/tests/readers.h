// Strict readers of what the generator writes, written from the file formats rather than from
// the generator: a reader that accepted what the unit would refuse would hide the faults the
// tests look for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace skins_test {

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

struct Bmp {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, rows top to bottom
    uint32_t At(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};
// A 24-bit BI_RGB bottom-up .bmp whose headers agree with its length; an error text otherwise.
std::optional<Bmp> ParseBmp(const std::vector<uint8_t>& bytes, std::string& error);

struct TemplateLine {
    std::u16string head;
    std::vector<std::u16string> fields;
};
struct Template {
    std::vector<std::u16string> rawLines;
    std::vector<TemplateLine> lines;  // the lines that split into head and body at one ':'
};
// UTF-16LE, no byte-order mark, every line ended by CR LF (no lone CR or LF, no unfinished
// last line); lines split as the unit's reader splits them (the paper body loses its last
// character, a control body one final ';').
std::optional<Template> ParseTemplate(const std::vector<uint8_t>& bytes, std::string& error);

struct RegionRect {
    int32_t left, top, right, bottom;
};
struct Region {
    RegionRect bound{};
    std::vector<RegionRect> rects;
};
// {32, 1, n, 16 n, bounds} and exactly n rectangles after it; an error text otherwise.
std::optional<Region> ParseRegion(const std::vector<uint8_t>& bytes, std::string& error);

// The decimal number a template field holds, or nothing when it is not plain digits.
std::optional<long> Number(const std::u16string& field);

std::string Narrow(const std::u16string& text);

}  // namespace skins_test
