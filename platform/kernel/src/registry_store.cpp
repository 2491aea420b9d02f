/*
 * Keeps the registry tree as a flat list of keys in insertion order, each with its values, and
 * converts it to and from the text format. Lookups split paths into components and compare them
 * ignoring ASCII case, scanning every key. Parse feeds each section header to Create and attaches
 * the value lines that follow to that key. Serialize writes keys and values back in stored order,
 * with names escaped and data in hex, and Parse reads that text back.
 */
#include "registry_store.h"

#include "oz/base/utf.h"

namespace oz::kernel::registry {

namespace {

constexpr std::string_view kHeader = "OZREG 1";
constexpr char kHex[] = "0123456789abcdef";

// Only ASCII A to Z are lowered, so accented and other non-ASCII letters must match exactly.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

// Because the paths are compared after splitting, separators do not count: "HKLM\Soft" equals
// "hklm\\SOFT\", since empty components are dropped.
bool SamePath(std::u16string_view a, std::u16string_view b)
{
    const auto left = SplitPath(a);
    const auto right = SplitPath(b);
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i)
        if (!SameName(left[i], right[i])) return false;
    return true;
}

// Escaping works on UTF-8 bytes, so the bytes of non-ASCII characters pass through unchanged.
// Escaped bytes become %xx in lowercase, so "=" becomes "%3d". Keeping raw = [ ] out of names is
// what lets Parse split a value line at the first '=' and treat a leading '[' as a key line.
std::string Escape(std::u16string_view text)
{
    std::string out;
    for (const char c : ToUtf8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%' || c == '=' || c == '[' || c == ']') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Either hex case is accepted. A '%' needs two digits after it, so a trailing "%4" fails (i + 2
// equals the size). On failure, out is left untouched.
bool Unescape(std::string_view text, std::u16string& out)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    out = ToUtf16(bytes);
    return true;
}

bool ReadHex(std::string_view text, std::vector<BYTE>& out)
{
    // An odd length fails, and an empty string gives empty data.
    if (text.size() % 2 != 0) return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out.push_back(static_cast<BYTE>(high * 16 + low));
    }
    return true;
}

bool ReadType(std::string_view text, DWORD& type)
{
    // Ten decimal digits cannot overflow uint64_t, so only the final range check is needed. For
    // example, "4294967296" is refused there.
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFu) return false;
    type = static_cast<DWORD>(value);
    return true;
}

}  // namespace

std::vector<std::u16string> SplitPath(std::u16string_view path)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    // The "<=" lets a trailing empty segment be visited. Empty segments are never kept, so ""
    // gives no parts and "\A\\B\" gives A and B.
    while (start <= path.size()) {
        const size_t end = path.find(u'\\', start);
        const size_t stop = end == std::u16string_view::npos ? path.size() : end;
        if (stop > start) parts.emplace_back(path.substr(start, stop - start));
        start = stop + 1;
    }
    return parts;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// A returned pointer lasts only until the next key is added, because push_back on m_keys may
// reallocate.
Key* Tree::Find(std::u16string_view path)
{
    for (Key& key : m_keys)
        if (SamePath(key.path, path)) return &key;
    return nullptr;
}

// A missing parent is not added, only the components after it. Each existing key that is reached
// adopts its stored spelling. For example, parent "hklm" with components "SOFTWARE" and "New" over
// a stored "HKLM\Software" returns "HKLM\Software\New". With no components, it returns the parent
// and created stays false.
std::u16string Tree::Create(std::u16string_view parent, const std::vector<std::u16string>& components, bool& created)
{
    created = false;
    std::u16string path(parent);
    if (Key* existing = Find(path)) path = existing->path;
    for (const auto& component : components) {
        std::u16string next = path + u'\\' + component;
        if (Key* existing = Find(next)) {
            path = existing->path;
            created = false;
        } else {
            m_keys.push_back(Key{next, {}});
            path = std::move(next);
            created = true;
        }
    }
    return path;
}

Value* Tree::FindValue(Key& key, std::u16string_view name)
{
    for (Value& value : key.values)
        if (SameName(value.name, name)) return &value;
    return nullptr;
}

Tree Tree::Parse(std::string_view text, unsigned& damagedLines, unsigned& firstDamagedLine)
{
    Tree tree;
    damagedLines = 0;
    firstDamagedLine = 0;
    auto damaged = [&](unsigned line) {
        if (damagedLines++ == 0) firstDamagedLine = line;
    };
    // Every key line clears current, so the values under a bad key line count as damage instead of
    // landing in the previous key.
    Key* current = nullptr;
    unsigned number = 0;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, (end == std::string_view::npos ? text.size() : end) - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        // Blank lines are counted too, so firstDamagedLine matches the file's own numbering.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (number == 1) {
            if (line != kHeader) damaged(number);
            continue;
        }
        if (line.empty()) continue;
        if (line.front() == '[') {
            std::u16string path;
            current = nullptr;
            if (line.back() != ']' || line.size() < 3 || !Unescape(line.substr(1, line.size() - 2), path) ||
                SplitPath(path).empty()) {
                damaged(number);
                continue;
            }
            bool created = false;
            const auto parts = SplitPath(path);
            // A repeated header reaches the same key, so its values merge with the earlier ones.
            // The root alone is added only by a header naming just the root.
            const std::u16string stored = tree.Create(parts.front(), {parts.begin() + 1, parts.end()}, created);
            if (parts.size() == 1 && !tree.Find(stored)) tree.m_keys.push_back(Key{parts.front(), {}});
            // The key is looked up again after Create, because Create's push_back may have moved
            // every key.
            current = tree.Find(stored);
            continue;
        }
        const size_t equals = line.find('=');
        // The colon is sought only after '='. So "name=4:0a0b" gives name "name", type 4 and bytes
        // 0a 0b.
        const size_t colon = equals == std::string_view::npos ? equals : line.find(':', equals);
        Value value;
        // A name already present in the key, ignoring case, counts as damage, so the first value
        // of a name wins.
        if (!current || colon == std::string_view::npos || !Unescape(line.substr(0, equals), value.name) ||
            !ReadType(line.substr(equals + 1, colon - equals - 1), value.type) ||
            !ReadHex(line.substr(colon + 1), value.data) || FindValue(*current, value.name)) {
            damaged(number);
            continue;
        }
        current->values.push_back(std::move(value));
    }
    return tree;
}

std::string Tree::Serialize() const
{
    std::string out(kHeader);
    out += '\n';
    for (const Key& key : m_keys) {
        out += '[';
        out += Escape(key.path);
        out += "]\n";
        for (const Value& value : key.values) {
            out += Escape(value.name);
            out += '=';
            out += std::to_string(value.type);
            out += ':';
            for (const BYTE b : value.data) {
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
            out += '\n';
        }
    }
    return out;
}

}  // namespace oz::kernel::registry
