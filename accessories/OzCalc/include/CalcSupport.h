// The evaluator's own small containers: an 8-bit string, the token, the token array with its
// fixed capacity, and the name table; and the one way all of them report misuse.
// Pure code: no window or drawing header, so the evaluator is tested and fuzzed alone.
#pragma once

#include <cstddef>
#include <forward_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// What the evaluator raises: "Calc Exception(L=%d): " and the error's own text, at most 255
// characters.
class CCalcException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace calc {

// "%f" of a value, six decimals, whatever the C locale; every magnitude fits (no fixed buffer).
std::string FormatFixed(double value);
// The number at the start of a text: leading white space, sign, digits, ".", exponent; 0 when
// there is none. Hexadecimal, "inf" and "nan" are not numbers here.
double ReadNumber(std::string_view text);
// The C library's space class, without its locale.
constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string ToText(std::string_view text);
std::string ToText(const char* text);
std::string ToText(int value);
std::string ToText(double value);

// Replaces the %s, %d and %f of a format by the arguments in order.
template <class... Args>
std::string FormatCalc(std::string_view format, const Args&... args)
{
    const std::string texts[] = {std::string(), ToText(args)...};
    std::string out;
    std::size_t next = 1;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && next < std::size(texts)) {
            out += texts[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace calc

// Raises CCalcException with "Calc Exception(L=<line>): " and the formatted text, cut to 255
// characters as the device's 256-byte buffer held it.
[[noreturn]] void RaiseCalcErrorText(int line, const std::string& text);
template <class... Args>
[[noreturn]] void RaiseCalcError(int line, std::string_view format, const Args&... args)
{
    RaiseCalcErrorText(line, calc::FormatCalc(format, args...));
}

// An 8-bit text that grows in steps of 8 bytes; its capacity always exceeds its length.
class CCalcString {
public:
    CCalcString() = default;
    explicit CCalcString(const char* text);
    CCalcString(const CCalcString& other);
    CCalcString& operator=(const CCalcString& other);
    virtual ~CCalcString() = default;

    void Assign(const char* text, int length);
    void Assign(const char* text);
    void TrimRight();
    int TrimLeft();
    double ToDouble() const { return calc::ReadNumber(GetData()); }
    char GetAt(int index) const { return GetData()[index]; }
    const char* GetData() const { return m_pData ? m_pData.get() : ""; }
    int GetLength() const { return m_nLength; }
    int GetCapacity() const { return m_nCapacity; }

private:
    void MakeRoom(int length);

    int m_nCapacity = 0;
    int m_nGrowBy = 8;
    int m_nLength = 0;
    std::unique_ptr<char[]> m_pData;
};

enum CalcTokenType {
    CALC_TOKEN_OPERATOR = 1,
    CALC_TOKEN_FUNCTION = 2,
    CALC_TOKEN_OPERAND = 3,
    CALC_TOKEN_OPEN = 4,
    CALC_TOKEN_CLOSE = 5,
};

class CCalcToken : public CCalcString {
public:
    CCalcToken(const char* text, int type, int index) : CCalcString(text), m_nType(type), m_nIndex(index) {}
    CCalcToken(const CCalcToken& other) = default;
    ~CCalcToken() override = default;

    int m_nType;
    int m_nIndex;
};

// A token array whose capacity is set once; it owns its tokens, so that none is lost when an
// evaluation ends by an exception.
class CCalcArray {
public:
    using Token = std::unique_ptr<CCalcToken>;

    explicit CCalcArray(int capacity);
    virtual ~CCalcArray() = default;
    CCalcArray(const CCalcArray&) = delete;
    CCalcArray& operator=(const CCalcArray&) = delete;

    void SetCapacity(int capacity);
    void Push(Token token);
    Token Pop();
    CCalcToken* Top() const;
    Token RemoveAt(int index);
    CCalcToken* ElementAt(int index) const;
    int GetSize() const { return static_cast<int>(m_tokens.size()); }
    int GetCapacity() const { return m_nCapacity; }
    bool IsEmpty() const { return m_tokens.empty(); }
    void RemoveAll() { m_tokens.clear(); }

    auto begin() const { return m_tokens.begin(); }
    auto end() const { return m_tokens.end(); }

private:
    int m_nCapacity = 0;
    int m_nGrowBy = 128;
    std::vector<Token> m_tokens;
};

class CCalcTokenList : public CCalcArray {
public:
    using CCalcArray::CCalcArray;
    ~CCalcTokenList() override = default;
};

// Named values by a chained hash of the name (h * 31 + byte).
class CCalcHashTable {
public:
    explicit CCalcHashTable(unsigned buckets);
    virtual ~CCalcHashTable() = default;

    double Lookup(const char* name) const;
    unsigned GetBucketCount() const { return m_nBuckets; }
    static unsigned Hash(std::string_view name);

private:
    struct Entry {
        std::string name;
        double value;
    };
    unsigned m_nBuckets;
    std::vector<std::forward_list<Entry>> m_pBuckets;
};
