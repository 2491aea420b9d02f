// The objects behind the drawing layer's handles.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "oz/gdi/gdi_types.h"
#include "oz/gdi/surface.h"
#include "pix_region.h"
#include "pixels.h"

namespace oz::gdi {

enum class Kind : uint8_t { Dc = 1, Bitmap, Brush, Pen, Font, Region, Palette };

class GdiObject {
public:
    explicit GdiObject(Kind kind) : m_kind(kind) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Kind kind() const { return m_kind; }

    // Both guarded by SelectionLock().
    bool stock = false;
    int selections = 0;  // DCs that hold the object selected

private:
    Kind m_kind;
};

// Guards selections and the bitmap's DC: selection, deselection and deletion decide under it.
std::mutex& SelectionLock();

class Brush final : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Brush;
    Brush(bool isNull, COLORREF c) : GdiObject(kKind), null(isNull), colour(c) {}
    const bool null;
    const COLORREF colour;
};

class Pen final : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Pen;
    Pen(int s, int w, COLORREF c) : GdiObject(kKind), style(s), width(w), colour(c) {}
    const int style;
    const int width;
    const COLORREF colour;
};

class Palette final : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Palette;
    explicit Palette(std::vector<PALETTEENTRY> e) : GdiObject(kKind), entries(std::move(e)) {}
    const std::vector<PALETTEENTRY> entries;
};

// Regions are changed in place (CombineRgn, OffsetRgn) and may be read from another thread:
// every access holds RegionLock().
std::mutex& RegionLock();

class Region final : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Region;
    Region() : GdiObject(kKind) {}
    explicit Region(const PixRegion& r) : GdiObject(kKind), region(r) {}
    PixRegion region;
};

class FontInstance;

class Font final : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Font;
    explicit Font(const LOGFONTW& lf) : GdiObject(kKind), log(lf) {}
    const LOGFONTW log;
    // The rendered face at this font's size and quality; made on first use.
    std::shared_ptr<FontInstance> Instance();

private:
    std::once_flag m_once;
    std::shared_ptr<FontInstance> m_instance;
};

struct FreePixels {
    void operator()(uint8_t* pixels) const { std::free(pixels); }
};
// Pixels zero-filled as calloc gives them: memory fresh from the system is zero already and is
// not written, so a bitmap takes its pages only where it is drawn. Null when memory is short.
using PixelStorage = std::unique_ptr<uint8_t[], FreePixels>;
inline PixelStorage NewPixelStorage(std::size_t bytes)
{
    return PixelStorage(static_cast<uint8_t*>(std::calloc(bytes, 1)));
}

class Bitmap final : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Bitmap;
    Bitmap() : GdiObject(kKind) {}

    int width = 0;
    int height = 0;
    Format format;
    bool topDown = true;
    std::size_t stride = 0;  // bytes per row, a multiple of 4 (2 for device bitmaps)
    PixelStorage storage;    // the pixels, in memory order
    bool dibSection = false;
    BITMAPINFOHEADER header{};  // as given to CreateDIBSection
    DWORD masks[3] = {0, 0, 0};
    std::vector<Rgb> palette;  // colour table of an indexed bitmap
    HDC selectedIn = nullptr;  // guarded by SelectionLock()

    uint8_t* Bits() const { return storage.get(); }
    std::size_t ByteSize() const { return stride * static_cast<std::size_t>(height); }
    PixelView View() const;
};

class Dc final : public GdiObject {
public:
    static constexpr Kind kKind = Kind::Dc;
    enum class Type { Memory, Surface };

    explicit Dc(Type t) : GdiObject(kKind), type(t) {}
    ~Dc() override;

    // Held by every call that draws with or changes the DC; a DC may be used from several
    // threads (a client DC kept for a window's life).
    std::recursive_mutex lock;

    const Type type;
    bool fromGetDc = false;  // a screen DC handed out by GetDC(NULL)

    // Memory DCs: the selected bitmap.
    HBITMAP bitmapHandle = nullptr;
    std::shared_ptr<Bitmap> bitmap;

    // Surface DCs.
    std::shared_ptr<SurfaceTarget> target;
    POINT origin{0, 0};
    std::optional<PixRegion> visible;  // surface coordinates; none = the whole surface

    // Selected objects (handles as given back by SelectObject, and the objects themselves).
    HPEN penHandle = nullptr;
    std::shared_ptr<Pen> pen;
    HBRUSH brushHandle = nullptr;
    std::shared_ptr<Brush> brush;
    HFONT fontHandle = nullptr;
    std::shared_ptr<Font> font;
    HPALETTE paletteHandle = nullptr;
    std::shared_ptr<Palette> palette;

    COLORREF textColour = 0x000000;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int stretchMode = BLACKONWHITE;
    POINT position{0, 0};
    std::optional<PixRegion> clipRegion;  // DC coordinates; none = no clip region
};

}  // namespace oz::gdi
