/*
 * Stroke recording, replay and scroll stepping over the Memo that MemoEmf reads and writes.
 * Recorder::Sample stores points in page coordinates (client y plus scroll) and width changes, and
 * Replay turns them back into pen, move and line calls.
 */
#include "MemoPad.h"

namespace memo {

int NextWidth(int width) { return width == 1 ? 3 : width == 3 ? 5 : 1; }

Recorder::Ink Recorder::Sample(bool down, int x, int y, bool onPad)
{
    if (!down) {
        penDown = false;
        return Ink::None;
    }
    // An out-of-area sample is dropped but penDown stays set, so a stroke that comes back is
    // joined by a straight line.
    if (x > kAreaRight || x < kAreaLeft || y > kAreaBottom || y < kAreaTop) return Ink::None;
    if (penDown) {
        memo.points.push_back(Point{x, y + scroll});
        return Ink::Line;
    }
    if (!onPad) return Ink::None;
    penDown = true;
    memo.points.push_back(Point{-x, y + scroll});
    if (chosenWidth != recordedWidth) {
        // The index is the count after the push, one past the start point, so the pen is selected
        // before the stroke's first line. A change is recorded only when the chosen width differs
        // from the last one recorded.
        memo.widths.push_back(WidthChange{static_cast<int32_t>(memo.points.size()), chosenWidth});
        recordedWidth = chosenWidth;
    }
    return Ink::Start;
}

void Recorder::Clear()
{
    memo = Memo{};
    recordedWidth = -1;
    penDown = false;
}

bool Replay(const Memo& memo, int scroll, Canvas& canvas)
{
    bool ink = false, startVisible = false, lastDrawn = false;
    size_t pair = 0;
    // The visible band is client y 43 to 409: the top edge is in, the bottom edge is out.
    const auto inBand = [](int y) { return y > kAreaTop - 1 && y < kAreaBottom; };
    for (size_t j = 0; j < memo.points.size(); ++j) {
        if (pair < memo.widths.size() && static_cast<size_t>(memo.widths[pair].index) == j) {
            canvas.Pen(memo.widths[pair].width);
            ++pair;
        }
        const int x = memo.points[j].x;
        const int y = memo.points[j].y - scroll;
        if (x < 0) {
            canvas.MoveTo(-x, y);
            // A visible start lets the stroke's first line draw even when that line ends outside
            // the band.
            startVisible = inBand(y);
        } else if (inBand(y) || startVisible) {
            canvas.LineTo(x, y);
            startVisible = false;
            lastDrawn = true;
            ink = true;
        } else {
            // A line leaving the band is drawn once, to its outside point; later points only move.
            if (lastDrawn) {
                canvas.LineTo(x, y);
                lastDrawn = false;
            } else {
                canvas.MoveTo(x, y);
            }
            startVisible = false;
        }
    }
    return ink;
}

// Example: 300 gives 35, 200 gives 0, and 0 stays 0.
int ScrollUp(int scroll) { return scroll > 0 ? (scroll > kScrollStep ? scroll - kScrollStep : 0) : scroll; }

int ScrollDown(int scroll, bool ink) { return ink ? scroll + kScrollStep : scroll; }

}  // namespace memo
