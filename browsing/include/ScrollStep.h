// How a one-line label moves a text wider than itself: kScrollStep pixels to the left every
// kScrollMs while scrolling is enabled; once the text has left on the left it re-enters from the
// right edge. Every scroll label of the browsers and players moves by this rule. No window header.
#pragma once

namespace oz::browsing {

inline constexpr int kScrollStep = 5;
inline constexpr unsigned kScrollMs = 200;

// The offset (pixels the text is drawn left of the label's edge) of the next step.
constexpr int NextScrollOffset(int offset, int textWidth, int labelWidth)
{
    return offset > textWidth ? -labelWidth : offset + kScrollStep;
}

}  // namespace oz::browsing
