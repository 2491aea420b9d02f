/*
 * Makes JPEG files for tests with libjpeg, sequential or progressive, from a colour per pixel, and
 * reshapes them by walking their marker segments. Walk finds where each start-of-scan marker and
 * the end-of-image marker stand. ScanCount and RepeatScan both rest on it, so a file whose markers
 * Walk cannot follow gives no scans and no end.
 */
#include "jpeg_files.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace oz::test {

namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kEndOfImage = 0xD9;

struct Layout {
    std::vector<size_t> scans;  // where each scan's marker stands
    size_t end = 0;             // where the end marker stands; 0 when there is none
};

// Walks the segments from the start marker. A scan's data follows its header; in it, a marker
// that is neither a stuffed byte, a fill byte nor a restart is the next segment.
Layout Walk(std::span<const uint8_t> file)
{
    Layout layout;
    // Starts past the start-of-image marker at 0, so a found end is never at 0 and 0 can mean
    // none.
    size_t at = 2;
    while (at + 1 < file.size()) {
        if (file[at] != kMarker) {
            ++at;
            continue;
        }
        const uint8_t code = file[at + 1];
        // 0xFF00 is a stuffed byte and RST0 to RST7 are restart markers inside scan data; both are
        // skipped as two bytes. A fill 0xFF advances only one byte, so the next 0xFF is tried as a
        // marker.
        if (code == 0x00 || code == kMarker || (code >= 0xD0 && code <= 0xD7)) {
            at += code == kMarker ? 1 : 2;
            continue;
        }
        if (code == kEndOfImage) {
            layout.end = at;
            break;
        }
        // A segment header cut short by the end of the file ends the walk.
        if (at + 3 >= file.size()) break;
        // The length is big-endian and counts itself but not the marker: length 12 at offset 100
        // moves on to 114. After a scan header the walk lands in the scan's data and steps through
        // it byte by byte.
        const size_t length = static_cast<size_t>(file[at + 2]) << 8 | file[at + 3];
        if (code == kStartOfScan) layout.scans.push_back(at);
        at += 2 + length;
    }
    return layout;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(int width, int height, const RgbAt& colour, int quality, Progression progression)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    // One DC scan of all three components, then one AC scan (coefficients 1 to 63) per component.
    // None has successive-approximation bits, so no scan refines another.
    static const jpeg_scan_info kFullPrecision[] = {
        {3, {0, 1, 2, 0}, 0, 0, 0, 0},
        {1, {0, 0, 0, 0}, 1, 63, 0, 0},
        {1, {1, 0, 0, 0}, 1, 63, 0, 0},
        {1, {2, 0, 0, 0}, 1, 63, 0, 0},
    };
    if (progression == Progression::FullPrecision) {
        c.scan_info = kFullPrecision;
        c.num_scans = 4;
    } else if (progression == Progression::Refining) {
        // Refining takes libjpeg's standard progression; any other choice keeps the sequential
        // default.
        jpeg_simple_progression(&c);
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
    while (c.next_scanline < c.image_height) {
        const int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < width; ++x) {
            // The colour is 0xRRGGBB: 0x123456 gives red 0x12, green 0x34 and blue 0x56.
            const uint32_t v = colour(x, y);
            row[3 * static_cast<size_t>(x)] = static_cast<JSAMPLE>(v >> 16);
            row[3 * static_cast<size_t>(x) + 1] = static_cast<JSAMPLE>(v >> 8);
            row[3 * static_cast<size_t>(x) + 2] = static_cast<JSAMPLE>(v);
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&c, &line, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    // jpeg_mem_dest allocated this buffer with malloc, and its bytes were copied out first.
    std::free(out);
    return bytes;
}

int ScanCount(std::span<const uint8_t> file) { return static_cast<int>(Walk(file).scans.size()); }

std::vector<uint8_t> RepeatScan(std::span<const uint8_t> file, int scan, int times)
{
    const Layout layout = Walk(file);
    // Returns an empty file when the scan does not exist, the file has no end marker, or `times`
    // is below 1.
    if (scan < 0 || static_cast<size_t>(scan) >= layout.scans.size() || layout.end == 0 || times < 1) return {};
    const size_t from = layout.scans[static_cast<size_t>(scan)];
    // A scan runs from its marker to the next scan's marker, or to the end marker for the last
    // scan.
    const size_t to =
        static_cast<size_t>(scan) + 1 < layout.scans.size() ? layout.scans[static_cast<size_t>(scan) + 1] : layout.end;
    std::vector<uint8_t> result;
    result.reserve(file.size() + (to - from) * static_cast<size_t>(times - 1));
    result.insert(result.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(layout.end));
    // The extra copies go just before the end marker. With scans at 600 and 900 and the end at
    // 1500, scan 0 three times gives bytes 0–1499, then 600–899 twice, then 1500 on. With `times`
    // 1 the file comes back unchanged.
    for (int copy = 1; copy < times; ++copy)
        result.insert(result.end(), file.begin() + static_cast<std::ptrdiff_t>(from),
                      file.begin() + static_cast<std::ptrdiff_t>(to));
    result.insert(result.end(), file.begin() + static_cast<std::ptrdiff_t>(layout.end), file.end());
    return result;
}

}  // namespace oz::test
