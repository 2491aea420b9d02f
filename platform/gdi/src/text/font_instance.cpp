/*
 * Opens font files with FreeType and sizes them to Windows-style metrics. Get normalises the
 * height and returns the cached instance for the same file, height and mono flag; otherwise it
 * opens the face, derives the char size from the cell or character height, and fills FontMetrics.
 * The cache keeps every instance it creates. A process-wide lock guards the library, the cache and
 * the opening and closing of faces. Each instance's own lock guards its glyph map, which Load
 * fills on demand: Advance only measures a glyph, Rendered also turns it into an 8-bit coverage
 * bitmap.
 */
#include "font_instance.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

namespace oz::gdi {
namespace {

constexpr long kDefaultHeight = 16;
// Heights beyond this are drawn at it: glyph bitmaps stay of a sane size.
constexpr long kMaxHeight = 1024;

// The library and the opening and closing of faces are shared by every thread; a face itself
// is used under its instance's lock.
std::mutex& LibraryLock()
{
    static std::mutex lock;
    return lock;
}

FT_Library Library()
{
    // Initialised once; if FreeType fails to start, the result stays null and every Get returns
    // null.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
        return l;
    }();
    return library;
}

// Rounds half up for non-negative operands: RoundDiv(5, 2) is 3.
long RoundDiv(long long a, long long b) { return static_cast<long>((a + b / 2) / b); }

}  // namespace

std::shared_ptr<FontInstance> FontInstance::Get(const std::string& file, long height, bool mono)
{
    if (file.empty()) return nullptr;
    if (height == 0) height = kDefaultHeight;
    // The clamp keeps the sign, so both cell heights and character heights stay limited.
    height = std::clamp(height, -kMaxHeight, kMaxHeight);

    static std::map<std::tuple<std::string, long, bool>, std::shared_ptr<FontInstance>> cache;
    std::lock_guard guard(LibraryLock());
    auto key = std::make_tuple(file, height, mono);
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    FT_Library library = Library();
    if (library == nullptr) return nullptr;
    auto font = std::make_shared<FontInstance>(Key{});
    FT_Face face = nullptr;
    // A file that cannot be opened returns null without an entry in the cache, so a later call
    // tries again.
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) return nullptr;
    font->m_face = face;
    font->m_mono = mono;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    // Cell height and ascent follow the font's Windows metrics, so that a font asked for by cell
    // height has exactly that height.
    const long long upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    long long winAscent = face->ascender, winDescent = -face->descender;
    long long avgWidth = 0;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        // If the OS/2 table's Windows ascent and descent are both zero, the face's own ascender
        // and descender are kept.
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        }
        avgWidth = os2->xAvgCharWidth;
    }
    const long long cellUnits = std::max<long long>(winAscent + winDescent, 1);
    long cell;
    long em26;  // em size in 1/64 pixel
    // With 1000 units per em and a Windows ascent and descent of 1000 + 200 units, height 24 gives
    // em26 = 24 * 1000 * 64 / 1200 = 1280 (a 20 px em) and a cell of 24. Height -20 gives em26 =
    // 1280 and a cell of 20 * 1200 / 1000 = 24.
    if (height > 0) {
        cell = height;
        em26 = RoundDiv(static_cast<long long>(height) * upem * 64, cellUnits);
    } else {
        em26 = -height * 64;
        cell = RoundDiv(static_cast<long long>(-height) * cellUnits, upem);
    }
    em26 = std::max(em26, 64L);
    // At 72 dpi points equal pixels, so em26 is the em in 26.6 pixel units.
    if (FT_Set_Char_Size(face, 0, em26, 72, 72) != 0) {
        // The face is closed here and m_face cleared, so the destructor does not close it a second
        // time.
        FT_Done_Face(face);
        font->m_face = nullptr;
        return nullptr;
    }
    FontMetrics& m = font->m_metrics;
    m.height = static_cast<int>(std::max(cell, 1L));
    // Ascent is the Windows-ascent share of the cell: 24 * 1000 / 1200 = 20, so the descent is 4.
    m.ascent = static_cast<int>(RoundDiv(static_cast<long long>(m.height) * winAscent, cellUnits));
    m.descent = m.height - m.ascent;
    m.internalLeading = std::max(0, m.height - static_cast<int>(RoundDiv(em26, 64)));
    m.aveCharWidth = static_cast<int>(RoundDiv(avgWidth * em26, upem * 64));
    m.maxCharWidth = static_cast<int>(RoundDiv(static_cast<long long>(face->max_advance_width) * em26, upem * 64));
    m.fixedPitch = FT_IS_FIXED_WIDTH(face);
    const long below = RoundDiv(-static_cast<long long>(face->underline_position) * em26, upem * 64);
    // The underline lies between 1 and descent - 1 rows below the baseline, or exactly at 1 when
    // the descent is 2 or less.
    m.underline = static_cast<int>(std::clamp<long>(below, 1, std::max(1, m.descent - 1)));
    cache.emplace(std::move(key), font);
    return font;
}

FontInstance::~FontInstance()
{
    if (m_face != nullptr) {
        std::lock_guard guard(LibraryLock());
        FT_Done_Face(m_face);
    }
}

// Called with m_lock held. A glyph that fails to load is marked rendered with zero advance and no
// bitmap, so it is never loaded again.
Glyph& FontInstance::Load(char32_t c, bool render)
{
    // Elements of an unordered_map keep their address when the map grows, so references handed out
    // by Rendered stay valid.
    Glyph& g = m_glyphs[c];
    if (g.rendered || (!render && g.measured)) return g;
    g.measured = true;
    const FT_UInt index = FT_Get_Char_Index(m_face, c);
    // Embedded bitmaps are left out: every size renders from the outlines, one way per quality.
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (m_mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(m_face, index, flags) != 0) {
        g.rendered = true;
        return g;
    }
    FT_GlyphSlot slot = m_face->glyph;
    // The 26.6 advance is rounded to whole pixels: 600 becomes (600 + 32) >> 6 = 9.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    // A glyph that was only measured keeps rendered false, so a later render loads it again.
    if (!render) return g;
    g.rendered = true;
    // If rendering fails, width and height stay 0 and DrawRun skips the bitmap.
    if (FT_Render_Glyph(slot, m_mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.coverage.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height), 0);
    for (int y = 0; y < g.height; ++y) {
        // Rows are found through the bitmap's pitch, not its width, because FreeType rows can be
        // padded.
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        uint8_t* out = g.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width);
        for (int x = 0; x < g.width; ++x) {
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else
                out[x] = row[x];
        }
    }
    return g;
}

int FontInstance::Advance(char32_t c)
{
    std::lock_guard guard(m_lock);
    return Load(c, false).advance;
}

const Glyph& FontInstance::Rendered(char32_t c)
{
    std::lock_guard guard(m_lock);
    return Load(c, true);
}

}  // namespace oz::gdi
