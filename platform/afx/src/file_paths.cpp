/*
 * Turns names into the device's full paths and takes the name part off a path.
 */
#include "file_paths.h"

namespace oz::afx {

CString FullDevicePath(LPCTSTR path)
{
    CString full(path);
    if (full.IsEmpty() || full[0] == u'\\' || full[full.GetLength() - 1] == u':') return full;
    return u"\\" + full;
}

CString NamePart(const CString& path) { return path.Mid(path.ReverseFind(u'\\') + 1); }

}  // namespace oz::afx
