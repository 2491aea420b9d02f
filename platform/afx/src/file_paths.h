// The device's path rules as the file classes need them.
#pragma once

#include "oz/afx/string.h"

namespace oz::afx {

// The device has no current folder: a path without a leading "\" is read from the root, and its
// full form gets the "\". Device names ("TBT0:") and empty names stay as they are.
CString FullDevicePath(LPCTSTR path);
// The text after the last "\" (all of it when there is none).
CString NamePart(const CString& path);

}  // namespace oz::afx
