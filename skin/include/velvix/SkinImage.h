// The picture decoder of the skin library, over the imaging codecs: one per process, made by
// CVelvix::LoadDIBitmap on its first call.
#pragma once

#include <memory>
#include <span>

#include "oz/gdi/imaging.h"
#include "ozafx.h"

class CSkinImage {
public:
    CSkinImage();
    ~CSkinImage();
    CSkinImage(const CSkinImage&) = delete;
    CSkinImage& operator=(const CSkinImage&) = delete;

    BOOL Init(int value);
    BOOL Load(LPCTSTR path);
    BOOL LoadThumbnail(LPCTSTR path, int width, int height);
    // The source picture's information (the thumbnail's is kept apart).
    const ImageInfo& GetImageInfo() const;
    // The bytes of the loaded picture's file; empty when nothing is loaded.
    std::span<const BYTE> GetFileBytes() const;
    HRESULT Draw(HDC dc, int x, int y, int width, int height);
    HRESULT DrawAt(HDC dc, int x, int y);
    BOOL IsLoaded() const;
    void FreeImage();
    int Release();

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
