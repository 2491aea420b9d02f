/*
 * Turns a finished Canvas into file bytes. It writes a bottom-up 24-bit BMP, a JPEG compressed by
 * libjpeg into memory, a region block of rectangles covering the non-key pixels, and UTF-16LE
 * template text. Multi-byte values go out little-endian through Put16 and Put32. The JPEG path
 * copies pixels into a packed RGB buffer and compresses it under a setjmp guard. It then copies
 * libjpeg's malloc'd output into a vector and frees it.
 */
#include "files.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace oz::skins {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    // Low byte first; only the low 16 bits of v are written.
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

struct Run {
    int left;
    int right;
    bool operator==(const Run&) const = default;
};

// Returns the half-open [left, right) spans of non-key pixels in row y, from left to right. For
// the row key,A,A,key,B it gives {1,3} and {4,5}. A row that is all key gives no runs.
std::vector<Run> RunsOfRow(const Canvas& canvas, int y)
{
    std::vector<Run> runs;
    int x = 0;
    while (x < canvas.Width()) {
        while (x < canvas.Width() && canvas.IsKey(x, y)) ++x;
        if (x == canvas.Width()) break;
        const int left = x;
        while (x < canvas.Width() && !canvas.IsKey(x, y)) ++x;
        runs.push_back({left, x});
    }
    return runs;
}

// libjpeg's own handler ends the process; this one returns to the encoder instead.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

// The cast finds the jmp_buf because c.err points at `manager`, the first member of JpegErrors.
// The longjmp lands at the setjmp in CompressJpeg.
[[noreturn]] void JumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->back, 1); }

// Fills `out` (malloc'd by libjpeg); false when libjpeg gave up. No C++ object lives in this
// frame, so the jump back skips no destructor.
bool CompressJpeg(const uint8_t* rgb, int width, int height, unsigned char** out, unsigned long* size)
{
    jpeg_compress_struct c{};
    JpegErrors errors{};
    c.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JumpBack;
    // setjmp returns non-zero only when JumpBack lands here. The compressor is then destroyed and
    // false is returned, and the caller frees *out either way.
    if (setjmp(errors.back)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, out, size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, kJpegQuality, TRUE);
    // The accurate integer transform gives the same coefficients with and without the SIMD
    // paths, and optimised Huffman tables depend on nothing but the picture, so every machine
    // writes the same bytes.
    c.dct_method = JDCT_ISLOW;
    c.optimize_coding = TRUE;
    // Full-resolution colour: skins carry thin coloured lines and text that halved chroma blurs.
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(c.next_scanline) * static_cast<std::size_t>(width) * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const Canvas& canvas)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(canvas.Pixels().size() * 3);
    for (const Rgb c : canvas.Pixels()) {
        rgb.push_back(static_cast<uint8_t>(c >> 16));
        rgb.push_back(static_cast<uint8_t>(c >> 8));
        rgb.push_back(static_cast<uint8_t>(c));
    }
    unsigned char* data = nullptr;
    unsigned long size = 0;
    const bool done = CompressJpeg(rgb.data(), canvas.Width(), canvas.Height(), &data, &size);
    std::vector<uint8_t> out;
    // The bytes are copied before the free, and the free runs on both paths.
    if (done) out.assign(data, data + size);
    std::free(data);
    if (!done) throw std::runtime_error("the JPEG encoder refused a picture");
    return out;
}

std::vector<uint8_t> EncodeBmp(const Canvas& canvas)
{
    const uint32_t width = static_cast<uint32_t>(canvas.Width());
    const uint32_t height = static_cast<uint32_t>(canvas.Height());
    // Each row is padded to a multiple of four bytes. For example, width 5 needs 15 bytes and gets
    // a stride of 16.
    const uint32_t stride = (width * 3 + 3) / 4 * 4;
    const uint32_t imageSize = stride * height;
    // The pixels start after the 14-byte file header and the 40-byte info header.
    constexpr uint32_t kOffset = 14 + 40;
    std::vector<uint8_t> out;
    out.reserve(kOffset + imageSize);
    out.push_back('B');
    out.push_back('M');
    // Writes the whole file size, two reserved 16-bit words, then the pixel offset.
    Put32(out, kOffset + imageSize);
    Put32(out, 0);
    Put32(out, kOffset);
    Put32(out, 40);
    Put32(out, width);
    // A positive height marks the rows as stored bottom-up, which the loop below writes.
    Put32(out, height);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);  // BI_RGB
    Put32(out, imageSize);
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    // Zero palette colours and zero important colours; 24-bit pictures carry no palette.
    Put32(out, 0);
    Put32(out, 0);
    // Writes the bottom row first, with each pixel in blue, green, red order.
    for (int y = canvas.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            const Rgb c = canvas.At(x, y);
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(static_cast<uint8_t>(c >> 8));
            out.push_back(static_cast<uint8_t>(c >> 16));
        }
        for (uint32_t pad = width * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> EncodeRegion(const Canvas& canvas)
{
    struct Rect {
        int left, top, right, bottom;
    };
    std::vector<Rect> rects;
    std::vector<Run> band;
    int bandTop = 0;
    // Emits every run of the band as a rectangle from bandTop down to `bottom`, exclusive.
    auto closeBand = [&](int bottom) {
        for (const Run& r : band) rects.push_back({r.left, bandTop, r.right, bottom});
    };
    for (int y = 0; y < canvas.Height(); ++y) {
        std::vector<Run> runs = RunsOfRow(canvas, y);
        // A row whose runs equal the open band extends it. For example, rows 0..2 with {1,3} and
        // row 3 with {0,4} give the rectangles {1,0,3,3} and {0,3,4,4}. An empty band emits
        // nothing when closed.
        if (runs == band && !band.empty()) continue;
        closeBand(y);
        band = std::move(runs);
        bandTop = y;
    }
    closeBand(canvas.Height());

    // With no rectangles, as for an all-key canvas, the bounds stay all zero.
    Rect bound{0, 0, 0, 0};
    if (!rects.empty()) {
        bound = rects.front();
        for (const Rect& r : rects) {
            bound.left = std::min(bound.left, r.left);
            bound.top = std::min(bound.top, r.top);
            bound.right = std::max(bound.right, r.right);
            bound.bottom = std::max(bound.bottom, r.bottom);
        }
    }
    std::vector<uint8_t> out;
    const auto count = static_cast<uint32_t>(rects.size());
    Put32(out, 32);
    Put32(out, 1);  // RDH_RECTANGLES
    Put32(out, count);
    // The size field counts the rectangle bytes, 16 per rectangle.
    Put32(out, count * 16);
    for (int v : {bound.left, bound.top, bound.right, bound.bottom}) Put32(out, static_cast<uint32_t>(v));
    for (const Rect& r : rects)
        for (int v : {r.left, r.top, r.right, r.bottom}) Put32(out, static_cast<uint32_t>(v));
    return out;
}

// Each char16_t becomes two little-endian bytes, with no byte-order mark. Every line, including
// the last, ends with CR LF, and an empty list gives no bytes.
std::vector<uint8_t> EncodeTemplate(const std::vector<std::u16string>& lines)
{
    std::vector<uint8_t> out;
    for (const std::u16string& line : lines) {
        for (char16_t c : line) Put16(out, c);
        Put16(out, u'\r');
        Put16(out, u'\n');
    }
    return out;
}

}  // namespace oz::skins
