// Text as the drawing calls lay it out: code points with their advances, drawn glyph by glyph.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "../dc_internal.h"
#include "font_instance.h"

namespace oz::gdi {

struct TextRun {
    std::vector<char32_t> chars;
    std::vector<int> advances;
    std::vector<bool> underline;  // empty: none underlined
    // UTF-16 unit where each code point starts, and one past the end.
    std::vector<int> units;

    int Width(std::size_t from, std::size_t to) const;
    int Width() const { return Width(0, chars.size()); }
};

// The DC's selected font at its size and quality; null when no font file could be opened.
std::shared_ptr<FontInstance> DcFont(Dc& dc);

// Lays out `count` UTF-16 units (unpaired surrogates become U+FFFD); `spacing` (one entry per
// unit, may be null) replaces the advances.
TextRun LayOut(FontInstance& font, const char16_t* text, int count, const INT* spacing);

// Draws chars [from, to) of the run with the top of its cell at view position (x, y); with
// `opaque` the cell is first filled with `background`.
void DrawRun(const DrawTarget& t, const PixRegion& clip, FontInstance& font, const TextRun& run, std::size_t from,
             std::size_t to, int x, int y, Rgb colour, bool opaque, Rgb background);

}  // namespace oz::gdi
