// The evaluator's containers and its error routine.
#include "CalcSupport.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace calc {

std::string FormatFixed(double value)
{
    // The largest double has 309 integral digits; with sign, point and six decimals it fits.
    char buffer[400];
    // Always six decimals: 0.1 gives "0.100000".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// Skips spaces, takes one sign and needs at least one digit before or after the point; otherwise
// it returns 0. An exponent is taken only when digits follow it, so "12e" reads as 12. Anything
// after the number is ignored.
double ReadNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t start = i;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, digits = true;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, digits = true;
    }
    if (!digits) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            i = j;
        }
    }
    double value = 0.0;
    // The sign was taken off first, since from_chars does not accept a leading "+".
    const auto result = std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::general);
    // Out of range: the C library gives the largest value with the sign, or 0 underneath.
    if (result.ec == std::errc::result_out_of_range) {
        const char* exponent = static_cast<const char*>(std::memchr(text.data() + start, 'e', i - start));
        if (!exponent) exponent = static_cast<const char*>(std::memchr(text.data() + start, 'E', i - start));
        // Example: "1e999" gives HUGE_VAL and "1e-999" gives 0.
        value = exponent && exponent[1] == '-' ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

std::string ToText(std::string_view text) { return std::string(text); }
std::string ToText(const char* text) { return text ? std::string(text) : std::string(); }
std::string ToText(int value) { return std::to_string(value); }
std::string ToText(double value) { return FormatFixed(value); }

}  // namespace calc

// The line number goes into the "L=" part, and the message is cut to 255 characters before it is
// thrown as CCalcException.
void RaiseCalcErrorText(int line, const std::string& text)
{
    std::string message = "Calc Exception(L=" + std::to_string(line) + "): " + text;
    if (message.size() > 255) message.resize(255);
    throw CCalcException(message);
}

// ---- CCalcString ------------------------------------------------------------------------------

CCalcString::CCalcString(const char* text) { Assign(text); }

CCalcString::CCalcString(const CCalcString& other) : CCalcString() { Assign(other.GetData(), other.m_nLength); }

CCalcString& CCalcString::operator=(const CCalcString& other)
{
    if (this != &other) {
        const std::string copy(other.GetData(), static_cast<std::size_t>(other.m_nLength));
        Assign(copy.data(), static_cast<int>(copy.size()));
    }
    return *this;
}

// Reallocates only when length plus its terminator does not fit. The new capacity is the next
// multiple of m_nGrowBy above length: with a step of 16, a length of 32 gives 48. The old contents
// are not kept, so callers copy into the buffer afterwards.
void CCalcString::MakeRoom(int length)
{
    if (length < m_nCapacity) return;
    const int capacity = (length / m_nGrowBy + 1) * m_nGrowBy;
    try {
        m_pData = std::make_unique<char[]>(static_cast<std::size_t>(capacity));
    } catch (const std::bad_alloc&) {
        RaiseCalcError(548, "Out of memory - size %d", capacity);
    }
    m_nCapacity = capacity;
}

void CCalcString::Assign(const char* text, int length)
{
    MakeRoom(length);
    std::memcpy(m_pData.get(), text, static_cast<std::size_t>(length));
    m_pData[static_cast<std::size_t>(length)] = '\0';
    m_nLength = length;
}

void CCalcString::Assign(const char* text) { Assign(text ? text : "", text ? static_cast<int>(std::strlen(text)) : 0); }

// Only the length and the terminator move; the buffer keeps its capacity.
void CCalcString::TrimRight()
{
    while (m_nLength > 0 && calc::IsSpace(m_pData[static_cast<std::size_t>(m_nLength - 1)])) --m_nLength;
    if (m_pData) m_pData[static_cast<std::size_t>(m_nLength)] = '\0';
}

// Moves the text down, terminator included, and returns the new length. It returns 0 when there
// was no leading space.
int CCalcString::TrimLeft()
{
    int lead = 0;
    while (lead < m_nLength && calc::IsSpace(m_pData[static_cast<std::size_t>(lead)])) ++lead;
    if (lead == 0) return 0;
    std::memmove(m_pData.get(), m_pData.get() + lead, static_cast<std::size_t>(m_nLength - lead) + 1);
    m_nLength -= lead;
    return m_nLength;
}

// ---- CCalcArray -------------------------------------------------------------------------------

CCalcArray::CCalcArray(int capacity) { SetCapacity(capacity); }

// Reserves the requested capacity on top of the current one, rounded up to the next multiple of
// m_nGrowBy. A request for 128 therefore leaves room for at least 129 tokens.
void CCalcArray::SetCapacity(int capacity)
{
    const int slots = ((capacity + m_nCapacity) / m_nGrowBy + 1) * m_nGrowBy;
    try {
        m_tokens.reserve(static_cast<std::size_t>(slots));
    } catch (const std::exception&) {
        RaiseCalcError(149, "Out of memory - size %d", slots);
    }
    m_nCapacity = slots;
}

// The array does not grow by itself: a push beyond m_nCapacity throws, which bounds the
// evaluator's stacks.
void CCalcArray::Push(Token token)
{
    const int size = GetSize() + 1;
    if (size > m_nCapacity) RaiseCalcError(197, "Out of bounds - capacity %d size %d", m_nCapacity, size);
    m_tokens.push_back(std::move(token));
}

CCalcArray::Token CCalcArray::Pop()
{
    if (m_tokens.empty()) RaiseCalcError(179, "Out of bounds - size %d", GetSize());
    Token token = std::move(m_tokens.back());
    m_tokens.pop_back();
    return token;
}

CCalcToken* CCalcArray::Top() const
{
    if (m_tokens.empty()) RaiseCalcError(274, "Out of bounds - topIndex %d", GetSize());
    return m_tokens.back().get();
}

CCalcArray::Token CCalcArray::RemoveAt(int index)
{
    // Any index outside the slots in use, not only an empty array, is refused.
    if (index < 0 || index >= GetSize()) RaiseCalcError(213, "Out of bounds - size %d", GetSize());
    Token token = std::move(m_tokens[static_cast<std::size_t>(index)]);
    m_tokens.erase(m_tokens.begin() + index);
    return token;
}

CCalcToken* CCalcArray::ElementAt(int index) const
{
    if (index < 0 || index >= GetSize())
        RaiseCalcError(253, "Out of bounds - capacity %d, index %d", m_nCapacity, index);
    return m_tokens[static_cast<std::size_t>(index)].get();
}

// ---- CCalcHashTable ---------------------------------------------------------------------------

CCalcHashTable::CCalcHashTable(unsigned buckets) : m_nBuckets(buckets)
{
    if (buckets == 0) RaiseCalcError(292, "Invalid bounds - %d", 0);
    try {
        m_pBuckets.resize(buckets);
    } catch (const std::exception&) {
        RaiseCalcError(300, "Cannot create - size %d", static_cast<int>(buckets));
    }
}

// Multiplies by 31 and adds each char as a signed value, wrapping modulo 2^32: "ab" gives 97*31+98
// = 3105.
unsigned CCalcHashTable::Hash(std::string_view name)
{
    std::uint32_t h = 0;
    for (const char c : name) h = h * 31u + static_cast<std::uint32_t>(static_cast<signed char>(c));
    return h;
}

// Searches only the name's bucket. A missing name throws instead of yielding a default.
double CCalcHashTable::Lookup(const char* name) const
{
    const std::string_view key(name ? name : "");
    for (const Entry& entry : m_pBuckets[Hash(key) % m_nBuckets])
        if (entry.name == key) return entry.value;
    RaiseCalcError(446, "Element undefined (Reading const hashtable)");
}
