// What every page index must hold, checked against a plain decode of the whole text; shared by
// the paging and encoding tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "TextOracle.h"
#include "TextPaging.h"

namespace oz::text::testing {

// ASCII 10 px, zero-width space and controls 0, everything else 20.
inline int FixedWidth(char16_t u)
{
    if (u == 0x200B || u < 0x20) return 0;
    return u < 0x80 ? 10 : 20;
}

struct Bytes : std::vector<uint8_t> {
    Bytes() = default;
    Bytes(std::string_view s) : std::vector<uint8_t>(s.begin(), s.end()) {}
    // Literals keep their NUL bytes.
    template <size_t N>
    Bytes(const char (&s)[N]) : Bytes(std::string_view(s, N - 1))
    {}
    Bytes& operator+=(std::string_view s)
    {
        insert(end(), s.begin(), s.end());
        return *this;
    }
};

inline Bytes Repeat(std::string_view s, size_t n)
{
    Bytes b;
    for (size_t i = 0; i < n; ++i) b += s;
    return b;
}

struct Indexed {
    PageIndex index;
    Detected detected;
};

inline Indexed Index(const Bytes& bytes, int lines, std::optional<Detected> as = std::nullopt)
{
    static WidthCache widths(FixedWidth);
    MemorySource source(bytes);
    IndexRequest request;
    request.detected = as ? *as : DetectEncoding(source);
    request.linesPerPage = lines;
    return {BuildPageIndex(source, request, widths), request.detected};
}

inline std::u16string Page(const Bytes& bytes, const Indexed& ix, size_t k)
{
    MemorySource source(bytes);
    return ReadPageText(source, ix.detected.encoding, ix.index.pages, k).value_or(u"<none>");
}

// Every page starts on a character's first byte and decodes to exactly the characters the
// indexer read for it; no page passes the byte cap.
inline void ExpectPagesWhole(const Bytes& bytes, const Indexed& ix)
{
    const TextOracle oracle(ix.detected.encoding, bytes, ix.detected.start);
    const auto& pages = ix.index.pages;
    for (size_t k = 0; k < pages.size(); ++k) {
        ASSERT_TRUE(oracle.IsCharacterStart(pages[k])) << "page " << k << " starts inside a character at " << pages[k];
        const uint64_t end = k + 1 < pages.size() ? pages[k + 1] : bytes.size();
        ASSERT_LE(end - pages[k], kPageByteCap) << "page " << k;
        EXPECT_EQ(Page(bytes, ix, k), oracle.Text(pages[k], end)) << "page " << k;
    }
}

}  // namespace oz::text::testing
