// The memo pad's rules without a window: what one stylus sample records, how a memo is replayed
// onto a canvas at a scroll offset, and the scroll and pen-width steps.
#pragma once

#include "MemoEmf.h"

namespace memo {

// The writing area in client coordinates, edges included.
inline constexpr int kAreaLeft = 1, kAreaTop = 43, kAreaRight = 798, kAreaBottom = 410;
inline constexpr int kScrollStep = 265;

// 1 -> 3 -> 5 -> 1.
int NextWidth(int width);

// Records stylus samples into a memo. Not thread-safe: the pad holds one lock around it.
class Recorder {
public:
    enum class Ink { None, Start, Line };

    // One sample: the stylus state, its client position, and whether the window under it is the
    // pad's. A stroke starts only on the pad; a stroke that leaves the area and comes back
    // continues with a straight line from its last point inside.
    Ink Sample(bool down, int x, int y, bool onPad);
    // Empties the memo (a new memo or one about to be read); the chosen width stays.
    void Clear();

    Memo memo;
    int chosenWidth = 3;
    int recordedWidth = -1;
    int scroll = 0;
    bool penDown = false;
};

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void Pen(int width) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
};

// Replays the memo in client coordinates (page y minus the scroll). Returns whether any line
// was drawn into the visible band (the pad's "ink", which lets the view scroll on).
bool Replay(const Memo& memo, int scroll, Canvas& canvas);

// The scroll offset after the up button (never below 0) and after the down button (only when
// the view shows ink).
int ScrollUp(int scroll);
int ScrollDown(int scroll, bool ink);

}  // namespace memo
