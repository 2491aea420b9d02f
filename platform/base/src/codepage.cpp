/*
 * Converts between code page 949 bytes and UTF-16 text through iconv, and implements the Win32
 * MultiByteToWideChar, WideCharToMultiByte and IsDBCSLeadByte calls on top of that. Input that is
 * pure ASCII is copied unit by unit and never reaches iconv. Otherwise the thread's Converter runs
 * iconv until it refuses a sequence. The caller then writes one replacement (U+FFFD when decoding,
 * the default character when encoding), skips the refused character and starts the next round, so
 * a bad sequence never ends the conversion. The Win32 entry points choose UTF-8 or code page 949
 * from the code page number and hand the finished string to Deliver, which applies the size-query
 * and buffer rules.
 */
#include "oz/base/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "oz/base/utf.h"

namespace oz {

namespace {

// Written into the UTF-16 result in place of each code page 949 sequence that iconv refuses.
constexpr char16_t kReplacement = 0xFFFD;

// An iconv descriptor carries conversion state and must not be shared between threads, so each
// thread keeps its own pair, opened on first use.
class Converter {
public:
    // When iconv_open fails, the object still exists but Valid is false, and both converters fall
    // back to handling ASCII only.
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (Valid()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as possible; stops at the first byte iconv refuses (in and inLeft then
    // point at it) or at the end. Returns false when it stopped on a refused sequence.
    bool Run(const char*& in, size_t& inLeft, std::vector<char>& out, size_t& outUsed)
    {
        // With no descriptor nothing can be converted, so only empty input counts as a clean run.
        if (!Valid()) return inLeft == 0;
        // Calling iconv with null buffers resets the descriptor's shift state, so a run that
        // stopped in the middle of a sequence leaves nothing behind for the next call.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            // Keeps at least 16 free bytes so iconv has room for one output character. For
            // example, size 8 with nothing used grows to 32.
            if (out.size() - outUsed < 16) out.resize(out.size() * 2 + 16);
            char* inPtr = const_cast<char*>(in);
            char* outPtr = out.data() + outUsed;
            size_t outLeft = out.size() - outUsed;
            // iconv moves inPtr and outPtr past what it converted even when it fails, so both are
            // read back before the result is checked.
            const size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            outUsed = static_cast<size_t>(outPtr - out.data());
            in = inPtr;
            if (rc != static_cast<size_t>(-1)) return true;
            // E2BIG only means the output is full. Any other error stops the run, with in pointing
            // at the bytes that were refused.
            if (errno != E2BIG) return false;
            out.resize(out.size() * 2 + 16);
        }
        return true;
    }

private:
    iconv_t m_cd;
};

// The function-local thread_local opens the descriptor on the thread's first call and closes it
// when the thread ends.
Converter& Decoder()
{
    thread_local Converter converter("UTF-16LE", "CP949");
    return converter;
}

Converter& Encoder()
{
    thread_local Converter converter("CP949", "UTF-16LE");
    return converter;
}

// Uses the same range that IsDBCSLeadByte reports as lead bytes.
constexpr bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
constexpr bool IsTrail(unsigned char c)
{
    return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || (c >= 0x81 && c <= 0xFE);
}

// How many bytes one U+FFFD stands for at a refused position.
size_t UndefinedLength(const char* p, size_t left)
{
    const auto lead = static_cast<unsigned char>(p[0]);
    // A lead byte followed by a valid trail byte is one unmapped character and gets one
    // replacement. Otherwise only one byte is dropped, so that after a stray lead byte, a
    // following digit is read normally.
    if (left >= 2 && IsLead(lead) && IsTrail(static_cast<unsigned char>(p[1]))) return 2;
    return 1;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsAscii(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

std::u16string Cp949ToUtf16(std::string_view text)
{
    // ASCII bytes equal their UTF-16 code units, so the common case skips iconv entirely.
    if (IsAscii(text)) return std::u16string(text.begin(), text.end());

    std::u16string out;
    out.reserve(text.size());
    std::vector<char> buffer(text.size() * 2 + 16);
    const char* in = text.data();
    size_t inLeft = text.size();
    Converter& decoder = Decoder();
    while (true) {
        // Starts at zero each round because the previous round's output has already been moved
        // into out.
        size_t used = 0;
        bool clean = false;
        if (decoder.Valid()) {
            clean = decoder.Run(in, inLeft, buffer, used);
        } else {
            // Without the converter only ASCII is readable.
            while (inLeft > 0 && static_cast<unsigned char>(*in) < 0x80) {
                // Stores each byte as a little-endian unit, the same layout as iconv's UTF-16LE
                // output, so the loop below handles both paths alike.
                buffer[used++] = *in++;
                buffer[used++] = 0;
                --inLeft;
            }
        }
        // Rebuilds units from little-endian byte pairs. For example, bytes 0x5C 0xD5 give U+D55C.
        for (size_t k = 0; k + 1 < used; k += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[k]) |
                                                (static_cast<unsigned char>(buffer[k + 1]) << 8)));
        // Stops once the run ends clean or the input is used up. Otherwise in points at a refused
        // sequence, which is replaced and skipped before the next round.
        if (clean || inLeft == 0) break;
        const size_t skip = UndefinedLength(in, inLeft);
        out.push_back(kReplacement);
        in += skip;
        inLeft -= skip;
    }
    return out;
}

std::string Utf16ToCp949(std::u16string_view text, std::string_view defaultChar, bool* usedDefault)
{
    // Cleared first so the caller sees false on every path, the ASCII shortcut included.
    if (usedDefault) *usedDefault = false;
    if (IsAscii(text)) return std::string(text.begin(), text.end());

    std::vector<char> bytes;
    // Lays the units out as UTF-16LE bytes, the form the encoder was opened for.
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    std::string out;
    out.reserve(text.size() * 2);
    std::vector<char> buffer(text.size() * 2 + 16);
    const char* in = bytes.data();
    size_t inLeft = bytes.size();
    Converter& encoder = Encoder();
    while (true) {
        size_t used = 0;
        bool clean = false;
        if (encoder.Valid()) {
            clean = encoder.Run(in, inLeft, buffer, used);
        } else {
            // Without iconv, only units below 0x80 with a zero high byte can be written.
            while (inLeft >= 2 && in[1] == 0 && static_cast<unsigned char>(in[0]) < 0x80) {
                buffer[used++] = in[0];
                in += 2;
                inLeft -= 2;
            }
        }
        out.append(buffer.data(), used);
        // Every unit is two bytes, so fewer than two bytes left means nothing remains to replace.
        if (clean || inLeft < 2) break;
        // A surrogate pair is one character and gets one default character.
        const size_t unit = static_cast<size_t>(in - bytes.data()) / 2;
        size_t skip = 1;
        if (unit + 1 < text.size() && text[unit] >= 0xD800 && text[unit] <= 0xDBFF && text[unit + 1] >= 0xDC00 &&
            text[unit + 1] <= 0xDFFF)
            skip = 2;
        out.append(defaultChar);
        if (usedDefault) *usedDefault = true;
        in = bytes.data() + (unit + skip) * 2;
        inLeft = bytes.size() - (unit + skip) * 2;
    }
    return out;
}

std::optional<std::array<BYTE, 2>> Cp949OfHangulSyllable(char16_t syllable)
{
    if (syllable < kFirstHangulSyllable || syllable > kLastHangulSyllable) return std::nullopt;
    bool missing = false;
    // The empty default character and the missing flag separate an unmapped syllable from a mapped
    // one. A syllable with no two-byte form is rejected.
    const std::string bytes = Utf16ToCp949(std::u16string_view(&syllable, 1), "", &missing);
    if (missing || bytes.size() != 2) return std::nullopt;
    return std::array<BYTE, 2>{static_cast<BYTE>(bytes[0]), static_cast<BYTE>(bytes[1])};
}

}  // namespace oz

namespace {

enum class Encoding { Unknown, Korean, Utf8 };

// CP_ACP and CP_OEMCP are both treated as code page 949. Any other page is Unknown, and the
// callers reject it.
Encoding EncodingOf(UINT codePage)
{
    switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case OZ_CP_KOREAN: return Encoding::Korean;
    case CP_UTF8: return Encoding::Utf8;
    default: return Encoding::Unknown;
    }
}

// Copies a finished conversion out under the Win32 size rules.
template <class Char>
int Deliver(const std::basic_string<Char>& result, Char* out, int outSize)
{
    // A length that does not fit the int return value cannot be reported, so it fails like a short
    // buffer.
    if (result.size() > static_cast<size_t>(INT_MAX)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const int needed = static_cast<int>(result.size());
    // A size of zero is a query: the call returns the length it needs and writes nothing.
    if (outSize == 0) return needed;
    // There is no partial copy. A buffer that is too small gets nothing, and the call fails.
    if (needed > outSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // No terminator is added. One appears only when the source length counted it (length -1).
    std::copy(result.begin(), result.end(), out);
    return needed;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, LPCSTR multiByte, int cbMultiByte, LPWSTR wideChar,
                        int cchWideChar)
{
    const Encoding encoding = EncodingOf(codePage);
    // The flags are ignored. Lengths below -1, a length of zero, a null source, and a nonzero
    // output size with a null buffer are all rejected.
    if (encoding == Encoding::Unknown || !multiByte || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !wideChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A length of -1 means zero-terminated. The terminator is included, so it converts too and is
    // counted; "ab" gives 3.
    const size_t length = cbMultiByte == -1 ? std::strlen(multiByte) + 1 : static_cast<size_t>(cbMultiByte);
    const std::string_view source(multiByte, length);
    const std::u16string result = encoding == Encoding::Utf8 ? oz::ToUtf16(source) : oz::Cp949ToUtf16(source);
    return Deliver(result, wideChar, cchWideChar);
}

int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, LPCWSTR wideChar, int cchWideChar, LPSTR multiByte,
                        int cbMultiByte, LPCSTR defaultChar, BOOL* usedDefault)
{
    const Encoding encoding = EncodingOf(codePage);
    if (encoding == Encoding::Unknown || !wideChar || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !multiByte)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t length = cchWideChar == -1 ? oz::WideLength(wideChar) + 1 : static_cast<size_t>(cchWideChar);
    const std::u16string_view source(wideChar, length);
    std::string result;
    bool used = false;
    if (encoding == Encoding::Utf8) {
        result = oz::ToUtf8(source);
    } else {
        // "?" is used when the caller gives no default character or an empty one.
        std::string_view substitute = "?";
        if (defaultChar && defaultChar[0] != 0) {
            // A lead byte followed by a nonzero byte forms a two-byte default character; otherwise
            // only the first byte is used.
            const bool pair = IsDBCSLeadByte(static_cast<BYTE>(defaultChar[0])) && defaultChar[1] != 0;
            substitute = std::string_view(defaultChar, pair ? 2 : 1);
        }
        result = oz::Utf16ToCp949(source, substitute, &used);
    }
    // UTF-8 output never sets used, so UTF-8 always reports FALSE.
    if (usedDefault) *usedDefault = used ? TRUE : FALSE;
    return Deliver(result, multiByte, cbMultiByte);
}

BOOL IsDBCSLeadByte(BYTE testChar) { return testChar >= 0x81 && testChar <= 0xFE ? TRUE : FALSE; }
