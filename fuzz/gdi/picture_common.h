// What the picture targets share: a picture is read, decoded when small enough to keep the
// fuzzer fast, and drawn scaled into a small canvas.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/codecs.h"
#include "ozgdi.h"

namespace gdi_fuzz {

// Pictures above this many pixels are only read up to their header.
constexpr long long kDecodeLimit = 1 << 20;

inline void ReadAndDraw(std::span<const uint8_t> data)
{
    oz::gdi::ImageHeader header;
    if (!oz::gdi::ReadImageHeader(data, header)) return;
    if (static_cast<long long>(header.width) * header.height > kDecodeLimit) return;
    oz::gdi::Decoded decoded;
    if (!oz::gdi::DecodeImage(data, header, decoded)) return;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 16, 12);
    HGDIOBJ old = SelectObject(dc, bitmap);
    oz::gdi::StretchToDc(dc, RECT{-3, 2, 17, 11}, decoded.View(),
                         decoded.alpha ? oz::gdi::BlitMode::Alpha : oz::gdi::BlitMode::Copy);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace gdi_fuzz
