// The reader's paging engine: encoding detection, the page index and page decoding over a
// byte source and a width function. No window or drawing header comes in here, so the engine
// is tested, fuzzed and benchmarked alone; the reader's view supplies the widths.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace oz::text {

enum class TextEncoding { Ansi, Utf8, Utf16Le, Utf16Be };

// The fixed layout numbers: lines wrap past this many pixels whatever the view's width, and a
// page never spans more bytes than the reader's 4096-byte page buffer holds with its 4
// look-ahead bytes.
inline constexpr int kWrapWidth = 500;
inline constexpr uint64_t kPageByteCap = 4092;
// Detection looks no further than this into a file without a byte-order mark.
inline constexpr size_t kDetectBytes = 64 * 1024;

// Random access to a file's bytes. Read gives fewer bytes than asked only at the end of the
// data, and nothing at all when the medium fails (a pulled card): the caller then stops.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    virtual std::optional<size_t> Read(uint64_t offset, std::span<uint8_t> out) = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    uint64_t Size() const override { return m_bytes.size(); }
    std::optional<size_t> Read(uint64_t offset, std::span<uint8_t> out) override;

private:
    std::span<const uint8_t> m_bytes;
};

struct Detected {
    TextEncoding encoding = TextEncoding::Ansi;
    uint64_t start = 0;  // the first byte of page 0: after a byte-order mark
};

// UTF-8 when the bytes hold a multi-byte sequence and no ill-formed one; a sequence cut off by
// the end of the bytes is no fault (the sample may end inside one).
bool IsUtf8Text(std::span<const uint8_t> head);
// FF FE and FE FF select UTF-16, EF BB BF UTF-8; otherwise the first kDetectBytes decide
// between UTF-8 and the ANSI code page 949. Nothing read (a failing medium) reads as ANSI.
Detected DetectEncoding(ByteSource& source);

// One character: one or two UTF-16 units (a surrogate pair is never split) and the bytes it
// takes; count 0 for the odd last byte of a UTF-16 file, which shows nothing.
struct DecodedChar {
    char16_t units[2] = {0, 0};
    uint8_t count = 0;
    uint8_t bytes = 0;
};
inline constexpr char16_t kReplacement = 0xFFFD;

// Decodes the character at the start of `bytes`, which end where the data ends (so at least 4
// bytes must be passed unless the data ends sooner). Ill-formed input is one U+FFFD per
// maximal ill-formed piece and never swallows the byte after it: a line feed always counts.
// ANSI: a lead 0x81..0xFE with a byte of the trail ranges is one character (U+FFFD when
// undefined); any other byte of 0x80 or above alone is U+FFFD.
DecodedChar DecodeChar(TextEncoding encoding, std::span<const uint8_t> bytes);

// The code page 949 pair table, built once from the platform's conversion: the UTF-16 unit of a
// lead and trail, 0 when the trail is outside the trail ranges.
char16_t Cp949Pair(uint8_t lead, uint8_t trail);

// Widths of UTF-16 units, measured once each on first use; any thread may ask (indexing runs
// on a worker while the view paints).
class WidthCache {
public:
    using Measure = std::function<int(char16_t)>;
    explicit WidthCache(Measure measure);

    int Width(char16_t unit)
    {
        int w = m_widths[unit].load(std::memory_order_relaxed);
        if (w < 0) w = MeasureNow(unit);
        return w;
    }
    int Width(const DecodedChar& c) { return c.count == 2 ? Width(c.units[0]) + Width(c.units[1]) : Width(c.units[0]); }

private:
    int MeasureNow(char16_t unit);

    Measure m_measure;
    std::array<std::atomic<int>, 65536> m_widths;
};

// The line rule the indexers and the drawing share: CR is ignored, LF ends the line after it,
// and a character that would take the line past the wrap width ends the line before it and
// starts the next (a character wider than a whole line still sits alone on one).
class LineLayout {
public:
    enum class Step { Placed, Skip, BreakBefore, BreakAfter };
    explicit LineLayout(int wrapWidth = kWrapWidth) : m_wrap(wrapWidth) {}
    Step Place(char16_t first, int width)
    {
        if (first == u'\n') {
            m_width = 0;
            return Step::BreakAfter;
        }
        if (first == u'\r') return Step::Skip;
        if (m_width > 0 && m_width + width > m_wrap) {
            m_width = width;
            return Step::BreakBefore;
        }
        m_width += width;
        return Step::Placed;
    }
    void NewLine() { m_width = 0; }

private:
    int m_wrap;
    int m_width = 0;
};

// The text of one page split into its lines as the layout places them; LF and CR are not part
// of a line. At most maxLines lines.
std::vector<std::u16string> LayLines(std::u16string_view page, int maxLines, WidthCache& widths);

struct IndexRequest {
    Detected detected;
    int linesPerPage = 1;                       // below 1 counts as 1
    const std::atomic<bool>* stop = nullptr;    // raised: the index ends where it is
    std::function<void(int percent)> progress;  // 1..100 as the bytes go by
};

struct PageIndex {
    std::vector<uint64_t> pages;  // first byte of each page; pages[0] = detected start
    bool complete = false;        // false when stopped or when a read failed
};

// Reads the source once from the detected start and records where every page begins: each
// offset is the first byte of a character, and no page spans more than kPageByteCap bytes.
PageIndex BuildPageIndex(ByteSource& source, const IndexRequest& request, WidthCache& widths);

// The byte range of page k: to the next page, or for the last page to the end of the data
// within the cap. Nothing when k is not a page.
std::optional<std::pair<uint64_t, uint64_t>> PageRange(const std::vector<uint64_t>& pages, size_t k, uint64_t size);

// Decodes bytes exactly as the indexer read them; an ANSI page ends at its first NUL.
std::u16string DecodeText(TextEncoding encoding, std::span<const uint8_t> bytes);

// Reads and decodes page k; nothing when k is not a page or the read fails.
std::optional<std::u16string> ReadPageText(ByteSource& source, TextEncoding encoding,
                                           const std::vector<uint64_t>& pages, size_t k);

// The last page whose first byte is not above `offset` (0 when none).
size_t PageHolding(const std::vector<uint64_t>& pages, uint64_t offset);

}  // namespace oz::text
