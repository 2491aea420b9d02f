/*
 * Bitmap images of 16-bit RGB565 or 32-bit ARGB pixels that either wrap a caller's RGB565 memory
 * at any stride or own a packed buffer. Create allocates owned bitmaps, and Resampled and Rotate
 * fill new ones from a view. View gives the drawing code its pixels, while LockBits and UnlockBits
 * hand out a window into the same memory, guarded by one lock flag.
 */
#include <cmath>
#include <new>

#include "pictures.h"

namespace oz::gdi {

// The memory is not owned and must outlive the bitmap; the stride is signed, so rows may run
// upward.
MemoryBitmap::MemoryBitmap(int width, int height, std::ptrdiff_t stride, void* scan0)
    : m_width(width),
      m_height(height),
      m_layout(Layout::Rgb565),
      m_stride(stride),
      m_scan0(static_cast<uint8_t*>(scan0))
{}

// Owned pixels are packed: the stride is the width times 2 or 4 bytes.
MemoryBitmap::MemoryBitmap(int width, int height, Layout layout, std::vector<uint8_t> pixels)
    : m_width(width),
      m_height(height),
      m_layout(layout),
      m_stride(static_cast<std::ptrdiff_t>(width) * (layout == Layout::Rgb565 ? 2 : 4)),
      m_scan0(nullptr),
      m_owned(std::move(pixels))
{
    // The scan pointer is set in the body, once m_owned holds the moved buffer.
    m_scan0 = m_owned.data();
}

MemoryBitmap* MemoryBitmap::Create(int width, int height, Layout layout)
{
    // The pixel limit is checked before the byte count is multiplied out, keeping the
    // multiplication in range.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxDecodePixels) return nullptr;
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                      (layout == Layout::Rgb565 ? 2u : 4u));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return com::Make<MemoryBitmap>(width, height, layout, std::move(pixels));
}

// Each destination pixel takes the nearest source pixel chosen by SampleIndex. Argb32 output keeps
// the source's top byte as alpha only when the source has alpha; otherwise it is opaque, so an
// RGB565 source gives alpha 255 everywhere.
MemoryBitmap* MemoryBitmap::Resampled(const PixelView& src, int width, int height, Layout layout)
{
    MemoryBitmap* b = Create(width, height, layout);
    if (b == nullptr) return nullptr;
    const PixelView dst = b->View();
    for (int y = 0; y < height; ++y) {
        const int sy = SampleIndex(y, height, src.height);
        const uint8_t* srow = src.Row(sy);
        uint8_t* drow = dst.Row(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t raw = src.ReadRow(srow, SampleIndex(x, width, src.width));
            const Rgb c = src.ToRgb(raw);
            if (layout == Layout::Argb32)
                dst.WriteRow(drow, x, c | ((src.alpha ? raw >> 24 : 255u) << 24));
            else
                dst.WriteRow(drow, x, dst.FromRgb(c));
        }
    }
    return b;
}

PixelView MemoryBitmap::View() const
{
    PixelView v;
    v.top = m_scan0;
    v.pitch = m_stride;
    v.width = m_width;
    v.height = m_height;
    // ARGB32 is viewed as Xrgb32, with the alpha flag marking that its top byte is meant.
    v.format = m_layout == Layout::Rgb565 ? Format::Rgb565() : Format::Xrgb32();
    v.alpha = m_layout == Layout::Argb32;
    return v;
}

::PixelFormat MemoryBitmap::Format() const
{
    return m_layout == Layout::Rgb565 ? PixelFormat16bppRGB565 : PixelFormat32bppARGB;
}

bool MemoryBitmap::Pixels(PixelView& view)
{
    view = View();
    return true;
}

HRESULT MemoryBitmap::GetSize(SIZE* size)
{
    if (size == nullptr) return E_POINTER;
    *size = SIZE{m_width, m_height};
    return S_OK;
}

HRESULT MemoryBitmap::GetPixelFormatID(::PixelFormat* format)
{
    if (format == nullptr) return E_POINTER;
    *format = Format();
    return S_OK;
}

HRESULT MemoryBitmap::LockBits(const RECT* rect, UINT /*flags*/, ::PixelFormat format, BitmapData* data)
{
    if (data == nullptr) return E_POINTER;
    // The requested format must be this bitmap's own format or PixelFormatDontCare; no conversion
    // is done.
    if (format != PixelFormatDontCare && format != Format()) return E_INVALIDARG;
    RECT r = rect != nullptr ? *rect : RECT{0, 0, m_width, m_height};
    if (r.left < 0 || r.top < 0 || r.right > m_width || r.bottom > m_height || r.left >= r.right || r.top >= r.bottom)
        return E_INVALIDARG;
    // Only one lock at a time; the flags are ignored.
    if (m_locked) return E_FAIL;
    m_locked = true;
    const int bytesPerPixel = m_layout == Layout::Rgb565 ? 2 : 4;
    data->Width = static_cast<UINT>(r.right - r.left);
    data->Height = static_cast<UINT>(r.bottom - r.top);
    data->Stride = static_cast<LONG>(m_stride);
    data->PixelFormat = Format();
    // Scan0 points at the rectangle's top-left pixel and the stride is the whole bitmap's: left 3,
    // top 2 in a 100-wide RGB565 bitmap gives an offset of 2 × 200 + 3 × 2 = 406 bytes.
    data->Scan0 = m_scan0 + m_stride * r.top + static_cast<std::ptrdiff_t>(r.left) * bytesPerPixel;
    data->Reserved = 0;
    return S_OK;
}

HRESULT MemoryBitmap::UnlockBits(const BitmapData* data)
{
    if (data == nullptr) return E_POINTER;
    // Any unlock clears the flag; `data` is not compared with what LockBits gave out.
    if (!m_locked) return E_FAIL;
    m_locked = false;
    return S_OK;
}

HRESULT MemoryBitmap::GetImageInfo(ImageInfo* info)
{
    if (info == nullptr) return E_POINTER;
    ImageInfo i{};
    i.RawDataFormat = ImageFormatMemoryBMP;
    i.PixelFormat = Format();
    i.Width = static_cast<UINT>(m_width);
    i.Height = static_cast<UINT>(m_height);
    i.TileWidth = i.Width;
    i.TileHeight = i.Height;
    i.Xdpi = 96.0;
    i.Ydpi = 96.0;
    i.Flags = m_layout == Layout::Argb32 ? ImageFlagsHasAlpha : 0;
    *info = i;
    return S_OK;
}

HRESULT MemoryBitmap::Draw(HDC dc, const RECT* dst, const RECT* src) { return DrawPicture(*this, dc, dst, src); }

HRESULT MemoryBitmap::GetThumbnail(UINT width, UINT height, IImage** thumbnail)
{
    return ThumbnailOf(*this, width, height, thumbnail);
}

HRESULT MemoryBitmap::Rotate(FLOAT angle, InterpolationHint /*hint*/, IBitmapImage** rotated)
{
    if (rotated == nullptr) return E_POINTER;
    *rotated = nullptr;
    const double turns = static_cast<double>(angle) / 90.0;
    const long quarter = std::lround(turns);
    // The angle must be within 1e-4 quarter turns of a multiple of 90 degrees, and a whole number
    // of full turns is refused.
    if (std::fabs(turns - static_cast<double>(quarter)) > 1e-4 || quarter % 4 == 0) return E_INVALIDARG;
    // -90 degrees gives quarter -1, and ((-1 % 4) + 4) % 4 = 3, three clockwise quarter turns.
    const int q = static_cast<int>(((quarter % 4) + 4) % 4);  // clockwise quarter turns: 1, 2 or 3
    // Odd turns swap width and height.
    const int w = q == 2 ? m_width : m_height;
    const int h = q == 2 ? m_height : m_width;
    MemoryBitmap* out = Create(w, h, m_layout);
    if (out == nullptr) return E_OUTOFMEMORY;
    const PixelView src = View();
    const PixelView dst = out->View();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sx, sy;
            switch (q) {
            // The top row of the output reads the source's left column from bottom to top.
            case 1:
                sx = y;
                sy = m_height - 1 - x;
                break;
            case 2:
                sx = m_width - 1 - x;
                sy = m_height - 1 - y;
                break;
            default:
                sx = m_width - 1 - y;
                sy = x;
                break;
            }
            // Source and output share a layout, so pixels are copied raw with no colour
            // conversion.
            dst.Write(x, y, src.Read(sx, sy));
        }
    }
    *rotated = out;
    return S_OK;
}

}  // namespace oz::gdi
