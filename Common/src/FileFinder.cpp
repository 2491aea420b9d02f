// CFileFinder: a folder's entries with a look-ahead of one.
#include "FileFinder.h"

#include <cstring>
#include <utility>

namespace {

std::unique_ptr<WIN32_FIND_DATAW> ZeroedEntry()
{
    auto entry = std::make_unique<WIN32_FIND_DATAW>();
    std::memset(entry.get(), 0, sizeof(WIN32_FIND_DATAW));
    return entry;
}

}  // namespace

CFileFinder::CFileFinder() = default;

CFileFinder::~CFileFinder() { Close(); }

// Closes any earlier search, keeps the folder part of the pattern as the root and loads the first
// match into m_pNext; nothing is current until FindNextFile. "\\Docs\\*.txt" gives root "\\Docs",
// "*.txt" an empty root, and "\\*.*" gives "\\".
BOOL CFileFinder::FindFile(LPCTSTR pattern)
{
    Close();
    CString search(pattern);
    if (search.IsEmpty()) {
        m_strRoot = _T("\\");
        search = _T("\\*.*");
    } else {
        const int slash = search.ReverseFind(_T('\\'));
        if (slash < 0)
            m_strRoot.Empty();
        else if (slash == 0)
            m_strRoot = _T("\\");
        else
            m_strRoot = search.Left(slash);
    }
    // The entry buffers are kept from one search to the next.
    if (!m_pNext) m_pNext = ZeroedEntry();
    const HANDLE handle = ::FindFirstFileW(search, m_pNext.get());
    if (handle == INVALID_HANDLE_VALUE) return FALSE;
    m_hSearch = handle;
    m_bExhausted = false;
    return TRUE;
}

// Each call makes the looked-ahead entry current and fetches the one after it. FALSE means there
// is no further entry, yet the one just made current is valid: with a single match, FindFile
// returns TRUE and the first FindNextFile makes it current and returns FALSE.
BOOL CFileFinder::FindNextFile()
{
    if (!m_hSearch || m_bExhausted) return FALSE;
    if (!m_pCurrent) m_pCurrent = ZeroedEntry();
    std::swap(m_pCurrent, m_pNext);
    // Once the entries have run out the next entry holds nothing new: a further call must not
    // make a stale entry current again.
    if (!::FindNextFileW(m_hSearch, m_pNext.get())) {
        m_bExhausted = true;
        return FALSE;
    }
    return TRUE;
}

// The current entry is kept after closing, so the accessors still describe it.
void CFileFinder::Close()
{
    if (m_hSearch) ::FindClose(m_hSearch);
    m_hSearch = nullptr;
    m_bExhausted = false;
}

BOOL CFileFinder::MatchesMask(DWORD mask) const { return m_pCurrent && (m_pCurrent->dwFileAttributes & mask) != 0; }

BOOL CFileFinder::IsDots() const
{
    if (!IsDirectory()) return FALSE;
    const CString name(m_pCurrent->cFileName);
    return name == _T(".") || name == _T("..");
}

BOOL CFileFinder::IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }

// An exact match, unlike MatchesMask: a file that is both hidden and read-only answers FALSE to
// IsHidden and to IsReadOnly.
BOOL CFileFinder::AttributesEqual(DWORD attributes) const
{
    return m_pCurrent && m_pCurrent->dwFileAttributes == attributes;
}

BOOL CFileFinder::IsArchived() const { return AttributesEqual(FILE_ATTRIBUTE_ARCHIVE); }
BOOL CFileFinder::IsCompressed() const { return AttributesEqual(FILE_ATTRIBUTE_COMPRESSED); }
BOOL CFileFinder::IsHidden() const { return AttributesEqual(FILE_ATTRIBUTE_HIDDEN); }
BOOL CFileFinder::IsNormal() const { return AttributesEqual(FILE_ATTRIBUTE_NORMAL); }
BOOL CFileFinder::IsReadOnly() const { return AttributesEqual(FILE_ATTRIBUTE_READONLY); }
BOOL CFileFinder::IsSystem() const { return AttributesEqual(FILE_ATTRIBUTE_SYSTEM); }
BOOL CFileFinder::IsTemporary() const { return AttributesEqual(FILE_ATTRIBUTE_TEMPORARY); }

CString CFileFinder::GetRoot() const { return m_strRoot; }

CString CFileFinder::GetFileName() const
{
    if (!m_pCurrent) return CString();
    // The kernel terminates the name; the bound keeps a damaged entry from reading past it.
    int length = 0;
    while (length < MAX_PATH && m_pCurrent->cFileName[length] != 0) ++length;
    return CString(m_pCurrent->cFileName, length);
}

CString CFileFinder::GetFilePath() const
{
    CString path = m_strRoot;
    // A root without a trailing backslash gets one, so an empty root gives "\\" followed by the
    // name.
    if (path.IsEmpty() || path[path.GetLength() - 1] != _T('\\')) path += _T('\\');
    return path + GetFileName();
}

// The text after the last dot, upper-cased and without the dot: "a.tar.gz" gives "GZ", and a name
// with no dot gives an empty string.
CString CFileFinder::GetFileExt() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind(_T('.'));
    if (dot < 0) return CString();
    CString extension = name.Mid(dot + 1);
    extension.MakeUpper();
    return extension;
}

// Only the low 32 bits of the size.
DWORD CFileFinder::GetLength() const { return m_pCurrent ? m_pCurrent->nFileSizeLow : 0; }

BOOL CFileFinder::GetLastWriteTime(FILETIME* time) const
{
    if (!m_pCurrent || !time) return FALSE;
    *time = m_pCurrent->ftLastWriteTime;
    return TRUE;
}

BOOL CFileFinder::GetCreationTime(FILETIME* time) const
{
    if (!m_pCurrent || !time) return FALSE;
    *time = m_pCurrent->ftCreationTime;
    return TRUE;
}

BOOL CFileFinder::GetLastAccessTime(FILETIME* time) const
{
    if (!m_pCurrent || !time) return FALSE;
    *time = m_pCurrent->ftLastAccessTime;
    return TRUE;
}
