// The DMB program's decisions that need no window: channel pages and the page slider, the
// arrows' wrap, the stored channel's check, the pictures of a channel button and the fitting of
// a label into its button. Tested as tables.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace dmbtv {

inline constexpr int kChannelsPerPage = 8;

// (count + 7) / 8; 0 pages for no channels.
int PageCount(int count);
// The page the next-page button stops at: (count - 1) / 8, 0 for no channels.
int LastPage(int count);
// Slider position of a page: page * 100 / pages, at most 100; 0 without channels.
int SliderForPage(int page, int count);
// The page a dragged slider names (its position reads 0..99).
int PageForSlider(int position, int count);
// The arrows: up from 0 goes to the last channel, down from the last to 0.
int ChannelUp(int current, int count);
int ChannelDown(int current, int count);
// A stored channel index that is not in the table (negative too, or no table) starts on 0.
int StoredChannel(long stored, int count);

// Button pictures, relative to the skin folder: `current` marks the channel tuned.
enum class ButtonLook { Normal, Current, Pushed, Empty };
const char16_t* ChannelButtonImage(bool television, bool tpeg, ButtonLook look);

// The title of a channel button: four blanks, then the label; when the button is narrower than
// that title's width (`width` measures a text as the button draws it) plus 48, the blanks, as many
// of the label's first and last characters as fit (the start taking the odd one) with ".." between
// them.
std::u16string ChannelTitle(const std::u16string& label, const std::function<int(const std::u16string&)>& width,
                            int buttonWidth);
// Trailing blanks removed, as the channel table pads its labels.
std::u16string TrimRight(std::u16string label);

// Screen modes: the skinned screen, the whole screen, a small window over the navigation
// program, the right-hand area beside its multi layout.
enum ScreenMode { SCREEN_NORMAL = 0, SCREEN_FULL = 1, SCREEN_PIP = 2, SCREEN_MULTIMODE = 5 };

// The mode key: normal -> full -> PIP (multi with "STARTMULTIMODE") -> normal. Leaving PIP or
// multi remembers which it was in `startMulti` (-1: the setting is not written). Without the
// navigation program full screen goes back to normal, "STARTMULTIMODE" or not.
struct ModeKeyStep {
    int mode;
    int startMulti;
};
ModeKeyStep ModeKey(int mode, bool navigation, bool startMulti);

// What a tap on the full-screen picture does; `width` is the picture's width (narrowed beside
// the navigation program's panel).
enum class FullTouch { None, VolumeDown, VolumeUp, ChannelUp, ChannelDown, Normal };
FullTouch FullScreenTouch(int x, int y, int width);

// The full-screen picture's width beside a panel the navigation program reports; 0 for a width
// that cannot be a panel on an 800-pixel screen.
int NarrowedWidth(int panelWidth);

}  // namespace dmbtv
