/*
 * Test-side readers that decode the generator's output without the generator's own code. ParseBmp
 * turns an uncompressed 24-bit BMP into 0xRRGGBB pixels, top row first. ParseTemplate turns CR LF
 * terminated UTF-16LE text into raw lines and head/field splits. ParseRegion reads a 32-byte
 * header followed by 16-byte rectangles. Each parser stops at the first rule broken, putting a
 * reason in error and returning nullopt. All multi-byte values are little-endian, read through U16
 * and U32 after the caller has checked the length.
 */
#include "readers.h"

#include <fstream>
#include <iterator>

#include "oz/base/utf.h"

namespace skins_test {
namespace {

// Reads two bytes, low byte first; the caller must have checked that both exist.
uint32_t U16(const std::vector<uint8_t>& b, std::size_t at)
{
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8);
}

uint32_t U32(const std::vector<uint8_t>& b, std::size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

// Always returns at least one part: "" gives {""}, "a,,b" gives {"a","","b"}, and a trailing
// separator gives an empty last part.
std::vector<std::u16string> Split(const std::u16string& text, char16_t separator)
{
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(separator, start);
        if (found == std::u16string::npos) break;
        parts.push_back(text.substr(start, found - start));
        start = found + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Strips only spaces and tabs, never CR or LF.
std::u16string Trim(const std::u16string& text)
{
    std::size_t a = 0, b = text.size();
    while (a < b && (text[a] == u' ' || text[a] == u'\t')) ++a;
    while (b > a && (text[b - 1] == u' ' || text[b - 1] == u'\t')) --b;
    return text.substr(a, b - a);
}

}  // namespace

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    // A file that cannot be opened yields an empty vector rather than an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<Bmp> ParseBmp(const std::vector<uint8_t>& b, std::string& error)
{
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
        error = "no BMP header";
        return std::nullopt;
    }
    // The header layout checked is the 14-byte file header followed by the 40-byte info header, so
    // pixels start at byte 54.
    const uint32_t fileSize = U32(b, 2), offset = U32(b, 10), infoSize = U32(b, 14);
    const auto width = static_cast<int32_t>(U32(b, 18)), height = static_cast<int32_t>(U32(b, 22));
    const uint32_t planes = U16(b, 26), bpp = U16(b, 28), compression = U32(b, 30), imageSize = U32(b, 34);
    // Only the first failing check is reported; error must be empty on entry, because any text in
    // it is taken as a failed check.
    if (fileSize != b.size())
        error = "file size field " + std::to_string(fileSize) + " for " + std::to_string(b.size()) + " bytes";
    else if (offset != 54 || infoSize != 40)
        error = "unexpected header layout";
    else if (width <= 0 || height <= 0)
        error = "not a bottom-up picture";
    else if (planes != 1 || bpp != 24 || compression != 0)
        error = "not 24-bit BI_RGB";
    if (!error.empty()) return std::nullopt;
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    if (imageSize != stride * static_cast<std::size_t>(height) || b.size() != 54 + imageSize) {
        error = "pixel data does not match the size";
        return std::nullopt;
    }
    Bmp bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Row y = 0 is the top of the picture but the last row stored, since the height is
        // positive (bottom-up).
        const std::size_t row = 54 + static_cast<std::size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::size_t p = row + static_cast<std::size_t>(x) * 3;
            // Stored bytes are blue, green, red; they are packed as 0xRRGGBB to match the canvas
            // values the tests compare with.
            bmp.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                (static_cast<uint32_t>(b[p + 2]) << 16) | (static_cast<uint32_t>(b[p + 1]) << 8) | b[p];
        }
        for (std::size_t pad = row + static_cast<std::size_t>(width) * 3; pad < row + stride; ++pad)
            if (b[pad] != 0) {
                error = "row padding is not zero";
                return std::nullopt;
            }
    }
    return bmp;
}

std::optional<Template> ParseTemplate(const std::vector<uint8_t>& bytes, std::string& error)
{
    if (bytes.size() % 2 != 0) {
        error = "odd length for UTF-16";
        return std::nullopt;
    }
    std::u16string text;
    // Code units are read little-endian; an empty file gives an empty Template without an error.
    for (std::size_t i = 0; i < bytes.size(); i += 2) text += static_cast<char16_t>(U16(bytes, i));
    if (!text.empty() && text[0] == 0xFEFF) {
        error = "starts with a byte-order mark";
        return std::nullopt;
    }
    Template t;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find(u'\n', start);
        if (lf == std::u16string::npos) {
            error = "last line has no CR LF";
            return std::nullopt;
        }
        // lf == start means the line holds nothing before its LF, so no CR can be there.
        if (lf == start || text[lf - 1] != u'\r') {
            error = "a line ends with a lone LF";
            return std::nullopt;
        }
        const std::u16string line = text.substr(start, lf - 1 - start);
        if (line.find(u'\r') != std::u16string::npos) {
            error = "a lone CR inside a line";
            return std::nullopt;
        }
        t.rawLines.push_back(line);
        start = lf + 1;
    }
    // Only lines with exactly one ':' are split; escaped titles hold no ':', so a colon in a title
    // cannot break this. Other lines stay only in rawLines.
    for (const std::u16string& line : t.rawLines) {
        const std::vector<std::u16string> parts = Split(line, u':');
        if (parts.size() != 2) continue;
        TemplateLine l{Trim(parts[0]), {}};
        std::u16string body = Trim(parts[1]);
        // The paper line loses its last character whatever it is, while other lines lose it only
        // when it is ';'.
        if (l.head == u"paper") {
            if (!body.empty()) body.pop_back();
        } else if (!body.empty() && body.back() == u';') {
            body.pop_back();
        }
        // "custom:0,30,100,50,,,0,10000,3;" gives head "custom" and nine fields, the empty ones
        // kept.
        l.fields = Split(body, u',');
        t.lines.push_back(std::move(l));
    }
    return t;
}

std::optional<Region> ParseRegion(const std::vector<uint8_t>& b, std::string& error)
{
    if (b.size() < 32) {
        error = "shorter than the header";
        return std::nullopt;
    }
    const uint32_t size = U32(b, 0), type = U32(b, 4), count = U32(b, 8), rgnSize = U32(b, 12);
    // Checks the region header fields: size 32, type 1, then nRgnSize = 16 x nCount and a total
    // length of 32 + 16 x nCount.
    if (size != 32 || type != 1)
        error = "header is not {32, 1}";
    else if (rgnSize != count * 16)
        error = "nRgnSize is not 16 x nCount";
    else if (b.size() != 32 + static_cast<std::size_t>(count) * 16)
        error = "length does not match nCount";
    if (!error.empty()) return std::nullopt;
    // Reads four signed 32-bit values, low byte first.
    auto rect = [&](std::size_t at) {
        return RegionRect{static_cast<int32_t>(U32(b, at)), static_cast<int32_t>(U32(b, at + 4)),
                          static_cast<int32_t>(U32(b, at + 8)), static_cast<int32_t>(U32(b, at + 12))};
    };
    Region r;
    // The bounding rectangle sits in the header, after its first four fields.
    r.bound = rect(16);
    for (uint32_t i = 0; i < count; ++i) r.rects.push_back(rect(32 + static_cast<std::size_t>(i) * 16));
    return r;
}

std::optional<long> Number(const std::u16string& field)
{
    // At most 9 digits keeps the value under 1,000,000,000, within a 32-bit long; signs, spaces
    // and empty text give nullopt.
    if (field.empty() || field.size() > 9) return std::nullopt;
    long value = 0;
    for (char16_t c : field) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Converts to UTF-8 so template lines can be compared with string literals and printed in failure
// messages.
std::string Narrow(const std::u16string& text) { return oz::ToUtf8(text); }

}  // namespace skins_test
