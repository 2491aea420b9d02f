/*
 * Builds the fixtures the drawing tests share. Canvas creates a top-down 16-bit DIB section with
 * RGB565 masks and selects it into a memory DC. Tests read its pixels straight from the section's
 * memory, and the DC's previous bitmap is restored before both are deleted. The encoders make
 * image files in memory from per-pixel callbacks: JPEG through oz::test, PNG through libpng's
 * simplified API, and GIF through giflib with a callback that appends to a vector. UnitRoot makes
 * a fresh temporary directory, publishes it in OZ_UNIT_ROOT and removes it along with everything
 * below it.
 */
#include "support.h"

#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "jpeg_files.h"

namespace gdi_test {

// Rows of 16-bit pixels are padded to 4 bytes, so the pitch in pixels is the width rounded up to
// even: 7 wide gives 8.
Canvas::Canvas(int width, int height, uint16_t fill) : m_width(width), m_height(height), m_pitch((width + 1) & ~1)
{
    // A negative height makes the section top-down, so row y starts at y × pitch.
    DibInfo info = MakeInfo(width, -height, 16, BI_BITFIELDS);
    // With BI_BITFIELDS the three masks take the place of the colour table: 5 bits red, 6 green, 5
    // blue.
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(info.colours, masks, sizeof(masks));
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<uint16_t*>(bits);
    m_dc = CreateCompatibleDC(nullptr);
    // The DC's own bitmap is kept so the destructor can put it back.
    m_previous = SelectObject(m_dc, m_bitmap);
    Fill(fill);
}

Canvas::~Canvas()
{
    // Putting the previous bitmap back first means the section is no longer selected when it is
    // deleted.
    SelectObject(m_dc, m_previous);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
}

void Canvas::Fill(uint16_t v)
{
    // Covers the padding pixels too, since it runs over pitch × height.
    for (int i = 0; i < m_pitch * m_height; ++i) m_bits[i] = v;
}

std::vector<uint16_t> Canvas::Pixels() const
{
    std::vector<uint16_t> out;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) out.push_back(At(x, y));
    return out;
}

std::string Canvas::Picture(uint16_t ink) const
{
    std::string s;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) s += At(x, y) == ink ? '#' : '.';
        s += '\n';
    }
    return s;
}

RECT Canvas::Ink(uint16_t background) const
{
    // Starts inverted, with left and top at the far edge and right and bottom at zero, so the
    // first differing pixel sets all four. One pixel at (3,2) gives (3,2,4,3).
    RECT r{m_width, m_height, 0, 0};
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (At(x, y) != background) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    // A right edge still at zero means no pixel differed.
    if (r.right == 0) return RECT{0, 0, 0, 0};
    return r;
}

// Fields not set here, such as biSizeImage, keep the zeros from DibInfo's initialisers.
DibInfo MakeInfo(int width, int height, int bpp, uint32_t compression)
{
    DibInfo info;
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bpp);
    info.header.biCompression = compression;
    return info;
}

std::vector<uint8_t> EncodeJpeg(int width, int height, const RgbAt& colour, int quality, bool progressive)
{
    // progressive picks the Refining progression, otherwise Baseline.
    return oz::test::EncodeJpeg(width, height, colour, quality,
                                progressive ? oz::test::Progression::Refining : oz::test::Progression::Baseline);
}

std::vector<uint8_t> EncodePng(int width, int height, const RgbAt& colour, bool alpha)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const int channels = alpha ? 4 : 3;
    // Rows are packed with no padding, matching the row stride of 0 given to libpng below.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t v = colour(x, y);
            uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * channels;
            // 0xAARRGGBB is split into R, G, B and, with alpha, A.
            p[0] = static_cast<uint8_t>(v >> 16);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v);
            if (alpha) p[3] = static_cast<uint8_t>(v >> 24);
        }
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only measures the size. The second writes into a buffer
    // of that size, and the resize keeps only the bytes actually written.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

namespace {

// giflib's output callback appends each chunk to the vector held in UserData and reports the whole
// length as written.
int WriteToVector(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

}  // namespace

std::vector<uint8_t> EncodeGif(int width, int height, const std::vector<uint32_t>& palette,
                               const std::function<int(int x, int y)>& index, int transparent, bool interlace)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    // The colour map must be a power of two with at least 2 entries: 3 colours give 4, and 5 give
    // 8.
    int colours = 2;
    while (colours < static_cast<int>(palette.size())) colours *= 2;
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    for (std::size_t i = 0; i < palette.size(); ++i)
        map->Colors[i] = GifColorType{static_cast<GifByteType>(palette[i] >> 16),
                                      static_cast<GifByteType>(palette[i] >> 8), static_cast<GifByteType>(palette[i])};
    // GIF89 is selected so the graphics control extension can be written.
    EGifSetGifVersion(gif, true);
    // The screen takes the image's size, colour resolution 8 and background index 0.
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    // A negative index means no transparent colour and no extension.
    if (transparent >= 0) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = transparent;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    EGifPutImageDesc(gif, 0, 0, width, height, interlace, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    auto putRow = [&](int y) {
        for (int x = 0; x < width; ++x) line[x] = static_cast<GifPixelType>(index(x, y));
        EGifPutLine(gif, line.data(), width);
    };
    if (interlace) {
        // Interlaced rows must be written in the order of the four passes: every 8th from 0, every
        // 8th from 4, every 4th from 2, then every 2nd from 1. Height 5 writes rows 0,4,2,1,3.
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (int y = start[p]; y < height; y += step[p]) putRow(y);
    } else {
        for (int y = 0; y < height; ++y) putRow(y);
    }
    // Closing flushes what is left through WriteToVector before `out` is returned.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

UnitRoot::UnitRoot()
{
    // mkdtemp replaces the six X's in place, so the name must sit in writable storage.
    std::string pattern = (std::filesystem::temp_directory_path() / "ozgdi-test-XXXXXX").string();
    // No test can run without the directory, so failure ends the process.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    m_path = pattern;
    ::setenv("OZ_UNIT_ROOT", m_path.c_str(), 1);
}

UnitRoot::~UnitRoot()
{
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ec);
}

void UnitRoot::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const
{
    const std::filesystem::path p = m_path / relative;
    // Any missing parent folders are made first.
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace gdi_test
