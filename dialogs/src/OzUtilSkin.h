// Where the library's skin lives on the unit: the templates and pictures of its three dialogs.
#pragma once

#include "ozafx.h"

namespace ozutil {

inline constexpr const TCHAR* kSkinFolder = _T("\\NAND Flash\\skin\\OzUtil\\");

inline CString SkinPath(LPCTSTR name) { return CString(kSkinFolder) + name; }

}  // namespace ozutil
