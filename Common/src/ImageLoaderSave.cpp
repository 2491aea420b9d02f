// The held picture written as a .bmp file (the shell's wallpaper): stretched into a bitmap like
// the display, copied into a top-down DIB section and written through a mapping of the file.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "DibSection.h"
#include "ImageLoaderImpl.h"

namespace {

constexpr DWORD kHeaderBytes = 14 + 44;  // file header, info header and the first colour entry
constexpr unsigned long long kMaxFileBytes = 256ULL << 20;

// The owner window's DC, or the screen's when there is no owner window or it has no DC.
class OwnerDc {
public:
    explicit OwnerDc(HWND owner) : m_window(owner), m_dc(::GetDC(owner))
    {
        if (m_dc == nullptr && owner != nullptr) {
            m_window = nullptr;
            m_dc = ::GetDC(nullptr);
        }
    }
    ~OwnerDc()
    {
        if (m_dc != nullptr) ::ReleaseDC(m_window, m_dc);
    }
    OwnerDc(const OwnerDc&) = delete;
    OwnerDc& operator=(const OwnerDc&) = delete;
    HDC get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

// The display-like bitmap of width × height with the whole picture stretched into it.
class StretchedPicture {
public:
    StretchedPicture(CImageLoaderImpl& loader, HDC like, int width, int height)
    {
        m_dc = ::CreateCompatibleDC(like);
        if (m_dc == nullptr) return;
        m_bitmap = ::CreateCompatibleBitmap(m_dc, width, height);
        if (m_bitmap == nullptr) return;
        const HGDIOBJ previous = ::SelectObject(m_dc, m_bitmap);
        if (previous == nullptr) return;
        loader.StretchDraw(m_dc, 0, 0, width, height, 0, 0, static_cast<int>(loader.m_PictureInfo.Width),
                           static_cast<int>(loader.m_PictureInfo.Height));
        // The section copy selects the bitmap into a DC of its own.
        ::SelectObject(m_dc, previous);
        m_ready = true;
    }
    ~StretchedPicture()
    {
        if (m_bitmap != nullptr) ::DeleteObject(m_bitmap);
        if (m_dc != nullptr) ::DeleteDC(m_dc);
    }
    StretchedPicture(const StretchedPicture&) = delete;
    StretchedPicture& operator=(const StretchedPicture&) = delete;

    bool ready() const { return m_ready; }
    HBITMAP bitmap() const { return m_bitmap; }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    bool m_ready = false;
};

// Writes the block over the start of an existing file, growing it when it is shorter.
BOOL WriteMapped(LPCTSTR path, const std::vector<BYTE>& block)
{
    HANDLE file = CreateFileForMapping(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || file == nullptr) return FALSE;
    const auto length = static_cast<DWORD>(block.size());
    BOOL written = FALSE;
    if (HANDLE mapping = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, length, nullptr); mapping != nullptr) {
        if (void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, length); view != nullptr) {
            std::memcpy(view, block.data(), length);
            UnmapViewOfFile(view);
            written = TRUE;
        }
        CloseHandle(mapping);
    }
    CloseHandle(file);
    return written;
}

}  // namespace

BOOL CImageLoaderImpl::SaveBmp(LPCTSTR path, int width, int height, int bytesPerPixel)
{
    if (!m_pImage) return FALSE;
    // A file whose header and length disagree is worse than none.
    if (path == nullptr || width <= 0 || height <= 0 || bytesPerPixel <= 0) return FALSE;
    const unsigned long long pixelBytes =
        static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * bytesPerPixel;
    if (pixelBytes + kHeaderBytes > kMaxFileBytes) return FALSE;

    CDibSection section;
    {
        OwnerDc owner(m_hOwnerWnd);
        StretchedPicture picture(*this, owner.get(), width, height);
        if (!picture.ready() || !section.SetBitmap(picture.bitmap(), nullptr)) return FALSE;
    }

    std::vector<BYTE> block;
    try {
        block.resize(static_cast<std::size_t>(pixelBytes + kHeaderBytes));
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = 0x4D42;  // "BM"
    fileHeader.bfSize = static_cast<DWORD>(pixelBytes + kHeaderBytes);
    fileHeader.bfOffBits = kHeaderBytes;
    std::memcpy(block.data(), &fileHeader, sizeof fileHeader);
    std::memcpy(block.data() + sizeof fileHeader, section.GetBitmapInfo(), sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD));
    // Exact when the display has bytesPerPixel × 8 bits and the rows carry no fill bytes;
    // otherwise never more than the section holds.
    const unsigned long long sectionBytes = section.GetBitmapInfo()->bmiHeader.biSizeImage;
    std::memcpy(block.data() + kHeaderBytes, section.GetBits(),
                static_cast<std::size_t>(std::min(pixelBytes, sectionBytes)));
    return WriteMapped(path, block);
}
