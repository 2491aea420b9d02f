// Writing and reading AppStateString.
#include "AppState.h"

#include <algorithm>

namespace {

// The decimal value of an entry; -1 when it is empty, holds anything but digits, or is longer
// than any AppId could be written.
AppId EntryValue(std::u16string_view entry)
{
    if (entry.empty() || entry.size() > 2) return -1;
    AppId value = 0;
    for (char16_t c : entry) {
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

}  // namespace

std::u16string WriteAppState(std::span<const AppId> stack)
{
    std::u16string text;
    for (AppId id : stack) {
        for (char c : std::to_string(id)) text += static_cast<char16_t>(c);
        text += u';';
    }
    return text;
}

std::vector<AppId> ReadAppState(std::u16string_view text)
{
    std::vector<AppId> stack{APP_MAIN};
    // The piece after the last ';' was never closed: it may be a number cut short.
    for (size_t end; (end = text.find(u';')) != std::u16string_view::npos; text.remove_prefix(end + 1)) {
        const AppId id = EntryValue(text.substr(0, end));
        if (!IsStackAppId(id)) continue;
        // A repeat keeps its later place, where the stack last put it.
        stack.erase(std::remove(stack.begin(), stack.end(), id), stack.end());
        stack.push_back(id);
    }
    return stack;
}

AppId TopAppState(std::u16string_view text) { return ReadAppState(text).back(); }
