// CSkinImage: one picture at a time through the imaging codecs.
#include "velvix/SkinImage.h"

#include "ozcom.h"

struct CSkinImage::Impl {
    int nValue = 0;  // kept from Init, used by nothing
    oz::com::ComPtr<IImagingFactory> pFactory;
    oz::com::ComPtr<IImage> pImage;
    BOOL bLoaded = FALSE;
    CString strPath;
    ImageInfo sourceInfo{};
    // Equals the source after a plain load; describes the thumbnail after a thumbnail load.
    ImageInfo currentInfo{};
};

CSkinImage::CSkinImage() : m_pImpl(std::make_unique<Impl>()) {}

CSkinImage::~CSkinImage()
{
    Release();
}

BOOL CSkinImage::Init(int value)
{
    m_pImpl->nValue = value;
    const HRESULT hr = CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                        m_pImpl->pFactory.PutVoid());
    if (FAILED(hr) || !m_pImpl->pFactory) {
        m_pImpl->pFactory.Reset();
        return FALSE;
    }
    return TRUE;
}

BOOL CSkinImage::Load(LPCTSTR path)
{
    Impl& d = *m_pImpl;
    d.strPath = path;
    FreeImage();
    if (!d.pFactory || !path) return FALSE;
    if (FAILED(d.pFactory->CreateImageFromFile(path, d.pImage.Put())) || !d.pImage) {
        d.pImage.Reset();
        return FALSE;
    }
    if (FAILED(d.pImage->GetImageInfo(&d.sourceInfo))) {
        FreeImage();
        return FALSE;
    }
    d.currentInfo = d.sourceInfo;
    d.bLoaded = TRUE;
    return TRUE;
}

BOOL CSkinImage::LoadThumbnail(LPCTSTR path, int width, int height)
{
    if (!Load(path)) return FALSE;
    Impl& d = *m_pImpl;
    oz::com::ComPtr<IImage> thumbnail;
    if (width <= 0 || height <= 0 ||
        FAILED(d.pImage->GetThumbnail(static_cast<UINT>(width), static_cast<UINT>(height), thumbnail.Put())) ||
        !thumbnail || FAILED(thumbnail->GetImageInfo(&d.currentInfo))) {
        FreeImage();
        return FALSE;
    }
    d.pImage = thumbnail;
    return TRUE;
}

const ImageInfo& CSkinImage::GetImageInfo() const
{
    return m_pImpl->sourceInfo;
}

HRESULT CSkinImage::Draw(HDC dc, int x, int y, int width, int height)
{
    if (!m_pImpl->pImage) return 0;
    const RECT target{x, y, x + width, y + height};
    return m_pImpl->pImage->Draw(dc, &target, nullptr);
}

HRESULT CSkinImage::DrawAt(HDC dc, int x, int y)
{
    const ImageInfo& info = m_pImpl->currentInfo;
    return Draw(dc, x, y, static_cast<int>(info.Width), static_cast<int>(info.Height));
}

BOOL CSkinImage::IsLoaded() const
{
    return m_pImpl->bLoaded;
}

void CSkinImage::FreeImage()
{
    m_pImpl->pImage.Reset();
    m_pImpl->bLoaded = FALSE;
}

int CSkinImage::Release()
{
    FreeImage();
    m_pImpl->pFactory.Reset();
    return 0;
}
