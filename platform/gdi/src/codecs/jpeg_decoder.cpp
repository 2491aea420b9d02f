// The platform's JPEG decoder: straight into the caller's box at the smallest DCT scale that
// still covers the placed size, then nearest-neighbour to that size.
#include "oz/gdi/jpeg_decoder.h"

#include <new>
#include <vector>

#include "../raster.h"
#include "jpeg_trap.h"

namespace oz::gdi {

// The caller's file bytes, held as a span and so not copied, and the output format, RGB565 until
// SetOutput changes it.
struct JpegDecoder::State {
    std::span<const std::byte> file;
    JpegOutput output = JpegOutput::Rgb565;
};

namespace {

bool TryResize(std::vector<uint8_t>& v, std::size_t n)
{
    try {
        v.resize(n);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Reads only the header; a library error or a zero dimension gives false.
bool Header(std::span<const std::byte> file, int& width, int& height)
{
    jpeg_decompress_struct cinfo{};
    JpegTrap trap;
    ArmJpegTrap(cinfo, trap);
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    CreateJpegDecompress(cinfo, trap, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    jpeg_read_header(&cinfo, TRUE);
    width = static_cast<int>(cinfo.image_width);
    height = static_cast<int>(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return width > 0 && height > 0;
}

// Writes one pixel at (x, y) of a box boxWidth pixels wide. RGB565 is stored low byte first: RGB
// (255, 128, 0) gives 0xFC00, stored as 0x00 then 0xFC; the other format stores the three bytes as
// given.
void Store(std::byte* box, int boxWidth, JpegOutput output, int x, int y, const uint8_t* rgb)
{
    const std::size_t index =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(boxWidth) + static_cast<std::size_t>(x);
    if (output == JpegOutput::Rgb565) {
        const auto v = static_cast<uint16_t>(((rgb[0] & 0xF8) << 8) | ((rgb[1] & 0xFC) << 3) | (rgb[2] >> 3));
        box[2 * index] = static_cast<std::byte>(v & 0xFF);
        box[2 * index + 1] = static_cast<std::byte>(v >> 8);
    } else {
        box[3 * index] = static_cast<std::byte>(rgb[0]);
        box[3 * index + 1] = static_cast<std::byte>(rgb[1]);
        box[3 * index + 2] = static_cast<std::byte>(rgb[2]);
    }
}

// The line buffer and column table are the caller's, so that nothing with a destructor lives
// in this frame past setjmp.
bool DecodePlaced(std::span<const std::byte> file, JpegOutput output, std::byte* box, int boxWidth, int boxHeight,
                  std::vector<uint8_t>& line, std::vector<int>& columns)
{
    jpeg_decompress_struct cinfo{};
    JpegTrap trap;
    ArmJpegTrap(cinfo, trap);
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    CreateJpegDecompress(cinfo, trap, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    jpeg_read_header(&cinfo, TRUE);
    // The picture is written only inside this placement; the box's other pixels are left as they
    // were.
    const JpegPlacement place =
        PlaceInBox(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height), boxWidth, boxHeight);
    if (place.width <= 0 || place.height <= 0) {
        jpeg_destroy_decompress(&cinfo);
        // A picture that shrinks to nothing in one dimension, such as 1000 × 1 in a 10 × 10 box,
        // writes nothing and succeeds.
        return place.width == 0 || place.height == 0;
    }
    cinfo.out_color_space = JCS_RGB;
    cinfo.scale_denom = 8;
    // Picks the smallest scale m/8 whose output covers the placed size: 1600 × 1200 placed at 400
    // × 300 decodes at 2/8, giving 400 × 300. If no smaller scale covers it, the loop ends at 8/8,
    // full size.
    for (unsigned m = 1; m <= 8; ++m) {
        cinfo.scale_num = m;
        jpeg_calc_output_dimensions(&cinfo);
        if (cinfo.output_width >= static_cast<JDIMENSION>(place.width) &&
            cinfo.output_height >= static_cast<JDIMENSION>(place.height))
            break;
    }
    const int scaledWidth = static_cast<int>(cinfo.output_width);
    const int scaledHeight = static_cast<int>(cinfo.output_height);
    if (!TryResize(line, static_cast<std::size_t>(scaledWidth) * 3)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // The placed width never exceeds boxWidth, so this stays within the capacity Decode reserved
    // and allocates nothing after setjmp.
    columns.resize(static_cast<std::size_t>(place.width));
    // The source column for each placed column is worked out once rather than on every row.
    for (int x = 0; x < place.width; ++x)
        columns[static_cast<std::size_t>(x)] = SampleIndex(x, place.width, scaledWidth);

    jpeg_start_decompress(&cinfo);
    int next = 0;  // next output row of the placed picture
    // Each decoded row is copied to every placed row that samples it, possibly none, and decoding
    // stops once every placed row is filled.
    while (next < place.height && cinfo.output_scanline < cinfo.output_height) {
        const int source = static_cast<int>(cinfo.output_scanline);
        JSAMPROW row = line.data();
        // A short read ends the loop and leaves next below the placed height, which reports
        // failure.
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
        while (next < place.height && SampleIndex(next, place.height, scaledHeight) == source) {
            for (int x = 0; x < place.width; ++x)
                Store(box, boxWidth, output, place.left + x, place.top + next,
                      line.data() + 3 * static_cast<std::size_t>(columns[static_cast<std::size_t>(x)]));
            ++next;
        }
    }
    const bool complete = next == place.height && !trap.truncated;
    // Abort rather than finish, since decoding may have stopped before the last scanline.
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return complete;
}

}  // namespace

// Where a picture goes in a box: centred at its own size when it fits, otherwise shrunk keeping
// its aspect ratio. 800 × 400 in a 300 × 300 box becomes 300 × 150 with left 0 and top 75.
JpegPlacement PlaceInBox(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight)
{
    const long long W = pictureWidth, H = pictureHeight, BW = boxWidth, BH = boxHeight;
    JpegPlacement p{0, 0, 0, 0};
    if (W <= 0 || H <= 0 || BW <= 0 || BH <= 0) return p;
    long long w = W, h = H;
    if (W <= BW && H <= BH) {
        // keeps its size
    } else if ((BH == H * BW / W || BW == W * BH / H) && W >= BW && H >= BH) {
        w = BW;
        h = BH;
    } else {
        if (BW < W) {
            w = BW;
            h = H * BW / W;
        }
        // Too tall after fitting the width, or taller than the box from the start, so the height
        // is fitted instead: 200 × 800 in 300 × 300 becomes 75 × 300.
        if (h > BH) {
            h = BH;
            w = W * BH / H;
        }
    }
    p.width = static_cast<int>(w);
    p.height = static_cast<int>(h);
    // (BH − h) rounded down to even, halved.
    p.top = static_cast<int>((BH - h - (BH - h) % 2) / 2);
    // Left is half the spare width rounded down: 225 spare columns give 112.
    p.left = static_cast<int>((BW - w) / 2);
    return p;
}

JpegDecoder::JpegDecoder(Tag) : m_state(std::make_unique<State>()) {}
JpegDecoder::~JpegDecoder() = default;

std::unique_ptr<JpegDecoder> JpegDecoder::Open(std::span<const std::byte> file)
{
    // An empty file gives no decoder; any other bytes are accepted here and checked only by
    // ReadHeader or Decode.
    if (file.empty()) return nullptr;
    auto d = std::make_unique<JpegDecoder>(Tag{});
    d->m_state->file = file;
    return d;
}

bool JpegDecoder::ReadHeader(int& width, int& height) { return Header(m_state->file, width, height); }

void JpegDecoder::SetOutput(JpegOutput output) { m_state->output = output; }

bool JpegDecoder::Decode(std::span<std::byte> box, int boxWidth, int boxHeight)
{
    // The box must hold boxWidth × boxHeight pixels at two bytes each for RGB565 or three
    // otherwise; the product is taken in 64 bits so it cannot overflow.
    if (boxWidth <= 0 || boxHeight <= 0) return false;
    const unsigned long long bytesPerPixel = m_state->output == JpegOutput::Rgb565 ? 2 : 3;
    if (static_cast<unsigned long long>(boxWidth) * static_cast<unsigned long long>(boxHeight) * bytesPerPixel >
        box.size())
        return false;
    std::vector<uint8_t> line;
    std::vector<int> columns;
    try {
        // Reserving here, outside the setjmp frame, means the later resize of columns cannot
        // throw.
        columns.reserve(static_cast<std::size_t>(boxWidth));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return DecodePlaced(m_state->file, m_state->output, box.data(), boxWidth, boxHeight, line, columns);
}

}  // namespace oz::gdi
