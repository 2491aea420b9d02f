// The shell's bitmap-file loader: a .bmp file, whatever its extension, as a DIB section.
#include <cstring>

#include "device_file.h"
#include "oz/gdi/imaging.h"
#include "pictures.h"

using namespace oz::gdi;

HBITMAP SHLoadDIBitmap(LPCWSTR path)
{
    HRESULT error = S_OK;
    std::optional<std::vector<uint8_t>> bytes = ReadDeviceFile(path, error);
    if (!bytes) return nullptr;
    BmpFile bmp;
    if (!ParseBmp(*bytes, bmp)) return nullptr;
    std::shared_ptr<Bitmap> section = MakeDibSection(bmp.layout);
    if (!section) return nullptr;
    // The file's rows have the section's stride and order: one copy.
    std::memcpy(section->Bits(), bytes->data() + bmp.pixelOffset, section->ByteSize());
    return AddHandleAs<HBITMAP>(section);
}
