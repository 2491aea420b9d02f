// The memo file: a fixed subset of the enhanced metafile (a header, the three pens, then pen
// selections, move-to and line-to records, closed by the end record). Pure code over byte
// buffers, so the pad, the tests and the fuzzer share one reader and one writer.
//
// In memory a memo is its points in page coordinates (a stroke's first point has its x negated;
// x is never 0) and its width changes (from that point index on, strokes use that width).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace memo {

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct WidthChange {
    int32_t index = 0;  // the point from which the width holds
    int32_t width = 3;  // 1, 3 or 5
    bool operator==(const WidthChange&) const = default;
};

struct Memo {
    std::vector<Point> points;
    std::vector<WidthChange> widths;
    bool operator==(const Memo&) const = default;
};

// What the writer takes from the display: the screen in pixels and the DC's size in
// millimetres (HORZSIZE, VERTSIZE).
struct Device {
    int32_t cx = 800, cy = 480;
    int32_t mmx = 0, mmy = 0;
};

inline constexpr size_t kHeaderSize = 108, kPenSize = 28, kSelectSize = 12, kPointSize = 16, kEofSize = 20;
inline constexpr size_t kEmptySize = kHeaderSize + 3 * kPenSize + kEofSize;  // 212
// A file past this is refused before it is read (a 200,000-point memo is about 3 MB).
inline constexpr size_t kMaxFileSize = 32u << 20;

std::vector<uint8_t> Write(const Memo& memo, const Device& device);

enum class ReadError {
    None,
    Signature,  // no " EMF" at offset 40, or shorter than the header
    Pens,       // the three pen records are missing or of another type
    Truncated,  // the file ends before the end record
    BadRecord,  // a record whose size is not a multiple of 4 from 8 up, or runs past the end
    TooLarge,   // past kMaxFileSize
};

// Reads into `memo` (emptied first); on an error the points and widths read so far stay.
ReadError Read(std::span<const uint8_t> bytes, Memo& memo);

std::string_view Describe(ReadError error);

}  // namespace memo
