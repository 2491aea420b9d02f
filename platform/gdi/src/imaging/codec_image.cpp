/*
 * A picture kept as its encoded bytes plus a header read beforehand; the pixels are decoded on the
 * first call to Pixels, and that result or failure is kept. The bytes are either an owned vector
 * or a caller's block, which the destructor hands to CoTaskMemFree when ownership was passed in.
 * Drawing and thumbnails go through the shared helpers, which reach the pixels through Pixels.
 */
#include "oz/com/runtime.h"
#include "pictures.h"

namespace oz::gdi {

CodecImage::CodecImage(std::vector<uint8_t> bytes, const ImageHeader& header)
    : m_owned(std::move(bytes)), m_data(m_owned), m_header(header)
{}

// The block is not copied: it must stay valid for the life of the image, and it is freed here only
// when freeBlock passed ownership.
CodecImage::CodecImage(const void* block, std::size_t size, bool freeBlock, const ImageHeader& header)
    : m_data(static_cast<const uint8_t*>(block), size),
      m_freeBlock(freeBlock ? const_cast<void*>(block) : nullptr),
      m_header(header)
{}

CodecImage::~CodecImage()
{
    if (m_freeBlock != nullptr) CoTaskMemFree(m_freeBlock);
}

HRESULT CodecImage::GetImageInfo(ImageInfo* info)
{
    if (info == nullptr) return E_POINTER;
    ImageInfo i{};
    switch (m_header.kind) {
    case ImageKind::Bmp: i.RawDataFormat = ImageFormatBMP; break;
    case ImageKind::Png: i.RawDataFormat = ImageFormatPNG; break;
    case ImageKind::Gif: i.RawDataFormat = ImageFormatGIF; break;
    // Any kind other than BMP, PNG or GIF is reported as JPEG.
    default: i.RawDataFormat = ImageFormatJPEG; break;
    }
    i.PixelFormat = m_header.pixelFormat;
    i.Width = static_cast<UINT>(m_header.width);
    i.Height = static_cast<UINT>(m_header.height);
    i.TileWidth = i.Width;
    i.TileHeight = i.Height;
    i.Xdpi = 96.0;
    i.Ydpi = 96.0;
    i.Flags = m_header.alpha ? ImageFlagsHasAlpha : 0;
    *info = i;
    return S_OK;
}

bool CodecImage::Pixels(PixelView& view)
{
    // Decoding is tried at most once; after a failure every later call returns false without
    // decoding again.
    if (!m_decoded && !m_failed) {
        Decoded d;
        if (DecodeImage(m_data, m_header, d))
            m_decoded = std::move(d);
        else
            m_failed = true;
    }
    if (!m_decoded) return false;
    // The view points into the cached decode, so it stays valid only while this image lives.
    view = m_decoded->View();
    return true;
}

HRESULT CodecImage::Draw(HDC dc, const RECT* dst, const RECT* src) { return DrawPicture(*this, dc, dst, src); }

HRESULT CodecImage::GetThumbnail(UINT width, UINT height, IImage** thumbnail)
{
    return ThumbnailOf(*this, width, height, thumbnail);
}

}  // namespace oz::gdi
