/*
 * Holds a file's bytes in one heap block and tracks its capacity, the file's length and the
 * position. Write and SetLength call Reserve first, so the block always covers the length. Seek
 * may put the position past the end, and a later Write zero-fills the gap. Detach and Close both
 * leave an empty file.
 */
#include "oz/afx/mem_file.h"

#include <cstring>
#include <limits>

#include "oz/afx/exceptions.h"
#include "oz/kernel/files.h"

IMPLEMENT_DYNAMIC(CMemFile, CFile)

namespace {

// The file's length and position are 32-bit on the device.
constexpr size_t kLargest = std::numeric_limits<DWORD>::max();

}  // namespace

// A zero step would divide by zero in Reserve's rounding, so it becomes 1024.
CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes == 0 ? 1024 : growBytes) {}

CMemFile::~CMemFile() = default;

BYTE* CMemFile::Detach()
{
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
    return m_buffer.release();
}

void CMemFile::Reserve(size_t size)
{
    if (size <= m_nBufferSize) return;
    if (size > kLargest) AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL);
    // Rounds up to a whole number of steps: a size of 1500 with a step of 1024 gives 2048.
    const size_t rounded = (size + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
    void* grown = std::realloc(m_buffer.get(), rounded);
    if (!grown) AfxThrowMemoryException();
    (void)m_buffer.release();
    // The old pointer was released just above because realloc already took that block.
    m_buffer.reset(static_cast<BYTE*>(grown));
    m_nBufferSize = rounded;
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    if (count == 0 || m_nPosition >= m_nFileSize) return 0;
    const size_t n = std::min(static_cast<size_t>(count), m_nFileSize - m_nPosition);
    std::memcpy(buffer, m_buffer.get() + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0) return;
    const size_t last = m_nPosition + count;
    Reserve(last);
    // Fills a gap left by seeking past the end: with length 10 and position 15, writing 3 bytes
    // zeroes bytes 10 to 14 and makes the length 18.
    if (m_nPosition > m_nFileSize) std::memset(m_buffer.get() + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memmove(m_buffer.get() + m_nPosition, buffer, count);
    m_nPosition = last;
    if (last > m_nFileSize) m_nFileSize = last;
}

LONG CMemFile::Seek(LONG offset, UINT from)
{
    int64_t base = 0;
    switch (from) {
    case begin: base = 0; break;
    case current: base = static_cast<int64_t>(m_nPosition); break;
    case end: base = static_cast<int64_t>(m_nFileSize); break;
    default: AfxThrowFileException(CFileException::badSeek, ERROR_INVALID_PARAMETER);
    }
    // Summed in 64 bits so that a negative result, or one past the 32-bit limit, is caught:
    // position 5 with offset -8 from current gives -3 and throws.
    const int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(kLargest))
        AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK);
    m_nPosition = static_cast<size_t>(target);
    return static_cast<LONG>(target);
}

DWORD CMemFile::GetLength() const { return static_cast<DWORD>(m_nFileSize); }

void CMemFile::SetLength(DWORD newLength)
{
    Reserve(newLength);
    if (newLength > m_nFileSize) std::memset(m_buffer.get() + m_nFileSize, 0, newLength - m_nFileSize);
    m_nFileSize = newLength;
    // Shrinking pulls the position back to the new end.
    if (m_nPosition > m_nFileSize) m_nPosition = m_nFileSize;
}

DWORD CMemFile::GetPosition() const { return static_cast<DWORD>(m_nPosition); }

void CMemFile::Flush() {}

void CMemFile::Close()
{
    m_buffer.reset();
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
}

void CMemFile::Abort() { Close(); }
