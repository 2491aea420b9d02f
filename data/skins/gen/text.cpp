/*
 * Renders one line of text into a coverage mask through the platform's drawing calls. RenderText
 * checks the box and the size, makes a 24-bit top-down DIB section and a memory DC, and builds a
 * font from TextLook. It selects both into the DC, clears the surface to black, draws white text,
 * and then copies one byte of each pixel out as coverage. The unique_ptr deleters and Selection
 * release everything on each exit, throws included. Selections are declared after the handles, so
 * they are destroyed first and restore the DC before the font and bitmap are deleted.
 */
#include "text.h"

#include <memory>
#include <stdexcept>

#include "oz/base/utf.h"
#include "ozgdi.h"

namespace oz::skins {
namespace {

struct DcDeleter {
    void operator()(HDC__* dc) const { DeleteDC(dc); }
};
struct ObjectDeleter {
    void operator()(void* object) const { DeleteObject(object); }
};
using DcHandle = std::unique_ptr<HDC__, DcDeleter>;
using ObjectHandle = std::unique_ptr<void, ObjectDeleter>;

// Keeps an object selected for the scope, so that it can be deleted after.
class Selection {
public:
    // Remembers what SelectObject displaced and puts it back on destruction. A null previous
    // object means the selection failed, which Ok reports.
    Selection(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(SelectObject(dc, object)) {}
    ~Selection() { SelectObject(m_dc, m_previous); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    bool Ok() const { return m_previous != nullptr; }

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

}  // namespace

TextMask RenderText(std::u16string_view text, int width, int height, const TextLook& look)
{
    if (width <= 0 || height <= 0) throw std::runtime_error("text box is empty");
    if (width > 4000 || height > 4000) throw std::runtime_error("text box is larger than 4000 pixels");
    if (look.size <= 0 || look.size > 400) throw std::runtime_error("text size out of range");

    // Top-down 24-bit pixels that we read back directly: white text on black gives the coverage.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows top-down, so row 0 in memory is the top of the box.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    ObjectHandle section(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    DcHandle dc(CreateCompatibleDC(nullptr));
    if (!section || !dc || bits == nullptr) throw std::runtime_error("cannot make a text surface");

    LOGFONTW lf{};
    lf.lfHeight = look.size;
    lf.lfWeight = look.bold ? FW_BOLD : FW_NORMAL;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lf.lfPitchAndFamily = FF_SWISS;
    // lf is zero-initialised and the name must be shorter than LF_FACESIZE, so the copied face
    // always ends in a zero.
    if (look.face.size() >= LF_FACESIZE) throw std::runtime_error("font face name too long");
    look.face.copy(lf.lfFaceName, look.face.size());
    ObjectHandle font(CreateFontIndirect(&lf));
    if (!font) throw std::runtime_error("cannot make the font " + ToUtf8(look.face));

    Selection bitmapSel(dc.get(), section.get());
    Selection fontSel(dc.get(), font.get());
    if (!bitmapSel.Ok() || !fontSel.Ok()) throw std::runtime_error("cannot select into the text surface");
    PatBlt(dc.get(), 0, 0, width, height, BLACKNESS);
    SetTextColor(dc.get(), 0xFFFFFF);
    SetBkMode(dc.get(), TRANSPARENT);

    const int count = static_cast<int>(text.size());
    SIZE extent{};
    // Measures before drawing and throws rather than clipping. For example, text 130 pixels wide
    // in a 120-pixel box fails.
    if (!GetTextExtentPoint32(dc.get(), text.data(), count, &extent))
        throw std::runtime_error("cannot measure the text");
    if (extent.cx > width)
        throw std::runtime_error("text \"" + ToUtf8(text) + "\" is " + std::to_string(extent.cx) +
                                 " pixels wide, its box " + std::to_string(width));

    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    format |= look.align == Align::Center ? DT_CENTER : look.align == Align::Right ? DT_RIGHT : DT_LEFT;
    RECT box{0, 0, width, height};
    // Empty text skips DrawText and leaves the mask all zero.
    if (count > 0 && DrawText(dc.get(), text.data(), count, &box, format) == 0)
        throw std::runtime_error("cannot draw the text");

    TextMask mask;
    mask.width = width;
    mask.height = height;
    mask.coverage.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Each DIB row is padded to a multiple of four bytes; width 5 needs 15 bytes and takes 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const auto* rows = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                rows[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3 + 1];
    return mask;
}

}  // namespace oz::skins
