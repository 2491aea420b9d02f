// The imaging factory and the drawing helpers every image shares.
#include "device_file.h"
#include "oz/com/runtime.h"
#include "pictures.h"

namespace oz::gdi {

// Stretches the whole picture into `dst`; a source rectangle is not supported. Pictures with alpha
// are blended, the rest copied, and a drawing failure is reported as E_INVALIDARG.
HRESULT DrawPicture(PictureSource& picture, HDC dc, const RECT* dst, const RECT* src)
{
    if (dst == nullptr) return E_POINTER;
    if (src != nullptr) return E_NOTIMPL;
    PixelView view;
    if (!picture.Pixels(view)) return E_FAIL;
    return StretchToDc(dc, *dst, view, view.alpha ? BlitMode::Alpha : BlitMode::Copy) ? S_OK : E_INVALIDARG;
}

HRESULT ThumbnailOf(PictureSource& picture, UINT width, UINT height, IImage** thumbnail)
{
    if (thumbnail == nullptr) return E_POINTER;
    *thumbnail = nullptr;
    // The limit keeps the casts to int positive; a failed Resampled, including a size beyond
    // kMaxDecodePixels, is reported as out of memory.
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return E_INVALIDARG;
    PixelView view;
    if (!picture.Pixels(view)) return E_FAIL;
    MemoryBitmap* b = MemoryBitmap::Resampled(view, static_cast<int>(width), static_cast<int>(height),
                                              view.alpha ? MemoryBitmap::Layout::Argb32 : MemoryBitmap::Layout::Rgb565);
    if (b == nullptr) return E_OUTOFMEMORY;
    *thumbnail = b;
    return S_OK;
}

namespace {

// Only the header is read here; the pixels are decoded later, when something first needs them.
HRESULT MakeImage(std::vector<uint8_t> bytes, IImage** image)
{
    ImageHeader header;
    if (!ReadImageHeader(bytes, header)) return E_FAIL;
    *image = com::Make<CodecImage>(std::move(bytes), header);
    return S_OK;
}

class ImagingFactory final : public com::Object<IImagingFactory> {
public:
    HRESULT CreateImageFromFile(LPCWSTR path, IImage** image) override
    {
        if (image == nullptr) return E_POINTER;
        *image = nullptr;
        HRESULT error = S_OK;
        std::optional<std::vector<uint8_t>> bytes = ReadDeviceFile(path, error);
        // The reason ReadDeviceFile gave is returned as is.
        if (!bytes) return error;
        return MakeImage(std::move(*bytes), image);
    }

    HRESULT CreateImageFromBuffer(const void* buffer, UINT size, BufferDisposalFlag disposal, IImage** image) override
    {
        if (image == nullptr) return E_POINTER;
        *image = nullptr;
        if (buffer == nullptr || size == 0) return E_INVALIDARG;
        if (disposal != BufferDisposalFlagNone && disposal != BufferDisposalFlagCoTaskMemFree) return E_NOTIMPL;
        ImageHeader header;
        // The buffer is not copied; with CoTaskMemFree disposal the image frees it, but a buffer
        // whose header cannot be read is left to the caller.
        if (!ReadImageHeader(std::span(static_cast<const uint8_t*>(buffer), size), header)) return E_FAIL;
        *image = com::Make<CodecImage>(buffer, size, disposal == BufferDisposalFlagCoTaskMemFree, header);
        return S_OK;
    }

    HRESULT CreateBitmapFromImage(IImage* image, UINT width, UINT height, ::PixelFormat format,
                                  InterpolationHint /*hint*/, IBitmapImage** bitmap) override
    {
        if (bitmap == nullptr) return E_POINTER;
        *bitmap = nullptr;
        // Only images of this layer can be converted, since their pixels are reached through
        // PictureSource.
        auto* picture = dynamic_cast<PictureSource*>(image);
        if (picture == nullptr || width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
            return E_INVALIDARG;
        PixelView view;
        if (!picture->Pixels(view)) return E_FAIL;
        MemoryBitmap::Layout layout;
        // PixelFormatDontCare follows the source's alpha; any format other than RGB565 or ARGB32
        // is refused.
        if (format == PixelFormatDontCare)
            layout = view.alpha ? MemoryBitmap::Layout::Argb32 : MemoryBitmap::Layout::Rgb565;
        else if (format == PixelFormat16bppRGB565)
            layout = MemoryBitmap::Layout::Rgb565;
        else if (format == PixelFormat32bppARGB)
            layout = MemoryBitmap::Layout::Argb32;
        else
            return E_INVALIDARG;
        MemoryBitmap* b = MemoryBitmap::Resampled(view, static_cast<int>(width), static_cast<int>(height), layout);
        if (b == nullptr) return E_OUTOFMEMORY;
        *bitmap = b;
        return S_OK;
    }

    HRESULT CreateBitmapFromBuffer(BitmapData* data, IBitmapImage** bitmap) override
    {
        if (bitmap == nullptr || data == nullptr) return E_POINTER;
        *bitmap = nullptr;
        // The caller's memory is wrapped, not copied, so it must outlive the bitmap; only RGB565
        // is taken.
        if (data->PixelFormat != PixelFormat16bppRGB565 || data->Scan0 == nullptr || data->Width == 0 ||
            data->Height == 0 || data->Width > static_cast<UINT>(kCoordLimit) ||
            data->Height > static_cast<UINT>(kCoordLimit))
            return E_INVALIDARG;
        const long long rowBytes = static_cast<long long>(data->Width) * 2;
        // The stride may be negative for rows stored bottom-up, but either way it must span a
        // whole row: at width 100 a row is 200 bytes, so -200 passes and 150 fails.
        if (data->Stride < rowBytes && -static_cast<long long>(data->Stride) < rowBytes) return E_INVALIDARG;
        *bitmap = com::Make<MemoryBitmap>(static_cast<int>(data->Width), static_cast<int>(data->Height),
                                          static_cast<std::ptrdiff_t>(data->Stride), data->Scan0);
        return S_OK;
    }
};

HRESULT CreateFactory(REFIID iid, void** object)
{
    ImagingFactory* factory = com::Make<ImagingFactory>();
    // The caller's reference comes from QueryInterface; Release drops the one from Make, so the
    // factory is destroyed when the query fails.
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

}  // namespace

namespace detail {

// Registers the factory's creator under CLSID_ImagingFactory; it always returns true.
bool RegisterImagingClasses()
{
    com::RegisterClassCreator(CLSID_ImagingFactory, CreateFactory);
    return true;
}

}  // namespace detail

}  // namespace oz::gdi
