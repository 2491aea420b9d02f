// Writes small seed pictures and region blocks for the drawing layer's fuzz targets:
//   make_gdi_corpus <folder>   (fuzz/gdi/corpus)
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// libjpeg's header needs <cstdio> first.
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace {

using Bytes = std::vector<uint8_t>;
using Colour = std::function<uint32_t(int x, int y)>;  // 0xAARRGGBB

// Writes the low n bytes of v in little-endian order at offset at. For example, Put(b, 2, 0x1234,
// 2) stores 0x34 then 0x12. b must already be long enough, because nothing grows it.
void Put(Bytes& b, std::size_t at, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Builds a whole .bmp file: the 14-byte file header and the 40-byte info header (54 bytes), then
// three masks or a grey palette, then the pixel rows.
Bytes Bmp(int w, int h, int bpp, bool topDown, bool fields, const Colour& c)
{
    // Only depths of 8 or less get a palette: 1 << bpp entries, e.g. 16 for 4 bits.
    const int colours = bpp <= 8 ? 1 << bpp : 0;
    // Each row is rounded up to whole 32-bit words. For 9 pixels at 1 bit this is 4 bytes; for 3
    // pixels at 24 bits, 72 bits round up to 12 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
    const std::size_t table = fields ? 12 : 4 * static_cast<std::size_t>(colours);
    // Pixels start after the headers and the table. An 8-bit file puts them at 54 + 1024 = 1078.
    const std::size_t offset = 54 + table;
    Bytes b(offset + stride * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put(b, 2, static_cast<uint32_t>(b.size()), 4);
    Put(b, 10, static_cast<uint32_t>(offset), 4);
    Put(b, 14, 40, 4);
    Put(b, 18, static_cast<uint32_t>(w), 4);
    // A negative height marks top-down rows. The cast keeps the two's-complement bits of -h.
    Put(b, 22, static_cast<uint32_t>(topDown ? -h : h), 4);
    Put(b, 26, 1, 2);
    Put(b, 28, static_cast<uint32_t>(bpp), 2);
    // Compression 3 means bit fields and 0 means plain RGB.
    Put(b, 30, fields ? 3 : 0, 4);
    if (fields) {
        // The red, green and blue masks of the 565 layout.
        Put(b, 54, 0xF800, 4);
        Put(b, 58, 0x07E0, 4);
        Put(b, 62, 0x001F, 4);
    }
    // A grey ramp: each entry repeats one level in B, G and R, in steps of 255 / (colours - 1).
    // With 2 colours that gives 0 and 0xFFFFFF; with 256 colours, entry i is level i.
    for (int i = 0; i < colours; ++i)
        Put(b, 54 + 4 * i, static_cast<uint32_t>(i * 0x010101 * (255 / (colours - 1))), 4);
    for (int y = 0; y < h; ++y) {
        // Bottom-up files store the last picture row first.
        uint8_t* row = b.data() + offset + stride * (topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = c(x, y);
            // The palette depths store the mean of the three colour bytes.
            const uint32_t grey = ((v >> 16 & 255) + (v >> 8 & 255) + (v & 255)) / 3;
            switch (bpp) {
            // Keeps only the top bit of grey; the leftmost pixel goes in the byte's high bit.
            case 1: row[x / 8] |= static_cast<uint8_t>((grey >> 7) << (7 - x % 8)); break;
            // Even x takes the high nibble.
            case 4: row[x / 2] |= static_cast<uint8_t>((grey >> 4) << (x % 2 ? 0 : 4)); break;
            // Index equals grey because 8-bit palette entry i holds level i.
            case 8: row[x] = static_cast<uint8_t>(grey); break;
            case 16: {
                // Takes the top bits of each 8-bit channel of 0xAARRGGBB: 5-6-5 when masks are
                // given, otherwise 5-5-5 with the top bit clear.
                const uint32_t p = fields ? ((v >> 8 & 0xF800) | (v >> 5 & 0x07E0) | (v >> 3 & 0x1F))
                                          : ((v >> 9 & 0x7C00) | (v >> 6 & 0x03E0) | (v >> 3 & 0x1F));
                row[2 * x] = static_cast<uint8_t>(p);
                row[2 * x + 1] = static_cast<uint8_t>(p >> 8);
                break;
            }
            default:
                // 24 and 32 bits copy the low bytes of v, giving B, G, R and then A. At 24 bits
                // the alpha is dropped.
                for (int i = 0; i < bpp / 8; ++i) row[x * bpp / 8 + i] = static_cast<uint8_t>(v >> (8 * i));
            }
        }
    }
    return b;
}

// Encodes with libpng's simplified API. BGR(A) matches the byte order of v, since byte 0 is blue.
Bytes Png(int w, int h, bool alpha, const Colour& c)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    const int n = alpha ? 4 : 3;
    Bytes pixels(static_cast<std::size_t>(w) * h * n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int i = 0; i < n; ++i)
                pixels[(static_cast<std::size_t>(y) * w + x) * n + i] = static_cast<uint8_t>(c(x, y) >> (8 * i));
    png_alloc_size_t size = 0;
    // A call with no buffer only reports the size needed.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    // Trims out to the length the second call actually wrote.
    out.resize(size);
    return out;
}

// giflib's output callback appends to the Bytes handed to EGifOpen. It returns length to report
// that every byte was taken.
int WriteGif(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Writes a four-colour GIF (black, red, green, blue). A negative transparent writes no graphics
// control block.
Bytes Gif(int w, int h, int transparent, bool interlace)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteGif, &error);
    ColorMapObject* map = GifMakeMapObject(4, nullptr);
    const GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    std::memcpy(map->Colors, colours, sizeof(colours));
    // true asks for the 89a version, which the control extension belongs to.
    EGifSetGifVersion(gif, true);
    // A colour resolution of 2 bits and a background index of 0.
    EGifPutScreenDesc(gif, w, h, 2, 0, map);
    if (transparent >= 0) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = transparent;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    EGifPutImageDesc(gif, 0, 0, w, h, interlace, nullptr);
    Bytes line(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        // Diagonal bands two pixels wide: for x = 5 and y = 1, (2 + 1) & 3 = 3, which is blue.
        for (int x = 0; x < w; ++x) line[x] = static_cast<uint8_t>((x / 2 + y) & 3);
        EGifPutLine(gif, line.data(), w);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Encodes at quality 60 into memory that libjpeg allocates. Grey takes the low byte of v, while
// colour takes bits 23–16, 15–8 and 7–0 as R, G and B.
Bytes Jpeg(int w, int h, bool grey, bool progressive, const Colour& c)
{
    jpeg_compress_struct j{};
    jpeg_error_mgr err;
    j.err = jpeg_std_error(&err);
    jpeg_create_compress(&j);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&j, &mem, &size);
    j.image_width = static_cast<JDIMENSION>(w);
    j.image_height = static_cast<JDIMENSION>(h);
    j.input_components = grey ? 1 : 3;
    j.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&j);
    jpeg_set_quality(&j, 60, TRUE);
    if (progressive) jpeg_simple_progression(&j);
    jpeg_start_compress(&j, TRUE);
    // Sized for three components even when grey; a grey image uses only the first w bytes.
    Bytes row(static_cast<std::size_t>(w) * 3);
    while (j.next_scanline < j.image_height) {
        const int y = static_cast<int>(j.next_scanline);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = c(x, y);
            if (grey) {
                row[x] = static_cast<uint8_t>(v);
            } else {
                for (int i = 0; i < 3; ++i) row[3 * x + i] = static_cast<uint8_t>(v >> (16 - 8 * i));
            }
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&j, &p, 1);
    }
    jpeg_finish_compress(&j);
    jpeg_destroy_compress(&j);
    Bytes out(mem, mem + size);
    // The buffer jpeg_mem_dest allocated is freed here, after its bytes are copied out.
    std::free(mem);
    return out;
}

// Region block: header size 32, type 1, a claimed rectangle count, and the rectangle bytes at 16
// each. Bytes 16–31 stay zero, and each rectangle follows as four int32 values. The claimed count
// may differ from the real one.
Bytes Region(const std::vector<std::array<int32_t, 4>>& rects, uint32_t claimed)
{
    Bytes b(32 + 16 * rects.size(), 0);
    Put(b, 0, 32, 4);
    Put(b, 4, 1, 4);
    Put(b, 8, claimed, 4);
    Put(b, 12, static_cast<uint32_t>(16 * rects.size()), 4);
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (int k = 0; k < 4; ++k) Put(b, 32 + 16 * i + 4 * k, static_cast<uint32_t>(rects[i][k]), 4);
    return b;
}

void Save(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes)
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Prepends the jpeg target's two box bytes. For (31, 17) the box is 32 × 18 in RGB565; for (0x80 |
// 9, 40) it is 42 × 41 in 24-bit output.
Bytes WithBox(uint8_t a, uint8_t b, Bytes file)
{
    file.insert(file.begin(), {a, b});
    return file;
}

}  // namespace

int main(int argc, char** argv)
{
    // A wrong argument count exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_gdi_corpus <corpus folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // Opaque, with red x·17, green y·29 and blue 0x60 (all masked to a byte). Pixel (1, 1) is
    // 0xFF111D60.
    const Colour ramp = [](int x, int y) {
        return 0xFF000000u | uint32_t(x * 17 & 255) << 16 | uint32_t(y * 29 & 255) << 8 | 0x60;
    };
    // Alpha is 0 wherever (x + y) % 3 == 0. Green is x·40, which stays within the byte for the
    // 5-wide image (x ≤ 4).
    const Colour holes = [](int x, int y) {
        return ((x + y) % 3 == 0 ? 0x00000000u : 0xFF000000u) | uint32_t(x * 40) << 8;
    };

    // One seed per depth and row order. The 16-bit pair covers 5-5-5 without masks and 5-6-5 with
    // them.
    Save(root / "bmp", "mono.bmp", Bmp(9, 5, 1, false, false, ramp));
    Save(root / "bmp", "four.bmp", Bmp(7, 4, 4, true, false, ramp));
    Save(root / "bmp", "eight.bmp", Bmp(6, 3, 8, false, false, ramp));
    Save(root / "bmp", "rgb555.bmp", Bmp(5, 4, 16, true, false, ramp));
    Save(root / "bmp", "rgb565.bmp", Bmp(5, 4, 16, false, true, ramp));
    Save(root / "bmp", "bgr24.bmp", Bmp(3, 3, 24, false, false, ramp));
    Save(root / "bmp", "xrgb32.bmp", Bmp(4, 2, 32, true, false, ramp));

    Save(root / "png", "rgb.png", Png(6, 5, false, ramp));
    Save(root / "png", "alpha.png", Png(5, 4, true, holes));

    Save(root / "gif", "plain.gif", Gif(8, 6, -1, false));
    Save(root / "gif", "transparent.gif", Gif(5, 9, 2, true));

    Save(root / "jpeg", "baseline.jpg", WithBox(31, 17, Jpeg(40, 30, false, false, ramp)));
    Save(root / "jpeg", "rgb24.jpg", WithBox(0x80 | 9, 40, Jpeg(17, 23, false, false, ramp)));
    Save(root / "jpeg", "progressive.jpg", WithBox(20, 20, Jpeg(33, 19, false, true, ramp)));
    Save(root / "jpeg", "grey.jpg", WithBox(7, 3, Jpeg(16, 16, true, false, ramp)));

    Save(root / "region", "two.rgn", Region({{0, 0, 40, 20}, {10, 20, 30, 60}}, 2));
    Save(root / "region", "skin.rgn", Region({{0, 0, 800, 40}, {20, 40, 780, 440}, {0, 440, 800, 480}}, 3));
    // Claims 7 rectangles but carries 1; the empty seed claims and holds none.
    Save(root / "region", "lying.rgn", Region({{0, 0, 4, 4}}, 7));
    Save(root / "region", "empty.rgn", Region({}, 0));
    return 0;
}
