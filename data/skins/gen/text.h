// Labels: rendered by the platform's text drawing with its pinned Korean fonts, as a coverage
// mask that the painter lays on the picture in any colour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace oz::skins {

enum class Align { Left, Center, Right };

struct TextLook {
    int size = 20;  // cell height in pixels, as a font description's positive height
    bool bold = true;
    Align align = Align::Center;
    std::u16string face = u"굴림";
};

struct TextMask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;  // rows top to bottom, 0 none .. 255 full
};

// One line of text in a width × height box, centred vertically and aligned horizontally.
// Throws std::runtime_error when the font cannot be made or the text is wider than the box.
TextMask RenderText(std::u16string_view text, int width, int height, const TextLook& look);

}  // namespace oz::skins
