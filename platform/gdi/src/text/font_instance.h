// A font file opened at one size and one way of rendering, with its rendered glyphs.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "oz/base/types.h"

struct FT_FaceRec_;

namespace oz::gdi {

struct Glyph {
    bool measured = false;
    bool rendered = false;
    int advance = 0;  // pixels
    int left = 0;     // from the pen position to the bitmap's left column
    int top = 0;      // from the baseline up to the bitmap's top row
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;  // width × height, 0 to 255
};

struct FontMetrics {
    int height = 0;  // cell height: ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    bool fixedPitch = false;
    int underline = 1;  // rows from the baseline down to the underline
};

class FontInstance {
public:
    // The file at a LOGFONT height (positive: cell height, negative: character height, 0: the
    // default 16), rendered in black and white (mono) or with grey levels. Instances are shared
    // and kept; null when the file cannot be opened.
    static std::shared_ptr<FontInstance> Get(const std::string& file, long height, bool mono);

    struct Key {
        explicit Key() = default;
    };
    explicit FontInstance(Key) {}
    ~FontInstance();
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    const FontMetrics& Metrics() const { return m_metrics; }
    int Advance(char32_t c);
    // The glyph rendered; it stays valid and unchanged for the instance's life.
    const Glyph& Rendered(char32_t c);

private:
    Glyph& Load(char32_t c, bool render);

    std::mutex m_lock;
    FT_FaceRec_* m_face = nullptr;
    bool m_mono = false;
    FontMetrics m_metrics;
    std::unordered_map<char32_t, Glyph> m_glyphs;
};

}  // namespace oz::gdi
