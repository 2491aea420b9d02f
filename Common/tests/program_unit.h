// What the tests of Common that open a program's windows on a private unit share.
#pragma once

#include <cstdint>
#include <filesystem>

#include "common.h"
#include "ozcom.h"

// The pixel as the display keeps it.
inline uint16_t To565(COLORREF colour)
{
    return static_cast<uint16_t>(((GetRValue(colour) >> 3) << 11) | ((GetGValue(colour) >> 2) << 5) |
                                 (GetBValue(colour) >> 3));
}

// As every program finds the unit at its start: the skins and click sounds under "\NAND Flash",
// and the skin's picture decoder a registered class of this thread's object runtime.
inline HRESULT PrepareProgramUnit(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    const fs::path flash = root / "NAND Flash";
    fs::create_directories(flash / "skin");
    fs::copy(OZ_SKINS_DIR, flash / "skin", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories(flash / "Sound");
    fs::copy(OZ_SOUNDS_DIR, flash / "Sound", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}
