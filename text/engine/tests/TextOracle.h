// The plain reading of a text that page indexes are checked against: every character's first
// byte and the text each range of characters decodes to, with no paging in between. Used by the
// tests and the fuzz target alike (no test framework here).
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "TextPaging.h"

namespace oz::text::testing {

class TextOracle {
public:
    TextOracle(TextEncoding encoding, std::span<const uint8_t> bytes, uint64_t start) : m_encoding(encoding)
    {
        for (uint64_t at = start; at < bytes.size();) {
            const DecodedChar c = DecodeChar(encoding, bytes.subspan(at));
            m_starts.push_back(at);
            m_unitAt.push_back(m_all.size());
            m_all.append(c.units, c.count);
            at += c.bytes;
        }
        m_starts.push_back(bytes.size());
        m_unitAt.push_back(m_all.size());
    }

    bool IsCharacterStart(uint64_t offset) const
    {
        return std::binary_search(m_starts.begin(), m_starts.end(), offset);
    }

    // The characters whose first bytes lie in [begin, end), as a page shows them (an ANSI page
    // ends at its first NUL); nothing when begin is no character start.
    std::optional<std::u16string> Text(uint64_t begin, uint64_t end) const
    {
        const auto from = std::lower_bound(m_starts.begin(), m_starts.end(), begin);
        if (from == m_starts.end() || *from != begin) return std::nullopt;
        const auto to = std::lower_bound(m_starts.begin(), m_starts.end(), end);
        const size_t a = m_unitAt[static_cast<size_t>(from - m_starts.begin())];
        const size_t b = m_unitAt[static_cast<size_t>(to - m_starts.begin())];
        std::u16string text = m_all.substr(a, b - a);
        if (m_encoding == TextEncoding::Ansi) text = text.substr(0, text.find(u'\0'));
        return text;
    }

private:
    TextEncoding m_encoding;
    std::vector<uint64_t> m_starts;
    std::vector<size_t> m_unitAt;
    std::u16string m_all;
};

}  // namespace oz::text::testing
