// CArchive: the buffer between the program and its CFile.
#include "oz/afx/archive.h"

#include <algorithm>
#include <cstring>

#include "oz/afx/exceptions.h"

namespace {

// Small buffers only cost calls into the file; anything below this is raised to it.
constexpr int kSmallestBuffer = 128;

}  // namespace

// The buffer is never smaller than 128 bytes: a bufferSize of 16 gives a 128-byte buffer. A null
// file throws CInvalidArgException.
CArchive::CArchive(CFile* file, UINT mode, int bufferSize)
    : m_pFile(file),
      m_bLoading((mode & load) != 0),
      m_bNoFlushOnDelete((mode & bNoFlushOnDelete) != 0),
      m_buffer(static_cast<size_t>(std::max(bufferSize, kSmallestBuffer)))
{
    if (!file) AfxThrowInvalidArgException();
}

CArchive::~CArchive()
{
    // A storing archive opened with bNoFlushOnDelete drops its buffered bytes. Otherwise Close
    // flushes them. A CException from Close is deleted and the archive is abandoned, so that
    // exception does not leave the destructor.
    if (!m_pFile) return;
    if (!m_bLoading && m_bNoFlushOnDelete) {
        Abort();
        return;
    }
    try {
        Close();
    } catch (CException* e) {
        e->Delete();
        Abort();
    }
}

void CArchive::ThrowArchive(int cause) const
{
    // The exception carries the file's path, or null once the archive has been closed or aborted.
    AfxThrowArchiveException(cause, m_pFile ? m_pFile->GetFilePath().GetString() : nullptr);
}

void CArchive::CheckLoading()
{
    // A closed archive raises generic before the direction is checked.
    if (!m_pFile) ThrowArchive(CArchiveException::generic);
    if (!m_bLoading) ThrowArchive(CArchiveException::writeOnly);
}

void CArchive::CheckStoring()
{
    if (!m_pFile) ThrowArchive(CArchiveException::generic);
    if (m_bLoading) ThrowArchive(CArchiveException::readOnly);
}

// ---- Loading ----------------------------------------------------------------------------------

UINT CArchive::Read(void* buffer, UINT count)
{
    // Bytes are served from m_buffer between m_nStart and m_nEnd. When that range is empty, a
    // remainder at least the buffer's size is read straight into the caller's memory; a smaller
    // one refills the buffer. For example, with a 128-byte buffer holding 10 unread bytes, Read(p,
    // 300) copies those 10 and then reads 290 directly. A short count means the file ended.
    CheckLoading();
    BYTE* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_nStart == m_nEnd) {
            const UINT wanted = count - done;
            if (wanted >= m_buffer.size()) {
                // Large reads bypass the buffer.
                const UINT n = m_pFile->Read(out + done, wanted);
                done += n;
                if (n == 0) break;
                continue;
            }
            m_nStart = 0;
            m_nEnd = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
            if (m_nEnd == 0) break;
        }
        const size_t n = std::min(static_cast<size_t>(count - done), m_nEnd - m_nStart);
        std::memcpy(out + done, m_buffer.data() + m_nStart, n);
        m_nStart += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::ReadExact(void* buffer, UINT count)
{
    // A short read becomes endOfFile, whatever the file had left.
    if (Read(buffer, count) != count) ThrowArchive(CArchiveException::endOfFile);
}

bool CArchive::ReadUnit(char16_t& unit)
{
    BYTE bytes[2];
    // Units are little-endian: bytes 0x41 0x00 give u'A'. A lone final byte is consumed and gives
    // false.
    if (Read(bytes, 2) != 2) return false;
    unit = static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

BOOL CArchive::ReadString(CString& text)
{
    CheckLoading();
    std::u16string line;
    bool any = false;
    char16_t unit = 0;
    // The line ends at '\n', which is not kept; one '\r' before it is dropped. The result is FALSE
    // only when not even one unit could be read, so a last line without '\n' still gives TRUE.
    while (ReadUnit(unit)) {
        any = true;
        if (unit == u'\n') {
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            break;
        }
        line += unit;
    }
    text = CString(line.c_str(), static_cast<int>(line.size()));
    return any;
}

CArchive& CArchive::operator>>(CString& text)
{
    CheckLoading();
    DWORD length = 0;
    BYTE shortLength = 0;
    *this >> shortLength;
    length = shortLength;
    // The length prefix has three forms. A length below 0xFF is one byte. Otherwise 0xFF is
    // followed by a WORD, and a WORD of 0xFFFF is followed by a DWORD. For example, 300 units are
    // stored as FF, then 2C 01.
    if (shortLength == 0xFF) {
        WORD wordLength = 0;
        *this >> wordLength;
        length = wordLength;
        if (wordLength == 0xFFFF) *this >> length;
    }
    // Read in blocks: a damaged length must end in endOfFile, not in a huge allocation.
    std::u16string units;
    BYTE block[8192];
    while (units.size() < length) {
        const size_t n = std::min(static_cast<size_t>(length) - units.size(), sizeof block / 2);
        // Each pass reads at most 4096 units, which is 8192 bytes.
        ReadExact(block, static_cast<UINT>(n * 2));
        for (size_t i = 0; i < n; ++i) units += static_cast<char16_t>(block[2 * i] | (block[2 * i + 1] << 8));
    }
    text = CString(units.c_str(), static_cast<int>(units.size()));
    return *this;
}

// ---- Storing ----------------------------------------------------------------------------------

void CArchive::Write(const void* buffer, UINT count)
{
    CheckStoring();
    const BYTE* in = static_cast<const BYTE*>(buffer);
    // Pending bytes are flushed first, so a large block still lands after them in order.
    if (count >= m_buffer.size()) {
        Flush();
        m_pFile->Write(in, count);
        return;
    }
    while (count > 0) {
        // A full buffer is written out before more is copied in.
        if (m_nEnd == m_buffer.size()) Flush();
        const size_t n = std::min(static_cast<size_t>(count), m_buffer.size() - m_nEnd);
        std::memcpy(m_buffer.data() + m_nEnd, in, n);
        m_nEnd += n;
        in += n;
        count -= static_cast<UINT>(n);
    }
}

void CArchive::WriteString(LPCTSTR text)
{
    // Writes the units little-endian, with no length prefix and no terminator.
    CheckStoring();
    const CString units(text);
    for (int i = 0; i < units.GetLength(); ++i) {
        const char16_t unit = units[i];
        const BYTE bytes[2] = {static_cast<BYTE>(unit & 0xFF), static_cast<BYTE>(unit >> 8)};
        Write(bytes, 2);
    }
}

CArchive& CArchive::operator<<(LPCTSTR text)
{
    CheckStoring();
    const CString units(text);
    const DWORD length = static_cast<DWORD>(units.GetLength());
    // This mirrors operator>>. A length of exactly 255 takes the WORD form, and 65535 takes the
    // DWORD form.
    if (length < 0xFF) {
        *this << static_cast<BYTE>(length);
    } else if (length < 0xFFFF) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<UINT>(length);
    }
    WriteString(units);
    return *this;
}

// ---- Ending -----------------------------------------------------------------------------------

void CArchive::Flush()
{
    if (!m_pFile) return;
    if (m_bLoading) {
        // Give back what was read ahead, so that the file stands where the caller is.
        const size_t unread = m_nEnd - m_nStart;
        m_nStart = m_nEnd = 0;
        // The file is moved back by the unread count, so the next direct read of the CFile
        // continues where the archive's caller stopped.
        if (unread > 0) m_pFile->Seek(-static_cast<LONG>(unread), CFile::current);
        return;
    }
    const size_t held = m_nEnd;
    // Emptied before writing: after a failure the same bytes must not be written twice.
    m_nEnd = 0;
    if (held > 0) m_pFile->Write(m_buffer.data(), static_cast<UINT>(held));
}

void CArchive::Close()
{
    if (!m_pFile) return;
    // If Flush throws, m_pFile stays set; the destructor then aborts.
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    // Detaches without writing: bytes still buffered by a storing archive are lost.
    m_pFile = nullptr;
    m_nStart = m_nEnd = 0;
}
