// The platform's JPEG decoder: a picture held whole in memory, decoded straight into the
// caller's box at a reduced size. Output is RGB565 (little-endian, rows of box width × 2 bytes)
// or 24-bit RGB (bytes R, G, B; rows of box width × 3 bytes), rows from top to bottom.
//
// Placement in a box BW × BH of a picture W × H (integer arithmetic):
// - a picture that fits (W ≤ BW and H ≤ BH) keeps its size;
// - else a picture with the box's proportions (BH = H × BW ÷ W or BW = W × BH ÷ H) and at least
//   as large in both directions fills the box;
// - else it is reduced: when BW < W to BW × (H × BW ÷ W); then, when the height still exceeds
//   BH, to (W × BH ÷ H) × BH;
// - the result w × h starts ((BH − h) rounded down to even) ÷ 2 rows down and (BW − w) ÷ 2
//   columns across; the rest of the box is not written.
// The picture is decoded at the smallest scale M/8 whose size is at least w × h, then sampled
// nearest-neighbour to exactly w × h. There is no limit on the picture's size; a corrupt or
// truncated file makes ReadHeader or Decode fail, never the process, and so does a file beyond
// kJpegMostScans scans or with a bogus progression (a scan that refines bits already refined).
#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace oz::gdi {

// A progressive (or multi-scan) file is read scan by scan, each scan a pass over the whole
// picture, and valid JPEG may repeat a scan without end: a file of a few hundred kilobytes could
// hold the decoding thread for seconds. Encoders write about ten scans; beyond this many, every
// JPEG decode of the platform (this decoder and the imaging codec) fails.
inline constexpr int kJpegMostScans = 100;

enum class JpegOutput {
    Rgb565,
    Rgb24,
};

class JpegDecoder {
    struct Tag {};

public:
    explicit JpegDecoder(Tag);
    // A decoder over the complete file, which stays the caller's and must outlive the decoder.
    // None for an empty block.
    static std::unique_ptr<JpegDecoder> Open(std::span<const std::byte> file);
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // The picture's width and height from its header; false when the header is unreadable.
    bool ReadHeader(int& width, int& height);
    void SetOutput(JpegOutput output);
    // Places the picture into the box (boxWidth × boxHeight pixels, `box` at least that many
    // pixels of the output format). A box of width or height 0 is refused.
    bool Decode(std::span<std::byte> box, int boxWidth, int boxHeight);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The placement rule above: the picture's size in the box and its offset.
struct JpegPlacement {
    int width;
    int height;
    int left;
    int top;
};
JpegPlacement PlaceInBox(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight);

}  // namespace oz::gdi
