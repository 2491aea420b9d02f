// Taking paths apart, replacing text, making folders and moving a file by copying it.
#include <vector>

#include "FileFinder.h"

namespace {

constexpr UINT kCopyBlock = 1024;
constexpr UINT kLongestMessage = 1024;

// One message shared by every caller, replaced only when a move fails.
CString& LastFileError()
{
    static CString message;
    return message;
}

}  // namespace

BOOL SplitPath(const CString& path, CString& folder, CString& title, CString& extension)
{
    folder.Empty();
    title.Empty();
    extension.Empty();
    if (path.IsEmpty()) return FALSE;
    const int slash = path.ReverseFind(_T('\\'));
    // folder keeps the last backslash and title keeps the extension; with no backslash, folder is
    // empty and title is the whole path.
    folder = path.Left(slash + 1);
    title = path.Mid(slash + 1);
    const int dot = path.Find(_T('.'));
    // The extension starts at the first dot anywhere in the path, dot included.
    if (dot >= 0) extension = path.Mid(dot);
    return TRUE;
}

void ReplaceAll(CString& text, const CString& from, const CString& to) { text.Replace(from, to); }

// Creates each folder of the path from the outside in; the part after the last backslash counts as
// a file and is not made. "\\a\\b\\c.txt" collects "\\a\\b" then "\\a", and "\\a" is created
// first. Failures, such as a folder that exists, are ignored.
void CreateFolderPath(const CString& path)
{
    std::vector<CString> folders;
    CString rest = path;
    for (;;) {
        CString folder, title, extension;
        SplitPath(rest, folder, title, extension);
        if (folder.IsEmpty()) break;
        rest = folder.Left(folder.GetLength() - 1);
        // "\" alone names the root, which exists.
        if (!rest.IsEmpty()) folders.push_back(rest);
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) ::CreateDirectoryW(*it, nullptr);
}

BOOL MoveFileByCopy(const CString& source, const CString& destination)
{
    ::SetFileAttributesW(destination, FILE_ATTRIBUTE_NORMAL);
    try {
        {
            CFile in(source, CFile::modeRead);
            CFile out(destination, CFile::modeCreate | CFile::modeWrite);
            BYTE block[kCopyBlock];
            for (;;) {
                const UINT n = in.Read(block, kCopyBlock);
                out.Write(block, n);
                // A short read marks the end of the source; a read of 0 writes nothing.
                if (n < kCopyBlock) break;
            }
            out.Close();
            in.Close();
        }
        // The source is removed only after both files are closed and the copy finished without an
        // exception.
        CFile::Remove(source);
    } catch (CFileException* e) {
        TCHAR text[kLongestMessage + 1] = {};
        e->GetErrorMessage(text, kLongestMessage + 1);
        e->Delete();
        // Only CFileException is caught here; the message stays readable through FileErrorMessage
        // until the next failure.
        LastFileError() = text;
        return FALSE;
    }
    return TRUE;
}

const CString& FileErrorMessage() { return LastFileError(); }
