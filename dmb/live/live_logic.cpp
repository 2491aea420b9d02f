/*
 * Implements the live picture's pure rules declared in live_logic.h. DlsText reads a label block's
 * length and character set, converts UCS-2 through DlsHangulToCp949, and decodes the CP949 bytes.
 * DlsHistory keeps the last labels in a ring of five slots. ActionFor maps a graph event to an
 * action and counts weak events across calls. The rest are slide and layout arithmetic with no
 * shared state.
 */
#include "brodix/live_logic.h"

#include <algorithm>
#include <cstring>

#include "oz/base/codepage.h"

namespace brodix {

namespace {

constexpr uint16_t kHangulCp949[] = {
#include "hangul_cp949.inc"
};
constexpr char16_t kFirstSyllable = 0xAC00;
static_assert(std::size(kHangulCp949) == 11172);

// memcpy reads the int32 without any alignment demand on the block's byte offsets 972 and 976.
int32_t ReadInt32(const unsigned char* at)
{
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

uint16_t HangulCp949(char16_t syllable)
{
    // The table holds one code per syllable from U+AC00, so the bounds are U+AC00 and U+AC00 +
    // 11172 − 1; anything outside gives 0, which the converter treats as "not Hangul".
    if (syllable < kFirstSyllable || syllable - kFirstSyllable >= static_cast<int>(std::size(kHangulCp949))) return 0;
    return kHangulCp949[syllable - kFirstSyllable];
}

void DlsHangulToCp949(const unsigned char* text, int length, unsigned char* out, int* count)
{
    int written = 0;
    // `i + 1 < length` drops a trailing odd byte, and a zero or negative length runs no step. Each
    // step writes at most two bytes, so `out` needs `length` + 1 bytes.
    for (int i = 0; i + 1 < length; i += 2) {
        const char16_t unit = static_cast<char16_t>(text[i] << 8 | text[i + 1]);
        if (const uint16_t code = HangulCp949(unit)) {
            out[written++] = static_cast<unsigned char>(code >> 8);
            out[written++] = static_cast<unsigned char>(code & 0xFF);
        } else if (text[i] == 0) {
            out[written++] = text[i + 1];
        }
    }
    out[written] = 0;
    *count = written;
}

std::u16string DlsText(std::span<const unsigned char, kDlsBlockBytes> block)
{
    // The length comes from the broadcast: never read past the text field.
    const int length = std::clamp(ReadInt32(&block[kDlsLengthAt]), 0, static_cast<int32_t>(kDlsTextBytes));
    const unsigned char* text = &block[kDlsTextAt];
    std::array<unsigned char, kDlsTextBytes + 1> converted{};
    // For a character set other than UCS-2 the raw text is used, and `count` stays the clamped
    // length.
    int count = length;
    if (ReadInt32(&block[kDlsCharsetAt]) == kDlsCharsetUcs2) {
        DlsHangulToCp949(text, length, converted.data(), &count);
        text = converted.data();
    }
    std::string_view bytes(reinterpret_cast<const char*>(text), static_cast<size_t>(count));
    // The bytes stop at the first NUL, so a padded field yields only its text; an empty result
    // skips the conversion call.
    bytes = bytes.substr(0, bytes.find('\0'));
    std::u16string wide = bytes.empty() ? std::u16string() : oz::Cp949ToUtf16(bytes);
    // find returns npos when no zero is present, so min falls to the size or to 193 units.
    wide.resize(std::min({wide.size(), wide.find(u'\0'), kDlsTextUnits - 1}));
    return wide;
}

bool DlsHistory::Store(int& index, const std::u16string& text)
{
    if (At(index) == text) return false;
    // With five slots the index walks 0 to 4 and back to 0, overwriting the oldest label.
    index = (index + 1) % static_cast<int>(m_texts.size());
    m_texts[static_cast<size_t>(index)] = text;
    return true;
}

void DlsHistory::Clear()
{
    for (std::u16string& text : m_texts) text.clear();
}

GraphAction ActionFor(long code, bool television, int& weakEvents)
{
    switch (code) {
    case kEventComplete: return GraphAction::Restart;
    case kEventRunning: return GraphAction::PostRun;
    case kEventNewFormat: return television ? GraphAction::Reconfigure : GraphAction::None;
    case kEventLabel: return television ? GraphAction::None : GraphAction::ReadLabel;
    case kEventSlide: return GraphAction::PostSlide;
    case kEventWeak:
        // Weak events are counted across calls. From 0, the first two raise the count to 1 and 2
        // and return None; the third resets it and posts DMBLOW.
        if (weakEvents < 2) {
            ++weakEvents;
            return GraphAction::None;
        }
        weakEvents = 0;
        return GraphAction::PostLow;
    case kEventStrong: weakEvents = 0; return GraphAction::PostHigh;
    default: return GraphAction::None;
    }
}

void FlipSlide(std::span<const uint8_t, kSlideBytes24> rgb, std::span<uint8_t, kSlideBytes24> dib)
{
    constexpr size_t kRow = size_t{kSlideWidth} * 3;
    for (size_t row = 0; row < kSlideHeight; ++row) {
        const uint8_t* from = rgb.data() + row * kRow;
        // Source row 0 lands in destination row 239, and each pixel's first and third bytes swap.
        uint8_t* to = dib.data() + (kSlideHeight - 1 - row) * kRow;
        for (size_t x = 0; x < kRow; x += 3) {
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
        }
    }
}

int SignalPicture(int value)
{
    if (value >= 50) return 5;
    if (value >= 40) return 4;
    if (value >= 30) return 3;
    if (value >= 20) return 2;
    return 1;
}

int ProgressBlocks(int percent)
{
    // The percent is capped at 100 and widened to long long before the multiplication. For
    // example, 40 gives 40 × 25 / 100 = 10, so 11 blocks are drawn; 100 gives 26.
    const long long last = static_cast<long long>(std::min(percent, 100)) * 25 / 100;
    return last < 0 ? 0 : static_cast<int>(last) + 1;
}

unsigned AniTimerMs(int kind) { return kind == 3 || kind == 5 ? 4000 : 1000; }

size_t SlideCopyBytes(int bitsPerPixel) { return bitsPerPixel == 16 ? kSlideBytes16 : kSlideBytes24; }

AniPoint AniLayout::Picture(int kind, int pw, int ph) const
{
    const int lift = kind == 1 || kind == 2 ? 13 : 0;
    // With a 320 × 240 client and a 100 × 80 picture of kind 1, x = 160 − 50 = 110 and y = 120 −
    // 40 − 13 = 67.
    return {width / 2 - pw / 2, height / 2 - ph / 2 - lift};
}

AniPoint AniLayout::FirstTitle(int cx, int cy) const { return {width / 2 - cx / 2, height / 9 - cy / 2}; }

AniPoint AniLayout::SecondTitle(int kind, int cx, int cy) const
{
    // At a height of 240, kind 1 centres the title at 213 and other kinds at 200, before the +5.
    const int centre = kind == 1 ? 8 * height / 9 : 5 * height / 6;
    return {width / 2 - cx / 2, centre - cy / 2 + 5};
}

AniPoint AniLayout::ProgressFrame(int fw) const { return {width / 2 - fw / 2, 2 * height / 3 + 10}; }

AniPoint AniLayout::ProgressBlock(int index, int fw, int bw) const
{
    // Block `index` starts 6 past the frame's left edge, and each block advances by its width plus
    // a 2-pixel gap.
    return {width / 2 - fw / 2 + (bw + 2) * index + 6, 2 * height / 3 + 16};
}

}  // namespace brodix
