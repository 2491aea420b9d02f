// The device's imaging interfaces, as far as the programs use them: the imaging factory, images
// and in-memory bitmaps, with BMP, PNG, GIF (first frame) and JPEG recognised by content.
// The factory is created with CoCreateInstance(CLSID_ImagingFactory, NULL, CLSCTX_INPROC_SERVER,
// IID_IImagingFactory, ...) once the thread has called CoInitializeEx.
#pragma once

#include "oz/base/types.h"
#include "oz/com/guid.h"
#include "oz/com/unknown.h"
#include "oz/gdi/gdi_types.h"

OZ_DEFINE_GUID(CLSID_ImagingFactory, 0x327ABDA8, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
OZ_DEFINE_GUID(IID_IImagingFactory, 0x327ABDA7, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
OZ_DEFINE_GUID(IID_IImage, 0x327ABDA9, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
OZ_DEFINE_GUID(IID_IBitmapImage, 0x327ABDAA, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
OZ_DEFINE_GUID(IID_IBasicBitmapOps, 0x327ABDAF, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);

// Raw data formats reported in ImageInfo::RawDataFormat.
OZ_DEFINE_GUID(ImageFormatMemoryBMP, 0xB96B3CAA, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
OZ_DEFINE_GUID(ImageFormatBMP, 0xB96B3CAB, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
OZ_DEFINE_GUID(ImageFormatJPEG, 0xB96B3CAE, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
OZ_DEFINE_GUID(ImageFormatPNG, 0xB96B3CAF, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
OZ_DEFINE_GUID(ImageFormatGIF, 0xB96B3CB0, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);

using PixelFormat = UINT;
#define PixelFormatDontCare 0x00000000u
#define PixelFormat1bppIndexed 0x00030101u
#define PixelFormat4bppIndexed 0x00030402u
#define PixelFormat8bppIndexed 0x00030803u
#define PixelFormat16bppRGB555 0x00021005u
#define PixelFormat16bppRGB565 0x00021006u
#define PixelFormat24bppRGB 0x00021808u
#define PixelFormat32bppRGB 0x00022009u
#define PixelFormat32bppARGB 0x0026200Au

#define ImageFlagsHasAlpha 0x0002u

struct ImageInfo {
    GUID RawDataFormat;
    ::PixelFormat PixelFormat;
    UINT Width;
    UINT Height;
    UINT TileWidth;
    UINT TileHeight;
    double Xdpi;
    double Ydpi;
    UINT Flags;
};

struct BitmapData {
    UINT Width;
    UINT Height;
    LONG Stride;
    ::PixelFormat PixelFormat;
    void* Scan0;
    UINT_PTR Reserved;
};

enum BufferDisposalFlag : UINT {
    // The caller keeps the block valid for the image's life and frees it afterwards.
    BufferDisposalFlagNone = 0,
    BufferDisposalFlagGlobalFree = 1,
    // The image frees the block with CoTaskMemFree when it is released.
    BufferDisposalFlagCoTaskMemFree = 2,
    BufferDisposalFlagUnmapView = 3,
};

enum InterpolationHint : UINT {
    InterpolationHintDefault = 0,
    InterpolationHintNearestNeighbor = 1,
};

#define ImageLockModeRead 0x0001u
#define ImageLockModeWrite 0x0002u

struct IImage : IUnknown {
    static constexpr const IID& kIid = IID_IImage;
    virtual HRESULT GetImageInfo(ImageInfo* info) = 0;
    // Scales the whole image into `dst` (nearest neighbour, alpha blended where the picture has
    // alpha). Only a NULL source rectangle is supported.
    virtual HRESULT Draw(HDC dc, const RECT* dst, const RECT* src) = 0;
    // A new image of exactly width × height holding the whole picture stretched (nearest
    // neighbour, proportions not kept).
    virtual HRESULT GetThumbnail(UINT width, UINT height, IImage** thumbnail) = 0;

protected:
    ~IImage() = default;
};

struct IBitmapImage : IUnknown {
    static constexpr const IID& kIid = IID_IBitmapImage;
    virtual HRESULT GetSize(SIZE* size) = 0;
    virtual HRESULT GetPixelFormatID(PixelFormat* format) = 0;
    // Pixels are handed out in the bitmap's own format (or PixelFormatDontCare); `rect` NULL is
    // the whole bitmap.
    virtual HRESULT LockBits(const RECT* rect, UINT flags, PixelFormat format, BitmapData* data) = 0;
    virtual HRESULT UnlockBits(const BitmapData* data) = 0;

protected:
    ~IBitmapImage() = default;
};

struct IBasicBitmapOps : IUnknown {
    static constexpr const IID& kIid = IID_IBasicBitmapOps;
    // Turns clockwise by 90, 180 or 270 degrees into a new bitmap; other angles E_INVALIDARG.
    virtual HRESULT Rotate(FLOAT angle, InterpolationHint hint, IBitmapImage** rotated) = 0;

protected:
    ~IBasicBitmapOps() = default;
};

struct IImagingFactory : IUnknown {
    static constexpr const IID& kIid = IID_IImagingFactory;
    // A device path; the format is recognised by content, whatever the extension.
    virtual HRESULT CreateImageFromFile(LPCWSTR path, IImage** image) = 0;
    // The image reads the block for its whole life (see BufferDisposalFlag).
    virtual HRESULT CreateImageFromBuffer(const void* buffer, UINT size, BufferDisposalFlag disposal,
                                          IImage** image) = 0;
    // PixelFormatDontCare gives RGB565, or 32-bit ARGB for a picture with alpha.
    virtual HRESULT CreateBitmapFromImage(IImage* image, UINT width, UINT height, PixelFormat format,
                                          InterpolationHint hint, IBitmapImage** bitmap) = 0;
    // The bitmap refers to the caller's pixels (RGB565, PixelFormat16bppRGB565): no copy is made,
    // and the caller keeps them valid for the bitmap's life.
    virtual HRESULT CreateBitmapFromBuffer(BitmapData* data, IBitmapImage** bitmap) = 0;

protected:
    ~IImagingFactory() = default;
};

// Reads a .bmp file (by content, any extension) into a DIB section of the file's own depth and
// row order; 16-bit BI_RGB pictures are 5-5-5. NULL when the file is missing or is not a BMP
// the reader accepts.
HBITMAP SHLoadDIBitmap(LPCWSTR path);

namespace oz::gdi::detail {
// Makes the imaging factory creatable; run by every program that includes this header.
bool RegisterImagingClasses();
inline const bool g_imagingRegistered = RegisterImagingClasses();
}  // namespace oz::gdi::detail
