// The loader's front: the file size, and everything else handed to the implementation.
#include "ImageLoader.h"

namespace {

// The length of an existing file, opened for reading with every kind of sharing allowed.
bool FileLength(LPCTSTR path, DWORD& length)
{
    if (path == nullptr) return false;
    // Reading and writing are both shared, so a file another program holds open for writing can
    // still be sized.
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Only the low 32 bits; a failed query returns INVALID_FILE_SIZE, which is refused.
    length = GetFileSize(file, nullptr);
    CloseHandle(file);
    return length != INVALID_FILE_SIZE;
}

}  // namespace

// The implementation object is made here, and every load and draw call forwards to it.
CImageLoader::CImageLoader() : m_pImpl(std::make_unique<CImageLoaderImpl>()) {}

CImageLoader::~CImageLoader() = default;

BOOL CImageLoader::Init(HWND owner) { return m_pImpl->Init(owner); }

void CImageLoader::Free() { m_pImpl->Free(); }

int CImageLoader::Release() { return m_pImpl->Release(); }

BOOL CImageLoader::LoadFile(LPCTSTR path)
{
    DWORD length = 0;
    if (!FileLength(path, length)) return FALSE;
    // The size is stored before the load runs, so it stays set even when the load fails; 1500
    // bytes gives 1 KB.
    m_nFileSizeKB = length / 1024;
    return m_pImpl->LoadFile(path);
}

// The flag is accepted and not used.
BOOL CImageLoader::LoadFileScaled(LPCTSTR path, int width, int height, BYTE /*flag*/)
{
    DWORD length = 0;
    if (!FileLength(path, length)) return FALSE;
    m_nFileSizeKB = length / 1024;
    return m_pImpl->LoadFileScaled(path, width, height);
}

BOOL CImageLoader::LoadStream(CFile* file, BOOL isJpeg)
{
    if (file == nullptr) return FALSE;
    // GetLength may throw a CException; it is caught so the caller only sees FALSE.
    try {
        m_nFileSizeKB = file->GetLength() / 1024;
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    return m_pImpl->LoadStream(file, isJpeg);
}

BOOL CImageLoader::IsLoaded() { return m_pImpl->m_bLoaded ? TRUE : FALSE; }

// Points into the implementation, so it stays valid only as long as this loader.
ImageInfo* CImageLoader::GetImageInfo() { return &m_pImpl->m_PictureInfo; }

UINT CImageLoader::GetFileSizeKB() { return m_nFileSizeKB; }

int CImageLoader::GetBitsPerPixel() { return m_pImpl->m_nBitCount; }

void CImageLoader::Draw(HDC dc, int x, int y) { m_pImpl->Draw(dc, x, y); }

void CImageLoader::DrawScaled(HDC dc, int x, int y, int width, int height)
{
    m_pImpl->DrawScaled(dc, x, y, width, height);
}

void CImageLoader::DrawTransparent(HDC dc, int x, int y) { m_pImpl->DrawTransparent(dc, x, y); }

void CImageLoader::StretchDrawTransparent(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                                          int srcHeight)
{
    m_pImpl->StretchDrawTransparent(dc, x, y, width, height, srcX, srcY, srcWidth, srcHeight);
}

void CImageLoader::StretchDraw(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                               int srcHeight)
{
    m_pImpl->StretchDraw(dc, x, y, width, height, srcX, srcY, srcWidth, srcHeight);
}

void CImageLoader::SetViewport(int* offsetX, int* offsetY, int* width, int* height, int viewWidth, int viewHeight)
{
    m_pImpl->SetViewport(offsetX, offsetY, width, height, viewWidth, viewHeight);
}

void CImageLoader::SetViewport(int* offsetX, int* offsetY, int* width, int* height)
{
    m_pImpl->SetViewport(offsetX, offsetY, width, height);
}

void CImageLoader::DrawViewport(HDC dc) { m_pImpl->DrawViewport(dc); }

void CImageLoader::SetViewportAndDraw(HDC dc, int unused1, int unused2, int width, int height, int unused3, int offsetX,
                                      int offsetY, int mode)
{
    m_pImpl->SetViewportAndDraw(dc, unused1, unused2, width, height, unused3, offsetX, offsetY, mode);
}

BOOL CImageLoader::Pan(HDC dc, int offsetX, int offsetY) { return m_pImpl->Pan(dc, offsetX, offsetY); }

void CImageLoader::Rotate90(HDC dc, int unused1, int unused2, int unused3)
{
    m_pImpl->Rotate90(dc, unused1, unused2, unused3);
}

// Same as the four-argument form with zeros.
void CImageLoader::Rotate90(HDC dc) { m_pImpl->Rotate90(dc, 0, 0, 0); }

BOOL CImageLoader::SaveBmp(LPCTSTR path, int width, int height, int bytesPerPixel)
{
    return m_pImpl->SaveBmp(path, width, height, bytesPerPixel);
}
