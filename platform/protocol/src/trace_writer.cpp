/*
 * Builds trace text. Open and Close bracket a record in braces, Name writes "name=" with a ", "
 * before every field but the first, and the TraceValue overloads append each field type's value.
 * m_first is true just after an opening brace, so a record's first field gets no separator.
 */
#include "oz/unit/trace_writer.h"

#include <cstdio>

namespace oz::unit {

void TraceWriter::Open()
{
    m_text.push_back('{');
    m_first = true;
}

void TraceWriter::Close()
{
    m_text.push_back('}');
    // After a nested record closes, the next field of the enclosing record needs a separator, so
    // m_first is cleared here.
    m_first = false;
}

void TraceWriter::Separate()
{
    if (!m_first) m_text.append(", ");
    m_first = false;
}

void TraceWriter::Name(const char* name)
{
    Separate();
    m_text.append(name);
    m_text.push_back('=');
}

void TraceValue(TraceWriter& t, uint8_t v) { t.Append(std::to_string(v)); }
void TraceValue(TraceWriter& t, uint16_t v) { t.Append(std::to_string(v)); }
void TraceValue(TraceWriter& t, uint64_t v) { t.Append(std::to_string(v)); }
void TraceValue(TraceWriter& t, int32_t v) { t.Append(std::to_string(v)); }
void TraceValue(TraceWriter& t, int64_t v) { t.Append(std::to_string(v)); }

void TraceValue(TraceWriter& t, uint32_t v)
{
    // Values below 0x10000 print in decimal and larger ones as eight hex digits: 516 gives "516",
    // while 0xE2002464 gives "0xE2002464".
    if (v < 0x10000) {
        t.Append(std::to_string(v));
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    t.Append(text);
}

void TraceValue(TraceWriter& t, const std::string& v)
{
    std::string out = "\"";
    for (const char c : v) {
        const auto u = static_cast<unsigned char>(c);
        // A quote or backslash is escaped with a backslash. Control bytes and DEL become \xNN, so
        // a newline prints as \x0A and the line stays one line.
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20 || u == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", u);
            out.append(esc);
        } else {
            out.push_back(c);  // UTF-8 passes through as it came
        }
    }
    out.push_back('"');
    t.Append(out);
}

void TraceValue(TraceWriter& t, const Bytes& v)
{
    // Prints the byte count and at most the first 24 bytes as lowercase hex with no separators,
    // adding "..." when more were left out. For example, {1,2,3,4,5} gives "<5 bytes 0102030405>".
    constexpr size_t kShown = 24;
    std::string out = "<" + std::to_string(v.size()) + " bytes";
    for (size_t i = 0; i < v.size() && i < kShown; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", v[i]);
        // Only the first hex byte is preceded by a space.
        out.append(i == 0 ? " " : "");
        out.append(hex);
    }
    out.append(v.size() > kShown ? "...>" : ">");
    t.Append(out);
}

}  // namespace oz::unit
