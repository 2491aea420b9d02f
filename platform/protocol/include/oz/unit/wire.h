// Little-endian encoding of the protocol's field types. The reader never reads past its span:
// every read says whether the bytes were there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace oz::unit {

using Bytes = std::vector<uint8_t>;

class Writer {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void U64(uint64_t v);
    void Raw(std::span<const uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    void PatchU32(size_t offset, uint32_t v);
    size_t Size() const { return m_bytes.size(); }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }
    // Starts again from nothing, keeping the room it has up to `keep` bytes.
    void Clear(size_t keep)
    {
        if (m_bytes.capacity() > keep) m_bytes = {};
        m_bytes.clear();
    }
    // What was written, in a buffer of its size.
    std::vector<uint8_t> Copy() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    bool U8(uint8_t& v);
    bool U16(uint16_t& v);
    bool U32(uint32_t& v);
    bool U64(uint64_t& v);
    // A view of the next `count` bytes, or false when fewer are left.
    bool Raw(size_t count, std::span<const uint8_t>& out);
    size_t Remaining() const { return m_bytes.size() - m_position; }
    bool AtEnd() const { return m_position == m_bytes.size(); }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_position = 0;
};

uint16_t LoadU16(const uint8_t* p);
uint32_t LoadU32(const uint8_t* p);
void StoreU16(uint8_t* p, uint16_t v);
void StoreU32(uint8_t* p, uint32_t v);
// A driver request's input of 32-bit words, little-endian.
std::vector<uint8_t> U32Words(std::initializer_list<uint32_t> words);

// ---- Field codecs: one overload per field type -----------------------------------------------
inline void PutValue(Writer& w, uint8_t v) { w.U8(v); }
inline void PutValue(Writer& w, uint16_t v) { w.U16(v); }
inline void PutValue(Writer& w, uint32_t v) { w.U32(v); }
inline void PutValue(Writer& w, uint64_t v) { w.U64(v); }
inline void PutValue(Writer& w, int32_t v) { w.U32(static_cast<uint32_t>(v)); }
inline void PutValue(Writer& w, int64_t v) { w.U64(static_cast<uint64_t>(v)); }
void PutValue(Writer& w, const std::string& v);
void PutValue(Writer& w, const Bytes& v);
template <class T>
void PutValue(Writer& w, const std::vector<T>& items)
{
    w.U32(static_cast<uint32_t>(items.size()));
    for (const T& item : items) PutValue(w, item);
}

inline bool GetValue(Reader& r, uint8_t& v) { return r.U8(v); }
inline bool GetValue(Reader& r, uint16_t& v) { return r.U16(v); }
inline bool GetValue(Reader& r, uint32_t& v) { return r.U32(v); }
inline bool GetValue(Reader& r, uint64_t& v) { return r.U64(v); }
bool GetValue(Reader& r, int32_t& v);
bool GetValue(Reader& r, int64_t& v);
bool GetValue(Reader& r, std::string& v);
bool GetValue(Reader& r, Bytes& v);
template <class T>
bool GetValue(Reader& r, std::vector<T>& items)
{
    uint32_t count = 0;
    if (!GetValue(r, count)) return false;
    // Every encoded item takes at least one byte, so a count larger than what is left is a lie;
    // checking it first keeps a hostile count from reserving memory.
    if (count > r.Remaining()) return false;
    items.clear();
    items.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        T item{};
        if (!GetValue(r, item)) return false;
        items.push_back(std::move(item));
    }
    return true;
}

}  // namespace oz::unit
