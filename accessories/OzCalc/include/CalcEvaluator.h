// The calculator's expression evaluator: a text such as 12.5*-(3+4) or sin(30) is split into
// tokens, put in postfix order with an operator stack and evaluated over a stack of token texts,
// each intermediate result stored again as "%f" text. Errors in the text raise CCalcException;
// division by zero and the power limits set the error and overflow flags instead.
// Pure code: no window or drawing header.
#pragma once

#include <string_view>

#include "CalcSupport.h"

// Process-wide flags set by the table's implementations.
extern int g_bCalcError;
extern int g_bCalcOverflow;

struct CalcFunction {
    const char* name;
    double (*apply)(double a, double b);  // arity 1 takes x as a
    int arity;
};
inline constexpr int kCalcFunctionCount = 27;
extern const CalcFunction CalcFunctionTable[kCalcFunctionCount];

// x rounded to 10^n (n > 0), to -n decimals (n < 0) or to its integral part (n = 0).
double CalcRound(double x, int n);

class CCalcEvaluator {
public:
    CCalcEvaluator();
    virtual ~CCalcEvaluator() = default;

    // The value of a text (at most the caller's 127 bytes are read; a zero ends it); null
    // evaluates the previous text's token list again.
    double Evaluate(const char* text);
    void ToPostfix(const char* text);
    double ApplyOperator(int index, CCalcTokenList& values, const CCalcHashTable& names);
    int CheckOperand(const char*& position, std::string& token, int& index);
    int CheckOperator(const char*& position, std::string& token, int& index);

    int m_bError = 0;
    int m_bOverflow = 0;
    CCalcArray m_Tokens{128};
    CCalcHashTable m_Names{17};

private:
    double ValueOf(const CCalcToken& token, const CCalcHashTable& names) const;
};
