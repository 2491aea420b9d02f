// The names the folder browsers hide, upper-case: folders at any level, files anywhere. One list
// for every browser over the storage media. No window header.
#pragma once

#include <span>
#include <string_view>

#include "oz/base/types.h"

std::span<const LPCTSTR> ExcludedFolderList();
std::span<const LPCTSTR> ExcludedFileList();

// Whether a name is on a list, compared upper-cased.
bool IsExcludedName(std::span<const LPCTSTR> list, std::u16string_view name);
