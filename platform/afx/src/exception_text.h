// Writing an exception's text into a caller's buffer.
#pragma once

#include <algorithm>
#include <string_view>

#include "oz/base/types.h"

namespace oz::afx {

// Cuts the text to maxError - 1 characters and terminates it; FALSE when nothing fits.
BOOL CopyMessage(std::u16string_view text, LPTSTR error, UINT maxError);

}  // namespace oz::afx
