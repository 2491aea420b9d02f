/*
 * Implements printf-style formatting into std::string or std::u16string from one Formatter
 * template. Run copies plain characters and, at each '%', asks ParseSpec for a Spec and then
 * Convert for the text. Every argument is pulled from one shared va_list pointer, in order: '*'
 * width, then '*' precision, then the value. Text or characters of the other width pass through
 * the code page 949 converters, so a narrow argument in a wide format is decoded from code page
 * 949. A specification that is unknown or cut off is copied as written and takes no argument.
 * Widths and precisions are capped at kMaxField.
 */
#include "oz/base/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include "oz/base/codepage.h"

namespace oz {

namespace {

// Upper bound on widths and precisions, whether from the format or from '*' arguments, so padding
// and the to_chars buffers stay bounded.
constexpr int kMaxField = 65536;

// A single l gives Long, ll gives LongLong, and I32 and I64 give the fixed-size forms.
enum class Length { None, Short, Long, LongLong, I32, I64 };

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alt = false;
    bool widthArg = false;
    bool precisionArg = false;
    int width = 0;
    // A '.' with no digits sets the precision to 0.
    int precision = -1;  // none
    Length length = Length::None;
};

// The longest prefix of at most limit units that does not split a character.
size_t CutNarrow(std::string_view text, size_t limit)
{
    size_t i = 0;
    while (i < text.size()) {
        // A lead byte with a byte after it counts as one two-byte character. For example, limit 3
        // over two such characters gives 2, not 3.
        const size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size() ? 2 : 1;
        if (i + step > limit) break;
        i += step;
    }
    return i;
}

size_t CutWide(std::u16string_view text, size_t limit)
{
    // If the cut would keep a high surrogate without its low half, the whole pair is dropped.
    // Limit 1 on a lone pair gives 0.
    if (limit >= text.size()) return text.size();
    if (limit > 0 && text[limit - 1] >= 0xD800 && text[limit - 1] <= 0xDBFF && text[limit] >= 0xDC00 &&
        text[limit] <= 0xDFFF)
        return limit - 1;
    return limit;
}

size_t NarrowLength(const char* text) { return std::char_traits<char>::length(text); }
size_t WideLengthOf(const char16_t* text) { return std::char_traits<char16_t>::length(text); }

// Stops growing past the cap, so that a long run of digits cannot overflow.
int AddDigit(int value, int digit) { return value > kMaxField ? value : value * 10 + digit; }

template <class Char>
class Formatter {
public:
    using String = std::basic_string<Char>;
    static constexpr bool kWide = std::is_same_v<Char, char16_t>;

    // m_args is a pointer so that every helper advances the same va_list.
    Formatter(String& out, va_list* args) : m_out(out), m_args(args) {}

    void Run(const Char* format)
    {
        // A null format gives empty output.
        if (!format) return;
        const Char* p = format;
        while (*p) {
            if (*p != '%') {
                m_out.push_back(*p++);
                continue;
            }
            // Remembers the '%' so that an unknown specification can be copied back as written.
            const Char* start = p++;
            Spec spec;
            char conversion = 0;
            if (!ParseSpec(p, spec, conversion) || !Convert(spec, conversion)) {
                // Not a conversion we know: the text stands as written.
                m_out.append(start, p);
            }
        }
    }

private:
    // Reads flags, width, precision, length and the conversion letter; p ends past what was read.
    bool ParseSpec(const Char*& p, Spec& spec, char& conversion)
    {
        // Flags may come in any order and may repeat.
        for (;; ++p) {
            if (*p == '-')
                spec.left = true;
            else if (*p == '+')
                spec.plus = true;
            else if (*p == ' ')
                spec.space = true;
            else if (*p == '0')
                spec.zero = true;
            else if (*p == '#')
                spec.alt = true;
            else
                break;
        }
        // A '*' is only noted here. Its value is read in TakeFieldArguments, before the value
        // argument, which keeps the arguments in order.
        if (*p == '*') {
            spec.widthArg = true;
            ++p;
        } else {
            for (; *p >= '0' && *p <= '9'; ++p) spec.width = AddDigit(spec.width, *p - '0');
        }
        if (*p == '.') {
            ++p;
            spec.precision = 0;
            if (*p == '*') {
                spec.precisionArg = true;
                ++p;
            } else {
                for (; *p >= '0' && *p <= '9'; ++p) spec.precision = AddDigit(spec.precision, *p - '0');
            }
        }
        // Only one 'h' is taken. "%hhd" therefore reads 'h' as the conversion letter and is copied
        // as written.
        if (*p == 'h') {
            spec.length = Length::Short;
            ++p;
        } else if (*p == 'l') {
            ++p;
            spec.length = Length::Long;
            if (*p == 'l') {
                spec.length = Length::LongLong;
                ++p;
            }
        } else if (*p == 'I') {
            // 'I' must be followed by 64 or 32; anything else rejects the specification.
            if (p[1] == '6' && p[2] == '4')
                spec.length = Length::I64;
            else if (p[1] == '3' && p[2] == '2')
                spec.length = Length::I32;
            else
                return false;
            p += 3;
        }
        // A format that ends after '%' or its modifiers is incomplete, and its tail is copied as
        // written.
        if (*p == 0) return false;
        const Char c = *p++;
        // Tested before narrowing, so that U+0164, whose low byte is 'd', is not read as %d.
        if (c > 0x7F) return false;
        conversion = static_cast<char>(c);
        return true;
    }

    bool Convert(Spec& spec, char conversion)
    {
        // This switch only checks the letter, so an unknown conversion takes no arguments.
        switch (conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'c':
        case 'C':
        case 's':
        case 'S':
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'p':
        case '%': break;
        default: return false;
        }
        TakeFieldArguments(spec);
        switch (conversion) {
        case 'd':
        case 'i': Signed(spec); break;
        case 'u':
        case 'x':
        case 'X':
        case 'o': Unsigned(spec, conversion); break;
        case 'c':
        case 'C': Character(spec, WantsWide(spec, conversion == 'c')); break;
        case 's':
        case 'S': Text(spec, WantsWide(spec, conversion == 's')); break;
        case 'p': Pointer(spec); break;
        // Width is ignored for %%, although any '*' arguments have already been taken.
        case '%': m_out.push_back('%'); break;
        default: Floating(spec, conversion); break;
        }
        return true;
    }

    void TakeFieldArguments(Spec& spec)
    {
        if (spec.widthArg) {
            const int w = va_arg(*m_args, int);
            if (w < 0) {
                spec.left = true;
                // A negative '*' width means left-justify with its magnitude. INT32_MIN cannot be
                // negated, so it becomes kMaxField.
                spec.width = w == INT32_MIN ? kMaxField : -w;
            } else {
                spec.width = w;
            }
        }
        if (spec.precisionArg) {
            const int prec = va_arg(*m_args, int);
            // A negative '*' precision counts as no precision.
            spec.precision = prec < 0 ? -1 : prec;
        }
        spec.width = std::min(spec.width, kMaxField);
        spec.precision = std::min(spec.precision, kMaxField);
    }

    // Lower-case s and c name the format's own width, upper case the other one; h and l override.
    static bool WantsWide(const Spec& spec, bool lowerCase)
    {
        if (spec.length == Length::Short) return false;
        if (spec.length == Length::Long) return true;
        return lowerCase == kWide;
    }

    void AppendAscii(std::string_view text)
    {
        for (char c : text) m_out.push_back(static_cast<Char>(c));
    }

    void Pad(int count, char fill)
    {
        if (count > 0) m_out.append(static_cast<size_t>(count), static_cast<Char>(fill));
    }

    // Writes prefix (sign or radix), then zeros or spaces to the width, then the body.
    void Emit(const Spec& spec, std::string_view prefix, std::string_view body, bool zeroPad)
    {
        const int length = static_cast<int>(prefix.size() + body.size());
        // A negative fill means the body is at least as wide as the field, and then Pad writes
        // nothing.
        const int fill = spec.width - length;
        if (spec.left) {
            AppendAscii(prefix);
            AppendAscii(body);
            Pad(fill, ' ');
        } else if (zeroPad) {
            AppendAscii(prefix);
            Pad(fill, '0');
            AppendAscii(body);
        } else {
            Pad(fill, ' ');
            AppendAscii(prefix);
            AppendAscii(body);
        }
    }

    void EmitPadded(const Spec& spec, const String& body)
    {
        // The body size is capped before the int cast so the subtraction cannot overflow.
        const int fill = spec.width - static_cast<int>(std::min<size_t>(body.size(), kMaxField));
        if (!spec.left) Pad(fill, ' ');
        m_out.append(body);
        if (spec.left) Pad(fill, ' ');
    }

    void Signed(const Spec& spec)
    {
        int64_t value = 0;
        switch (spec.length) {
        case Length::LongLong:
        case Length::I64: value = va_arg(*m_args, long long); break;
        // The promoted int is narrowed back, so %hd of 65535 gives -1.
        case Length::Short: value = static_cast<short>(va_arg(*m_args, int)); break;
        default: value = va_arg(*m_args, int); break;
        }
        // Negating in unsigned arithmetic gives the right magnitude even for the most negative
        // int64_t.
        const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        // '-' comes first, and '+' takes precedence over ' '.
        const char* sign = value < 0 ? "-" : spec.plus ? "+" : spec.space ? " " : "";
        Integer(spec, sign, magnitude, 10, false);
    }

    void Unsigned(const Spec& spec, char conversion)
    {
        uint64_t value = 0;
        switch (spec.length) {
        case Length::LongLong:
        case Length::I64: value = va_arg(*m_args, unsigned long long); break;
        case Length::Short: value = static_cast<unsigned short>(va_arg(*m_args, int)); break;
        default: value = va_arg(*m_args, unsigned int); break;
        }
        const int base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
        const bool upper = conversion == 'X';
        std::string_view prefix;
        // '#' adds 0x only for nonzero values, as in C.
        if (spec.alt && base == 16 && value != 0) prefix = upper ? "0X" : "0x";
        Integer(spec, prefix, value, base, upper, spec.alt && base == 8);
    }

    void Integer(const Spec& spec, std::string_view prefix, uint64_t value, int base, bool upper,
                 bool octalZero = false)
    {
        char digits[64];
        char* end = digits;
        // Zero with precision 0 prints no digits, so %.0d of 0 writes only padding.
        if (!(value == 0 && spec.precision == 0)) end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
        // to_chars writes lower-case hex digits, so %X raises them.
        if (upper)
            std::transform(digits, end, digits,
                           [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c; });
        std::string body;
        const size_t count = static_cast<size_t>(end - digits);
        // Precision is a minimum number of digits, so %.3d of 7 gives "007".
        if (spec.precision > 0 && static_cast<size_t>(spec.precision) > count)
            body.assign(static_cast<size_t>(spec.precision) - count, '0');
        body.append(digits, count);
        // With '#', octal output starts with 0. An empty body becomes "0".
        if (octalZero && (body.empty() || body[0] != '0')) body.insert(body.begin(), '0');
        // The 0 flag is ignored with '-' or with any precision.
        Emit(spec, prefix, body, spec.zero && !spec.left && spec.precision < 0);
    }

    void Pointer(const Spec& spec)
    {
        // Printed as upper-case hex with every nibble, 2 * sizeof(uintptr_t) digits, zero padding
        // never applies.
        const auto value = reinterpret_cast<uintptr_t>(va_arg(*m_args, void*));
        char digits[2 * sizeof(uintptr_t)];
        for (size_t i = 0; i < sizeof digits; ++i) {
            const auto nibble = static_cast<unsigned>((value >> (4 * (sizeof digits - 1 - i))) & 0xF);
            digits[i] = "0123456789ABCDEF"[nibble];
        }
        Emit(spec, "", std::string_view(digits, sizeof digits), false);
    }

    void Character(const Spec& spec, bool wide)
    {
        // Character arguments arrive promoted to int.
        const int value = va_arg(*m_args, int);
        String body;
        if (wide) {
            const auto c = static_cast<char16_t>(value);
            if constexpr (kWide)
                body.push_back(c);
            else
                body = Utf16ToCp949(std::u16string_view(&c, 1));
        } else {
            const auto c = static_cast<char>(value);
            if constexpr (kWide)
                body = Cp949ToUtf16(std::string_view(&c, 1));
            else
                body.push_back(c);
        }
        EmitPadded(spec, body);
    }

    void Text(const Spec& spec, bool wide)
    {
        // With no precision there is no limit. Otherwise the precision counts units of the
        // argument's own width, cut at character boundaries.
        const size_t limit = spec.precision < 0 ? static_cast<size_t>(-1) : static_cast<size_t>(spec.precision);
        String body;
        if (wide) {
            const auto* text = va_arg(*m_args, const char16_t*);
            // A null pointer prints "(null)", which the precision can also cut.
            std::u16string_view view = text ? std::u16string_view(text, WideLengthOf(text)) : u"(null)";
            view = view.substr(0, CutWide(view, limit));
            if constexpr (kWide)
                body.assign(view);
            else
                body = Utf16ToCp949(view);
        } else {
            const auto* text = va_arg(*m_args, const char*);
            std::string_view view = text ? std::string_view(text, NarrowLength(text)) : "(null)";
            view = view.substr(0, CutNarrow(view, limit));
            if constexpr (kWide)
                body = Cp949ToUtf16(view);
            else
                body.assign(view);
        }
        EmitPadded(spec, body);
    }

    void Floating(const Spec& spec, char conversion)
    {
        const double value = va_arg(*m_args, double);
        const bool upper = conversion == 'F' || conversion == 'E' || conversion == 'G';
        // Uses signbit so that -0.0 prints "-0.000000".
        const char* sign = std::signbit(value) ? "-" : spec.plus ? "+" : spec.space ? " " : "";
        std::string body;
        // nan and inf ignore the precision, and zero padding is turned off for them.
        if (!std::isfinite(value)) {
            body = std::isnan(value) ? "nan" : "inf";
        } else {
            const int precision = spec.precision < 0 ? 6 : spec.precision;
            const double magnitude = std::fabs(value);
            switch (conversion) {
            case 'f':
            case 'F': body = Fixed(magnitude, precision, spec.alt); break;
            case 'e':
            case 'E': body = Scientific(magnitude, precision, spec.alt); break;
            default: body = General(magnitude, precision, spec.alt); break;
            }
        }
        if (upper)
            std::transform(body.begin(), body.end(), body.begin(),
                           [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
        Emit(spec, sign, body, spec.zero && !spec.left && std::isfinite(value));
    }

    static std::string Fixed(double magnitude, int precision, bool alt)
    {
        // The extra 320 characters hold the integer digits of the largest double (309), the point
        // and spare.
        std::string text(static_cast<size_t>(precision) + 320, '\0');
        const auto result =
            std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::fixed, precision);
        text.resize(static_cast<size_t>(result.ptr - text.data()));
        // With '#', the decimal point is kept even when the precision is 0.
        if (alt && precision == 0) text.push_back('.');
        return text;
    }

    static std::string Scientific(double magnitude, int precision, bool alt)
    {
        std::string text(static_cast<size_t>(precision) + 32, '\0');
        const auto result =
            std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::scientific, precision);
        text.resize(static_cast<size_t>(result.ptr - text.data()));
        // Inserts the point before the exponent, so "1e+00" becomes "1.e+00".
        if (alt && precision == 0) text.insert(text.find('e'), ".");
        return text;
    }

    // %g: scientific when the exponent is below -4 or not below the precision, fixed otherwise;
    // trailing zeros go unless '#' asks for them.
    static std::string General(double magnitude, int precision, bool alt)
    {
        // The precision counts significant digits, and 0 is taken as 1.
        const int significant = precision == 0 ? 1 : precision;
        int exponent = 0;
        if (magnitude != 0.0) {
            // Takes the exponent from the value rounded to that many digits. 999999.5 with %g
            // rounds to 1.00000e+06, so its exponent is 6 and it prints as "1e+06".
            const std::string probe = Scientific(magnitude, significant - 1, false);
            exponent = std::atoi(probe.c_str() + probe.find('e') + 1);
        }
        std::string text;
        size_t mantissaEnd = 0;
        if (exponent < -4 || exponent >= significant) {
            text = Scientific(magnitude, significant - 1, alt);
            mantissaEnd = text.find('e');
        } else {
            // Decimals are the significant digits left after the integer part, so 123.456 with %g
            // gives exponent 2 and "123.456".
            text = Fixed(magnitude, significant - 1 - exponent, alt);
            mantissaEnd = text.size();
        }
        // Trims only the mantissa and keeps the exponent, so "1.50000e+10" becomes "1.5e+10".
        if (!alt && text.find('.') < mantissaEnd) {
            size_t cut = mantissaEnd;
            while (text[cut - 1] == '0') --cut;
            if (text[cut - 1] == '.') --cut;
            text.erase(cut, mantissaEnd - cut);
        }
        return text;
    }

    String& m_out;
    va_list* m_args;
};

template <class Char>
void Run(std::basic_string<Char>& out, const Char* format, va_list args)
{
    // Formats into a local string and a va_copy. out is replaced, not appended to, and the
    // caller's va_list is left untouched.
    std::basic_string<Char> result;
    va_list copy;
    va_copy(copy, args);
    Formatter<Char>(result, &copy).Run(format);
    va_end(copy);
    out = std::move(result);
}

}  // namespace

void FormatV(std::u16string& out, const char16_t* format, va_list args) { Run(out, format, args); }

void FormatV(std::string& out, const char* format, va_list args) { Run(out, format, args); }

std::u16string Format(const char16_t* format, ...)
{
    std::u16string out;
    va_list args;
    va_start(args, format);
    FormatV(out, format, args);
    va_end(args);
    return out;
}

std::string Format(const char* format, ...)
{
    std::string out;
    va_list args;
    va_start(args, format);
    FormatV(out, format, args);
    va_end(args);
    return out;
}

}  // namespace oz
