// The calculator's evaluator on any text: a value, the flags or its exception, never a crash,
// and every input ends in bounded time (the text is at most 127 bytes, the lists hold 256 tokens,
// a factorial stops once infinite).
#include <cstddef>
#include <cstdint>
#include <string>

#include "CalcEvaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CCalcEvaluator evaluator;
    try {
        evaluator.Evaluate(text.c_str());
        evaluator.Evaluate(nullptr);
    } catch (const CCalcException&) {}
    return 0;
}
