// Formats messages for the protocol trace (OZ_UNIT_TRACE=1): "{name=value, ...}".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "oz/unit/wire.h"

namespace oz::unit {

class TraceWriter {
public:
    void Open();
    void Close();
    // Writes the name, then the value through the TraceValue overload for its type. The record
    // tracers generated in protocol.h call it once per field between Open and Close, so nested
    // records and vectors recurse through this same path.
    template <class T>
    void Field(const char* name, const T& value)
    {
        Name(name);
        TraceValue(*this, value);
    }
    void Append(std::string_view text) { m_text.append(text); }
    void Separate();
    const std::string& Text() const { return m_text; }

private:
    void Name(const char* name);

    std::string m_text;
    bool m_first = true;
};

void TraceValue(TraceWriter& t, uint8_t v);
void TraceValue(TraceWriter& t, uint16_t v);
void TraceValue(TraceWriter& t, uint32_t v);  // hexadecimal when large: control codes read as such
void TraceValue(TraceWriter& t, uint64_t v);
void TraceValue(TraceWriter& t, int32_t v);
void TraceValue(TraceWriter& t, int64_t v);
void TraceValue(TraceWriter& t, const std::string& v);
void TraceValue(TraceWriter& t, const Bytes& v);

// Shows the count and at most the first four items: six numbers 1 to 6 give "[6 items: 1, 2, 3, 4,
// ...]", and an empty vector gives "[0 items]".
template <class T>
void TraceValue(TraceWriter& t, const std::vector<T>& items)
{
    constexpr size_t kShown = 4;
    t.Append("[" + std::to_string(items.size()) + " items");
    for (size_t i = 0; i < items.size() && i < kShown; ++i) {
        t.Append(i == 0 ? ": " : ", ");
        TraceValue(t, items[i]);
    }
    t.Append(items.size() > kShown ? ", ...]" : "]");
}

}  // namespace oz::unit
