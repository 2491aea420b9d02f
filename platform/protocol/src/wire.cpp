/*
 * Little-endian encoding primitives: loads and stores of 16 and 32 bits, a Writer that appends
 * values, and a Reader that consumes a span and fails rather than reading past its end. A 64-bit
 * value travels as its low 32-bit word followed by its high word, in both Writer::U64 and
 * Reader::U64. Strings and Bytes carry a 32-bit byte count first, and GetValue reads exactly that
 * many bytes after it.
 */
#include "oz/unit/wire.h"

namespace oz::unit {

// The bytes are promoted to int before shifting, so p[1] << 8 cannot overflow.
uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t LoadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void StoreU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void StoreU32(uint8_t* p, uint32_t v)
{
    // Byte i gets bits 8i to 8i+7, so 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> U32Words(std::initializer_list<uint32_t> words)
{
    // Each word becomes four little-endian bytes in order: {1, 0x100} gives 01 00 00 00 00 01 00
    // 00.
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t at = 0;
    for (const uint32_t w : words) {
        StoreU32(bytes.data() + at, w);
        at += 4;
    }
    return bytes;
}

void Writer::U16(uint16_t v)
{
    uint8_t b[2];
    StoreU16(b, v);
    Raw(b);
}

void Writer::U32(uint32_t v)
{
    uint8_t b[4];
    StoreU32(b, v);
    Raw(b);
}

void Writer::U64(uint64_t v)
{
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
}

// Overwrites four bytes already written, with no check: offset + 4 must not exceed the bytes
// written so far.
void Writer::PatchU32(size_t offset, uint32_t v) { StoreU32(m_bytes.data() + offset, v); }

bool Reader::Raw(size_t count, std::span<const uint8_t>& out)
{
    // The count is compared with what remains before anything moves, so a failed read leaves the
    // position and out unchanged and cannot overflow m_position.
    if (count > Remaining()) return false;
    out = m_bytes.subspan(m_position, count);
    m_position += count;
    return true;
}

bool Reader::U8(uint8_t& v)
{
    std::span<const uint8_t> b;
    if (!Raw(1, b)) return false;
    v = b[0];
    return true;
}

bool Reader::U16(uint16_t& v)
{
    std::span<const uint8_t> b;
    if (!Raw(2, b)) return false;
    v = LoadU16(b.data());
    return true;
}

bool Reader::U32(uint32_t& v)
{
    std::span<const uint8_t> b;
    if (!Raw(4, b)) return false;
    v = LoadU32(b.data());
    return true;
}

bool Reader::U64(uint64_t& v)
{
    uint32_t lo = 0, hi = 0;
    if (!U32(lo) || !U32(hi)) return false;
    v = (static_cast<uint64_t>(hi) << 32) | lo;
    return true;
}

void PutValue(Writer& w, const std::string& v)
{
    // The length is truncated to 32 bits, matching the count GetValue reads back.
    w.U32(static_cast<uint32_t>(v.size()));
    w.Raw({reinterpret_cast<const uint8_t*>(v.data()), v.size()});
}

void PutValue(Writer& w, const Bytes& v)
{
    w.U32(static_cast<uint32_t>(v.size()));
    w.Raw(v);
}

bool GetValue(Reader& r, int32_t& v)
{
    uint32_t u = 0;
    if (!r.U32(u)) return false;
    // Reinterprets as two's complement, so 0xFFFFFFFF reads back as -1.
    v = static_cast<int32_t>(u);
    return true;
}

bool GetValue(Reader& r, int64_t& v)
{
    uint64_t u = 0;
    if (!r.U64(u)) return false;
    v = static_cast<int64_t>(u);
    return true;
}

bool GetValue(Reader& r, std::string& v)
{
    uint32_t size = 0;
    std::span<const uint8_t> b;
    // A count larger than what remains fails in Raw before v is touched, for example the
    // 0xFFFFFFF0 used in the tests.
    if (!r.U32(size) || !r.Raw(size, b)) return false;
    v.assign(reinterpret_cast<const char*>(b.data()), b.size());
    return true;
}

bool GetValue(Reader& r, Bytes& v)
{
    uint32_t size = 0;
    std::span<const uint8_t> b;
    if (!r.U32(size) || !r.Raw(size, b)) return false;
    v.assign(b.begin(), b.end());
    return true;
}

}  // namespace oz::unit
