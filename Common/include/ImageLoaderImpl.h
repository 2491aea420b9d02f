// CImageLoaderImpl: the picture loader's working half. It decodes a picture (JPEG files through
// the platform's JPEG decoder into an RGB565 buffer, every other format through the imaging
// codecs), holds it as an imaging image, draws it, turns it and writes it out as a .bmp file.
//
// Two sizes matter. The picture size (m_PictureInfo) is what callers are told; the image size
// (m_ImageInfo) is what is held. They differ for a JPEG decoded smaller than its file and for a
// load at a target size. A turn swaps both.
//
// Limits: JPEG files up to 2400 × 1800 pixels, decoded at most 1536 wide when wider than tall
// and at most 1152 high otherwise, with an even width; other pictures up to 800 × 600.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "ozafx.h"
#include "ozcom.h"
#include "ozgdi.h"

class CImageLoaderImpl {
public:
    CImageLoaderImpl();
    virtual ~CImageLoaderImpl();
    CImageLoaderImpl(const CImageLoaderImpl&) = delete;
    CImageLoaderImpl& operator=(const CImageLoaderImpl&) = delete;

    // The thread must have initialised COM. FALSE when the factory cannot be made.
    BOOL Init(HWND owner);
    void Free();
    // Free and drop the factory; a later load needs Init again. Always 0.
    int Release();

    // TRUE when the name ends in ".jpg", in any letter case.
    static BOOL IsJpegFile(LPCTSTR path);
    // Every load starts by freeing the held picture, so a failed one leaves the loader empty.
    BOOL LoadFile(LPCTSTR path);
    BOOL LoadFileScaled(LPCTSTR path, int width, int height);
    BOOL LoadStream(CFile* file, BOOL isJpeg);
    // A target width of 0 asks for the natural (reduced) size.
    BOOL LoadJpegFile(LPCTSTR path, int targetWidth, int targetHeight);
    BOOL LoadJpegStream(CFile* file, int targetWidth, int targetHeight);

    // None of these draws anything while no image is held.
    void Draw(HDC dc, int x, int y);
    void DrawScaled(HDC dc, int x, int y, int width, int height);
    // The transparent and stretched forms go through a bitmap of the picture size, so their
    // source coordinates are in picture-size units; magenta (0xFF00FF) is the transparent key.
    void DrawTransparent(HDC dc, int x, int y);
    void StretchDrawTransparent(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                                int srcHeight);
    void StretchDraw(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight);

    // The offset and size variables stay the caller's and must outlive every view operation.
    void SetViewport(int* offsetX, int* offsetY, int* width, int* height, int viewWidth, int viewHeight);
    // Binds the caller's variables and keeps the view size.
    void SetViewport(int* offsetX, int* offsetY, int* width, int* height);
    void DrawViewport(HDC dc);
    void SetViewportAndDraw(HDC dc, int unused1, int unused2, int width, int height, int unused3, int offsetX,
                            int offsetY, int mode);
    // TRUE when the offsets were taken. The picture may leave up to 5 pixels of margin on its
    // left and top, none on its right and bottom.
    BOOL Pan(HDC dc, int offsetX, int offsetY);
    void Rotate90(HDC dc, int unused1, int unused2, int unused3);

    // Into an existing file only: the file is never created.
    BOOL SaveBmp(LPCTSTR path, int width, int height, int bytesPerPixel);

    ImageInfo m_PictureInfo{};
    HWND m_hOwnerWnd = nullptr;
    oz::com::ComPtr<IImagingFactory> m_pFactory;
    oz::com::ComPtr<IImage> m_pImage;
    BYTE m_bLoaded = FALSE;
    int* m_pOffsetX = nullptr;
    int* m_pOffsetY = nullptr;
    int* m_pWidth = nullptr;
    int* m_pHeight = nullptr;
    int m_nViewWidth = 0;
    int m_nViewHeight = 0;
    int m_nLastPanX = 0;
    int m_nLastPanY = 0;
    // The JPEG road's RGB565 pixels, which the held image refers to: freed only after it.
    std::unique_ptr<BYTE[]> m_pPixels;
    ImageInfo m_ImageInfo{};
    int m_nDisplayWidth = 0;
    int m_nDisplayHeight = 0;
    int m_nBitCount = 0;

private:
    // The JPEG road from the complete file in memory; the file is let go once decoded.
    BOOL DecodeJpeg(std::vector<std::byte> file, int targetWidth, int targetHeight);
    // The codec road's last steps: both records read, the size limit, the image held.
    BOOL HoldCodecImage(oz::com::ComPtr<IImage> image);
};
