// Fuzz target: region data blocks (".rgn" files) through ExtCreateRegion with the block's own
// length, then combined, moved and used as a clip region.
#include <cstring>
#include <vector>

#include "ozgdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The block in memory of exactly its length, as a program reads a file.
    std::vector<uint8_t> block(data, data + size);
    HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(size), reinterpret_cast<const RGNDATA*>(block.data()));
    if (region == nullptr) return 0;
    RECT box;
    GetRgnBox(region, &box);
    PtInRegion(region, box.left, box.top);
    HRGN other = CreateRectRgn(box.left / 2, box.top / 2, box.right / 2 + 7, box.bottom / 2 + 5);
    for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}) CombineRgn(other, region, other, mode);
    OffsetRgn(other, box.right, -box.bottom);

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 24, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SelectClipRgn(dc, region);
    const RECT all{-5, -5, 30, 30};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectClipRgn(dc, other);
    GetClipBox(dc, &box);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteObject(other);
    DeleteObject(region);
    return 0;
}
