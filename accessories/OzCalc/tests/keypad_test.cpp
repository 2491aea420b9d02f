// The calculator's key rules: sequences of keys and what the displays then show.
#include <gtest/gtest.h>

#include <deque>

#include "CalcKeypad.h"

namespace {

using K = CCalcKeypad;

// Keys as the user types them: "0".."9", "00", ".", "+", "-", "*", "/", "=", "DEL", "AC",
// "C", "MC", "MR", "MS", "M+". A DEL's posted second step runs after the key, as the queue
// delivers it.
int KeyId(const std::string& key)
{
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') return K::KeyDigit1 + key[0] - '1';
    static const std::pair<const char*, int> kKeys[] = {
        {"0", K::KeyDigit0},        {"00", K::KeyDoubleZero},  {".", K::KeyPoint},     {"+", K::KeyAdd},
        {"-", K::KeySubtract},      {"*", K::KeyMultiply},     {"/", K::KeyDivide},    {"=", K::KeyEquals},
        {"DEL", K::KeyDelete},      {"AC", K::KeyAllClear},    {"C", K::KeyClear},     {"MC", K::KeyMemoryClear},
        {"MR", K::KeyMemoryRecall}, {"MS", K::KeyMemoryStore}, {"M+", K::KeyMemoryAdd}};
    for (const auto& [name, id] : kKeys)
        if (key == name) return id;
    ADD_FAILURE() << "unknown key " << key;
    return 0;
}

void Type(CCalcKeypad& pad, const std::vector<std::string>& keys)
{
    std::deque<int> queue;
    for (const auto& key : keys) {
        queue.push_back(KeyId(key));
        while (!queue.empty()) {
            const int id = queue.front();
            queue.pop_front();
            if (pad.Press(id)) queue.push_back(id);
        }
    }
}

struct Sequence {
    std::vector<std::string> keys;
    const char* display;
    const char* memory = nullptr;  // the memory text, when the case is about it
    const char* mark = nullptr;
};

const Sequence kSequences[] = {
    {{"0", "0", "00"}, "0"},
    {{"0", "5"}, "5"},
    {{"."}, "0."},
    {{".", "5", "."}, "0.5"},
    {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2"}, "12,345,678,901"},
    {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "00"}, "1,234,567,890"},
    {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "."}, "1,234,567,890."},
    {{"1", "2", "3", "4", "5"}, "12,345"},
    {{"1", "2", "3", "4", ".", "5"}, "1,234.5"},
    {{"1", "2", "3", "4", "5", ".", "2", "5"}, "12,345.25"},
    {{"1", "2", "3"}, "123"},
    {{"7", "/", "2", "="}, "3.5"},
    {{"1", "0", "/", "4", "="}, "2.5"},
    {{"6", "/", "3", "="}, "2"},
    {{"1", "/", "3", "="}, "0.333333"},
    {{"9", "9", "9", "9", "9", "*", "9", "9", "9", "9", "9", "="}, "9,999,800,001."},
    {{"9", "9", "9", "9", "9", "*", "9", "9", "9", "9", "9", "9", "="}, "Too Big"},
    {{"5", "/", "0", "="}, "Error"},
    {{"5", "/", "0", "=", "3"}, "3"},
    {{"5", "+", "="}, "5"},
    {{"5", "+", "*", "3", "="}, "15"},
    {{"5", "=", "7"}, "7"},
    {{"5", "=", "+", "2", "="}, "7"},
    {{"1", "2", "+", "DEL"}, "1"},
    // The product passes through "%f" text, so a tiny result is 0.
    {{"0", ".", "0", "0", "0", "0", "0", "0", "1", "*", "1", "="}, "0"},
    // Negative results keep their sign; only the digits are grouped; "Too Big" by magnitude.
    {{"3", "-", "1", "2", "3", "4", "="}, "-1,231"},
    {{"1", "2", "3", "-", "4", "5", "6", "="}, "-333"},
    {{"1", "-", "3", "=", "*", "1", "0", "0", "0", "0", "0", "="}, "-200,000"},
    {{"1", "-", "9", "9", "9", "9", "9", "9", "=", "*", "9", "9", "9", "9", "9", "9", "="}, "Too Big"},
    {{"1", "-", "3", "=", "/", "4", "="}, "-0.5"},
    {{"1", "-", "3", "=", "DEL"}, ""},
    // Memory.
    {{"5", "M+", "M+"}, "5", "10", "M"},
    {{"5", "MS"}, "5", "5", "M"},
    // The mark follows the memory: an MS that empties it takes the mark away, and MR then
    // recalls nothing.
    {{"5", "MS", "C", "MS"}, "", "", ""},
    {{"5", "MS", "C", "MS", "3", "MR", "2", "="}, "32", "", ""},
    {{"C", "M+", "3", "MR", "2", "="}, "32", "", ""},
    {{"5", "M+", "AC"}, "", "", ""},
    {{"5", "M+", "MC"}, "5", "", ""},
    {{"5", "MS", "C", "+", "MR", "+", "1", "="}, "6"},
    {{"7", "MS", "2", "*", "MR", "="}, "14"},
    // After "=" the memory starts a new first operand (it used to become a second operand that
    // the next operator read as "5=3", giving 5).
    {{"3", "MS", "5", "=", "MR", "+", "1", "="}, "4"},
    // A digit after MR starts a new number, as after "=": the recalled value is not typed on.
    {{"1", "2", "MS", "MR", "5", "="}, "5", "12", "M"},
    {{"5", "M+", "3", "M+", "MR", "2"}, "2", "8", "M"},
    {{"5", "M+", "3", "M+", "MR", "2", "+", "1", "="}, "3", "8", "M"},
    {{"1", "2", "MS", "MR", "+", "1", "="}, "13", "12", "M"},
    // M+ with nothing entered (after CE/C) adds the blank display's 0: the memory stays as it is.
    {{"5", "M+", "C", "M+"}, "", "5", "M"},
    {{"9", "M+", "C", "M+"}, "", "9", "M"},
    {{"9", "M+", "C", "M+", "MR", "+", "1", "="}, "10", "9", "M"},
    {{"5", "M+", "C", "M+", "2", "+", "MR", "="}, "7", "5", "M"},
};

}  // namespace

TEST(CalcKeypad, KeySequencesShowTheirResults)
{
    for (const Sequence& s : kSequences) {
        std::string trace;
        for (const auto& k : s.keys) trace += k + " ";
        SCOPED_TRACE(trace);
        CCalcKeypad pad;
        Type(pad, s.keys);
        EXPECT_EQ(pad.Display(), s.display);
        if (s.memory) {
            EXPECT_EQ(pad.m_strMemory, s.memory);
        }
        if (s.mark) {
            EXPECT_EQ(pad.MemoryMark(), s.mark);
        }
    }
}

TEST(CalcKeypad, ErrorsResetTheStateAndKeepTheMemory)
{
    CCalcKeypad pad;
    Type(pad, {"4", "M+", "5", "/", "0", "="});
    EXPECT_EQ(pad.Display(), "Error");
    EXPECT_TRUE(pad.m_strOperand1.empty());
    EXPECT_TRUE(pad.m_strOperator.empty());
    EXPECT_EQ(pad.m_strMemory, "4");
}

TEST(CalcKeypad, ResultAndShownTexts)
{
    const std::pair<double, const char*> results[] = {{5, "5"},       {-5, "-5"},     {3000000000.0, "3000000000."},
                                                      {0.25, "0.25"}, {-0.5, "-0.5"}, {1e-9, "0."}};
    for (const auto& [value, text] : results) EXPECT_EQ(CCalcKeypad::ResultText(value), text) << value;
    EXPECT_EQ(CCalcKeypad::ResultText(2.5, false), "2.500000");
    const std::pair<const char*, const char*> shown[] = {{"12345.25", "12,345.25"},
                                                         {"0.", "0."},
                                                         {"123", "123"},
                                                         {"1234", "1,234"},
                                                         {"-123", "-123"},
                                                         {"-1234567", "-1,234,567"},
                                                         {"", ""},
                                                         {"9999800001.", "9,999,800,001."}};
    for (const auto& [in, out] : shown) EXPECT_EQ(CCalcKeypad::FormatThousands(in), out) << in;
}
