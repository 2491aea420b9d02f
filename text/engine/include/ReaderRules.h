// The reader's small rules that need no window: the page slider, the stored margins and the
// option and colour dialogs' value steps.
#pragma once

#include <array>
#include <cstdint>

namespace oz::text {

// ---- Page slider (positions 0..100; the slider reports 99 at its right end) ----------------
// The page a slider position stands for; 0 while the file has one page.
constexpr int SliderPage(int position, int lastPage)
{
    if (lastPage < 1) return 0;
    return static_cast<int>(int64_t{position} * lastPage / 100);
}
// Where the thumb of a page sits.
constexpr int SliderPosition(int page, int lastPage)
{
    if (lastPage < 1) return 0;
    return static_cast<int>(int64_t{page} * 100 / lastPage);
}
// Where the thumb snaps on release: to the ends for the first and last page.
constexpr int SliderSnap(int page, int lastPage)
{
    if (lastPage < 1 || page <= 0) return 0;
    return page >= lastPage ? 100 : SliderPosition(page, lastPage);
}

// ---- Margins ----------------------------------------------------------------------------------
// A margin value m keeps the text m + 5 pixels inside the view; the option dialog offers 0..20.
inline constexpr int kMarginInset = 5;
inline constexpr int kMarginMax = 20;

struct MarginRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const MarginRect&) const = default;
};

// The text rectangle of a view of that size with both margin values 0.
constexpr MarginRect DefaultMargins(int viewWidth, int viewHeight)
{
    return {kMarginInset, kMarginInset, viewWidth - kMarginInset, viewHeight - kMarginInset};
}
// The stored rectangle when each of its four margins is a value the option dialog can show;
// otherwise (a damaged or foreign store) the default, so the dialog never opens on a value its
// own check would refuse.
constexpr MarginRect LoadedMargins(const MarginRect& stored, int viewWidth, int viewHeight)
{
    const auto ok = [](int64_t m) { return m >= 0 && m <= kMarginMax; };
    const bool valid = ok(int64_t{stored.left} - kMarginInset) && ok(int64_t{stored.top} - kMarginInset) &&
                       ok(int64_t{viewWidth} - stored.right - kMarginInset) &&
                       ok(int64_t{viewHeight} - stored.bottom - kMarginInset);
    return valid ? stored : DefaultMargins(viewWidth, viewHeight);
}

// The option dialog's margin buttons wrap between 0 and 10 (the slider's range).
constexpr int MarginDown(int value) { return value <= 0 ? 10 : value - 1; }
constexpr int MarginUp(int value) { return value >= 10 ? 0 : value + 1; }
// A margin slider position 0..100 as a margin value.
constexpr int MarginFromSlider(int position) { return (position + 1) / 10; }

// ---- Colours ----------------------------------------------------------------------------------
using Presets = std::array<uint32_t, 6>;
inline constexpr Presets kDefaultPresets{0x0000FF, 0x00FF00, 0xFF0000, 0x808080, 0x000000, 0xFFFFFF};

// The slot the colour dialog opens on: the first preset equal to the current colour, else 0
// (whose preset then becomes the current colour).
constexpr int PresetSlot(const Presets& presets, uint32_t current)
{
    for (int i = 0; i < 6; ++i)
        if (presets[static_cast<size_t>(i)] == current) return i;
    return 0;
}
constexpr int ChannelUp(int value) { return value >= 255 ? 0 : value + 1; }
constexpr int ChannelDown(int value) { return value <= 0 ? 255 : value - 1; }

}  // namespace oz::text
