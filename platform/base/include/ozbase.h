// The base platform library: types, constants, UTF-16 text, code page 949 and formatting.
// This is the only header a caller includes.
#pragma once

#include "oz/base/codepage.h"
#include "oz/base/filetime.h"
#include "oz/base/format.h"
#include "oz/base/guid.h"
#include "oz/base/types.h"
#include "oz/base/utf.h"
#include "oz/base/wstring.h"
