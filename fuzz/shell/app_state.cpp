// Fuzz target: a stored "APPSTATE" text (the bytes as UTF-16, little-endian) as every program
// reads the application stack.
#include <algorithm>
#include <cstdlib>

#include "AppState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    const std::vector<AppId> stack = ReadAppState(text);
    // Whatever the text, the stack is the shell and distinct programs 1-11, and writes back as itself.
    if (stack.empty() || stack.front() != APP_MAIN) std::abort();
    for (size_t i = 1; i < stack.size(); ++i) {
        if (!IsStackAppId(stack[i])) std::abort();
        if (std::count(stack.begin(), stack.end(), stack[i]) != 1) std::abort();
    }
    if (ReadAppState(WriteAppState(stack)) != stack) std::abort();
    if (TopAppState(text) != stack.back()) std::abort();
    return 0;
}
