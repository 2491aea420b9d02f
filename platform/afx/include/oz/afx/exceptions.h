// The framework's exceptions. They are thrown as pointers to objects made with new and caught
// by pointer; the handler ends them with Delete():
//
//     try { file.Write(data, size); }
//     catch (CFileException* e) { e->Delete(); }
//
// Delete() frees only an exception that was made with new; one that lives on the stack or inside
// another object (the CFileException that CFile::Open fills) is left alone, so calling it there
// is harmless.
#pragma once

#include <cstddef>

#include "oz/afx/object.h"
#include "oz/afx/string.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)

public:
    explicit CException(BOOL autoDelete = TRUE);
    ~CException() override = default;

    void Delete();

    // Writes the text that describes the failure, cut to maxError - 1 characters and terminated.
    // FALSE (and nothing written) when there is no room or no text; helpContext gets 0.
    virtual BOOL GetErrorMessage(LPTSTR error, UINT maxError, UINT* helpContext = nullptr) const;

    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

protected:
    BOOL m_bAutoDelete;

private:
    bool m_bMadeWithNew = false;
};

// Memory for a growing buffer could not be had.
class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)

public:
    CMemoryException() = default;
    BOOL GetErrorMessage(LPTSTR error, UINT maxError, UINT* helpContext = nullptr) const override;
};

// An index or position outside a collection or string: a caller's mistake, reported instead of
// touching memory that is not there.
class CInvalidArgException : public CException {
    DECLARE_DYNAMIC(CInvalidArgException)

public:
    CInvalidArgException() = default;
    BOOL GetErrorMessage(LPTSTR error, UINT maxError, UINT* helpContext = nullptr) const override;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)

public:
    enum {
        none = 0,
        generic = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, LONG osError = -1, LPCTSTR fileName = nullptr);

    BOOL GetErrorMessage(LPTSTR error, UINT maxError, UINT* helpContext = nullptr) const override;

    // The cause that stands for a kernel error code (GetLastError).
    static int OsErrorToException(LONG osError);
    [[noreturn]] static void ThrowOsError(LONG osError, LPCTSTR fileName = nullptr);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)

public:
    enum {
        none = 0,
        generic = 1,
        readOnly = 2,   // a store into an archive that loads
        endOfFile = 3,  // a load past the end of the data
        writeOnly = 4,  // a load from an archive that stores
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };

    explicit CArchiveException(int cause = none, LPCTSTR fileName = nullptr);

    BOOL GetErrorMessage(LPTSTR error, UINT maxError, UINT* helpContext = nullptr) const override;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCTSTR fileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, LPCTSTR fileName = nullptr);
