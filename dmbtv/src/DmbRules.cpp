#include "DmbRules.h"

#include <algorithm>

namespace dmbtv {

int PageCount(int count) { return count > 0 ? (count + kChannelsPerPage - 1) / kChannelsPerPage : 0; }

int LastPage(int count) { return count > 0 ? (count - 1) / kChannelsPerPage : 0; }

int SliderForPage(int page, int count)
{
    const int pages = PageCount(count);
    if (pages == 0) return 0;
    return std::min(page * 100 / pages, 100);
}

int PageForSlider(int position, int count)
{
    const int page = std::clamp(position, 0, 99) * PageCount(count) / 100;
    return std::min(page, LastPage(count));
}

int ChannelUp(int current, int count)
{
    if (count <= 0) return 0;
    return current <= 0 || current >= count ? count - 1 : current - 1;
}

int ChannelDown(int current, int count)
{
    if (count <= 0) return 0;
    return current < 0 || current >= count - 1 ? 0 : current + 1;
}

int StoredChannel(long stored, int count) { return stored >= 0 && stored < count ? static_cast<int>(stored) : 0; }

const char16_t* ChannelButtonImage(bool television, bool tpeg, ButtonLook look)
{
    // Rows: without TPEG, with it; columns: television normal/current, radio normal/current.
    static const char16_t* const kImages[2][4] = {
        {u"img\\box_dmb_N.bmp", u"img\\box_dmb_A.bmp", u"img\\box_dab_N.bmp", u"img\\box_dab_A.bmp"},
        {u"img\\box_dmbT_N.bmp", u"img\\box_dmbT_A.bmp", u"img\\box_dabT_N.bmp", u"img\\box_dabT_A.bmp"},
    };
    if (look == ButtonLook::Empty) return u"img\\non_N_bt.bmp";
    const int column = (television ? 0 : 2) + (look == ButtonLook::Normal ? 0 : 1);
    return kImages[tpeg ? 1 : 0][column];
}

std::u16string ChannelTitle(const std::u16string& label, const std::function<int(const std::u16string&)>& width,
                            int buttonWidth)
{
    constexpr int kMargin = 48;
    // Clear of the television or radio mark at the button's left, and no more: the longest label
    // a scan writes (16 bytes) then fits the skin's buttons whole, so different stations never
    // share a title.
    const std::u16string indent(4, u' ');
    const auto fits = [&](const std::u16string& title) { return width(title) + kMargin <= buttonWidth; };
    // The blanks are drawn as the label is: the title as a whole must fit.
    if (std::u16string whole = indent + label; fits(whole)) return whole;
    // A longer label loses its middle: its start and its end, where the stations of one
    // broadcaster differ, both show.
    for (size_t kept = label.size() > 1 ? label.size() - 1 : 0; kept > 0; --kept) {
        const size_t tail = kept / 2, head = kept - tail;
        if (std::u16string cut = indent + label.substr(0, head) + u".." + label.substr(label.size() - tail); fits(cut))
            return cut;
    }
    return indent + u"..";
}

std::u16string TrimRight(std::u16string label)
{
    while (!label.empty() && (label.back() == u' ' || label.back() == u'\t' || label.back() == u'\0')) label.pop_back();
    return label;
}

ModeKeyStep ModeKey(int mode, bool navigation, bool startMulti)
{
    if (mode >= SCREEN_PIP) return {SCREEN_NORMAL, mode == SCREEN_MULTIMODE ? 1 : 0};
    if (mode == SCREEN_FULL && startMulti) return {navigation ? SCREEN_MULTIMODE : SCREEN_NORMAL, -1};
    int next = mode + 1;
    if (next >= SCREEN_PIP) next = navigation ? SCREEN_PIP : SCREEN_NORMAL;
    return {next, -1};
}

FullTouch FullScreenTouch(int x, int y, int width)
{
    const auto inside = [&](int left, int top, int right, int bottom) {
        return x >= left && x < right && y >= top && y < bottom;
    };
    const int quarter = width / 4, threeQuarters = 3 * width / 4;
    if (inside(0, 120, quarter, 360)) return FullTouch::VolumeDown;
    if (inside(threeQuarters, 120, width, 360)) return FullTouch::VolumeUp;
    if (inside(quarter, 0, threeQuarters, 120)) return FullTouch::ChannelUp;
    if (inside(quarter, 360, threeQuarters, 480)) return FullTouch::ChannelDown;
    if (inside(quarter, 120, threeQuarters, 360)) return FullTouch::Normal;
    return FullTouch::None;
}

int NarrowedWidth(int panelWidth) { return panelWidth >= 1 && panelWidth <= 799 ? 800 - panelWidth : 0; }

}  // namespace dmbtv
