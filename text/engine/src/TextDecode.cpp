// Character decoding shared by detection, the indexer and page decoding, so that a page always
// decodes to exactly the characters the indexer laid out for it.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "TextPaging.h"
#include "oz/base/codepage.h"

namespace oz::text {
namespace {

// The trail ranges shared by the table build and by Ansi: a byte outside them leaves the table
// entry 0, which Ansi reads as no pair and turns into a one-byte U+FFFD.
constexpr bool IsTrail949(uint8_t b)
{
    return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
}

// One row per lead 0x81..0xFE (126 rows); entries for trail bytes outside the trail ranges stay 0
// from value-initialisation.
struct Cp949Table {
    // [lead - 0x81][trail]; 0 where the trail byte is outside the trail ranges.
    std::array<std::array<char16_t, 256>, 126> units{};

    Cp949Table()
    {
        // One conversion of every lead and trail pair: the platform gives one unit per pair
        // (U+FFFD for an undefined one), so the result lines up with the pairs.
        std::string all;
        // Each lead gets 26 + 26 + 126 = 178 trails, so 22428 pairs or 44856 bytes, in
        // lead-then-trail order; the second loop walks the same order, so pair i sits at bytes 2i
        // and 2i+1.
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0; trail < 256; ++trail)
                if (IsTrail949(static_cast<uint8_t>(trail))) {
                    all.push_back(static_cast<char>(lead));
                    all.push_back(static_cast<char>(trail));
                }
        const std::u16string wide = oz::Cp949ToUtf16(all);
        // Only a length check: when the whole conversion yields one unit per two bytes, wide[i] is
        // taken as pair i; otherwise every pair is converted alone, and a pair giving other than
        // one unit becomes U+FFFD.
        const bool aligned = wide.size() * 2 == all.size();
        size_t i = 0;
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0; trail < 256; ++trail) {
                if (!IsTrail949(static_cast<uint8_t>(trail))) continue;
                char16_t unit = aligned ? wide[i] : 0;
                if (!aligned) {
                    const std::u16string one = oz::Cp949ToUtf16(all.substr(i * 2, 2));
                    unit = one.size() == 1 ? one[0] : kReplacement;
                }
                // 0 marks "no pair"; a pair never decodes to NUL.
                units[static_cast<size_t>(lead - 0x81)][static_cast<size_t>(trail)] = unit ? unit : kReplacement;
                ++i;
            }
    }
};

// A function-local static is built on first use with initialisation the language makes
// thread-safe, so the worker's indexer and the painting thread share one table.
const Cp949Table& Table()
{
    static const Cp949Table table;
    return table;
}

DecodedChar One(char16_t u, uint8_t bytes) { return DecodedChar{{u, 0}, 1, bytes}; }

// Needs at least one byte: DecodeChar returns early on empty input, and IsUtf8Text calls this only
// at i < size. Leads C0, C1 and F5..FF are never valid, so each is U+FFFD over one byte.
DecodedChar Utf8(std::span<const uint8_t> b)
{
    const uint8_t b0 = b[0];
    if (b0 < 0x80) return One(b0, 1);
    int need = 0;
    // These bounds narrow only the first continuation byte: E0 needs A0..BF (no overlong forms),
    // ED 80..9F (no surrogates), F0 90..BF, F4 80..8F (nothing above U+10FFFF); after one byte
    // they reset to 80..BF.
    uint8_t lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return One(kReplacement, 1);
    }
    for (int i = 1; i <= need; ++i) {
        // The U+FFFD covers only the i bytes already accepted, so the offending byte starts the
        // next character: E3 81 0A gives U+FFFD of 2 bytes, then the line feed.
        if (static_cast<size_t>(i) >= b.size()) return One(kReplacement, static_cast<uint8_t>(i));
        const uint8_t c = b[static_cast<size_t>(i)];
        if (c < lo || c > hi) return One(kReplacement, static_cast<uint8_t>(i));
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (c & 0x3F);
    }
    const auto bytes = static_cast<uint8_t>(need + 1);
    // Example: F0 9F 98 80 gives cp 0x1F600; less 0x10000 is 0xF600, so the pair is 0xD800 + 0x3D
    // = D83D and 0xDC00 + 0x200 = DE00.
    if (cp < 0x10000) return One(static_cast<char16_t>(cp), bytes);
    cp -= 0x10000;
    return DecodedChar{
        {static_cast<char16_t>(0xD800 + (cp >> 10)), static_cast<char16_t>(0xDC00 + (cp & 0x3FF))}, 2, bytes};
}

DecodedChar Utf16(std::span<const uint8_t> b, bool big)
{
    // Count 0 with bytes 1 lets DecodeText step past a lone last byte while adding nothing.
    if (b.size() < 2) return DecodedChar{{0, 0}, 0, static_cast<uint8_t>(b.size())};
    const auto unit = [&](size_t i) {
        return static_cast<char16_t>(big ? (b[i] << 8) | b[i + 1] : (b[i + 1] << 8) | b[i]);
    };
    const char16_t u = unit(0);
    // A high surrogate is paired only with a following low one; any lone surrogate is U+FFFD over
    // its own 2 bytes, so the next unit is still decoded by itself.
    if (u >= 0xD800 && u <= 0xDBFF && b.size() >= 4) {
        const char16_t v = unit(2);
        if (v >= 0xDC00 && v <= 0xDFFF) return DecodedChar{{u, v}, 2, 4};
    }
    if (u >= 0xD800 && u <= 0xDFFF) return One(kReplacement, 2);
    return One(u, 2);
}

DecodedChar Ansi(std::span<const uint8_t> b)
{
    const uint8_t b0 = b[0];
    if (b0 < 0x80) return One(b0, 1);
    // A lead at the end of the data, or with a trail out of range, is one-byte U+FFFD, so that
    // trail byte (a line feed, say) is decoded next.
    if (b0 >= 0x81 && b0 <= 0xFE && b.size() >= 2) {
        const char16_t u = Cp949Pair(b0, b[1]);
        if (u) return One(u, 2);
    }
    return One(kReplacement, 1);
}

}  // namespace

std::optional<size_t> MemorySource::Read(uint64_t offset, std::span<uint8_t> out)
{
    // An offset at or past the end is a successful empty read, not the nullopt of a failing
    // medium.
    if (offset >= m_bytes.size()) return size_t{0};
    const size_t n = static_cast<size_t>(std::min<uint64_t>(out.size(), m_bytes.size() - offset));
    std::memcpy(out.data(), m_bytes.data() + offset, n);
    return n;
}

char16_t Cp949Pair(uint8_t lead, uint8_t trail)
{
    if (lead < 0x81 || lead > 0xFE) return 0;
    return Table().units[static_cast<size_t>(lead - 0x81)][trail];
}

DecodedChar DecodeChar(TextEncoding encoding, std::span<const uint8_t> bytes)
{
    if (bytes.empty()) return {};
    switch (encoding) {
    case TextEncoding::Utf8: return Utf8(bytes);
    case TextEncoding::Utf16Le: return Utf16(bytes, false);
    case TextEncoding::Utf16Be: return Utf16(bytes, true);
    case TextEncoding::Ansi: break;
    }
    return Ansi(bytes);
}

std::u16string DecodeText(TextEncoding encoding, std::span<const uint8_t> bytes)
{
    std::u16string out;
    // Each character takes at least as many bytes as it yields units, so this reserve is enough.
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        if (encoding == TextEncoding::Ansi && bytes[i] == 0) break;
        const DecodedChar c = DecodeChar(encoding, bytes.subspan(i));
        out.append(c.units, c.count);
        i += c.bytes;
    }
    return out;
}

bool IsUtf8Text(std::span<const uint8_t> head)
{
    bool found = false;
    size_t i = 0;
    while (i < head.size()) {
        // ASCII bytes never set found: an all-ASCII sample is judged ANSI, which decodes those
        // bytes the same.
        if (head[i] < 0x80) {
            ++i;
            continue;
        }
        const DecodedChar c = Utf8(head.subspan(i));
        if (c.units[0] == kReplacement && c.count == 1) {
            // A piece cut off by the end of the sample is not judged; U+FFFD written in UTF-8
            // (EF BF BD) is a well-formed character like any other.
            const bool genuine = c.bytes == 3 && head[i] == 0xEF && head[i + 1] == 0xBF && head[i + 2] == 0xBD;
            // Only a valid lead whose piece reaches exactly the end counts as cut: a sample ending
            // E3 81 stops here and is judged by what came before.
            const bool cut = !genuine && i + c.bytes == head.size() && head[i] >= 0xC2 && head[i] <= 0xF4;
            if (cut) break;
            if (!genuine) return false;
        }
        found = true;
        i += c.bytes;
    }
    return found;
}

Detected DetectEncoding(ByteSource& source)
{
    std::vector<uint8_t> head(kDetectBytes);
    const size_t n = source.Read(0, head).value_or(0);
    // Shrinking to the bytes read keeps a short file from being judged with trailing zero bytes.
    head.resize(n);
    if (n >= 2 && head[0] == 0xFF && head[1] == 0xFE) return {TextEncoding::Utf16Le, 2};
    if (n >= 2 && head[0] == 0xFE && head[1] == 0xFF) return {TextEncoding::Utf16Be, 2};
    if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) return {TextEncoding::Utf8, 3};
    return {IsUtf8Text(head) ? TextEncoding::Utf8 : TextEncoding::Ansi, 0};
}

WidthCache::WidthCache(Measure measure) : m_measure(std::move(measure))
{
    // -1 marks a unit not yet measured; Width measures on seeing a negative value.
    for (auto& w : m_widths) w.store(-1, std::memory_order_relaxed);
}

int WidthCache::MeasureNow(char16_t unit)
{
    // Clamping at 0 keeps a negative measurement from reading as unmeasured again; with no measure
    // function every width is 0. Threads racing on a new unit may each measure it, and each store
    // is a whole int.
    const int w = std::max(0, m_measure ? m_measure(unit) : 0);
    m_widths[unit].store(w, std::memory_order_relaxed);
    return w;
}

}  // namespace oz::text
