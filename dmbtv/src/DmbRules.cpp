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

std::u16string ChannelTitle(const std::u16string& label, int labelWidth, int buttonWidth)
{
    const std::u16string indent(8, u' ');
    if (buttonWidth < labelWidth + 48) return indent + label.substr(0, 11) + u"..";
    return indent + u" " + label;
}

std::u16string TrimRight(std::u16string label)
{
    while (!label.empty() && (label.back() == u' ' || label.back() == u'\t' || label.back() == u'\0')) label.pop_back();
    return label;
}

}  // namespace dmbtv
