// The live picture's pure rules, kept apart from windows and graphs so that they are tested and
// fuzzed alone: the dynamic label's conversion and history, the graph event table, the slide's
// row flip and the status control's layout arithmetic.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brodix {

// ---- Dynamic label (DLS)

// The label block the DAB source hands out: text bytes at 780 (192 of them), the length in bytes
// (int32) at 972, the character set (int32) at 976; 4 is UCS-2, high byte first.
inline constexpr size_t kDlsBlockBytes = 1024;
inline constexpr size_t kDlsTextAt = 780;
inline constexpr size_t kDlsTextBytes = 192;
inline constexpr size_t kDlsLengthAt = 972;
inline constexpr size_t kDlsCharsetAt = 976;
inline constexpr int32_t kDlsCharsetUcs2 = 4;
// The label buffer holds 193 units and the terminating zero.
inline constexpr size_t kDlsTextUnits = 194;

// Walks `length` bytes two at a time: a Hangul syllable U+AC00..U+D7A3 becomes its two CP949
// bytes, a pair with high byte 0 its low byte, any other pair is dropped. A last odd byte has no
// partner and is dropped too. `out` takes at most `length` bytes and a terminating zero;
// `count` excludes the zero. A negative length converts nothing.
void DlsHangulToCp949(const unsigned char* text, int length, unsigned char* out, int* count);

// The CP949 code of a precomposed Hangul syllable (lead byte high), 0 outside U+AC00..U+D7A3.
uint16_t HangulCp949(char16_t syllable);

// The label text of a block: its length clamped to the text field (0..192), converted from UCS-2
// when the character set says so, read as CP949, at most 193 units, ending at the first zero.
std::u16string DlsText(std::span<const unsigned char, kDlsBlockBytes> block);

// The last five labels of a process; each receiver keeps its own index of the newest.
class DlsHistory {
public:
    // False when `text` equals the newest one at `index`; otherwise advances the index (4 wraps
    // to 0), stores the text there and returns true.
    bool Store(int& index, const std::u16string& text);
    const std::u16string& At(int index) const { return m_texts[static_cast<size_t>(index) % m_texts.size()]; }
    void Clear();

private:
    std::array<std::u16string, 5> m_texts;
};

// ---- Graph events

enum class GraphAction {
    None,
    Restart,      // stop the graph and run it again
    PostRun,      // DMBRUN
    Reconfigure,  // television: stop, disconnect, parameter 19 into 3, connect, run, volume
    ReadLabel,    // radio: read the label block
    PostSlide,    // DMBSLS
    PostLow,      // DMBLOW
    PostHigh,     // DMBHIGH
};

inline constexpr long kEventComplete = 1;
inline constexpr long kEventRunning = 0x49;
inline constexpr long kEventNewFormat = 0xA201;
inline constexpr long kEventLabel = 0xA301;
inline constexpr long kEventSlide = 0xA310;
inline constexpr long kEventWeak = 0xB100;
inline constexpr long kEventStrong = 0xB101;

// What the receiver does for one event of its graph. `weakEvents` is the receiver's count of weak
// events since the last notice: every third one posts DMBLOW, a strong one resets it.
GraphAction ActionFor(long code, bool television, int& weakEvents);

// ---- Slide

inline constexpr int kSlideWidth = 320;
inline constexpr int kSlideHeight = 240;
inline constexpr size_t kSlideBytes24 = size_t{kSlideWidth} * kSlideHeight * 3;
inline constexpr size_t kSlideBytes16 = size_t{kSlideWidth} * kSlideHeight * 2;

// A decoded slide (rows top to bottom, pixels R, G, B) as a bottom-up bitmap: rows from the
// bottom up, pixels B, G, R.
void FlipSlide(std::span<const uint8_t, kSlideBytes24> rgb, std::span<uint8_t, kSlideBytes24> dib);

// ---- Status control layout (all divisions integer)

struct AniPoint {
    int x;
    int y;
    bool operator==(const AniPoint&) const = default;
};

// Signal picture 1..5 for a signal value: 50 or more 5, 40 4, 30 3, 20 2, below 1.
int SignalPicture(int value);
// Progress blocks drawn: i = 0, 1, ... while i <= percent × 25 / 100 (a progress past 100 draws
// the full bar of 26, so that a wild value cannot make the paint loop run away).
int ProgressBlocks(int percent);
// The animation timer's period for a kind: 4000 ms for the weak-signal kinds 3 and 5.
unsigned AniTimerMs(int kind);
// Bytes of a slide copy: 320 × 240 × 2 at 16 bits per pixel, × 3 otherwise.
size_t SlideCopyBytes(int bitsPerPixel);

struct AniLayout {
    int width;  // client size W × H, taken at creation
    int height;

    // The animation picture pw × ph: kinds 1 and 2 sit 13 above the centre.
    AniPoint Picture(int kind, int pw, int ph) const;
    // Title text of extent cx × cy.
    AniPoint FirstTitle(int cx, int cy) const;
    AniPoint SecondTitle(int kind, int cx, int cy) const;
    AniPoint ProgressFrame(int fw) const;
    AniPoint ProgressBlock(int index, int fw, int bw) const;
    // Kind 4: the slide above the label band of 48, the label in it.
    int LabelTop() const { return height - 48; }
};

}  // namespace brodix

namespace brodix {

// The widest and tallest picture taken as a slide: generous beside the 320 × 240 of the screen.
inline constexpr int kLargestSlideSide = 2048;

// A slide file (JPEG) fitted into 320 × 240 as the platform's decoder places it, the rest black,
// as a bottom-up B, G, R bitmap of kSlideBytes24 bytes; empty when the file is no picture the
// decoder takes or its header names a side beyond kLargestSlideSide (nothing of it is decoded).
std::vector<uint8_t> DecodeSlide(std::span<const std::byte> file);

}  // namespace brodix
