// The loads: JPEG files through the platform's decoder into an RGB565 buffer at a reduced size,
// every other picture through the imaging codecs.
#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "ImageLoaderImpl.h"

using oz::com::ComPtr;

namespace {

// The codecs' pictures are refused above this size.
constexpr UINT kCodecMaxWidth = 800;
constexpr UINT kCodecMaxHeight = 600;
// JPEG files are refused above this size...
constexpr int kJpegMaxWidth = 2400;
constexpr int kJpegMaxHeight = 1800;
// ...and decoded no wider than this when wider than tall, no higher than this otherwise.
constexpr int kJpegWideLimit = 1536;
constexpr int kJpegTallLimit = 1152;
// Far above anything the unit shows; it keeps a wild file length or target size from asking
// for memory the device never had.
constexpr unsigned long long kMaxBlockBytes = 256ULL << 20;

// Owns a Win32 handle opened read-only on an existing file; a null path or failed open leaves it
// invalid, and the destructor then skips it.
class ReadOnlyFile {
public:
    ReadOnlyFile(LPCTSTR path, DWORD share)
        : m_handle(path != nullptr
                       ? CreateFile(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                       : INVALID_HANDLE_VALUE)
    {}
    ~ReadOnlyFile()
    {
        if (IsOpen()) CloseHandle(m_handle);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Low 32 bits of the size, or INVALID_FILE_SIZE on failure.
    DWORD Size() const { return GetFileSize(m_handle, nullptr); }
    // As many bytes as the file still holds, up to count.
    DWORD Read(void* buffer, DWORD count) const
    {
        DWORD done = 0;
        // ReadFile may return fewer bytes than asked, so the loop repeats; it stops at end of file
        // (0 bytes) or on an error and returns the total read.
        while (done < count) {
            DWORD got = 0;
            if (!ReadFile(m_handle, static_cast<BYTE*>(buffer) + done, count - done, &got, nullptr) || got == 0) break;
            done += got;
        }
        return done;
    }

private:
    HANDLE m_handle;
};

// Little-endian 16-bit value at p.
int Le16(const BYTE* p) { return p[0] | (p[1] << 8); }

bool TooLargeForCodecs(const ImageInfo& info) { return info.Width > kCodecMaxWidth || info.Height > kCodecMaxHeight; }

// The decoded size of a W × H JPEG: the target when one is given, else the natural size held to
// the limits; the width always even.
SIZE JpegOutputSize(int pictureWidth, int pictureHeight, int targetWidth, int targetHeight)
{
    // With no target, 2000 × 1500 is wider than tall and over 1536, so it becomes 1536 × 1152; a
    // tall 1200 × 1800 becomes 768 × 1152. A given target is used as is, without keeping the
    // picture's shape.
    int width = pictureWidth;
    int height = pictureHeight;
    if (targetWidth != 0) {
        width = targetWidth;
        height = targetHeight;
    } else {
        if (width > kJpegWideLimit && width > height) {
            height = static_cast<int>(kJpegWideLimit * (static_cast<double>(pictureHeight) / pictureWidth));
            width = kJpegWideLimit;
        }
        // Works on the size the first step may already have reduced.
        if (height > kJpegTallLimit && height >= width) {
            width = static_cast<int>(kJpegTallLimit * (static_cast<double>(width) / height));
            height = kJpegTallLimit;
        }
    }
    // Rows of an even number of RGB565 pixels are a multiple of 4 bytes long.
    width = (width / 2) * 2;
    return SIZE{width, height};
}

bool TryResize(std::vector<std::byte>& block, unsigned long long size)
{
    // Sizes above the cap are refused before any allocation is tried.
    if (size > kMaxBlockBytes) return false;
    try {
        block.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Lets a unique_ptr own a CoTaskMemAlloc block until the image takes it over.
struct CoTaskMemDeleter {
    void operator()(void* block) const { CoTaskMemFree(block); }
};

}  // namespace

BOOL CImageLoaderImpl::IsJpegFile(LPCTSTR path)
{
    // Only a ".jpg" ending counts, with the letters in either case; ".jpeg" and names under 4
    // characters give FALSE.
    if (path == nullptr) return FALSE;
    std::size_t n = 0;
    while (path[n] != 0) ++n;
    if (n < 4) return FALSE;
    const auto lower = [](TCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<TCHAR>(c - u'A' + u'a') : c; };
    const TCHAR* end = path + n - 4;
    return end[0] == u'.' && lower(end[1]) == u'j' && lower(end[2]) == u'p' && lower(end[3]) == u'g' ? TRUE : FALSE;
}

BOOL CImageLoaderImpl::HoldCodecImage(ComPtr<IImage> image)
{
    // Both infos come from the same image here. On refusal, the image is released when the ComPtr
    // goes out of scope and m_bLoaded stays unset.
    if (FAILED(image->GetImageInfo(&m_PictureInfo)) || FAILED(image->GetImageInfo(&m_ImageInfo))) return FALSE;
    if (TooLargeForCodecs(m_PictureInfo)) return FALSE;
    m_pImage = std::move(image);
    m_bLoaded = TRUE;
    return TRUE;
}

BOOL CImageLoaderImpl::LoadFile(LPCTSTR path)
{
    Free();
    {
        // The bit-count field of a .bmp file; for other formats simply the bytes found there.
        BYTE head[14 + 40]{};
        ReadOnlyFile file(path, FILE_SHARE_READ);
        DWORD got = 0;
        if (file.IsOpen()) {
            got = file.Read(head, 14);
            got += file.Read(head + got, 40);
        }
        // Bytes 28–29 are 14 bytes of file header plus 14 into the info header; fewer than 30
        // bytes read gives 0.
        m_nBitCount = got >= 30 ? Le16(head + 28) : 0;
    }
    // JPEG files go to the JPEG decoder, not through the codecs.
    if (IsJpegFile(path)) return LoadJpegFile(path, 0, 0);
    if (!m_pFactory) return FALSE;
    ComPtr<IImage> image;
    if (FAILED(m_pFactory->CreateImageFromFile(path, image.Put())) || !image) return FALSE;
    return HoldCodecImage(std::move(image));
}

BOOL CImageLoaderImpl::LoadFileScaled(LPCTSTR path, int width, int height)
{
    Free();
    if (IsJpegFile(path)) return LoadJpegFile(path, width, height);
    if (!m_pFactory) return FALSE;
    ComPtr<IImage> image;
    if (FAILED(m_pFactory->CreateImageFromFile(path, image.Put())) || !image) return FALSE;
    // The size limit applies to the full picture, before any thumbnail is made.
    if (FAILED(image->GetImageInfo(&m_PictureInfo)) || TooLargeForCodecs(m_PictureInfo)) return FALSE;
    ComPtr<IImage> thumbnail;
    if (width <= 0 || height <= 0 ||
        FAILED(image->GetThumbnail(static_cast<UINT>(width), static_cast<UINT>(height), thumbnail.Put())) || !thumbnail)
        return FALSE;
    // The full image is let go once the thumbnail exists; m_PictureInfo keeps the picture's size
    // while m_ImageInfo describes the thumbnail.
    image.Reset();
    if (FAILED(thumbnail->GetImageInfo(&m_ImageInfo))) return FALSE;
    m_pImage = std::move(thumbnail);
    m_bLoaded = TRUE;
    return TRUE;
}

BOOL CImageLoaderImpl::LoadStream(CFile* file, BOOL isJpeg)
{
    Free();
    if (file == nullptr) return FALSE;
    try {
        if (!isJpeg) {
            BYTE fileHeader[14];
            BYTE info[40]{};
            file->Read(fileHeader, sizeof fileHeader);
            const UINT got = file->Read(info, sizeof info);
            // Offset 14 of the info header is the bit count; both headers are read from wherever
            // the file stands.
            m_nBitCount = got >= 16 ? Le16(info + 14) : 0;
        }
        if (isJpeg) return LoadJpegStream(file, 0, 0);
        if (!m_pFactory) return FALSE;

        const DWORD length = file->GetLength();
        // An empty file or one above the cap is refused before allocating.
        if (length == 0 || length > kMaxBlockBytes) return FALSE;
        // The image reads this block for its whole life and frees it at the end.
        std::unique_ptr<void, CoTaskMemDeleter> block(CoTaskMemAlloc(length));
        if (!block) return FALSE;
        // The codecs get the whole file from its first byte, headers included.
        file->SeekToBegin();
        if (file->Read(block.get(), length) != length) return FALSE;
        ComPtr<IImage> image;
        if (FAILED(
                m_pFactory->CreateImageFromBuffer(block.get(), length, BufferDisposalFlagCoTaskMemFree, image.Put())) ||
            !image)
            return FALSE;
        // Ownership passes to the image only after it is made; on any earlier failure the
        // unique_ptr frees the block.
        block.release();
        return HoldCodecImage(std::move(image));
    } catch (CException* e) {
        e->Delete();
        // Free drops whatever the load had set up before the exception.
        Free();
        return FALSE;
    }
}

BOOL CImageLoaderImpl::LoadJpegFile(LPCTSTR path, int targetWidth, int targetHeight)
{
    Free();
    if (!m_pFactory) return FALSE;
    std::vector<std::byte> block;
    {
        ReadOnlyFile file(path, FILE_SHARE_READ);
        if (!file.IsOpen()) return FALSE;
        const DWORD size = file.Size();
        // The whole file is held in memory, within the same cap as every other block.
        if (size == INVALID_FILE_SIZE || !TryResize(block, size)) return FALSE;
        if (file.Read(block.data(), size) != size) return FALSE;
    }
    // The file handle is already closed when decoding starts.
    return DecodeJpeg(std::move(block), targetWidth, targetHeight);
}

BOOL CImageLoaderImpl::LoadJpegStream(CFile* file, int targetWidth, int targetHeight)
{
    Free();
    if (file == nullptr || !m_pFactory) return FALSE;
    std::vector<std::byte> block;
    try {
        const DWORD length = file->GetLength();
        // A length over the cap or beyond available memory is refused.
        if (!TryResize(block, length)) return FALSE;
        file->SeekToBegin();
        if (file->Read(block.data(), length) != length) return FALSE;
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    return DecodeJpeg(std::move(block), targetWidth, targetHeight);
}

BOOL CImageLoaderImpl::DecodeJpeg(std::vector<std::byte> file, int targetWidth, int targetHeight)
{
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::unique_ptr<BYTE[]> pixels;
    SIZE size{};
    {
        std::unique_ptr<oz::gdi::JpegDecoder> decoder = oz::gdi::JpegDecoder::Open(file);
        if (!decoder || !decoder->ReadHeader(pictureWidth, pictureHeight)) return FALSE;
        // Limits apply to the file's own size, before any reduction.
        if (pictureWidth > kJpegMaxWidth || pictureHeight > kJpegMaxHeight) return FALSE;

        size = JpegOutputSize(pictureWidth, pictureHeight, targetWidth, targetHeight);
        if (size.cx <= 0 || size.cy <= 0) return FALSE;
        // Two bytes per RGB565 pixel: 1536 × 1152 gives 3,538,944 bytes.
        const unsigned long long bytes =
            static_cast<unsigned long long>(size.cx) * static_cast<unsigned long long>(size.cy) * 2;
        if (bytes > kMaxBlockBytes) return FALSE;
        try {
            // Zero-filled: whatever part of the box the picture does not cover stays black.
            pixels = std::make_unique<BYTE[]>(static_cast<std::size_t>(bytes));
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
        decoder->SetOutput(oz::gdi::JpegOutput::Rgb565);
        const std::span box(reinterpret_cast<std::byte*>(pixels.get()), static_cast<std::size_t>(bytes));
        if (!decoder->Decode(box, size.cx, size.cy)) return FALSE;
    }
    // The complete file is held only while decoding.
    std::vector<std::byte>().swap(file);

    BitmapData data{};
    data.Width = static_cast<UINT>(size.cx);
    data.Height = static_cast<UINT>(size.cy);
    // Two bytes per pixel; the even width from JpegOutputSize keeps each row a multiple of 4
    // bytes.
    data.Stride = size.cx * 2;
    data.PixelFormat = PixelFormat16bppRGB565;
    data.Scan0 = pixels.get();
    data.Reserved = 0;
    ComPtr<IImage> image;
    {
        ComPtr<IBitmapImage> bitmap;
        if (FAILED(m_pFactory->CreateBitmapFromBuffer(&data, bitmap.Put())) || !bitmap) return FALSE;
        // The bitmap is asked for its IImage interface; if that fails, image stays empty and is
        // refused below.
        image = bitmap.As<IImage>();
    }
    if (!image) return FALSE;
    if (FAILED(image->GetImageInfo(&m_PictureInfo)) || FAILED(image->GetImageInfo(&m_ImageInfo))) return FALSE;
    // m_PictureInfo is overwritten with the file's own size and reported as 24-bit, while
    // m_ImageInfo keeps the decoded buffer's: a 2000 × 1500 file shows as 2000 × 1500 in one and
    // 1536 × 1152 in the other.
    m_PictureInfo.Width = static_cast<UINT>(pictureWidth);
    m_PictureInfo.Height = static_cast<UINT>(pictureHeight);
    m_PictureInfo.PixelFormat = PixelFormat24bppRGB;

    // The pixel buffer behind Scan0 is kept alongside the image built on it.
    m_pPixels = std::move(pixels);
    m_pImage = std::move(image);
    m_bLoaded = TRUE;
    return TRUE;
}
