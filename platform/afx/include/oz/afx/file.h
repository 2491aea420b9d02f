// CFile: a binary file of the unit, over the kernel's files (device paths, the device's share
// modes). Failures raise CFileException, except Open, which reports through its result and the
// exception object it is given.
//
// Open modes: one of modeRead, modeWrite, modeReadWrite; one of shareCompat (the same as
// shareExclusive), shareExclusive, shareDenyWrite, shareDenyRead, shareDenyNone; modeCreate
// makes the file and empties an existing one unless modeNoTruncate is given too; without
// modeCreate the file must exist. typeText, typeBinary and modeNoInherit are accepted and have no
// effect: every file is binary.
//
// A CFile closes its file when it is destroyed (a file given to it as a handle stays open), and
// never raises from its destructor.
#pragma once

#include "oz/afx/object.h"
#include "oz/afx/string.h"
#include "oz/afx/times.h"
#include "oz/base/types.h"

class CFileException;

struct CFileStatus {
    CTime m_ctime;     // creation
    CTime m_mtime;     // last write
    CTime m_atime;     // last access
    LONG m_size;       // bytes
    BYTE m_attribute;  // CFile::Attribute bits
    BYTE m_padding;
    TCHAR m_szFullName[MAX_PATH];  // the full device path
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)

public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    // The framework's name "system" shadows the C library's system(); it is kept for the programs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
    enum Attribute : BYTE {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
#pragma GCC diagnostic pop
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    static const HANDLE hFileNull;

    CFile();
    // Takes over an open kernel handle without owning it.
    explicit CFile(HANDLE file);
    // Opens at once; raises CFileException when the file cannot be opened.
    CFile(LPCTSTR fileName, UINT openFlags);
    ~CFile() override;

    // FALSE on failure, with the cause, the kernel error and the file name in *error when given.
    // An open file is closed first.
    virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);

    virtual UINT Read(void* buffer, UINT count);
    // Writes all of it or raises.
    virtual void Write(const void* buffer, UINT count);
    // Returns the new position.
    virtual LONG Seek(LONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    DWORD SeekToEnd() { return static_cast<DWORD>(Seek(0, end)); }
    virtual DWORD GetLength() const;
    // Cuts or extends the file (with zeros); the position moves to the new end.
    virtual void SetLength(DWORD newLength);
    virtual DWORD GetPosition() const;
    virtual void Flush();
    // Raises when the kernel reports a failure; the object is closed either way.
    virtual void Close();
    // Closes and ignores every failure.
    virtual void Abort();

    CString GetFileName() const;
    CString GetFilePath() const;
    void SetFilePath(LPCTSTR newName);

    BOOL GetStatus(CFileStatus& status) const;
    static BOOL GetStatus(LPCTSTR fileName, CFileStatus& status);
    static void Remove(LPCTSTR fileName);
    static void Rename(LPCTSTR oldName, LPCTSTR newName);

    operator HANDLE() const { return m_hFile; }  // NOLINT: implicit, as in the framework

    HANDLE m_hFile;

protected:
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};
