// Fonts, metrics and single-line text.
#include <algorithm>
#include <cstring>

#include "font_files.h"
#include "oz/gdi/gdi.h"
#include "text_layout.h"

namespace oz::gdi {

// The instance is resolved once per Font, and a null result stays for that Font. The face name is
// read up to LF_FACESIZE characters without needing a terminator; weight 600 and above picks the
// bold file, and NONANTIALIASED_QUALITY picks mono rendering.
std::shared_ptr<FontInstance> Font::Instance()
{
    std::call_once(m_once, [this] {
        std::size_t n = 0;
        while (n < LF_FACESIZE && log.lfFaceName[n] != 0) ++n;
        const FontFamily family = FamilyOfFace(std::u16string_view(log.lfFaceName, n));
        const bool bold = log.lfWeight >= 600;
        m_instance = FontInstance::Get(FontFileOf(family, bold), log.lfHeight, log.lfQuality == NONANTIALIASED_QUALITY);
    });
    return m_instance;
}

// Null when the DC has no font selected.
std::shared_ptr<FontInstance> DcFont(Dc& dc) { return dc.font ? dc.font->Instance() : nullptr; }

int TextRun::Width(std::size_t from, std::size_t to) const
{
    int w = 0;
    // A range that runs past the end is cut to the run's length.
    for (std::size_t i = from; i < to && i < advances.size(); ++i) w += advances[i];
    return w;
}

// Produces one entry per code point. units has a final entry of count, so units[i + 1] - units[i]
// is the number of UTF-16 units of chars[i]: "A" followed by D83D DE00 gives chars {0x41, 0x1F600}
// and units {0, 1, 3}.
TextRun LayOut(FontInstance& font, const char16_t* text, int count, const INT* spacing)
{
    TextRun run;
    int i = 0;
    while (i < count) {
        const int start = i;
        char32_t c = text[i++];
        if (c >= 0xD800 && c <= 0xDBFF && i < count && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner becomes U+FFFD.
            c = 0xFFFD;
        }
        run.chars.push_back(c);
        run.units.push_back(start);
        if (spacing != nullptr) {
            int a = 0;
            // With spacing, a code point advances by the sum of the spacing of all its units.
            for (int u = start; u < i; ++u) a += spacing[u];
            run.advances.push_back(a);
        } else {
            run.advances.push_back(font.Advance(c));
        }
    }
    run.units.push_back(count);
    return run;
}

// x and y are the view coordinates of the cell's top-left corner. An opaque background fills the
// run's width by the cell height, glyphs are blended at pen + left and baseline - top, and each
// underlined code point gets a one-row line as wide as its advance.
void DrawRun(const DrawTarget& t, const PixRegion& clip, FontInstance& font, const TextRun& run, std::size_t from,
             std::size_t to, int x, int y, Rgb colour, bool opaque, Rgb background)
{
    const FontMetrics& m = font.Metrics();
    const int width = run.Width(from, to);
    const Area cell{x, y, width, m.height};
    if (opaque) FillArea(t.view, clip, cell, background);
    const int baseline = y + m.ascent;
    long long pen = x;
    for (std::size_t i = from; i < to; ++i) {
        const Glyph& g = font.Rendered(run.chars[i]);
        if (g.width > 0 && g.height > 0) {
            const Area a{ClampCoord(pen + g.left), ClampCoord(static_cast<long long>(baseline) - g.top), g.width,
                         g.height};
            BlendCoverage(t.view, clip, a, g.coverage.data(), g.width, colour);
        }
        if (i < run.underline.size() && run.underline[i]) {
            const int uy = baseline + m.underline;
            FillArea(t.view, clip, Area{ClampCoord(pen), uy, run.advances[i], 1}, colour);
        }
        pen += run.advances[i];
    }
    // Glyphs may reach past the cell (overhangs): damage a margin around it.
    t.Damage(Area{x - m.height, y - m.height / 2, width + 2 * m.height, 2 * m.height});
}

}  // namespace oz::gdi

using namespace oz::gdi;

HFONT CreateFontIndirect(const LOGFONTW* font)
{
    if (font == nullptr) return nullptr;
    LOGFONTW lf = *font;
    // The last character is forced to 0, so the face name is always terminated however the caller
    // filled it.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return AddHandleAs<HFONT>(std::make_shared<Font>(lf));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCWSTR face)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face != nullptr)
        for (int i = 0; i < LF_FACESIZE - 1 && face[i] != 0; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirect(&lf);
}

BOOL GetTextMetrics(HDC handle, LPTEXTMETRIC metrics)
{
    if (metrics == nullptr) return FALSE;
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return FALSE;
    DcLock lock(*dc);
    std::shared_ptr<FontInstance> font = DcFont(*dc);
    if (!font) return FALSE;
    const FontMetrics& m = font->Metrics();
    const LOGFONTW& lf = dc->font->log;
    TEXTMETRICW tm{};
    tm.tmHeight = m.height;
    tm.tmAscent = m.ascent;
    tm.tmDescent = m.descent;
    tm.tmInternalLeading = m.internalLeading;
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = m.aveCharWidth;
    tm.tmMaxCharWidth = m.maxCharWidth;
    // A weight of 0 means the default and is reported as FW_NORMAL.
    tm.tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFD;
    tm.tmDefaultChar = u'?';
    tm.tmBreakChar = u' ';
    // TMPF_FIXED_PITCH set means variable pitch in the Windows convention, so it is set only for
    // fonts that are not fixed-width.
    tm.tmPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & 0xF0) | TMPF_VECTOR | TMPF_TRUETYPE |
                                            (m.fixedPitch ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = lf.lfCharSet;
    *metrics = tm;
    return TRUE;
}

BOOL GetTextExtentExPoint(HDC handle, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT extents, LPSIZE size)
{
    // A count of 0 with null text is allowed and measures as zero width.
    if (count < 0 || (text == nullptr && count > 0)) return FALSE;
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return FALSE;
    DcLock lock(*dc);
    std::shared_ptr<FontInstance> font = DcFont(*dc);
    if (!font) return FALSE;
    const TextRun run = LayOut(*font, text, count, nullptr);
    int total = 0;
    int fitted = 0;
    for (std::size_t i = 0; i < run.chars.size(); ++i) {
        total += run.advances[i];
        // Every UTF-16 unit of a code point gets the same running extent. With advances 7, 7, 7
        // and maxExtent 15, the extents are 7, 14, 21 and fit is 2.
        for (int u = run.units[i]; u < run.units[i + 1]; ++u) {
            if (extents != nullptr) extents[u] = total;
            if (total <= maxExtent) fitted = u + 1;
        }
    }
    if (fit != nullptr) *fit = fitted;
    // The height is the cell height, even for empty text.
    if (size != nullptr) *size = SIZE{total, font->Metrics().height};
    return TRUE;
}

BOOL GetTextExtentPoint32(HDC dc, LPCWSTR text, int count, LPSIZE size)
{
    if (size == nullptr) return FALSE;
    // Only the size is wanted, so the fit and extents arguments are left out.
    return GetTextExtentExPoint(dc, text, count, 0, nullptr, nullptr, size);
}

BOOL ExtTextOut(HDC handle, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* spacing)
{
    if (count > 0 && text == nullptr) return FALSE;
    // Counts above INT_MAX are refused, because LayOut takes an int count.
    if (count > 0x7FFFFFFFu) return FALSE;
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return FALSE;
    DcLock lock(*dc);
    std::shared_ptr<FontInstance> font = DcFont(*dc);
    DrawTarget t;
    if (!font || !AcquireTarget(*dc, t)) return FALSE;

    PixRegion clip = t.clip;
    if (rect != nullptr) {
        // The rectangle is normalised, so reversed edges describe the same area.
        const long long l = std::min(rect->left, rect->right), r = std::max(rect->left, rect->right);
        const long long tp = std::min(rect->top, rect->bottom), b = std::max(rect->top, rect->bottom);
        if (options & ETO_OPAQUE) {
            const Area a = t.ToView(l, tp, r - l, b - tp);
            // The opaque fill uses the DC's clip, not the ETO_CLIPPED one, and it happens even
            // when there is no text.
            FillArea(t.view, t.clip, a, ToRgb(dc->bkColour));
            t.Damage(a);
        }
        if (options & ETO_CLIPPED) clip.IntersectRect(l + t.origin.x, tp + t.origin.y, r + t.origin.x, b + t.origin.y);
    }
    if (count == 0) return TRUE;

    const TextRun run = LayOut(*font, text, static_cast<int>(count), spacing);
    const FontMetrics& m = font->Metrics();
    const int width = run.Width();
    long long left = x, top = y;
    const UINT align = dc->textAlign;
    // TA_CENTER contains the TA_RIGHT bit and TA_BASELINE contains TA_BOTTOM, so the combined
    // values are tested first.
    if ((align & TA_CENTER) == TA_CENTER)
        left -= width / 2;
    else if (align & TA_RIGHT)
        left -= width;
    // For baseline alignment the cell's top is y - ascent, so the baseline lands on y.
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= m.ascent;
    else if (align & TA_BOTTOM)
        top -= m.height;
    const Area at = t.ToView(left, top, 0, 0);
    DrawRun(t, clip, *font, run, 0, run.chars.size(), at.x, at.y, ToRgb(dc->textColour), dc->bkMode == OPAQUE,
            ToRgb(dc->bkColour));
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCWSTR text, int count)
{
    // A negative count is refused before it could become a huge unsigned count.
    if (count < 0) return FALSE;
    return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}
