// CImageLoader: the picture object every program draws its pictures with. One loader holds at
// most one picture; every operation but the file size goes to its CImageLoaderImpl.
//
//     CImageLoader picture;
//     picture.Init(m_hWnd);                      // COM initialised on this thread
//     if (picture.LoadFile(_T("\\NAND Flash\\skin\\OzAudio\\img\\audio_N_bg.jpg")))
//         picture.Draw(dc, 0, 0);
//
// Failures are results (FALSE, or nothing drawn); no exception leaves the class.
#pragma once

#include <memory>

#include "ImageLoaderImpl.h"

class CImageLoader {
public:
    CImageLoader();
    virtual ~CImageLoader();
    CImageLoader(const CImageLoader&) = delete;
    CImageLoader& operator=(const CImageLoader&) = delete;

    BOOL Init(HWND owner);
    void Free();
    int Release();

    // A file that cannot be opened leaves the previous picture in place.
    BOOL LoadFile(LPCTSTR path);
    // The flag has no effect.
    BOOL LoadFileScaled(LPCTSTR path, int width, int height, BYTE flag);
    BOOL LoadStream(CFile* file, BOOL isJpeg);
    BOOL IsLoaded();
    // The picture as callers know it: for a JPEG, the file's own size and 24-bit RGB.
    ImageInfo* GetImageInfo();
    // The length of the file last opened by a load, in KB (truncated).
    UINT GetFileSizeKB();
    int GetBitsPerPixel();

    void Draw(HDC dc, int x, int y);
    void DrawScaled(HDC dc, int x, int y, int width, int height);
    void DrawTransparent(HDC dc, int x, int y);
    void StretchDrawTransparent(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                                int srcHeight);
    void StretchDraw(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight);

    void SetViewport(int* offsetX, int* offsetY, int* width, int* height, int viewWidth, int viewHeight);
    void SetViewport(int* offsetX, int* offsetY, int* width, int* height);
    void DrawViewport(HDC dc);
    void SetViewportAndDraw(HDC dc, int unused1, int unused2, int width, int height, int unused3, int offsetX,
                            int offsetY, int mode);
    BOOL Pan(HDC dc, int offsetX, int offsetY);
    void Rotate90(HDC dc, int unused1, int unused2, int unused3);
    void Rotate90(HDC dc);

    BOOL SaveBmp(LPCTSTR path, int width, int height, int bytesPerPixel);

private:
    UINT m_nFileSizeKB = 0;
    std::unique_ptr<CImageLoaderImpl> m_pImpl;
};
