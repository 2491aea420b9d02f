// The section as a .bmp file: a 14-byte file header, the 40-byte info header, the colour table,
// four filler bytes and the pixels.
#include <algorithm>
#include <new>
#include <vector>

#include "DibSection.h"

namespace {

constexpr WORD kBmpType = 0x4D42;  // "BM"

}  // namespace

BOOL CDibSection::Load(LPCTSTR path)
{
    // Until the new section is made, a failure leaves the one held untouched.
    if (path == nullptr) return FALSE;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return FALSE;
    try {
        const DWORD start = file.GetPosition();
        const DWORD length = file.GetLength();

        BITMAPFILEHEADER fileHeader{};
        if (file.Read(&fileHeader, sizeof fileHeader) != sizeof fileHeader || fileHeader.bfType != kBmpType)
            return FALSE;
        BitmapInfo info{};
        if (file.Read(&info.header, sizeof info.header) != sizeof info.header ||
            info.header.biSize != sizeof(BITMAPINFOHEADER))
            return FALSE;
        if (const int table = ColorsForBitCount(info.header.biBitCount); table > 0) {
            // A file may carry fewer entries than the depth allows; it says so in colours-used.
            const UINT used = info.header.biClrUsed;
            const UINT entries = used != 0 && used < static_cast<UINT>(table) ? used : static_cast<UINT>(table);
            const UINT bytes = entries * sizeof(RGBQUAD);
            if (file.Read(info.colours, bytes) != bytes) return FALSE;
        }

        // Size fields that point outside the file are refused before anything is allocated.
        if (fileHeader.bfSize <= fileHeader.bfOffBits) return FALSE;
        const DWORD size = fileHeader.bfSize - fileHeader.bfOffBits;
        if (start > length || fileHeader.bfOffBits > length - start || size > length - start - fileHeader.bfOffBits)
            return FALSE;
        std::vector<BYTE> pixels;
        try {
            pixels.resize(size);
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
        file.Seek(static_cast<LONG>(start + fileHeader.bfOffBits), CFile::begin);
        if (file.Read(pixels.data(), size) != size) return FALSE;

        info.header.biSizeImage = size;
        return SetBitmapBits(reinterpret_cast<const BITMAPINFO*>(&info), pixels.data());
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
}

BOOL CDibSection::Save(LPCTSTR path)
{
    if (path == nullptr || *path == 0) return FALSE;
    // Creating the file empties it: without a section there is nothing to put in its place.
    if (m_hObject == nullptr) return FALSE;
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return FALSE;

    const BITMAPINFOHEADER& h = m_BitmapInfo.header;
    const DWORD sectionBytes = SectionBytes();
    // A header may leave the image size 0 (allowed without compression): the rows are all there.
    const DWORD imageSize = h.biSizeImage != 0 ? h.biSizeImage : sectionBytes;
    const DWORD tableBytes = static_cast<DWORD>(m_nColors) * sizeof(RGBQUAD);
    const DWORD offset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) + tableBytes;

    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = kBmpType;
    fileHeader.bfSize = offset + imageSize;
    fileHeader.bfOffBits = offset;
    file.Write(&fileHeader, sizeof fileHeader);
    file.Write(&h, sizeof h);
    file.Write(m_BitmapInfo.colours, tableBytes);
    const DWORD filler = 0;
    file.Write(&filler, sizeof filler);

    const DWORD fromSection = std::min(imageSize, sectionBytes);
    file.Write(m_pBits, fromSection);
    if (imageSize > fromSection) {
        const std::vector<BYTE> zeros(imageSize - fromSection, 0);
        file.Write(zeros.data(), static_cast<UINT>(zeros.size()));
    }
    file.Close();
    return TRUE;
}
