// CFile over the kernel's file handles.
#include "oz/afx/file.h"

#include "file_paths.h"
#include "oz/afx/exceptions.h"
#include "oz/kernel/files.h"
#include "oz/kernel/handles.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// The low two bits choose the access; modeRead and any other value open the file for reading only.
DWORD AccessOf(UINT flags)
{
    switch (flags & 0x3) {
    case CFile::modeWrite: return GENERIC_WRITE;
    case CFile::modeReadWrite: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
    }
}

// The share bits in mask 0x70 say what other handles may do; the two modes in the default case
// share nothing.
DWORD ShareOf(UINT flags)
{
    switch (flags & 0x70) {
    case CFile::shareDenyWrite: return FILE_SHARE_READ;
    case CFile::shareDenyRead: return FILE_SHARE_WRITE;
    case CFile::shareDenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: return 0;  // shareCompat and shareExclusive
    }
}

// Without modeCreate the file must already exist. With modeCreate, modeNoTruncate opens or creates
// the file and keeps its contents; otherwise an existing file is emptied.
DWORD DispositionOf(UINT flags)
{
    if (!(flags & CFile::modeCreate)) return OPEN_EXISTING;
    return (flags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
}

}  // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// A wrapped handle is not owned, so the destructor leaves it open.
CFile::CFile(HANDLE file) : m_hFile(file), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCTSTR fileName, UINT openFlags) : CFile()
{
    CFileException error;
    // Open fills the local exception, and its cause, error code and full path are thrown again as
    // a new heap exception.
    if (!Open(fileName, openFlags, &error)) AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    // Uses Abort, not Close, so the destructor never throws.
    if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error)
{
    // Any handle already held is closed first, whether or not the new open succeeds.
    if (m_hFile != hFileNull) Abort();
    const CString path = oz::afx::FullDevicePath(fileName);
    const HANDLE file = ::CreateFileW(path, AccessOf(openFlags), ShareOf(openFlags), nullptr, DispositionOf(openFlags),
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error) {
            const LONG osError = static_cast<LONG>(GetLastError());
            error->m_lOsError = osError;
            error->m_cause = CFileException::OsErrorToException(osError);
            // An open that failed never reports none, even if its error code maps to none.
            if (error->m_cause == CFileException::none) error->m_cause = CFileException::generic;
            error->m_strFileName = path;
        }
        return FALSE;
    }
    m_hFile = file;
    m_bCloseOnDelete = TRUE;
    // The stored name is the full device path, which later exceptions and GetStatus use.
    m_strFileName = path;
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (count == 0) return 0;
    DWORD read = 0;
    // A short read, or 0 at the end of the file, is returned as it is; only a failed call throws.
    if (!::ReadFile(m_hFile, buffer, count, &read, nullptr))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return read;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (count == 0) return;
    DWORD written = 0;
    if (!::WriteFile(m_hFile, buffer, count, &written, nullptr))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    // A write that succeeds but writes fewer bytes than asked is reported as a full disk.
    if (written != count) AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

LONG CFile::Seek(LONG offset, UINT from)
{
    // INVALID_SET_FILE_POINTER is also a real position, so only a changed last error marks a
    // failure. The result is the low 32 bits of the position.
    SetLastError(ERROR_SUCCESS);
    const DWORD position = ::SetFilePointer(m_hFile, offset, nullptr, from);
    if (position == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return static_cast<LONG>(position);
}

DWORD CFile::GetLength() const
{
    // Uses the same test as Seek, because the size value alone cannot show a failure.
    SetLastError(ERROR_SUCCESS);
    const DWORD size = ::GetFileSize(m_hFile, nullptr);
    if (size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return size;
}

void CFile::SetLength(DWORD newLength)
{
    // Moves the pointer to newLength and cuts or extends the file there; the pointer stays at
    // newLength afterwards.
    Seek(static_cast<LONG>(newLength), begin);
    if (!::SetEndOfFile(m_hFile)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

// Seek is not const; a zero move from the current position leaves the file as it was.
DWORD CFile::GetPosition() const { return static_cast<DWORD>(const_cast<CFile*>(this)->Seek(0, current)); }

void CFile::Flush()
{
    if (m_hFile == hFileNull) return;
    if (!::FlushFileBuffers(m_hFile)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Close()
{
    BOOL closed = TRUE;
    DWORD error = ERROR_SUCCESS;
    if (m_hFile != hFileNull) {
        closed = ::CloseHandle(m_hFile);
        if (!closed) error = GetLastError();
    }
    // The object is reset before any throw, so after a failed close it holds no handle either.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    // Copied because the member is emptied before the exception is built.
    const CString name = m_strFileName;
    m_strFileName.Empty();
    if (!closed) CFileException::ThrowOsError(static_cast<LONG>(error), name);
}

void CFile::Abort()
{
    // Close errors are ignored here, so Abort never throws.
    if (m_hFile != hFileNull) ::CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

CString CFile::GetFileName() const { return oz::afx::NamePart(m_strFileName); }

CString CFile::GetFilePath() const { return m_strFileName; }

void CFile::SetFilePath(LPCTSTR newName) { m_strFileName = newName; }

void CFile::Remove(LPCTSTR fileName)
{
    const CString path = oz::afx::FullDevicePath(fileName);
    if (!::DeleteFileW(path)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path);
}

void CFile::Rename(LPCTSTR oldName, LPCTSTR newName)
{
    const CString from = oz::afx::FullDevicePath(oldName);
    // A failed rename names only the old path in its exception.
    if (!::MoveFileW(from, oz::afx::FullDevicePath(newName)))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), from);
}
