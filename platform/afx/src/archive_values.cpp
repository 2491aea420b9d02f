// CArchive's numbers: fixed widths, little-endian.
#include <bit>
#include <cstring>

#include "oz/afx/archive.h"

namespace {

// Store copies the host's in-memory bytes, so the archive's little-endian form holds only while
// the host is little-endian; this check stops the build on any other host.
static_assert(std::endian::native == std::endian::little, "the archive's form is the host's byte order");

// Writes exactly sizeof(T) bytes, copied out with memcpy so any value type, floats included, goes
// to Write as raw bytes.
template <class T>
void Store(CArchive& archive, T value)
{
    BYTE bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    archive.Write(bytes, sizeof(T));
}

}  // namespace

// The comma operator runs Store and then yields *this, so writes chain as in archive << a << b.
CArchive& CArchive::operator<<(BYTE value) { return Store(*this, value), *this; }
CArchive& CArchive::operator<<(char value) { return Store(*this, value), *this; }
// A bool is always stored as one byte, 1 or 0, whatever sizeof(bool) is on the host.
CArchive& CArchive::operator<<(bool value) { return Store(*this, static_cast<BYTE>(value ? 1 : 0)), *this; }
CArchive& CArchive::operator<<(WORD value) { return Store(*this, value), *this; }
CArchive& CArchive::operator<<(SHORT value) { return Store(*this, value), *this; }
CArchive& CArchive::operator<<(int value) { return Store(*this, value), *this; }
CArchive& CArchive::operator<<(UINT value) { return Store(*this, value), *this; }
CArchive& CArchive::operator<<(LONGLONG value) { return Store(*this, value), *this; }
CArchive& CArchive::operator<<(ULONGLONG value) { return Store(*this, value), *this; }
CArchive& CArchive::operator<<(float value) { return Store(*this, value), *this; }
CArchive& CArchive::operator<<(double value) { return Store(*this, value), *this; }

// Each reader fills the variable's own bytes straight from the archive, in the same width and
// order the matching writer used.
CArchive& CArchive::operator>>(BYTE& value) { return ReadExact(&value, sizeof value), *this; }
CArchive& CArchive::operator>>(char& value) { return ReadExact(&value, sizeof value), *this; }
CArchive& CArchive::operator>>(WORD& value) { return ReadExact(&value, sizeof value), *this; }
CArchive& CArchive::operator>>(SHORT& value) { return ReadExact(&value, sizeof value), *this; }
CArchive& CArchive::operator>>(int& value) { return ReadExact(&value, sizeof value), *this; }
CArchive& CArchive::operator>>(UINT& value) { return ReadExact(&value, sizeof value), *this; }
CArchive& CArchive::operator>>(LONGLONG& value) { return ReadExact(&value, sizeof value), *this; }
CArchive& CArchive::operator>>(ULONGLONG& value) { return ReadExact(&value, sizeof value), *this; }
CArchive& CArchive::operator>>(float& value) { return ReadExact(&value, sizeof value), *this; }
CArchive& CArchive::operator>>(double& value) { return ReadExact(&value, sizeof value), *this; }

// Any nonzero byte reads back as true, so a stored 1 and a stray 2 both give true.
CArchive& CArchive::operator>>(bool& value)
{
    BYTE byte = 0;
    ReadExact(&byte, 1);
    value = byte != 0;
    return *this;
}
