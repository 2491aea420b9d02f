// Writing and reading AppStateString.
#include "AppState.h"

#include <algorithm>
#include <climits>

namespace {

// Four digits keep an entry's value at most 9999, so EntryValue's int sum stays far below the
// 32-bit limit however long the text.
constexpr size_t kMaxEntryDigits = 4;
// The shell writes ids 1 ... 11: never more than two digits.
constexpr size_t kMaxStackDigits = 2;

// Digits only, with no sign or blank: "12a" stops at 'a' with -1, and "-3" fails on '-'.
AppId EntryValue(std::u16string_view entry)
{
    if (entry.empty() || entry.size() > kMaxEntryDigits) return -1;
    AppId value = 0;
    for (char16_t c : entry) {
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// As the device's wide-text integer conversion: leading blanks, a sign, then digits.
int LeadingNumber(std::u16string_view piece)
{
    // Blanks are space and the units from tab to carriage return.
    size_t i = 0;
    while (i < piece.size() && (piece[i] == u' ' || (piece[i] >= u'\t' && piece[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == u'+' || piece[i] == u'-')) negative = piece[i++] == u'-';
    long long value = 0;
    for (; i < piece.size() && piece[i] >= u'0' && piece[i] <= u'9'; ++i) {
        value = value * 10 + (piece[i] - u'0');
        // Stopping just past INT_MAX+1 keeps a long run of digits from overflowing long long.
        // Keeping INT_MAX+1 itself lets "-2147483648" negate to exactly INT_MIN, while
        // "2147483648" clamps to INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace

std::u16string WriteAppState(std::span<const AppId> stack)
{
    std::u16string text;
    for (AppId id : stack) {
        // Nothing is checked here: a negative id writes "-3;", which ReadAppState later drops.
        for (char c : std::to_string(id)) text += static_cast<char16_t>(c);
        text += u';';
    }
    return text;
}

std::vector<AppStateEntry> ReadAppStateEntries(std::u16string_view text)
{
    std::vector<AppStateEntry> entries;
    // Each pass cuts the text before the first ';' and removes it with its ';'. "0;3;ab" gives "0"
    // and "3"; "ab" never meets a ';'. ";;" gives two empty entries of value -1.
    for (size_t end; (end = text.find(u';')) != std::u16string_view::npos; text.remove_prefix(end + 1)) {
        const std::u16string_view entry = text.substr(0, end);
        entries.push_back({entry, EntryValue(entry)});
    }
    return entries;
}

std::vector<AppId> ReadAppState(std::u16string_view text)
{
    // IsStackAppId excludes 0, so this first 0 is never removed, and TopAppState's back() always
    // has an element.
    std::vector<AppId> stack{APP_MAIN};
    for (const AppStateEntry& entry : ReadAppStateEntries(text)) {
        // "0;03;" keeps 3 because "03" has two digits, while "0;003;" drops it.
        if (entry.text.size() > kMaxStackDigits || !IsStackAppId(entry.value)) continue;
        // A repeat keeps its later place, where the stack last put it.
        stack.erase(std::remove(stack.begin(), stack.end(), entry.value), stack.end());
        stack.push_back(entry.value);
    }
    return stack;
}

AppId TopAppState(std::u16string_view text) { return ReadAppState(text).back(); }

AppId LastAppStateEntry(std::u16string_view text)
{
    const std::vector<AppStateEntry> entries = ReadAppStateEntries(text);
    return entries.empty() ? -1 : entries.back().value;
}

std::vector<int> ReadAppStatePieces(std::u16string_view text)
{
    std::vector<int> pieces;
    for (const AppStateEntry& entry : ReadAppStateEntries(text)) pieces.push_back(LeadingNumber(entry.text));
    // With no ';' the whole text is the one piece, and "0;3;" ends with an empty rest that reads
    // 0.
    const size_t cut = text.rfind(u';');
    pieces.push_back(LeadingNumber(cut == std::u16string_view::npos ? text : text.substr(cut + 1)));
    return pieces;
}
