// The common library's file finder and path and file helpers.
#pragma once

#include <memory>

#include "ozafx.h"

// Enumerates the entries of a folder that match a pattern ("\SDMMC Card\AUDIO\*.*"), one entry
// current at a time, with a look-ahead of one entry:
//
//     CFileFinder finder;
//     BOOL more = finder.FindFile(_T("\\SDMMC Card\\*.*"));
//     while (more) {
//         more = finder.FindNextFile();      // makes the next entry current
//         ... finder.GetFilePath() ...        // the last entry included
//     }
//
// The kernel never returns "." and "..", and finds the named entry itself for a pattern without
// wildcards.
class CFileFinder : public CWnd {
public:
    CFileFinder();
    ~CFileFinder() override;

    // The entry found last becomes current; TRUE when another entry follows it. FALSE when no
    // search is open, and from then on once the entries have run out (the current entry stays).
    virtual BOOL FindNextFile();
    // Starts a search (closing any open one). Without a pattern (null or empty) the root is
    // listed. FALSE, with no search open, when nothing matches. No entry is current yet.
    virtual BOOL FindFile(LPCTSTR pattern = nullptr);
    // TRUE when the current entry has any attribute bit of mask.
    virtual BOOL MatchesMask(DWORD mask) const;
    virtual BOOL IsDots() const;

    void Close();

    BOOL IsDirectory() const;
    // These compare the whole attribute word: an entry with 0x21 is neither archived nor
    // read-only for them.
    BOOL IsArchived() const;
    BOOL IsCompressed() const;
    BOOL IsHidden() const;
    BOOL IsNormal() const;
    BOOL IsReadOnly() const;
    BOOL IsSystem() const;
    BOOL IsTemporary() const;

    // The folder part of the last pattern: the text before its last "\" ("\" when that is its
    // first character, empty when it has none).
    CString GetRoot() const;
    CString GetFileName() const;
    // The root, a "\" unless the root ends with one, and the name.
    CString GetFilePath() const;
    // The text after the last "." of the name, in capitals; empty without a ".".
    CString GetFileExt() const;
    CString GetFileExtension() const { return GetFileExt(); }
    // The low 32 bits of the size.
    DWORD GetLength() const;
    // Copy the current entry's time (UTC); FALSE without an entry or without a place to put it.
    BOOL GetLastWriteTime(FILETIME* time) const;
    BOOL GetCreationTime(FILETIME* time) const;
    BOOL GetLastAccessTime(FILETIME* time) const;

private:
    BOOL AttributesEqual(DWORD attributes) const;

    CString m_strRoot;
    HANDLE m_hSearch = nullptr;
    bool m_bExhausted = false;
    std::unique_ptr<WIN32_FIND_DATAW> m_pCurrent;
    std::unique_ptr<WIN32_FIND_DATAW> m_pNext;
};

// ---- Paths ------------------------------------------------------------------------------------

// folder: up to and with the last "\" (empty when there is none); title: the name after it with
// its extension; extension: from the first "." of the whole path on, with the "." (empty when
// there is none). FALSE, with all three empty, for an empty path.
BOOL SplitPath(const CString& path, CString& folder, CString& title, CString& extension);
// Replaces every occurrence of from, left to right; replaced text is not scanned again.
void ReplaceAll(CString& text, const CString& from, const CString& to);
// Creates every folder named before the last "\" of path, outermost first; errors are ignored.
void CreateFolderPath(const CString& path);
// Copies source to destination in blocks of 1024 bytes, replacing it even when it is read-only,
// then deletes source. FALSE on a file error, whose text is kept in FileErrorMessage(); other
// exceptions pass to the caller.
BOOL MoveFileByCopy(const CString& source, const CString& destination);
// The text of the last file error that MoveFileByCopy met (at most 1024 characters).
const CString& FileErrorMessage();

// ---- Lines and whole files --------------------------------------------------------------------

// One line, byte by byte: a CR or a zero byte ends it, an LF is dropped, every other byte is one
// character. *end becomes TRUE when a read returns no byte.
CString ReadLine(CFile* file, BOOL* end = nullptr);
CString ReadLine(CFile& file, BOOL* end = nullptr);
// As ReadLine, the bytes taken as code page 949.
CString ReadLineMultiByte(CFile* file, BOOL* end = nullptr);
CString ReadLineMultiByte(CFile& file, BOOL* end = nullptr);
// The text as code page 949, then CR LF.
void WriteLine(CFile* file, const CString& text);
void WriteLine(CFile& file, const CString& text);
// The rest of the file, every byte one character.
CString ReadAll(CFile* file);
CString ReadAll(CFile& file);
// As ReadAll, stopping before the first byte of value 1.
CString ReadToMarker(CFile* file);
CString ReadToMarker(CFile& file);
