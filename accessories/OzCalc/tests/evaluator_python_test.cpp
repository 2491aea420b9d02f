// The evaluator against a second, independent writing of the calculator's arithmetic in Python
// (calc_reference.py): seeded random expressions with decimals, the five operators, nesting,
// signed parentheses and functions, each evaluated by both; the "%f" texts of the results, the
// flags and the exception texts must be equal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "CalcEvaluator.h"

namespace fs = std::filesystem;

namespace {

// An expression in the calculator's text and as calls of the reference, with the precedence of
// its outermost operator (3 for a literal, a function or a parenthesis).
struct Expression {
    // text is what the evaluator reads; reference is the same expression as lit, op, fn and neg
    // calls, written one per line to the script's input so that both sides evaluate the same tree.
    std::string text, reference;
    // 1 for "+" and "-", 2 for "*", "/" and "%", 3 otherwise; Node compares it with the parent
    // operator's to decide on parentheses.
    int precedence;
};

// arity is how many parenthesized arguments follow the name: the calculator takes each in its own
// parentheses, as "pow(2)(3)".
struct Function {
    const char* name;
    int arity;
};
constexpr Function kFunctions[] = {
    {"sin", 1}, {"cos", 1},   {"tan", 1},   {"asin", 1}, {"atan", 1},  {"atan2", 2}, {"exp", 1},   {"pow", 2},
    {"log", 1}, {"log10", 1}, {"sqrt", 1},  {"ceil", 1}, {"floor", 1}, {"rint", 1},  {"round", 1}, {"abs", 1},
    {"min", 2}, {"max", 2},   {"mulxy", 2}, {"mul2", 1}, {"div1", 1},  {"fact", 1},
};

class ExpressionGenerator {
public:
    // mt19937's sequence is fixed by the standard, so a seed gives the same expressions on every
    // platform and a failure repeats.
    explicit ExpressionGenerator(uint32_t seed) : m_random(seed) {}

    // An expression the calculator reads whole (127 bytes at most).
    Expression Next()
    {
        // Depth 1 to 4; a text past 127 bytes is thrown away and drawn again, since the evaluator
        // would read only its start.
        for (;;) {
            Expression e = Node(1 + Pick(4));
            if (e.text.size() <= 127) return e;
        }
    }

private:
    // 0 to n-1 by the remainder of one draw.
    int Pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }

    // One digit, then 0 to most-1 more: Digits(3) gives 1 to 3 digits, leading zeros included.
    std::string Digits(int most)
    {
        std::string digits(1, static_cast<char>('0' + Pick(10)));
        for (int n = Pick(most); n > 0; --n) digits += static_cast<char>('0' + Pick(10));
        return digits;
    }

    // Half the literals get a fraction and a quarter a minus, e.g. "-12.05"; the reference takes
    // the same text quoted.
    Expression Literal()
    {
        std::string number = Digits(3);
        if (Pick(2)) number += "." + Digits(3);
        if (Pick(4) == 0) number = "-" + number;
        return {number, "lit('" + number + "')", 3};
    }

    static std::string Wrapped(const Expression& e, bool wrap) { return wrap ? "(" + e.text + ")" : e.text; }

    Expression Node(int depth)
    {
        // Each level stops with a literal one time in four, and always at depth 0.
        if (depth == 0 || Pick(4) == 0) return Literal();
        // Kinds 0 to 2 make an operator, 3 and 4 a function, 5 a bracketed operand.
        const int kind = Pick(6);
        if (kind < 3) {
            static constexpr char kOperators[] = "+-*/%";
            const char op = kOperators[Pick(5)];
            const int precedence = op == '+' || op == '-' ? 1 : 2;
            // The left side is wrapped only when its operator binds looser, the right also when
            // equal, as the operators group to the left: 10-(4-3) keeps its parentheses while
            // (10-4)-3 is written 10-4-3.
            const Expression left = Node(depth - 1), right = Node(depth - 1);
            // Only the parentheses the order needs: the precedence rules do the rest.
            return {Wrapped(left, left.precedence < precedence) + op + Wrapped(right, right.precedence <= precedence),
                    std::string("op('") + op + "'," + left.reference + "," + right.reference + ")", precedence};
        }
        if (kind < 5) {
            const Function& f = kFunctions[Pick(static_cast<int>(std::size(kFunctions)))];
            // The sign goes to the reference as fn's second argument.
            const std::string sign = Pick(4) == 0 ? "-" : "";
            Expression e{sign + f.name, "fn('" + std::string(f.name) + "','" + sign + "'", 3};
            for (int i = 0; i < f.arity; ++i) {
                const Expression argument = Node(depth - 1);
                e.text += "(" + argument.text + ")";
                e.reference += "," + argument.reference;
            }
            e.reference += ")";
            return e;
        }
        const Expression inner = Node(depth - 1);
        switch (Pick(3)) {
        // "+(x)" and "(x)" leave the value alone, so their reference is the inner one unchanged.
        case 0: return {"-(" + inner.text + ")", "neg(" + inner.reference + ")", 3};
        case 1: return {"+(" + inner.text + ")", inner.reference, 3};
        default: return {"(" + inner.text + ")", inner.reference, 3};
        }
    }

    std::mt19937 m_random;
};

// The outcome as the reference prints it.
std::string OutcomeText(const std::string& text)
{
    // A fresh evaluator each time, so no flags carry over from the previous expression.
    CCalcEvaluator evaluator;
    try {
        const double value = evaluator.Evaluate(text.c_str());
        // The value's "%f" text, then the error and overflow flags as integers, space-separated; a
        // thrown exception gives its text alone.
        return calc::FormatFixed(value) + " " + std::to_string(evaluator.m_bError) + " " +
               std::to_string(evaluator.m_bOverflow);
    } catch (const CCalcException& e) {
        return e.what();
    }
}

TEST(EvaluatorAgainstPython, GeneratedExpressionsGiveTheReferencesTexts)
{
    // OZ_PYTHON3 is the interpreter's path given to the build.
    if (!fs::exists(OZ_PYTHON3))
        GTEST_SKIP() << "python3 is not installed (scripts/setup.sh installs it): the evaluator is not compared with "
                        "the reference";
    ExpressionGenerator generator(20261213);
    std::vector<Expression> expressions;
    for (int i = 0; i < 4000; ++i) expressions.push_back(generator.Next());

    // The process id keeps runs at the same time from sharing a folder.
    const fs::path folder = fs::path(::testing::TempDir()) / ("calc_reference_" + std::to_string(getpid()));
    fs::create_directories(folder);
    {
        // The stream closes at the end of the block, so the file is complete before Python reads
        // it.
        std::ofstream in(folder / "in.txt");
        for (const Expression& e : expressions) in << e.reference << '\n';
    }
    // Paths are single-quoted for the shell; the script reads calls on standard input and prints
    // one outcome per line.
    const std::string command = std::string("'") + OZ_PYTHON3 + "' '" + OZCALC_REFERENCE_SCRIPT + "' < '" +
                                (folder / "in.txt").string() + "' > '" + (folder / "out.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> references;
    std::ifstream out(folder / "out.txt");
    for (std::string line; std::getline(out, line);) references.push_back(line);
    fs::remove_all(folder);
    // Line i must answer expression i, so the counts must agree before the texts are paired.
    ASSERT_EQ(references.size(), expressions.size());

    int differing = 0;
    // At most 20 differences are reported, each with the text, both outcomes and the calls.
    for (size_t i = 0; i < expressions.size() && differing < 20; ++i) {
        const std::string ours = OutcomeText(expressions[i].text);
        if (ours == references[i]) continue;
        ++differing;
        ADD_FAILURE() << expressions[i].text << "\n  evaluator: " << ours << "\n  reference: " << references[i]
                      << "\n  as calls:  " << expressions[i].reference;
    }
}

}  // namespace
