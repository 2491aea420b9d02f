// DrawText: lines, word breaks, alignment and prefix characters.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "oz/gdi/gdi.h"
#include "text_layout.h"

namespace oz::gdi {
namespace {

// A half-open range of indexes into TextRun::chars.
struct Line {
    std::size_t from;
    std::size_t to;
};

// "&x" draws x underlined, "&&" draws "&"; a lone final "&" draws nothing.
std::u16string StripPrefixes(const char16_t* text, int count, std::vector<bool>& underlined)
{
    std::u16string out;
    for (int i = 0; i < count; ++i) {
        if (text[i] == u'&') {
            if (i + 1 >= count) break;
            ++i;
            // One flag is pushed for each character written to out, so underlined[k] belongs to
            // out[k]: "a&bc&&" gives "abc&" with flags false, true, false, false.
            underlined.push_back(text[i] != u'&');
        } else {
            underlined.push_back(false);
        }
        out.push_back(text[i]);
    }
    return out;
}

// Only space and tab count as blanks; every other character, other whitespace included, is part of
// a word.
bool IsBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// Breaks the paragraph [from, to) into lines no wider than `width`: after the last blank that
// fits, or inside a word that alone is wider than the line.
void Wrap(const TextRun& run, std::size_t from, std::size_t to, int width, std::vector<Line>& lines)
{
    constexpr std::size_t kNone = SIZE_MAX;
    std::size_t start = from;
    while (true) {
        long long used = 0;
        // The last run of blanks that follows a word of this line: where the line may end.
        std::size_t blankStart = kNone, blankEnd = kNone;
        std::size_t i = start;
        for (; i < to; ++i) {
            const int advance = run.advances[i];
            if (IsBlank(run.chars[i])) {
                // A break point starts only at a blank that follows a non-blank, so the blanks
                // that open a line never become a place to break it.
                if (i > start && !IsBlank(run.chars[i - 1])) blankStart = i;
                if (blankStart != kNone) blankEnd = i + 1;
                used += advance;
                continue;
            }
            // Blanks are never checked against the width, so trailing blanks may run past it. The
            // first non-blank of a line is always taken, so each pass moves forward.
            if (used + advance > width && i > start) break;
            used += advance;
        }
        // An empty paragraph (from == to) still gets one empty line, so blank lines take up their
        // height.
        if (i >= to) {
            lines.push_back(Line{start, to});
            return;
        }
        // With width 50, advances of 10 and "aaa bbb": the blank sets the break at 3, the second b
        // would make 60 > 50, so Line{0,3} is pushed and the next line starts at 4, after the
        // blanks, which are dropped.
        if (blankStart != kNone) {
            lines.push_back(Line{start, blankStart});
            start = blankEnd;
        } else {
            // Without a blank the word is cut before the character that did not fit, and that
            // character starts the next line.
            lines.push_back(Line{start, i});
            start = i;
        }
    }
}

}  // namespace
}  // namespace oz::gdi

using namespace oz::gdi;

int DrawText(HDC handle, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    // A count of -1 means the text ends at its NUL; any other negative count makes the call fail
    // with 0.
    if (text == nullptr || rect == nullptr || count < -1) return 0;
    if (count == -1) {
        count = 0;
        while (text[count] != 0) ++count;
    }
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return 0;
    DcLock lock(*dc);
    std::shared_ptr<FontInstance> font = DcFont(*dc);
    DrawTarget t;
    if (!font || !AcquireTarget(*dc, t)) return 0;

    std::vector<bool> underlinedUnits;
    std::u16string shown;
    // With DT_NOPREFIX underlinedUnits stays empty, so nothing is underlined.
    if (format & DT_NOPREFIX)
        shown.assign(text, static_cast<std::size_t>(count));
    else
        shown = StripPrefixes(text, count, underlinedUnits);
    TextRun run = LayOut(*font, shown.data(), static_cast<int>(shown.size()), nullptr);
    if (!underlinedUnits.empty()) {
        run.underline.resize(run.chars.size());
        for (std::size_t i = 0; i < run.chars.size(); ++i)
            run.underline[i] = underlinedUnits[static_cast<std::size_t>(run.units[i])];
    }

    // The width is taken as long long, so the difference of extreme LONG edges does not overflow.
    const long long rectWidth = static_cast<long long>(rect->right) - rect->left;
    std::vector<Line> lines;
    // A single line keeps its CR and LF characters and draws them as glyphs.
    if (format & DT_SINGLELINE) {
        lines.push_back(Line{0, run.chars.size()});
    } else {
        std::size_t start = 0;
        // The loop runs to size() inclusive so that the last paragraph, even an empty one, is
        // closed. "a\r\nb" gives Line{0,1} and Line{3,4}, because CR LF counts as one break.
        for (std::size_t i = 0; i <= run.chars.size(); ++i) {
            const bool end = i == run.chars.size();
            if (!end && run.chars[i] != U'\r' && run.chars[i] != U'\n') continue;
            if (format & DT_WORDBREAK)
                Wrap(run, start, i, static_cast<int>(std::clamp<long long>(rectWidth, 0, kCoordLimit)), lines);
            else
                lines.push_back(Line{start, i});
            if (end) break;
            if (run.chars[i] == U'\r' && i + 1 < run.chars.size() && run.chars[i + 1] == U'\n') ++i;
            start = i + 1;
        }
    }

    const FontMetrics& m = font->Metrics();
    const long long lineHeight = m.height;
    const long long total = lineHeight * static_cast<long long>(lines.size());
    long long y = rect->top;
    const bool single = (format & DT_SINGLELINE) != 0;
    // Vertical centring and bottom alignment apply only to DT_SINGLELINE; multiple lines always
    // start at rect->top.
    if (single && (format & DT_VCENTER))
        y = rect->top + (static_cast<long long>(rect->bottom) - rect->top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        y = rect->bottom - lineHeight;

    PixRegion clip = t.clip;
    // The rectangle is moved into view coordinates by the origin before it cuts the clip.
    if (!(format & DT_NOCLIP))
        clip.IntersectRect(
            static_cast<long long>(rect->left) + t.origin.x, static_cast<long long>(rect->top) + t.origin.y,
            static_cast<long long>(rect->right) + t.origin.x, static_cast<long long>(rect->bottom) + t.origin.y);
    const Rgb colour = ToRgb(dc->textColour);
    const bool opaque = dc->bkMode == OPAQUE;
    const Rgb background = ToRgb(dc->bkColour);
    long long lineTop = y;
    for (const Line& line : lines) {
        const long long width = run.Width(line.from, line.to);
        long long x = rect->left;
        // A line wider than the rectangle gets a negative offset and starts to the left of
        // rect->left.
        if (format & DT_CENTER)
            x = rect->left + (rectWidth - width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - width;
        // An empty area is used only to move and clamp the pen position into the view.
        const Area at = t.ToView(x, lineTop, 0, 0);
        DrawRun(t, clip, *font, run, line.from, line.to, at.x, at.y, colour, opaque, background);
        lineTop += lineHeight;
    }
    // With rect top 0, bottom 40 and a line height of 16, DT_VCENTER gives y = 12 and returns 12 +
    // 16 - 0 = 28, the bottom of the text. In every other case the result is the total height of
    // the lines.
    const long long result = single && (format & (DT_VCENTER | DT_BOTTOM)) ? y + total - rect->top : total;
    return static_cast<int>(std::clamp<long long>(result, 0, kCoordLimit));
}
