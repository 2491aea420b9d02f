// The evaluator and its support classes: text to value or to the exact exception text.
#include <gtest/gtest.h>

#include <clocale>

#include "CalcEvaluator.h"

namespace {

// A thrown exception leaves value and flags at 0 and fills exception; otherwise exception stays
// empty.
struct Outcome {
    double value = 0;
    int error = 0, overflow = 0;
    std::string exception;
};

// The flags are read only after Evaluate returns, since a throw skips them.
Outcome EvaluateText(const char* text)
{
    CCalcEvaluator evaluator;
    Outcome out;
    try {
        out.value = evaluator.Evaluate(text);
        out.error = evaluator.m_bError;
        out.overflow = evaluator.m_bOverflow;
    } catch (const CCalcException& e) {
        out.exception = e.what();
    }
    return out;
}

struct Case {
    const char* text;
    double value;
    int error;
    int overflow;
    const char* exception;  // empty: the evaluation succeeds
};

// Each text is evaluated by a new evaluator. The expectations pin down behaviour: function
// arguments each take their own parentheses ("pow(2,3)" raises); an unclosed "(5" gives 5 while
// "5)" raises; "5=3" gives 5; a lone unknown name gives 0 but "x+1" raises; 1/3*3 gives 0.999999,
// not 1; abs drops the fraction; division or remainder by zero sets the error flag and gives 0;
// pow(2)(30) and mul2(65536) pass while pow(2)(31) and mul2(65537) set overflow.
const Case kCases[] = {
    {"5", 5, 0, 0, ""},
    {"-5", -5, 0, 0, ""},
    {"+5", 5, 0, 0, ""},
    {"2+3*4", 14, 0, 0, ""},
    {"(2+3)*4", 20, 0, 0, ""},
    {"10-4-3", 3, 0, 0, ""},
    {"2*-(3+4)", -14, 0, 0, ""},
    {"1/3*3", 0.999999, 0, 0, ""},
    {"sin(30)", 0.5, 0, 0, ""},
    {"-sin(30)*2", -1, 0, 0, ""},
    {"fact(5)", 120, 0, 0, ""},
    {"fact(0)", 1, 0, 0, ""},
    {"div1(4)", 0.25, 0, 0, ""},
    {"pow(2)(3)", 8, 0, 0, ""},
    {"pow(2,3)", 0, 0, 0, "Calc Exception(L=179): Out of bounds - size 0"},
    {"5/0", 0, 1, 0, ""},
    {"5%0", 0, 1, 0, ""},
    {"7%3", 1, 0, 0, ""},
    {"pow(2)(31)", 0, 0, 1, ""},
    {"pow(2)(30)", 1073741824, 0, 0, ""},
    {"mul2(65536)", 4294967296.0, 0, 0, ""},
    {"mul2(65537)", 0, 0, 1, ""},
    {"mulxy(2)(33)", 0, 0, 1, ""},
    {"round(5)", 0, 0, 0, "Calc Exception(L=1860): Out of range - round 5.000000 digits 1"},
    {"round(15)", 20, 0, 0, ""},
    {"round(-15)", -20, 0, 0, ""},
    {"5+", 0, 0, 0, "Calc Exception(L=179): Out of bounds - size 0"},
    {"(5", 5, 0, 0, ""},
    {"5)", 0, 0, 0, "Calc Exception(L=274): Out of bounds - topIndex 0"},
    {"5 5", 0, 0, 0, "Calc Exception(L=1630): Operator syntex error - [5]"},
    {"(2)(3)", 0, 0, 0, "Calc Exception(L=1450): Syntex error - [(2)(3)]"},
    {"5=3", 5, 0, 0, ""},
    {"x", 0, 0, 0, ""},
    {"x+1", 0, 0, 0, "Calc Exception(L=446): Element undefined (Reading const hashtable)"},
    {"*5", 0, 0, 0, "Calc Exception(L=1685): Operand syntex error - [*5]"},
    {"-(5)", -5, 0, 0, ""},
    {"-()", 0, 0, 0, "Calc Exception(L=274): Out of bounds - topIndex 0"},
    {"  5+3  ", 8, 0, 0, ""},
    {"", 0, 0, 0, "Calc Exception(L=1450): Syntex error - []"},
    // Decisions: degrees for the inverse functions, min and max, rint halves to even.
    {"asin(0.5)", 30, 0, 0, ""},
    {"atan(1)", 45, 0, 0, ""},
    {"atan2(1)(1)", 45, 0, 0, ""},
    {"min(2)(7)", 2, 0, 0, ""},
    {"max(2)(7)", 7, 0, 0, ""},
    {"rint(2.5)", 2, 0, 0, ""},
    {"rint(3.5)", 4, 0, 0, ""},
    {"SIN(30)", 0, 0, 0, "Calc Exception(L=1450): Syntex error - [SIN(30)]"},
    // Non-finite intermediates are errors that give 0.
    {"sqrt(-1)", 0, 1, 0, ""},
    {"log(0)", 0, 1, 0, ""},
    {"exp(1000)", 0, 1, 0, ""},
    // Mends: a huge factorial ends; abs past 32 bits; "%f" of a value past 1e248.
    {"fact(1e300)", 0, 1, 0, ""},
    {"abs(-5000000000.7)", 5000000000.0, 0, 0, ""},
    {"abs(-2.5)", 2, 0, 0, ""},
    {"1e300*1e5", 1e305, 0, 0, ""},
    {"1e300*1e5+1", 1e305, 0, 0, ""},
    // A double-byte character is one piece of an operand; a final lead byte stands alone.
    {"\xB0\xA1+1", 0, 0, 0, "Calc Exception(L=446): Element undefined (Reading const hashtable)"},
    {"1+\xB0", 0, 0, 0, "Calc Exception(L=446): Element undefined (Reading const hashtable)"},
};

}  // namespace

TEST(CalcEvaluator, TextGivesValueFlagsOrExceptionText)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const Outcome out = EvaluateText(c.text);
        EXPECT_EQ(out.exception, c.exception);
        // When an exception is expected only its text is compared, as the value and flags were
        // never read.
        if (*c.exception) continue;
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so a result like 0.999999 matches
        // its decimal literal.
        EXPECT_DOUBLE_EQ(out.value, c.value);
        EXPECT_EQ(out.error, c.error);
        EXPECT_EQ(out.overflow, c.overflow);
    }
}

TEST(CalcEvaluator, NullTextEvaluatesThePreviousListAgainAndFailuresKeepTheFlags)
{
    // One evaluator across calls, so the flags and the stored token list carry from each call to
    // the next.
    CCalcEvaluator evaluator;
    EXPECT_EQ(evaluator.Evaluate("5/0"), 0);
    EXPECT_EQ(evaluator.m_bError, 1);
    // A throw leaves m_bError as the previous call set it; only the successful "6*7" clears it.
    EXPECT_THROW(evaluator.Evaluate("5+"), CCalcException);
    EXPECT_EQ(evaluator.m_bError, 1);
    EXPECT_EQ(evaluator.Evaluate("6*7"), 42);
    EXPECT_EQ(evaluator.m_bError, 0);
    // Null text evaluates the list kept from "6*7" again, so 42 comes back.
    EXPECT_EQ(evaluator.Evaluate(nullptr), 42);
}

TEST(CalcEvaluator, AFinalLeadByteIsTakenAloneAndTheTerminatorStays)
{
    CCalcEvaluator evaluator;
    const char* text = "\xB0";
    const char* position = text;
    std::string token;
    int index = 0;
    // With a lead byte and no second byte, the operand is that one byte and position stops on the
    // terminator, not past it.
    EXPECT_EQ(evaluator.CheckOperand(position, token, index), CALC_TOKEN_OPERAND);
    EXPECT_EQ(position, text + 1);
    EXPECT_EQ(token, "\xB0");
}

TEST(CalcEvaluator, OnlyTheFirst127BytesAreRead)
{
    // 126 spaces and "9" fill the 127 bytes read, so "+1" is dropped and the result is 9.
    std::string text(126, ' ');
    text += "9";
    text += "+1";
    EXPECT_EQ(EvaluateText(text.c_str()).value, 9);
}

TEST(CalcSupport, CapacitiesAndMisuseRaiseTheirTexts)
{
    CCalcTokenList list(128);
    // A request for 128 gives a capacity of 256.
    EXPECT_EQ(list.GetCapacity(), 256);
    // The lambda returns the exception's text, or "no exception" when the action does not throw.
    auto what = [](auto&& action) {
        try {
            action();
        } catch (const CCalcException& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(what([&] { list.Pop(); }), "Calc Exception(L=179): Out of bounds - size 0");
    EXPECT_EQ(what([&] { list.Top(); }), "Calc Exception(L=274): Out of bounds - topIndex 0");
    EXPECT_EQ(what([&] { list.RemoveAt(0); }), "Calc Exception(L=213): Out of bounds - size 0");
    EXPECT_EQ(what([&] { list.ElementAt(0); }), "Calc Exception(L=253): Out of bounds - capacity 256, index 0");
    // The list is filled to capacity; the 257th push raises and the size stays 256.
    for (int i = 0; i < 256; ++i) list.Push(std::make_unique<CCalcToken>("1", CALC_TOKEN_OPERAND, -1));
    EXPECT_EQ(what([&] { list.Push(std::make_unique<CCalcToken>("1", 3, -1)); }),
              "Calc Exception(L=197): Out of bounds - capacity 256 size 257");
    EXPECT_EQ(list.GetSize(), 256);
    // Any index past the end is refused, not only an empty array.
    EXPECT_EQ(what([&] { list.RemoveAt(256); }), "Calc Exception(L=213): Out of bounds - size 256");
    EXPECT_EQ(what([&] { list.RemoveAt(-1); }), "Calc Exception(L=213): Out of bounds - size 256");
    // A table of size 0 raises at construction; a lookup of an absent key in a sized table raises
    // too.
    EXPECT_EQ(what([] { CCalcHashTable table(0); }), "Calc Exception(L=292): Invalid bounds - 0");
    CCalcHashTable table(17);
    EXPECT_EQ(what([&] { table.Lookup("x"); }), "Calc Exception(L=446): Element undefined (Reading const hashtable)");
}

TEST(CalcSupport, StringGrowsInStepsAndTrims)
{
    CCalcString text;
    text.Assign("1234567");
    // Seven characters and the terminator fit 8 bytes; eight need the next step, 16.
    EXPECT_EQ(text.GetCapacity(), 8);
    text.Assign("12345678");
    EXPECT_EQ(text.GetCapacity(), 16);
    text.Assign("  5+3  ");
    text.TrimRight();
    EXPECT_EQ(text.TrimLeft(), 3);
    EXPECT_STREQ(text.GetData(), "5+3");
    EXPECT_EQ(text.TrimLeft(), 0);
}

TEST(CalcSupport, FixedTextAndNumbersIgnoreTheLocale)
{
    // A locale with a decimal comma must change nothing.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_ALL, "C.UTF-8");
    // The separator stays "." under the decimal-comma locale; 1e300 prints as 301 integer digits
    // plus ".000000", 7 characters.
    EXPECT_EQ(calc::FormatFixed(0.5), "0.500000");
    EXPECT_EQ(calc::FormatFixed(-14), "-14.000000");
    EXPECT_EQ(calc::FormatFixed(1e300).size(), 301u + 7u);
    // ReadNumber reads a leading decimal number and stops at the first character that cannot
    // continue it, so "1e" gives 1 and "1,5" gives 1; hex and "inf" give 0.
    EXPECT_EQ(calc::ReadNumber(" -1.5e2x"), -150);
    EXPECT_EQ(calc::ReadNumber(".5"), 0.5);
    EXPECT_EQ(calc::ReadNumber("5."), 5);
    EXPECT_EQ(calc::ReadNumber("0x10"), 0);
    EXPECT_EQ(calc::ReadNumber("inf"), 0);
    EXPECT_EQ(calc::ReadNumber("1e"), 1);
    EXPECT_EQ(calc::ReadNumber("1,5"), 1);
    // Restores the "C" locale so that later tests see the default.
    std::setlocale(LC_ALL, "C");
    // The exception text is cut at 255 characters.
    try {
        // 1e300 under "%f" alone is over 300 characters, far past the limit.
        RaiseCalcError(1860, "Out of range - round %f digits %d", 1e300, 1);
    } catch (const CCalcException& e) {
        EXPECT_EQ(std::string(e.what()).size(), 255u);
    }
}
