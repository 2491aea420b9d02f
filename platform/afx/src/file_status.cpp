// The status of a file: times, size, attributes and full name.
#include "file_paths.h"
#include "oz/afx/file.h"
#include "oz/base/wstring.h"
#include "oz/kernel/files.h"

namespace {

// A time the file system does not keep reads as the zero moment.
CTime TimeOf(const FILETIME& time)
{
    if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0) return CTime();
    return CTime(time);
}

// The framework's attribute byte: the low bits of the kernel's word, "normal" being no bit.
BYTE AttributeOf(DWORD attributes)
{
    // FILE_ATTRIBUTE_NORMAL is cleared and only the low 8 bits are kept, so a plain file reads as
    // 0.
    return static_cast<BYTE>(attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL) & 0xFF);
}

void SetFullName(CFileStatus& status, const CString& path)
{
    // Paths longer than the buffer are cut to MAX_PATH - 1 characters, so the terminator always
    // fits.
    const int n = path.GetLength() < MAX_PATH ? path.GetLength() : MAX_PATH - 1;
    for (int i = 0; i < n; ++i) status.m_szFullName[i] = path[i];
    status.m_szFullName[n] = 0;
}

}  // namespace

BOOL CFile::GetStatus(CFileStatus& status) const
{
    FILETIME created{}, accessed{}, written{};
    // Failures return FALSE instead of throwing, and status is written only after both reads
    // succeed.
    if (!::GetFileTime(m_hFile, &created, &accessed, &written)) return FALSE;
    DWORD high = 0;
    SetLastError(ERROR_SUCCESS);
    const DWORD low = ::GetFileSize(m_hFile, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return FALSE;
    status.m_ctime = TimeOf(created);
    status.m_atime = TimeOf(accessed);
    status.m_mtime = TimeOf(written);
    // Only the low 32 bits of the size are kept.
    status.m_size = static_cast<LONG>(low);
    // Attributes come from the stored path; with no name or a failed lookup the byte is 0.
    const DWORD attributes = m_strFileName.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(m_strFileName);
    status.m_attribute = attributes == INVALID_FILE_ATTRIBUTES ? 0 : AttributeOf(attributes);
    status.m_padding = 0;
    SetFullName(status, m_strFileName);
    return TRUE;
}

BOOL CFile::GetStatus(LPCTSTR fileName, CFileStatus& status)
{
    const CString path = oz::afx::FullDevicePath(fileName);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // An empty name fails before any kernel call; the full path is what m_szFullName receives.
    if (path.IsEmpty() || !::GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return FALSE;
    status.m_ctime = TimeOf(data.ftCreationTime);
    status.m_atime = TimeOf(data.ftLastAccessTime);
    status.m_mtime = TimeOf(data.ftLastWriteTime);
    status.m_size = static_cast<LONG>(data.nFileSizeLow);
    status.m_attribute = AttributeOf(data.dwFileAttributes);
    status.m_padding = 0;
    SetFullName(status, path);
    return TRUE;
}
