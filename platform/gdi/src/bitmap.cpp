// Bitmaps: compatible and device bitmaps, DIB sections and their colour tables.
#include <cstring>
#include <limits>

#include "dc_internal.h"
#include "oz/gdi/gdi.h"

namespace oz::gdi {
namespace {

// Reads four bytes as an unsigned little-endian value, one byte at a time, so the host's byte
// order and the pointer's alignment do not matter.
uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The byte count is worked out in 64 bits so that stride × height cannot wrap before it is checked
// against kMaxBitmapBytes. A zero-byte bitmap still gets one byte of storage. Returns null when
// the size is over the limit or the storage cannot be allocated.
std::shared_ptr<Bitmap> NewBitmap(int width, int height, const Format& format, std::size_t stride)
{
    const unsigned long long bytes = static_cast<unsigned long long>(stride) * static_cast<unsigned long long>(height);
    if (bytes > kMaxBitmapBytes) return nullptr;
    auto b = std::make_shared<Bitmap>();
    b->width = width;
    b->height = height;
    b->format = format;
    b->stride = stride;
    b->storage = NewPixelStorage(bytes == 0 ? 1 : static_cast<std::size_t>(bytes));
    if (!b->storage) return nullptr;
    return b;
}

}  // namespace

// Checks the header against the `available` bytes at `info` and works out the format, colour
// table, stride and row order. `out` is written only when it returns true.
bool ParseDibHeader(const uint8_t* info, std::size_t available, DibLayout& out)
{
    if (info == nullptr || available < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, info, sizeof(h));
    // Headers longer than 40 bytes are accepted, but the size they announce must fit in
    // `available`.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > available) return false;
    if (h.biWidth <= 0 || h.biWidth > kCoordLimit) return false;
    if (h.biHeight == 0 || h.biHeight < -kCoordLimit || h.biHeight > kCoordLimit) return false;
    if (h.biPlanes != 1) return false;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;

    DibLayout l;
    l.header = h;
    l.width = h.biWidth;
    // A negative height means the rows run top to bottom. For example, -100 gives height 100 with
    // topDown true.
    l.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    l.topDown = h.biHeight < 0;
    std::size_t offset = h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        if (bpp != 16 && bpp != 32) return false;
        // The masks are the three words after the 40-byte header, also inside longer headers.
        if (available < sizeof(BITMAPINFOHEADER) + 12) return false;
        for (int i = 0; i < 3; ++i) l.masks[i] = Le32(info + sizeof(BITMAPINFOHEADER) + 4 * i);
        if (!Format::Direct(bpp, l.masks[0], l.masks[1], l.masks[2], l.format)) return false;
        // Only a bare 40-byte header is followed by the masks as separate data, so only then does
        // the offset skip their 12 bytes.
        if (h.biSize == sizeof(BITMAPINFOHEADER)) offset += 12;
    } else if (h.biCompression == BI_RGB) {
        if (bpp <= 8) {
            l.format = Format::Indexed(bpp);
            const uint32_t limit = 1u << bpp;
            // At 4 bpp, biClrUsed 0 gives 16 entries, 20 is clamped to 16, and 3 stays 3.
            const uint32_t count = h.biClrUsed == 0 || h.biClrUsed > limit ? limit : h.biClrUsed;
            if (offset + 4ull * count > available) return false;
            l.palette.resize(count);
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t* q = info + offset + 4 * i;
                // Each table entry is stored blue, green, red, reserved.
                l.palette[i] = MakeRgb(q[2], q[1], q[0]);
            }
            offset += 4ull * count;
        } else if (bpp == 16) {
            l.format = Format::Rgb555();
        } else if (bpp == 24) {
            l.format = Format::Bgr24();
        } else {
            l.format = Format::Xrgb32();
        }
        // Direct formats report their masks even without BI_BITFIELDS, taken from the chosen
        // format.
        if (bpp >= 16) {
            l.masks[0] = l.format.r.mask;
            l.masks[1] = l.format.g.mask;
            l.masks[2] = l.format.b.mask;
        }
    } else {
        return false;
    }
    // Rows are padded to whole 32-bit words. For example, width 3 at 24 bpp is 72 bits, and (72 +
    // 31) / 32 = 3 words, or 12 bytes.
    l.stride = ((static_cast<std::size_t>(l.width) * static_cast<std::size_t>(bpp) + 31) / 32) * 4;
    l.tableBytes = offset;
    out = std::move(l);
    return true;
}

// The stored header is set to 40 bytes. An indexed palette is padded with zero entries up to
// 2^bpp, so every pixel value has an entry. For example, 8 bpp with 16 table entries ends up with
// 256.
std::shared_ptr<Bitmap> MakeDibSection(const DibLayout& layout)
{
    std::shared_ptr<Bitmap> b = NewBitmap(layout.width, layout.height, layout.format, layout.stride);
    if (!b) return nullptr;
    b->topDown = layout.topDown;
    b->dibSection = true;
    b->header = layout.header;
    b->header.biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(b->masks, layout.masks, sizeof(b->masks));
    b->palette = layout.palette;
    if (b->format.indexed) b->palette.resize(std::size_t{1} << b->format.bpp, 0);
    return b;
}

}  // namespace oz::gdi

using namespace oz::gdi;

// Always RGB565 with rows packed at width × 2 bytes, whatever the DC draws into. A zero width or
// height gives the stock bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    if (!Find<Dc>(dc) || width < 0 || height < 0) return nullptr;
    if (width == 0 || height == 0) return StockBitmap();
    if (width > kCoordLimit || height > kCoordLimit) return nullptr;
    std::shared_ptr<Bitmap> b = NewBitmap(width, height, Format::Rgb565(), static_cast<std::size_t>(width) * 2);
    return b ? AddHandleAs<HBITMAP>(b) : nullptr;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width < 0 || height < 0 || planes != 1) return nullptr;
    if (width == 0 || height == 0) return StockBitmap();
    if (width > kCoordLimit || height > kCoordLimit) return nullptr;
    Format format;
    std::vector<Rgb> palette;
    switch (bitsPerPixel) {
    case 1:
        format = Format::Indexed(1);
        palette = {0x000000, 0xFFFFFF};
        break;
    case 16: format = Format::Rgb565(); break;
    case 24: format = Format::Bgr24(); break;
    case 32: format = Format::Xrgb32(); break;
    default: return nullptr;
    }
    // Rows are padded to 16-bit words. For example, width 5 at 1 bpp gives (5 + 15) / 16 × 2 = 2
    // bytes, and width 3 at 24 bpp gives 10 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bitsPerPixel + 15) / 16) * 2;
    std::shared_ptr<Bitmap> b = NewBitmap(width, height, format, stride);
    if (!b) return nullptr;
    b->palette = std::move(palette);
    // `bits` must hold at least b->ByteSize() bytes.
    if (bits != nullptr) std::memcpy(b->Bits(), bits, b->ByteSize());
    return AddHandleAs<HBITMAP>(b);
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    // Cleared first so that every failure leaves *bits null.
    if (bits != nullptr) *bits = nullptr;
    // A section over a file mapping is not supported: the pixels are always our own memory.
    if (usage != DIB_RGB_COLORS || section != nullptr || offset != 0) return nullptr;
    if (dc != nullptr && !Find<Dc>(dc)) return nullptr;
    DibLayout layout;
    // No size comes with `info`, so the bound passed lets the parser read whatever the header
    // announces; the caller's block must hold the header, masks and colour table it describes.
    if (!ParseDibHeader(reinterpret_cast<const uint8_t*>(info), std::numeric_limits<std::size_t>::max() / 2, layout))
        return nullptr;
    std::shared_ptr<Bitmap> b = MakeDibSection(layout);
    if (!b) return nullptr;
    uint8_t* pixels = b->Bits();
    // *bits is set only once the handle exists.
    HBITMAP handle = AddHandleAs<HBITMAP>(b);
    if (handle != nullptr && bits != nullptr) *bits = pixels;
    return handle;
}

namespace {

// Runs `fn` under the DC's lock on the bitmap selected into a memory DC, and only when that bitmap
// is an indexed DIB section. Otherwise it returns 0.
template <typename Fn>
UINT WithSelectedColourTable(HDC handle, Fn fn)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return 0;
    DcLock lock(*dc);
    if (dc->type != Dc::Type::Memory || !dc->bitmap || !dc->bitmap->dibSection || !dc->bitmap->format.indexed) return 0;
    return fn(*dc->bitmap);
}

}  // namespace

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours)
{
    if (colours == nullptr) return 0;
    return WithSelectedColourTable(dc, [&](Bitmap& b) -> UINT {
        const std::size_t size = b.palette.size();
        UINT n = 0;
        // Copies from `start` until `count` entries are done or the palette ends. A `start` past
        // the end gives 0.
        for (std::size_t i = start; i < size && n < count; ++i, ++n) {
            const Rgb c = b.palette[i];
            colours[n] = RGBQUAD{BlueOf(c), GreenOf(c), RedOf(c), 0};
        }
        return n;
    });
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours)
{
    if (colours == nullptr) return 0;
    return WithSelectedColourTable(dc, [&](Bitmap& b) -> UINT {
        const std::size_t size = b.palette.size();
        UINT n = 0;
        // Only existing entries are overwritten; the palette keeps its size of 2^bpp.
        for (std::size_t i = start; i < size && n < count; ++i, ++n)
            b.palette[i] = MakeRgb(colours[n].rgbRed, colours[n].rgbGreen, colours[n].rgbBlue);
        return n;
    });
}
