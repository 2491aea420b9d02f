// The page index: one pass over the file that lays out lines as the view draws them.
#include <algorithm>

#include "TextPaging.h"

namespace oz::text {
namespace {

// Bytes asked of each read. The buffer holds kLongestChar more bytes, so a carried tail and a full
// block fit in it together.
constexpr size_t kBlock = 64 * 1024;
// No character in the encodings handled here takes more than four bytes, so four bytes in hand
// always hold a whole character.
constexpr size_t kLongestChar = 4;

// Block reads with the tail of the previous block carried over, so a character never straddles
// two reads.
class BlockReader {
public:
    // m_offset is the file offset of m_pos. It starts at the detected start, so a byte-order mark
    // is never read.
    BlockReader(ByteSource& source, uint64_t start) : m_source(source), m_offset(start), m_buffer(kBlock + kLongestChar)
    {}

    // The bytes from the current offset: at least kLongestChar unless the data ends sooner;
    // empty at the end; nothing when a read failed.
    std::optional<std::span<const uint8_t>> Peek()
    {
        // Refill only when fewer than kLongestChar bytes are left. Once a short read has set
        // m_atEnd, the remaining bytes are handed out without further reads until the span is
        // empty.
        if (m_end - m_pos < kLongestChar && !m_atEnd) {
            const size_t kept = m_end - m_pos;
            // Move the unread tail to the front and read after it. For example, with 2 bytes left,
            // the read starts at m_offset + 2 and lands at buffer index 2.
            std::copy(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_pos),
                      m_buffer.begin() + static_cast<std::ptrdiff_t>(m_end), m_buffer.begin());
            const auto got = m_source.Read(m_offset + kept, std::span(m_buffer).subspan(kept, kBlock));
            if (!got) return std::nullopt;
            m_pos = 0;
            m_end = kept + *got;
            // A read shorter than a block marks the end of the data, and no later refill is tried.
            m_atEnd = *got < kBlock;
            // Counted so that the indexer can act once per block instead of once per character.
            ++m_reads;
        }
        return std::span<const uint8_t>(m_buffer.data() + m_pos, m_end - m_pos);
    }
    void Advance(size_t n)
    {
        // m_pos and m_offset move together. n must not exceed the span that Peek last returned.
        m_pos += n;
        m_offset += n;
    }
    uint64_t Offset() const { return m_offset; }
    uint64_t Reads() const { return m_reads; }

private:
    ByteSource& m_source;
    uint64_t m_offset;
    std::vector<uint8_t> m_buffer;
    size_t m_pos = 0, m_end = 0;
    bool m_atEnd = false;
    uint64_t m_reads = 0;
};

class Indexer {
public:
    Indexer(ByteSource& source, const IndexRequest& request, WidthCache& widths)
        : m_reader(source, request.detected.start),
          m_request(request),
          m_widths(widths),
          m_lines(std::max(1, request.linesPerPage)),
          m_size(source.Size())
    {
        // The first page always begins at the detected start, so any byte-order mark lies outside
        // every page.
        m_result.pages.push_back(request.detected.start);
        m_pageStart = request.detected.start;
    }

    PageIndex Run()
    {
        const TextEncoding enc = m_request.detected.encoding;
        uint64_t reads = 0;
        for (;;) {
            const auto bytes = m_reader.Peek();
            // A failed read returns the pages found so far, with complete left false.
            if (!bytes) return std::move(m_result);  // the medium failed: the index ends here
            if (bytes->empty()) break;
            // Stop requests and progress are checked only when a new block has been read, not for
            // every character.
            if (m_reader.Reads() != reads) {
                reads = m_reader.Reads();
                if (m_request.stop && m_request.stop->load(std::memory_order_relaxed)) return std::move(m_result);
                Progress();
            }
            const uint64_t at = m_reader.Offset();
            const uint8_t b0 = (*bytes)[0];
            // The common case of every 8-bit encoding: one byte, one unit.
            const DecodedChar c = (b0 < 0x80 && enc != TextEncoding::Utf16Le && enc != TextEncoding::Utf16Be)
                                      ? DecodedChar{{b0, 0}, 1, 1}
                                      : DecodeChar(enc, *bytes);
            Lay(at, c);
            m_reader.Advance(c.bytes);
        }
        m_result.complete = true;
        if (m_request.progress) m_request.progress(100);
        return std::move(m_result);
    }

private:
    void Lay(uint64_t at, const DecodedChar& c)
    {
        // If this character would end more than kPageByteCap bytes past the page start, the new
        // page begins at the character itself. This keeps every page within the cap and starting
        // on a character's first byte.
        if (at + c.bytes - m_pageStart > kPageByteCap) {
            // The page buffer is full: the page, and its line, end before this character.
            NewPage(at);
        }
        // A character that decodes to no units uses up bytes but takes no place on a line.
        if (c.count == 0) return;
        // CR and LF are placed with width 0, so they never cause a wrap.
        switch (m_layout.Place(c.units[0], c.units[0] == u'\n' || c.units[0] == u'\r' ? 0 : m_widths.Width(c))) {
        case LineLayout::Step::BreakAfter:
            // With BreakAfter the line ends after this character, and a full page makes the next
            // page start at the following byte.
            if (++m_line >= m_lines) NewPage(at + c.bytes);
            break;
        case LineLayout::Step::BreakBefore:
            if (++m_line >= m_lines) {
                // With BreakBefore the character opens the next line. When that line would be past
                // the page, the page starts at the character, and the character is placed again
                // because NewLine cleared the layout.
                NewPage(at);
                m_layout.Place(c.units[0], m_widths.Width(c));
            }
            break;
        case LineLayout::Step::Placed:
        case LineLayout::Step::Skip: break;
        }
    }

    // Resets both the line count and the layout, so the new page's first line starts empty.
    void NewPage(uint64_t at)
    {
        m_result.pages.push_back(at);
        m_pageStart = at;
        m_line = 0;
        m_layout.NewLine();
    }

    void Progress()
    {
        // A size of 0 would divide by zero, so no percentage is reported for it.
        if (!m_request.progress || m_size == 0) return;
        // For example, offset 32768 of 65536 gives 50. The value is capped at 100 in case the
        // offset runs past the reported size.
        const int percent = static_cast<int>(std::min<uint64_t>(100, m_reader.Offset() * 100 / m_size));
        if (percent != m_percent) {
            m_percent = percent;
            m_request.progress(percent);
        }
    }

    BlockReader m_reader;
    const IndexRequest& m_request;
    WidthCache& m_widths;
    const int m_lines;
    const uint64_t m_size;
    PageIndex m_result;
    LineLayout m_layout;
    uint64_t m_pageStart = 0;
    int m_line = 0;
    // Starts at -1 so that the first computed percentage, even 0, is always reported.
    int m_percent = -1;
};

}  // namespace

PageIndex BuildPageIndex(ByteSource& source, const IndexRequest& request, WidthCache& widths)
{
    return Indexer(source, request, widths).Run();
}

std::vector<std::u16string> LayLines(std::u16string_view page, int maxLines, WidthCache& widths)
{
    std::vector<std::u16string> lines;
    if (maxLines < 1) return lines;
    LineLayout layout;
    std::u16string line;
    for (size_t i = 0; i < page.size();) {
        const char16_t u = page[i];
        // Two units are taken as a pair only when a high surrogate is followed by a low one. A
        // lone surrogate is laid out as a single unit.
        const bool pair =
            u >= 0xD800 && u <= 0xDBFF && i + 1 < page.size() && page[i + 1] >= 0xDC00 && page[i + 1] <= 0xDFFF;
        const size_t n = pair ? 2 : 1;
        // A pair's width is the sum of both units' widths. CR and LF count as 0, matching the
        // indexer.
        const int w = u == u'\n' || u == u'\r' ? 0 : widths.Width(u) + (pair ? widths.Width(page[i + 1]) : 0);
        switch (layout.Place(u, w)) {
        case LineLayout::Step::BreakAfter:
            lines.push_back(std::move(line));
            line.clear();
            break;
        case LineLayout::Step::BreakBefore:
            lines.push_back(std::move(line));
            line.assign(page.substr(i, n));
            break;
        case LineLayout::Step::Placed: line.append(page.substr(i, n)); break;
        case LineLayout::Step::Skip: break;
        }
        // Returns as soon as maxLines lines are complete, so a page never yields more lines than
        // requested.
        if (static_cast<int>(lines.size()) >= maxLines) return lines;
        i += n;
    }
    // Only a non-empty partial line is added, so a final LF produces no trailing empty line.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::optional<std::pair<uint64_t, uint64_t>> PageRange(const std::vector<uint64_t>& pages, size_t k, uint64_t size)
{
    if (k >= pages.size()) return std::nullopt;
    const uint64_t begin = pages[k];
    // The last page ends at the file's end, but no more than kPageByteCap bytes after its start.
    const uint64_t end = k + 1 < pages.size() ? pages[k + 1] : std::min(size, begin + kPageByteCap);
    // If begin lies past the data, the range is empty rather than reversed.
    return std::pair{begin, std::max(begin, end)};
}

std::optional<std::u16string> ReadPageText(ByteSource& source, TextEncoding encoding,
                                           const std::vector<uint64_t>& pages, size_t k)
{
    const auto range = PageRange(pages, k, source.Size());
    if (!range) return std::nullopt;
    // Never reads more than the cap, even for a long last page.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(range->second - range->first, kPageByteCap)));
    const auto got = source.Read(range->first, bytes);
    if (!got) return std::nullopt;
    // Keeps only the bytes actually read, so a short read near the end decodes what was returned.
    bytes.resize(*got);
    return DecodeText(encoding, bytes);
}

size_t PageHolding(const std::vector<uint64_t>& pages, uint64_t offset)
{
    const auto after = std::upper_bound(pages.begin(), pages.end(), offset);
    // Finds the last page start at or before the offset. For example, with pages {0,10,20}, offset
    // 19 gives 1. Offsets before the first page give 0.
    return after == pages.begin() ? 0 : static_cast<size_t>(after - pages.begin() - 1);
}

}  // namespace oz::text
