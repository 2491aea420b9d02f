// The reader's paging engine over any bytes: detection, the index and every page's decoding.
// The first byte picks the lines per page and whether detection or a forced encoding reads the
// rest. Page offsets must lie on character starts, ascend, keep within the byte cap, and each
// page must decode to exactly the characters read for it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TextOracle.h"
#include "TextPaging.h"

using namespace oz::text;

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

int Width(char16_t u) { return u % 7 == 0 ? 0 : u % 37; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static WidthCache widths(Width);
    const uint8_t control = data[0];
    const std::vector<uint8_t> bytes(data + 1, data + size);
    MemorySource source(bytes);
    IndexRequest request;
    request.detected = DetectEncoding(source);
    if (control & 0x80) {
        const TextEncoding forced[] = {TextEncoding::Ansi, TextEncoding::Utf8, TextEncoding::Utf16Le,
                                       TextEncoding::Utf16Be};
        request.detected = {forced[(control >> 5) & 3], 0};
    }
    request.linesPerPage = static_cast<int>(control & 0x1F) - 2;  // 0 and below too
    const PageIndex index = BuildPageIndex(source, request, widths);
    Check(index.complete && !index.pages.empty() && index.pages[0] == request.detected.start);

    const oz::text::testing::TextOracle oracle(request.detected.encoding, bytes, request.detected.start);
    const int lines = std::max(1, request.linesPerPage);
    for (size_t k = 0; k < index.pages.size(); ++k) {
        const uint64_t page = index.pages[k];
        Check(k == 0 || page > index.pages[k - 1]);
        const uint64_t end = k + 1 < index.pages.size() ? index.pages[k + 1] : bytes.size();
        Check(end - page <= kPageByteCap);
        const auto expected = oracle.Text(page, end);
        const auto text = ReadPageText(source, request.detected.encoding, index.pages, k);
        Check(expected && text && *text == *expected);
        Check(LayLines(*text, lines, widths).size() <= static_cast<size_t>(lines));
    }
    Check(!ReadPageText(source, request.detected.encoding, index.pages, index.pages.size()));
    return 0;
}
