// Class and interface ids written the way the device's headers spell them.
#pragma once

#include "oz/base/types.h"

// OZ_DEFINE_GUID(IID_IImage, 0x327ABDA9, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E,
//                0xF3, 0x2E) is {327ABDA9-072B-11D3-9D7B-0000F81EF32E}. The id is a constant
// visible in every translation unit that includes the header; no INITGUID dance is needed.
#define OZ_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

#ifndef DEFINE_GUID
#define DEFINE_GUID OZ_DEFINE_GUID
#endif
