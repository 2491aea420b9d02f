// The key rules of the calculator.
#include "CalcKeypad.h"

#include <cmath>
#include <cstdint>

namespace {

// The longest entry accepted, in characters, with any point counted.
constexpr std::size_t kMaxEntry = 11;
// A result whose magnitude exceeds this is shown as "Too Big" instead.
constexpr double kTooBig = 1.0e10;
// The evaluator reads no more than this many bytes of its text.
constexpr std::size_t kEvaluatorText = 127;

}  // namespace

// Keys KeyDigit1 to KeyDigit1+8 enter the digits 1 to 9. Press returns true only when DEL has
// removed the pending operator, which asks the caller to press DEL once more.
bool CCalcKeypad::Press(int key)
{
    if (key >= KeyDigit1 && key <= KeyDigit1 + 8) {
        EnterDigit(std::string(1, static_cast<char>('1' + key - KeyDigit1)));
        return false;
    }
    switch (key) {
    case KeyPoint: EnterDigit("."); break;
    case KeyDigit0: EnterDigit("0"); break;
    case KeyDoubleZero: EnterDigit("00"); break;
    case KeyEquals: OnEquals(); break;
    case KeyDivide: EnterOperator("/"); break;
    case KeyMultiply: EnterOperator("*"); break;
    case KeySubtract: EnterOperator("-"); break;
    case KeyAdd: EnterOperator("+"); break;
    case KeyDelete: return OnBackspace();
    case KeyAllClear: OnAllClear(); break;
    case KeyClear: OnClear(); break;
    case KeyMemoryClear: OnMemoryClear(); break;
    case KeyMemoryRecall: OnMemoryRecall(); break;
    case KeyMemoryStore: OnMemoryStore(); break;
    case KeyMemoryAdd: OnMemoryAdd(); break;
    default: break;
    }
    return false;
}

// Clears the calculation and the evaluator's flags but leaves m_display and the memory as they
// are, so an error message stays shown.
void CCalcKeypad::ResetState()
{
    m_strOperand1.clear();
    m_strOperand2.clear();
    m_strOperator.clear();
    m_Evaluator.m_bError = 0;
    m_Evaluator.m_bOverflow = 0;
}

// A whole value within 32-bit range prints without decimals, so 12.0 gives "12". Any other value
// gets six decimals, and trimZeros then drops trailing zeros: 2.5 gives "2.500000", then "2.5".
std::string CCalcKeypad::ResultText(double value, bool trimZeros)
{
    if (value >= INT32_MIN && value <= INT32_MAX && static_cast<double>(static_cast<std::int32_t>(value)) == value)
        return std::to_string(static_cast<std::int32_t>(value));
    std::string text = calc::FormatFixed(value);
    if (trimZeros && text.find('.', 1) != std::string::npos)
        while (!text.empty() && text.back() == '0') text.pop_back();
    return text;
}

// Puts a comma before every third digit of the integer part, counting from its right, and keeps
// the sign and the fraction: "-1234567.5" gives "-1,234,567.5". An empty text comes back as it
// was.
std::string CCalcKeypad::FormatThousands(const std::string& text)
{
    const std::size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t point = text.find('.', sign);
    const std::string whole = text.substr(sign, point == std::string::npos ? std::string::npos : point - sign);
    const std::size_t n = whole.size();
    std::string grouped;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    std::string out = text.substr(0, sign) + grouped;
    if (point != std::string::npos) out += text.substr(point);
    return out.empty() ? text : out;
}

// After "=", a digit starts a new first operand. An entry that would grow past kMaxEntry, more
// zeros on a lone "0", or a second point is refused. A leading point becomes "0.", a digit
// replaces a lone "0", and "00" on an empty entry gives "0".
void CCalcKeypad::EnterDigit(const std::string& key)
{
    if (m_strOperator == "=") {
        m_strOperator.clear();
        m_strOperand1.clear();
        Show(m_strOperand1);
    }
    std::string& s = Entry();
    if (s.size() + key.size() > kMaxEntry) return;
    if ((key == "0" || key == "00") && s == "0") return;
    if (key == "." && s.find('.') != std::string::npos) return;
    if (s.empty() && key == ".") s = "0";
    if (s == "0" && key != ".") s.clear();
    if (s.empty() && key == "00")
        s = "0";
    else
        s += key;
    Show(s);
}

// Joins the three parts into one expression, so "12", "-", "-5" evaluates "12--5" to 17. The
// result is true only with no error, no overflow and |result| at most kTooBig; otherwise m_display
// holds the message.
bool CCalcKeypad::EvaluateEntry(const std::string& a, const std::string& op, const std::string& b, double& result)
{
    m_Evaluator.m_bError = 0;
    m_Evaluator.m_bOverflow = 0;
    std::string text = a + op + b;
    if (text.size() > kEvaluatorText) text.resize(kEvaluatorText);
    try {
        result = m_Evaluator.Evaluate(text.c_str());
    } catch (const CCalcException&) {
        // An incomplete text (M+ after CE/C) must not end the program: it is an error like any.
        m_display = "Error";
        ResetState();
        return false;
    }
    if (m_Evaluator.m_bOverflow)
        m_display = "Overflow";
    else if (m_Evaluator.m_bError)
        m_display = "Error";
    else if (std::fabs(result) > kTooBig)
        m_display = "Too Big";
    else
        return true;
    return false;
}

// True when nothing is pending (any part empty) or when the pending step succeeded, whose result
// then becomes the first operand. False after an error, with the state reset.
bool CCalcKeypad::ComputePending()
{
    if (m_strOperand1.empty() || m_strOperator.empty() || m_strOperand2.empty()) return true;
    double result = 0;
    if (!EvaluateEntry(m_strOperand1, m_strOperator, m_strOperand2, result)) {
        ResetState();
        return false;
    }
    m_strOperand1 = ResultText(result);
    m_strOperand2.clear();
    Show(m_strOperand1);
    return true;
}

// Chained operators compute first: 2 + 3 followed by * evaluates 2+3 and leaves 5 with * pending.
void CCalcKeypad::EnterOperator(const std::string& op)
{
    if (!ComputePending() || m_strOperand1.empty()) return;
    m_strOperator = op;
    Show(m_strOperand1);
}

void CCalcKeypad::OnEquals()
{
    if (!ComputePending() || m_strOperand1.empty()) return;
    m_strOperator = "=";
    Show(m_strOperand1);
}

// Deletes from the second operand first, then the operator, then the first operand. When the
// second operand becomes empty, the display falls back to the first operand.
bool CCalcKeypad::OnBackspace()
{
    auto removeLast = [](std::string& s) {
        s.pop_back();
        // A sign left alone is no number.
        if (s == "-") s.clear();
    };
    if (!m_strOperand2.empty()) {
        removeLast(m_strOperand2);
        Show(m_strOperand2.empty() ? m_strOperand1 : m_strOperand2);
    } else if (!m_strOperator.empty()) {
        m_strOperator.clear();
        return true;
    } else if (!m_strOperand1.empty()) {
        removeLast(m_strOperand1);
        Show(m_strOperand1);
    }
    return false;
}

void CCalcKeypad::OnAllClear()
{
    ResetState();
    m_bMemory = false;
    m_strMemory.clear();
    m_memoryMark.clear();
    Show(m_strOperand1);
}

// Also blanks the display; the memory and its mark stay.
void CCalcKeypad::OnClear()
{
    ResetState();
    m_display.clear();
}

void CCalcKeypad::OnMemoryClear()
{
    m_bMemory = false;
    m_strMemory.clear();
    m_memoryMark.clear();
}

// The operand being entered: the second one while an arithmetic operator is pending, otherwise the
// first.
std::string& CCalcKeypad::MemorySource()
{
    return !m_strOperator.empty() && m_strOperator != "=" ? m_strOperand2 : m_strOperand1;
}

// Stores the operand being entered, or the first one if the second is still empty, and empties
// that operand. The stored value then stands as a result, with "=" pending.
void CCalcKeypad::OnMemoryStore()
{
    std::string& source =
        !m_strOperator.empty() && m_strOperator != "=" && !m_strOperand2.empty() ? m_strOperand2 : m_strOperand1;
    m_strMemory = source;
    source.clear();
    if (m_strMemory.empty()) {
        // An empty memory is no memory: the mark goes, and MR recalls nothing.
        OnMemoryClear();
        return;
    }
    m_memoryMark = "M";
    m_strOperand1 = m_strMemory;
    m_strOperator = "=";
    m_bMemory = true;
}

void CCalcKeypad::OnMemoryRecall()
{
    if (!m_bMemory) return;
    // After "=" the memory becomes the first operand (as a second operand the next operator
    // would read "5=3" as 5) and stands as a result does: a digit starts a new number, an
    // operator goes on from it.
    if (!m_strOperand1.empty() && !m_strOperator.empty() && m_strOperator != "=") {
        m_strOperand2 = m_strMemory;
        Show(m_strOperand2);
        return;
    }
    // Otherwise the memory becomes the first operand. "+" is pending next, unless "=" was pending,
    // which stays.
    const bool afterEquals = m_strOperator == "=";
    ResetState();
    m_strOperand1 = m_strMemory;
    m_strOperator = afterEquals ? "=" : "+";
    Show(m_strOperand1);
}

// With no memory, M+ stores the entered value. With memory, it adds the value and keeps the sum
// with all six decimals: "2.5" plus "1" stores "3.500000". A failed sum clears the memory. Either
// way the value entered becomes the first operand, with "=" pending.
void CCalcKeypad::OnMemoryAdd()
{
    std::string& source = MemorySource();
    const std::string value = source;
    source.clear();
    if (!m_bMemory) {
        m_strMemory = value;
        m_bMemory = !value.empty();
        m_memoryMark = m_bMemory ? "M" : "";
        m_strOperand1 = m_strMemory;
        m_strOperator = "=";
        return;
    }
    double result = 0;
    // Nothing entered (after CE/C) is the 0 the blank display stands for.
    if (EvaluateEntry(m_strMemory, "+", value.empty() ? "0" : value, result)) {
        m_strMemory = ResultText(result, false);
        m_memoryMark = "M";
    } else {
        OnMemoryClear();
    }
    m_strOperand1 = value;
    m_strOperator = "=";
}
