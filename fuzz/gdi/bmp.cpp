// Fuzz target: .bmp files through the bitmap reader, as the imaging codecs decode them and as
// the bitmap-file loader turns them into DIB sections.
#include <cstring>

#include "picture_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    oz::gdi::BmpFile bmp;
    if (!oz::gdi::ParseBmp(bytes, bmp)) return 0;
    if (std::shared_ptr<oz::gdi::Bitmap> section = oz::gdi::MakeDibSection(bmp.layout)) {
        std::memcpy(section->Bits(), data + bmp.pixelOffset, section->ByteSize());
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP handle = oz::gdi::AddHandleAs<HBITMAP>(section);
        SelectObject(dc, handle);
        GetPixel(dc, 0, 0);
        GetPixel(dc, bmp.layout.width - 1, bmp.layout.height - 1);
        DeleteDC(dc);
        DeleteObject(handle);
    }
    gdi_fuzz::ReadAndDraw(bytes);
    return 0;
}
