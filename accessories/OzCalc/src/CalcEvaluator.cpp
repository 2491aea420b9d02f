// The evaluator: tokens, the shunting-yard pass and the postfix walk.
#include "CalcEvaluator.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Table functions set these during one Evaluate. Evaluate clears both at its start and copies them
// into the evaluator's members only when it returns normally.
int g_bCalcError = 0;
int g_bCalcOverflow = 0;

namespace {

constexpr double kPi = 3.141592653589793;
// A pow result above this sets g_bCalcOverflow and becomes 0. For example, pow(2, 31) = 2147483648
// is just over the limit.
constexpr double kPowLimit = 2147483647.0;
constexpr double kMulLimit = 4294967296.0;
// The longest text the calculator hands over; the rest of a longer one is not read.
constexpr std::size_t kMaxText = 127;

double Radians(double degrees) { return degrees * kPi / 180.0; }
double Degrees(double radians) { return radians * 180.0 / kPi; }

// Raises the given flag and returns 0, so a failing function still leaves a number for the postfix
// walk to push.
double Fail(int& flag)
{
    flag = 1;
    return 0.0;
}

// Only values above the limit fail; a large negative result passes unchanged.
double Limited(double value, double limit) { return value > limit ? Fail(g_bCalcOverflow) : value; }

double Factorial(double x)
{
    // A fractional x multiplies 1 up to floor(x): fact(3.5) = 1*2*3 = 6. Any x below 1 gives 1.
    double product = 1.0;
    // Once the product is infinite no further factor changes it: a huge operand ends here.
    for (double k = 1.0; k <= x && std::isfinite(product); k += 1.0) product *= k;
    return product;
}

}  // namespace

const CalcFunction CalcFunctionTable[kCalcFunctionCount] = {
    {"+", [](double a, double b) { return a + b; }, 2},
    {"-", [](double a, double b) { return a - b; }, 2},
    {"*", [](double a, double b) { return a * b; }, 2},
    {"/", [](double a, double b) { return b == 0.0 ? Fail(g_bCalcError) : a / b; }, 2},
    {"%", [](double a, double b) { return b == 0.0 ? Fail(g_bCalcError) : std::fmod(a, b); }, 2},
    {"sin", [](double x, double) { return std::sin(Radians(x)); }, 1},
    {"cos", [](double x, double) { return std::cos(Radians(x)); }, 1},
    {"tan", [](double x, double) { return std::tan(Radians(x)); }, 1},
    {"asin", [](double x, double) { return Degrees(std::asin(x)); }, 1},
    {"atan", [](double x, double) { return Degrees(std::atan(x)); }, 1},
    {"atan2", [](double a, double b) { return Degrees(std::atan2(a, b)); }, 2},
    {"exp", [](double x, double) { return std::exp(x); }, 1},
    {"pow", [](double a, double b) { return Limited(std::pow(a, b), kPowLimit); }, 2},
    {"log", [](double x, double) { return std::log(x); }, 1},
    {"log10", [](double x, double) { return std::log10(x); }, 1},
    {"sqrt", [](double x, double) { return std::sqrt(x); }, 1},
    {"ceil", [](double x, double) { return std::ceil(x); }, 1},
    {"floor", [](double x, double) { return std::floor(x); }, 1},
    // Nearest, halves to even: the default rounding mode, which nothing here changes.
    {"rint", [](double x, double) { return std::nearbyint(x); }, 1},
    {"round", [](double x, double) { return CalcRound(x, 1); }, 1},
    // Truncated in double: a 32-bit conversion is undefined beyond its range.
    {"abs", [](double x, double) { return std::fabs(std::trunc(x)); }, 1},
    {"min", [](double a, double b) { return b < a ? b : a; }, 2},
    {"max", [](double a, double b) { return b > a ? b : a; }, 2},
    {"mulxy", [](double a, double b) { return Limited(std::pow(a, b), kMulLimit); }, 2},
    {"mul2", [](double x, double) { return Limited(std::pow(x, 2.0), kMulLimit); }, 1},
    {"div1", [](double x, double) { return 1.0 / x; }, 1},
    {"fact", [](double x, double) { return Factorial(x); }, 1},
};

// n > 0 rounds to a multiple of 10^n, n < 0 rounds to -n decimals, and n == 0 only truncates.
// Example: CalcRound(1234, 1) gives 123.4, then 123.9 after adding 0.5, truncated to 123 and
// returned as 1230. CalcRound(1.25, -1) scales to 12.5, rounds to 13 and returns 1.3.
double CalcRound(double x, int n)
{
    if (n == 0) return std::trunc(x);
    const double power = std::pow(10.0, std::abs(n));
    // The error throws, so with n > 0 only |x| of at least 10^n reaches the rounding.
    if (n > 0 && std::fabs(x) < power) RaiseCalcError(1860, "Out of range - round %f digits %d", x, n);
    const double scaled = n < 0 ? x * power : x / power;
    // Adding ±0.5 before truncating rounds halves away from zero: -12.5 becomes -13.
    const double rounded = std::trunc(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    return n < 0 ? rounded / power : rounded * power;
}

CCalcEvaluator::CCalcEvaluator() = default;

namespace {

// An open parenthesis ranks 0 so no operator pops past it. + and - (indices 0 and 1) rank 1, * / %
// rank 2, and functions rank 3.
int Precedence(const CCalcToken& token)
{
    switch (token.m_nType) {
    case CALC_TOKEN_OPEN: return 0;
    case CALC_TOKEN_FUNCTION: return 3;
    case CALC_TOKEN_OPERATOR: return token.m_nIndex <= 1 ? 1 : 2;
    default: return 0;
    }
}

// The lead byte of a double-byte character. CheckOperand keeps it together with the byte that
// follows it, so that pair is never read as a separate character.
bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

std::unique_ptr<CCalcToken> MakeToken(const std::string& text, int type, int index)
{
    return std::make_unique<CCalcToken>(text.c_str(), type, index);
}

}  // namespace

// Reads one token where an operand must stand and moves p past it. The token is a number or name
// with one optional leading sign, or one parenthesis, which may carry a sign as in "-(". The
// result is the token type; it is CALC_TOKEN_FUNCTION, with index set, when the unsigned name is a
// table entry from 5 on. Example: "-sin(30)" yields "-sin" with index 5 and leaves p at "(30)".
int CCalcEvaluator::CheckOperand(const char*& p, std::string& token, int& index)
{
    token.clear();
    index = -1;
    while (*p && calc::IsSpace(*p)) ++p;
    int type = CALC_TOKEN_OPERAND;
    bool sign = false;
    while (*p) {
        const char c = *p;
        if (calc::IsSpace(c)) break;
        const bool first = token.empty() || (sign && token.size() == 1);
        if (c == '(' || c == ')') {
            if (!first) break;
            token += c;
            ++p;
            type = c == '(' ? CALC_TOKEN_OPEN : CALC_TOKEN_CLOSE;
            break;
        }
        if (c == '+' || c == '-') {
            if (!token.empty()) break;
            sign = true;
        } else if (c == '*' || c == '/' || c == '%') {
            if (!token.empty()) break;
            // A *, / or % where an operand should begin throws.
            RaiseCalcError(1685, "Operand syntex error - [%s]", p);
        } else if (IsLeadByte(static_cast<unsigned char>(c)) && p[1]) {
            // The trail byte goes with its lead byte; a lead byte at the end stands alone.
            token += c;
            ++p;
        }
        token += *p;
        ++p;
    }
    if (type == CALC_TOKEN_OPERAND) {
        const std::string_view name = sign ? std::string_view(token).substr(1) : std::string_view(token);
        // Starting at 5 keeps the five operator symbols from matching as names.
        for (int i = 5; i < kCalcFunctionCount; ++i) {
            if (name == CalcFunctionTable[i].name) {
                index = i;
                return CALC_TOKEN_FUNCTION;
            }
        }
    }
    // An empty token means only spaces or the end were left, and -1 ends the parse.
    return token.empty() ? -1 : type;
}

int CCalcEvaluator::CheckOperator(const char*& p, std::string& token, int& index)
{
    token.clear();
    index = -1;
    while (*p && calc::IsSpace(*p)) ++p;
    if (!*p) return -1;
    static constexpr char kOperators[] = "+-*/%";
    const char c = *p;
    if (const char* found = std::strchr(kOperators, c)) {
        index = static_cast<int>(found - kOperators);
        token = c;
        ++p;
        return CALC_TOKEN_OPERATOR;
    }
    if (c == '(' || c == ')') {
        token = c;
        ++p;
        return c == '(' ? CALC_TOKEN_OPEN : CALC_TOKEN_CLOSE;
    }
    RaiseCalcError(1630, "Operator syntex error - [%s]", p);
}

// A shunting-yard pass. state holds the type of the last token, 0 at the start; after 0, 1, 2 or 4
// an operand is read next, otherwise an operator, and -1 from either reader ends the loop. Popping
// while the stacked precedence is greater or equal makes equal ranks left-associative: "8-3-2"
// becomes 8 3 - 2 -.
void CCalcEvaluator::ToPostfix(const char* text)
{
    m_Tokens.RemoveAll();
    CCalcTokenList operators(128);
    const char* p = text;
    std::string token;
    int state = 0;
    while (state != -1) {
        int index = -1;
        const bool operand = state == 0 || state == 1 || state == 2 || state == 4;
        state = operand ? CheckOperand(p, token, index) : CheckOperator(p, token, index);
        switch (state) {
        case CALC_TOKEN_OPERAND: m_Tokens.Push(MakeToken(token, state, index)); break;
        case CALC_TOKEN_OPERATOR: {
            auto next = MakeToken(token, state, index);
            while (!operators.IsEmpty() && Precedence(*operators.Top()) >= Precedence(*next))
                m_Tokens.Push(operators.Pop());
            operators.Push(std::move(next));
            break;
        }
        case CALC_TOKEN_FUNCTION:
        case CALC_TOKEN_OPEN: operators.Push(MakeToken(token, state, index)); break;
        // The ")" goes straight to the output, followed by every operator down to the matching "("
        // and then the "(" itself. The walk in Evaluate uses that "(" token to negate a group
        // written as "-(". A function stacked below the "(" stays there until the next operator or
        // the end pops it, so it applies to the group's result. An unmatched ")" makes Top throw
        // on the empty stack.
        case CALC_TOKEN_CLOSE:
            operators.Push(MakeToken(token, state, index));
            m_Tokens.Push(operators.Pop());
            while (operators.Top()->m_nType != CALC_TOKEN_OPEN) m_Tokens.Push(operators.Pop());
            m_Tokens.Push(operators.Pop());
            break;
        default: break;
        }
    }
    while (!operators.IsEmpty()) m_Tokens.Push(operators.Pop());
}

// Text that starts with a sign, a point or a digit is read as a number. Anything else is looked up
// in names, which throws for an unknown name.
double CCalcEvaluator::ValueOf(const CCalcToken& token, const CCalcHashTable& names) const
{
    const char first = token.GetAt(0);
    if (first == '-' || first == '+' || first == '.' || (first >= '0' && first <= '9')) return token.ToDouble();
    return names.Lookup(token.GetData());
}

// The right operand is on top, so it is popped first: for 8 3 -, b = 3 and a = 8, giving 5.
double CCalcEvaluator::ApplyOperator(int index, CCalcTokenList& values, const CCalcHashTable& names)
{
    const CalcFunction& function = CalcFunctionTable[index];
    double a = 0.0, b = 0.0;
    if (function.arity == 2) {
        const auto right = values.Pop();
        const auto left = values.Pop();
        b = ValueOf(*right, names);
        a = ValueOf(*left, names);
    } else {
        a = ValueOf(*values.Pop(), names);
    }
    const double value = function.apply(a, b);
    // sqrt(-1), log(0), exp(1000): a value that is no number is an error like a division by 0.
    if (!std::isfinite(value)) return Fail(g_bCalcError);
    return value;
}

// Converts the trimmed text to postfix, then walks it with a value stack. Operands are copied onto
// the stack, and each operator or function pops its arguments and pushes its result back as text.
// ")" tokens do nothing, and a "(" token that starts with "-" negates the value on top. Exactly
// one value must remain, or the call throws.
double CCalcEvaluator::Evaluate(const char* text)
{
    CCalcTokenList values(128);
    g_bCalcError = 0;
    g_bCalcOverflow = 0;
    CCalcString source;
    if (text) {
        // At most kMaxText bytes are copied, so any text past that is never parsed.
        source.Assign(text, static_cast<int>(strnlen(text, kMaxText)));
        source.TrimRight();
        source.TrimLeft();
        ToPostfix(source.GetData());
    }
    for (const auto& token : m_Tokens) {
        switch (token->m_nType) {
        case CALC_TOKEN_OPERAND: values.Push(std::make_unique<CCalcToken>(*token)); break;
        case CALC_TOKEN_OPERATOR:
        case CALC_TOKEN_FUNCTION: {
            double value = ApplyOperator(token->m_nIndex, values, m_Names);
            // A signed function token applies the function, then negates: "-sin(30)" pushes about
            // -0.5.
            if (token->m_nType == CALC_TOKEN_FUNCTION && token->GetAt(0) == '-') value *= -1.0;
            // Each result goes back as fixed text with six decimals, so intermediate values are
            // rounded to 1e-6: 1/3 carries on as 0.333333.
            values.Push(MakeToken(calc::FormatFixed(value), CALC_TOKEN_OPERAND, -1));
            break;
        }
        case CALC_TOKEN_OPEN:
            if (token->GetAt(0) == '-') {
                CCalcToken* top = values.Top();
                top->Assign(calc::FormatFixed(-1.0 * top->ToDouble()).c_str());
            }
            break;
        default: break;
        }
    }
    if (values.GetSize() != 1) RaiseCalcError(1450, "Syntex error - [%s]", source.GetData());
    const double result = values.Pop()->ToDouble();
    m_bError = g_bCalcError;
    m_bOverflow = g_bCalcOverflow;
    return result;
}
