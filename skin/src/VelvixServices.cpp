// The static services of CVelvix: picture loading through the process's one decoder, path
// splitting, URL escapes, a per-window message pump and ClearType fonts.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "Velvix.h"
#include "velvix/SkinImage.h"

namespace {

// The process's decoder, made by the first LoadDIBitmap. A factory that could not be made then
// is never asked for again: every later picture of the process loads as NULL.
struct SkinDecoder {
    std::mutex lock;
    std::unique_ptr<CSkinImage> image;
    bool failed = false;
};

SkinDecoder& Decoder()
{
    static SkinDecoder decoder;
    return decoder;
}

// A device context for the window, or for the screen when there is no window; released with
// the object.
class WindowDC {
public:
    explicit WindowDC(HWND window) : m_window(window), m_dc(::GetDC(window)) {}
    ~WindowDC()
    {
        if (m_dc) ::ReleaseDC(m_window, m_dc);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

HBITMAP DrawIntoDisplayBitmap(CSkinImage& image, HWND window)
{
    const ImageInfo& info = image.GetImageInfo();
    const int width = static_cast<int>(info.Width);
    const int height = static_cast<int>(info.Height);
    if (width <= 0 || height <= 0) return nullptr;
    const WindowDC screen(window);
    if (!screen.Get()) return nullptr;
    HDC memory = ::CreateCompatibleDC(screen.Get());
    if (!memory) return nullptr;
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen.Get(), width, height);
    if (bitmap) {
        HGDIOBJ previous = ::SelectObject(memory, bitmap);
        image.Draw(memory, 0, 0, width, height);
        ::SelectObject(memory, previous);
    }
    ::DeleteDC(memory);
    return bitmap;
}

// A BMP file's two headers, copied out of its bytes, and its rows when the file holds them all.
struct BmpFile {
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER header{};
    const BYTE* rows = nullptr;
    std::size_t rowBytes = 0;
};

std::optional<BmpFile> ReadBmpFile(std::span<const BYTE> bytes)
{
    BmpFile bmp;
    if (bytes.size() < sizeof bmp.file + sizeof bmp.header) return std::nullopt;
    std::memcpy(&bmp.file, bytes.data(), sizeof bmp.file);
    std::memcpy(&bmp.header, bytes.data() + sizeof bmp.file, sizeof bmp.header);
    const BITMAPINFOHEADER& h = bmp.header;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<LONG>::min()) return bmp;
    const std::size_t stride = (static_cast<std::size_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    const std::size_t size = stride * static_cast<std::size_t>(std::abs(h.biHeight));
    if (bmp.file.bfOffBits > bytes.size() || size > bytes.size() - bmp.file.bfOffBits) return bmp;
    bmp.rows = bytes.data() + bmp.file.bfOffBits;
    bmp.rowBytes = size;
    return bmp;
}

// An uncompressed header of 16, 24 or 32 bits a pixel, whose rows copy onto a bitmap as they are.
bool PlainHeader(const BITMAPINFOHEADER& h)
{
    const bool plainDepth = h.biBitCount == 16 || h.biBitCount == 24 || h.biBitCount == 32;
    return h.biSize == sizeof(BITMAPINFOHEADER) && h.biCompression == BI_RGB && plainDepth && h.biPlanes == 1;
}

// An uncompressed BMP of 16, 24 or 32 bits a pixel whose file holds all its rows, as any reader
// of DIBs takes it (its header alone describes it); nothing for any other BMP, which goes the
// section's way.
std::optional<BmpFile> PlainBmp(std::span<const BYTE> bytes)
{
    std::optional<BmpFile> bmp = ReadBmpFile(bytes);
    if (!bmp || !bmp->rows || !PlainHeader(bmp->header)) return std::nullopt;
    return bmp;
}

// A DIB section of the BMP file's own depth and row order holding its pixels, made from the bytes
// the factory already accepted as a BMP.
HBITMAP DibSectionOfBmpFile(std::span<const BYTE> bytes)
{
    const std::optional<BmpFile> bmp = ReadBmpFile(bytes);
    if (!bmp) return nullptr;
    // The header with its masks or colour table (at most 256 entries), copied to where the
    // section's reader may read it as a BITMAPINFO.
    const std::span<const BYTE> after = bytes.subspan(sizeof bmp->file);
    const std::size_t infoBytes = std::min<std::size_t>(after.size(), std::size_t{bmp->header.biSize} + 12 + 256 * 4);
    std::vector<DWORD> info((infoBytes + sizeof(DWORD) - 1) / sizeof(DWORD));
    std::memcpy(info.data(), after.data(), infoBytes);
    void* bits = nullptr;
    HBITMAP section = ::CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                         &bits, nullptr, 0);
    if (!section) return nullptr;
    if (!bits || !bmp->rows) {
        ::DeleteObject(section);
        return nullptr;
    }
    // The file's rows have the section's stride and order: one copy.
    std::memcpy(bits, bmp->rows, bmp->rowBytes);
    return section;
}

// The value of one hexadecimal digit, either case; -1 for any other unit.
int HexValue(TCHAR unit)
{
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    return -1;
}

bool KeptByUrlEncode(TCHAR unit)
{
    return unit == u'-' || unit == u'_' || (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'a' && unit <= u'z');
}

// Whether the process has its decoder, made at the first ask; held with the lock.
bool DecoderReady(SkinDecoder& decoder)
{
    if (decoder.failed) return false;
    if (!decoder.image) {
        auto image = std::make_unique<CSkinImage>();
        if (!image->Init(0)) {
            decoder.failed = true;
            return false;
        }
        decoder.image = std::move(image);
    }
    return true;
}

// The process's decoder with the picture at `path` loaded, or NULL; held with the lock.
CSkinImage* LoadWithDecoder(SkinDecoder& decoder, const CString& path)
{
    if (!DecoderReady(decoder)) return nullptr;
    return decoder.image->Load(path) ? decoder.image.get() : nullptr;
}

// A background of the paper's own size is copied onto its bitmap a band of rows at a time, so the
// band is all the memory it takes beside the bitmap: a screen-sized file read whole took as much
// again in fresh pages, each a costly first touch on the unit, let go at once.
constexpr std::size_t kBandBytes = 64 * 1024;
// Far above any screen; a larger paper goes the whole file's way.
constexpr int kBandedSideLimit = 4096;

// The headers of an uncompressed BMP of 16, 24 or 32 bits a pixel, exactly width × height, whose
// file holds all its rows: one that the imaging factory takes and the whole file's way would
// copy onto the paper as it is. Nothing for any other file, which goes that way.
std::optional<BmpFile> PaperSizedPlainBmp(CFile& file, int width, int height)
{
    BmpFile bmp;
    BYTE head[sizeof bmp.file + sizeof bmp.header];
    if (file.Read(head, sizeof head) != sizeof head) return std::nullopt;
    std::memcpy(&bmp.file, head, sizeof bmp.file);
    std::memcpy(&bmp.header, head + sizeof bmp.file, sizeof bmp.header);
    const BITMAPINFOHEADER& h = bmp.header;
    if (bmp.file.bfType != 0x4D42 || !PlainHeader(h)) return std::nullopt;
    if (width <= 0 || height <= 0 || width > kBandedSideLimit || height > kBandedSideLimit || h.biWidth != width ||
        (h.biHeight != height && h.biHeight != -height))
        return std::nullopt;
    const std::size_t stride = (static_cast<std::size_t>(width) * h.biBitCount + 31) / 32 * 4;
    bmp.rowBytes = stride * static_cast<std::size_t>(height);
    if (bmp.file.bfOffBits < sizeof head || bmp.file.bfOffBits + bmp.rowBytes > file.GetLength()) return std::nullopt;
    return bmp;
}

// The paper bitmap with the file's rows copied onto it; NULL when a read falls short.
HBITMAP CopyRowsOntoPaper(CFile& file, const BmpFile& bmp, HDC like)
{
    const int width = bmp.header.biWidth;
    const int height = std::abs(bmp.header.biHeight);
    const bool topDown = bmp.header.biHeight < 0;
    const std::size_t stride = bmp.rowBytes / static_cast<std::size_t>(height);
    const int bandRows = static_cast<int>(std::max<std::size_t>(1, kBandBytes / stride));
    std::vector<BYTE> band(static_cast<std::size_t>(bandRows) * stride);
    HBITMAP paper = ::CreateCompatibleBitmap(like, width, height);
    if (!paper) return nullptr;
    HDC to = ::CreateCompatibleDC(like);
    HGDIOBJ old = to ? ::SelectObject(to, paper) : nullptr;
    bool whole = old != nullptr && file.Seek(static_cast<LONG>(bmp.file.bfOffBits), CFile::begin) >= 0;
    BITMAPINFOHEADER header = bmp.header;
    for (int row = 0; whole && row < height; row += bandRows) {
        const int rows = std::min(bandRows, height - row);
        const UINT bytes = static_cast<UINT>(static_cast<std::size_t>(rows) * stride);
        UINT done = 0;
        while (done < bytes) {
            const UINT got = file.Read(band.data() + done, bytes - done);
            if (got == 0) break;
            done += got;
        }
        whole = done == bytes;
        if (!whole) break;
        // The band is a picture of its own: its first row in the file is its bottom one unless
        // the file is top-down.
        header.biHeight = topDown ? -rows : rows;
        header.biSizeImage = bytes;
        const int top = topDown ? row : height - row - rows;
        ::StretchDIBits(to, 0, top, width, rows, 0, 0, width, rows, band.data(),
                        reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, SRCCOPY);
    }
    if (old) ::SelectObject(to, old);
    if (to) ::DeleteDC(to);
    if (!whole) {
        ::DeleteObject(paper);
        return nullptr;
    }
    return paper;
}

// A paper-sized plain BMP's bitmap drawn from its file a band at a time, with its size; NULL
// when the file is not one, or cannot be read so (the whole file's way then decides).
HBITMAP LoadPaperSizedBmp(const CString& path, HDC like, int width, int height, CSize& size)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return nullptr;
    try {
        const std::optional<BmpFile> bmp = PaperSizedPlainBmp(file, width, height);
        if (!bmp) return nullptr;
        HBITMAP paper = CopyRowsOntoPaper(file, *bmp, like);
        if (paper) size = CSize(width, height);
        return paper;
    } catch (CFileException* e) {
        e->Delete();
        return nullptr;
    }
}

// The loaded picture as a bitmap of its own: a BMP as a DIB section straight from the file's
// rows, which need no drawing step, any other format drawn into a display bitmap.
HBITMAP BitmapOfLoaded(CSkinImage& image, HWND window)
{
    HBITMAP bitmap = image.GetImageInfo().RawDataFormat == ImageFormatBMP ? DibSectionOfBmpFile(image.GetFileBytes())
                                                                          : DrawIntoDisplayBitmap(image, window);
    image.FreeImage();
    return bitmap;
}

}  // namespace

HBITMAP CVelvix::LoadDIBitmap(CWnd* window, const CString& path)
{
    SkinDecoder& decoder = Decoder();
    std::lock_guard guard(decoder.lock);
    CSkinImage* image = LoadWithDecoder(decoder, path);
    return image ? BitmapOfLoaded(*image, CWnd::HwndOf(window)) : nullptr;
}

bool CVelvix::IsPaperSizedPlainBmp(const CString& path) const
{
    SkinDecoder& decoder = Decoder();
    std::lock_guard guard(decoder.lock);
    if (!DecoderReady(decoder)) return false;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
    try {
        return PaperSizedPlainBmp(file, m_nWidth, m_nHeight).has_value();
    } catch (CFileException* e) {
        e->Delete();
        return false;
    }
}

HBITMAP CVelvix::LoadStretchedPicture(CWnd* window, const CString& path, CDC& like, CSize& size)
{
    size = CSize(0, 0);
    SkinDecoder& decoder = Decoder();
    std::lock_guard guard(decoder.lock);
    // Without a decoder no picture loads, and this way must not load one either.
    if (DecoderReady(decoder))
        if (HBITMAP paper = LoadPaperSizedBmp(path, like.GetSafeHdc(), m_nWidth, m_nHeight, size)) return paper;
    CSkinImage* image = LoadWithDecoder(decoder, path);
    if (!image) return nullptr;
    if (image->GetImageInfo().RawDataFormat == ImageFormatBMP) {
        // A picture as big as the screen made into a bitmap of its own first would take as much
        // memory again, touched once and let go: a plain BMP is drawn from the file's rows.
        if (const std::optional<BmpFile> bmp = PlainBmp(image->GetFileBytes())) {
            size = CSize(bmp->header.biWidth, std::abs(bmp->header.biHeight));
            HBITMAP paper = nullptr;
            if (m_nWidth > 0 && m_nHeight > 0) paper = ::CreateCompatibleBitmap(like.GetSafeHdc(), m_nWidth, m_nHeight);
            if (paper) {
                HDC to = ::CreateCompatibleDC(like.GetSafeHdc());
                HGDIOBJ old = to ? ::SelectObject(to, paper) : nullptr;
                if (old) {
                    ::StretchDIBits(to, 0, 0, m_nWidth, m_nHeight, 0, 0, size.cx, size.cy, bmp->rows,
                                    reinterpret_cast<const BITMAPINFO*>(&bmp->header), DIB_RGB_COLORS, SRCCOPY);
                    ::SelectObject(to, old);
                }
                if (to) ::DeleteDC(to);
            }
            image->FreeImage();
            return paper;
        }
    }
    CBitmap picture;
    picture.Attach(BitmapOfLoaded(*image, CWnd::HwndOf(window)));
    if (!picture.GetSafeHandle()) return nullptr;
    BITMAP info{};
    if (picture.GetBitmap(&info)) size = CSize(info.bmWidth, std::abs(info.bmHeight));
    return StretchToPaper(like, picture);
}

int CVelvix::ParsePath(const CString& path, CString& folder, CString& name, CString& extension)
{
    if (path.IsEmpty()) return 0;
    const int slash = path.ReverseFind(u'\\');
    if (slash < 0) {
        folder.Empty();
        name = path;
    } else {
        folder = path.Left(slash + 1);
        name = path.Mid(slash + 1);
    }
    // From the path's first dot, which may lie in a folder name.
    const int dot = path.Find(u'.');
    if (dot < 0)
        extension.Empty();
    else
        extension = path.Mid(dot);
    return 1;
}

CString CVelvix::URLEncode(const CString& text)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    CString encoded;
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR unit = text.GetAt(i);
        if (unit == u' ') {
            encoded += u'+';
        } else if (KeptByUrlEncode(unit)) {
            encoded += unit;
        } else {
            // The first two digits of the unit in upper-case hexadecimal (at least two digits):
            // the whole value up to 0xFF, the leading part of a wider unit.
            int shift = 12;
            while (shift > 4 && (unit >> shift) == 0) shift -= 4;
            encoded += u'%';
            encoded += kDigits[(unit >> shift) & 0xF];
            encoded += kDigits[(unit >> (shift - 4)) & 0xF];
        }
    }
    return encoded;
}

void CVelvix::URLDecode(const CString& text, CByteArray& bytes)
{
    const int length = text.GetLength();
    int i = 0;
    while (i < length) {
        const TCHAR unit = text.GetAt(i);
        if (unit == u'%') {
            if (length - i - 1 < 2) return;
            const int high = HexValue(text.GetAt(i + 1));
            const int low = HexValue(text.GetAt(i + 2));
            if (high >= 0 && low >= 0) {
                bytes.Add(static_cast<BYTE>(high << 4 | low));
                i += 3;
                continue;
            }
            // Not an escape: the '%' stands for itself and the units after it are read as usual.
            bytes.Add(static_cast<BYTE>(u'%'));
        } else if (unit == u'+') {
            bytes.Add(0x20);
        } else {
            bytes.Add(static_cast<BYTE>(unit & 0xFF));
        }
        ++i;
    }
}

void CVelvix::PumpMessage(HWND window)
{
    MSG msg;
    while (::PeekMessage(&msg, window, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

void CVelvix::CreateFont(CFont& font, LPCTSTR faceName, int height)
{
    LOGFONT description{};
    description.lfHeight = height;
    description.lfQuality = CLEARTYPE_QUALITY;
    // A longer face name is cut to what the description holds.
    if (faceName) {
        for (int i = 0; i < LF_FACESIZE - 1 && faceName[i]; ++i) description.lfFaceName[i] = faceName[i];
    }
    CreateFont(font, description);
}

void CVelvix::CreateFont(CFont& font, LOGFONT& description)
{
    description.lfQuality = CLEARTYPE_QUALITY;
    LOGFONT made = description;
    made.lfFaceName[LF_FACESIZE - 1] = 0;

    // The contrast is a setting of the whole display: it is set for the creation only.
    UINT contrast = 0;
    const bool read = ::SystemParametersInfo(SPI_GETFONTSMOOTHINGCONTRAST, 0, &contrast, 0) != FALSE;
    ::SystemParametersInfo(SPI_SETFONTSMOOTHINGCONTRAST, 1000, nullptr, 0);
    font.DeleteObject();
    font.CreateFontIndirect(&made);
    if (read) ::SystemParametersInfo(SPI_SETFONTSMOOTHINGCONTRAST, contrast, nullptr, 0);
}
