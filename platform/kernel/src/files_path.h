// The device path model (oz/unit/paths.h), with what the file functions add to it.
#pragma once

#include "oz/base/types.h"
#include "oz/unit/paths.h"

namespace oz::kernel::files {

using unit::files::FoldAscii;
using unit::files::FoldedNames;
using unit::files::IsBoardFolderName;
using unit::files::IsRefusedInName;
using unit::files::MapPath;
using unit::files::MappedPath;
using unit::files::SameNameIgnoringCase;

// The error for an operation on a path that must exist but does not.
inline DWORD MissingError(const MappedPath& mapped)
{
    return mapped.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

}  // namespace oz::kernel::files
