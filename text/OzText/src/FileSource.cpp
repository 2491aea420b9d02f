/*
 * Presents a file as a byte source for the text engine. The constructor opens the file for
 * reading, shared for reading and writing, and takes its size once. Read seeks to an absolute
 * offset and fills a span, and reports any failure as nullopt.
 */
#include "FileSource.h"

CFileSource::CFileSource(LPCTSTR path)
{
    m_hFile = ::CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE) return;
    DWORD high = 0;
    const DWORD low = ::GetFileSize(m_hFile, &high);
    // For example, high 1 and low 5 give 4294967301.
    m_nSize = (uint64_t{high} << 32) | low;
}

CFileSource::~CFileSource()
{
    if (IsOpen()) ::CloseHandle(m_hFile);
}

std::optional<size_t> CFileSource::Read(uint64_t offset, std::span<uint8_t> out)
{
    if (!IsOpen()) return std::nullopt;
    LONG high = static_cast<LONG>(offset >> 32);
    ::SetLastError(NO_ERROR);
    // INVALID_SET_FILE_POINTER is also a valid low half, so a failure is only reported when the
    // last error is not NO_ERROR.
    if (::SetFilePointer(m_hFile, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER &&
        ::GetLastError() != NO_ERROR)
        return std::nullopt;
    size_t total = 0;
    while (total < out.size()) {
        DWORD got = 0;
        // Chunks of at most 1 GiB keep each request inside a DWORD.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(out.size() - total, 1u << 30));
        if (!::ReadFile(m_hFile, out.data() + total, want, &got, nullptr)) return std::nullopt;
        // Zero bytes read means end of file. The short count is returned, not an error.
        if (got == 0) break;
        total += got;
    }
    return total;
}
