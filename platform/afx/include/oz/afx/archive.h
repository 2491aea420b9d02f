// CArchive: a buffered reader or writer over a CFile.
//
// The binary form is little-endian and our own, stable between builds:
//  - BYTE, char and bool take 1 byte; WORD and SHORT 2; int, UINT (LONG, DWORD) and float 4;
//    64-bit integers and double 8.
//  - A CString is its length in UTF-16 units, then the units: a length below 0xFF is one byte;
//    below 0xFFFF it is 0xFF and a WORD; otherwise 0xFF, 0xFFFF and a DWORD.
// A load past the end of the data raises CArchiveException (endOfFile); a store into a loading
// archive raises readOnly, a load from a storing one writeOnly; the file's own failures raise
// CFileException. Read returns fewer bytes at the end instead.
//
// Text lines (ReadString, WriteString) are UTF-16LE. ReadString ends a line at LF; a CR right
// before that LF is dropped, any other CR is text. A last line without LF is still read. A
// byte-order mark is not looked for: it is part of the first line. An odd byte at the very end
// cannot be a character and is ignored. WriteString writes the text alone, no line end.
//
// Closing a loading archive puts the file right after the last byte it handed out. An archive
// that is destroyed without Close closes itself (writing what it holds unless made with
// bNoFlushOnDelete); failures there are dropped, since a destructor cannot report them.
#pragma once

#include <vector>

#include "oz/afx/file.h"
#include "oz/afx/string.h"

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return m_bLoading; }
    BOOL IsStoring() const { return !m_bLoading; }
    CFile* GetFile() const { return m_pFile; }

    // Returns the bytes read: fewer than count only at the end of the data.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // FALSE, with an empty text, when the data had ended before this call.
    BOOL ReadString(CString& text);
    void WriteString(LPCTSTR text);

    void Flush();
    void Close();
    // Lets go of the file without writing what is held.
    void Abort();

    CArchive& operator<<(BYTE value);
    CArchive& operator<<(char value);
    CArchive& operator<<(bool value);
    CArchive& operator<<(WORD value);
    CArchive& operator<<(SHORT value);
    CArchive& operator<<(int value);
    CArchive& operator<<(UINT value);
    CArchive& operator<<(LONGLONG value);
    CArchive& operator<<(ULONGLONG value);
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);
    CArchive& operator<<(LPCTSTR text);
    CArchive& operator<<(const CString& text) { return *this << text.GetString(); }
    // A pointer would otherwise be stored as a bool.
    template <class T>
    CArchive& operator<<(const T* pointer) = delete;

    CArchive& operator>>(BYTE& value);
    CArchive& operator>>(char& value);
    CArchive& operator>>(bool& value);
    CArchive& operator>>(WORD& value);
    CArchive& operator>>(SHORT& value);
    CArchive& operator>>(int& value);
    CArchive& operator>>(UINT& value);
    CArchive& operator>>(LONGLONG& value);
    CArchive& operator>>(ULONGLONG& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);
    CArchive& operator>>(CString& text);

private:
    void CheckLoading();
    void CheckStoring();
    void ReadExact(void* buffer, UINT count);
    bool ReadUnit(char16_t& unit);
    [[noreturn]] void ThrowArchive(int cause) const;

    CFile* m_pFile;
    bool m_bLoading;
    bool m_bNoFlushOnDelete;
    std::vector<BYTE> m_buffer;
    size_t m_nStart = 0;  // loading: next byte to hand out
    size_t m_nEnd = 0;    // loading: end of the bytes read; storing: end of the bytes held
};
