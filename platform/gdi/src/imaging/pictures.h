// The imaging objects: pictures read from files or blocks, and bitmaps in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "../codecs/codecs.h"
#include "oz/com/object.h"
#include "oz/gdi/imaging.h"

namespace oz::gdi {

// What every image of ours can give: its pixels, for drawing, thumbnails and bitmap copies.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    // False when the picture cannot be decoded.
    virtual bool Pixels(PixelView& view) = 0;
};

// An image over a file's bytes; the pixels are decoded on first use and kept.
class CodecImage final : public com::Object<IImage>, public PictureSource {
public:
    // Owns the bytes.
    CodecImage(std::vector<uint8_t> bytes, const ImageHeader& header);
    // Refers to the caller's block, freed with CoTaskMemFree at the end when asked to.
    CodecImage(const void* block, std::size_t size, bool freeBlock, const ImageHeader& header);
    ~CodecImage() override;

    HRESULT GetImageInfo(ImageInfo* info) override;
    HRESULT Draw(HDC dc, const RECT* dst, const RECT* src) override;
    HRESULT GetThumbnail(UINT width, UINT height, IImage** thumbnail) override;
    bool Pixels(PixelView& view) override;

private:
    std::vector<uint8_t> m_owned;
    std::span<const uint8_t> m_data;
    void* m_freeBlock = nullptr;
    ImageHeader m_header;
    std::optional<Decoded> m_decoded;
    bool m_failed = false;
};

// A bitmap: RGB565 (possibly over the caller's pixels) or 32-bit with straight alpha.
class MemoryBitmap final : public com::Object<IBitmapImage, IImage, IBasicBitmapOps>, public PictureSource {
public:
    enum class Layout { Rgb565, Argb32 };

    // Over the caller's pixels, which must outlive the bitmap.
    MemoryBitmap(int width, int height, std::ptrdiff_t stride, void* scan0);
    // Owned, zeroed pixels; null when they cannot be had.
    static MemoryBitmap* Create(int width, int height, Layout layout);
    // The whole of `src` resampled (nearest neighbour) to width × height.
    static MemoryBitmap* Resampled(const PixelView& src, int width, int height, Layout layout);

    HRESULT GetSize(SIZE* size) override;
    HRESULT GetPixelFormatID(::PixelFormat* format) override;
    HRESULT LockBits(const RECT* rect, UINT flags, ::PixelFormat format, BitmapData* data) override;
    HRESULT UnlockBits(const BitmapData* data) override;
    HRESULT GetImageInfo(ImageInfo* info) override;
    HRESULT Draw(HDC dc, const RECT* dst, const RECT* src) override;
    HRESULT GetThumbnail(UINT width, UINT height, IImage** thumbnail) override;
    HRESULT Rotate(FLOAT angle, InterpolationHint hint, IBitmapImage** rotated) override;
    bool Pixels(PixelView& view) override;

    // Public for Create; use the factory functions.
    MemoryBitmap(int width, int height, Layout layout, std::vector<uint8_t> pixels);

private:
    PixelView View() const;
    ::PixelFormat Format() const;

    int m_width;
    int m_height;
    Layout m_layout;
    std::ptrdiff_t m_stride;
    uint8_t* m_scan0;
    std::vector<uint8_t> m_owned;
    bool m_locked = false;
};

HRESULT DrawPicture(PictureSource& picture, HDC dc, const RECT* dst, const RECT* src);
HRESULT ThumbnailOf(PictureSource& picture, UINT width, UINT height, IImage** thumbnail);

}  // namespace oz::gdi
