// File and archive exceptions: causes from kernel errors, and their texts.
#include <string>

#include "exception_text.h"
#include "oz/afx/exceptions.h"
#include "oz/kernel/files.h"

IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

#ifndef ERROR_LOCK_VIOLATION
// Fallback values, used when the kernel headers lack these codes.
#define ERROR_LOCK_VIOLATION 33L
#endif
#ifndef ERROR_HANDLE_DISK_FULL
#define ERROR_HANDLE_DISK_FULL 39L
#endif
#ifndef ERROR_SEEK
#define ERROR_SEEK 25L
#endif

// The name a text speaks of; a file without a name is still named.
std::u16string Subject(const CString& fileName)
{
    return fileName.IsEmpty() ? std::u16string(u"an unnamed file") : std::u16string(fileName.GetString());
}

// Gives one sentence per cause, each naming the file; generic and any unknown cause take the
// default text.
std::u16string FileText(int cause, const CString& fileName)
{
    const std::u16string name = Subject(fileName);
    switch (cause) {
    case CFileException::none: return u"No error occurred.";
    case CFileException::fileNotFound: return name + u" could not be found.";
    case CFileException::badPath: return u"The path of " + name + u" is not valid.";
    case CFileException::tooManyOpenFiles: return name + u" could not be opened: too many files are open.";
    case CFileException::accessDenied: return u"Access to " + name + u" was refused.";
    case CFileException::invalidFile: return u"The handle used for " + name + u" is not valid.";
    case CFileException::removeCurrentDir: return name + u" could not be removed.";
    case CFileException::directoryFull: return name + u" could not be made: the folder is full.";
    case CFileException::badSeek: return u"Could not move to that position in " + name + u".";
    case CFileException::hardIO: return u"The device failed while " + name + u" was in use.";
    case CFileException::sharingViolation: return name + u" is in use by another handle.";
    case CFileException::lockViolation: return u"A locked region of " + name + u" was in the way.";
    case CFileException::diskFull: return u"The medium of " + name + u" is full.";
    case CFileException::endOfFile: return u"A read went past the end of " + name + u".";
    default: return u"An unexpected error occurred with " + name + u".";
    }
}

// Does the same for archive causes, worded around the archive of the file.
std::u16string ArchiveText(int cause, const CString& fileName)
{
    const std::u16string name = Subject(fileName);
    switch (cause) {
    case CArchiveException::none: return u"No error occurred.";
    case CArchiveException::readOnly: return u"The archive of " + name + u" only loads; nothing can be stored.";
    case CArchiveException::endOfFile: return u"The data of " + name + u" ended too soon.";
    case CArchiveException::writeOnly: return u"The archive of " + name + u" only stores; nothing can be loaded.";
    case CArchiveException::badIndex: return u"The data of " + name + u" has a bad index.";
    case CArchiveException::badClass: return u"The data of " + name + u" names an unexpected class.";
    case CArchiveException::badSchema: return u"The data of " + name + u" has an unknown version.";
    default: return u"An unexpected error occurred with the archive of " + name + u".";
    }
}

}  // namespace

CFileException::CFileException(int cause, LONG osError, LPCTSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
{}

BOOL CFileException::GetErrorMessage(LPTSTR error, UINT maxError, UINT* helpContext) const
{
    if (helpContext) *helpContext = 0;
    // The text is built on each call and cut to the caller's buffer by CopyMessage; the help
    // context is always 0.
    return oz::afx::CopyMessage(FileText(m_cause, m_strFileName), error, maxError);
}

int CFileException::OsErrorToException(LONG osError)
{
    // Several codes share a cause: a path or name error is badPath, and write protection or an
    // existing file both count as accessDenied. ERROR_SUCCESS gives none, and any code not listed
    // gives generic.
    switch (osError) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK: return badSeek;
    case ERROR_NOT_READY:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return generic;
    }
}

void CFileException::ThrowOsError(LONG osError, LPCTSTR fileName)
{
    // A failure that left no error code is still a failure.
    const int cause = osError == ERROR_SUCCESS ? static_cast<int>(generic) : OsErrorToException(osError);
    // The exception is made with new and thrown by pointer, so the catcher frees it with Delete().
    // The OS code is kept as given, even when it is ERROR_SUCCESS.
    throw new CFileException(cause, osError, fileName);
}

CArchiveException::CArchiveException(int cause, LPCTSTR fileName) : m_cause(cause), m_strFileName(fileName) {}

BOOL CArchiveException::GetErrorMessage(LPTSTR error, UINT maxError, UINT* helpContext) const
{
    if (helpContext) *helpContext = 0;
    // Follows the file exception's rules for cutting the text and for the help context.
    return oz::afx::CopyMessage(ArchiveText(m_cause, m_strFileName), error, maxError);
}
