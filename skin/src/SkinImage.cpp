// CSkinImage: one picture at a time through the imaging codecs.
#include "velvix/SkinImage.h"

#include "SkinFileRead.h"
#include "ozcom.h"

namespace {

// The longest picture file the imaging factory reads from a path; the same limit holds for the
// bytes handed to it here, so a picture loads or fails as it would from its file.
constexpr DWORD kMaxPictureFileBytes = DWORD{256} << 20;

}  // namespace

struct CSkinImage::Impl {
    int nValue = 0;  // kept from Init, used by nothing
    oz::com::ComPtr<IImagingFactory> pFactory;
    oz::com::ComPtr<IImage> pImage;
    BOOL bLoaded = FALSE;
    // The file the image is made from, kept while the image lives.
    std::vector<BYTE> fileBytes;
    CString strPath;
    ImageInfo sourceInfo{};
    // Equals the source after a plain load; describes the thumbnail after a thumbnail load.
    ImageInfo currentInfo{};
};

CSkinImage::CSkinImage() : m_pImpl(std::make_unique<Impl>()) {}

CSkinImage::~CSkinImage() { Release(); }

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
    // The file is read once: the factory learns the format from these bytes, and a BMP's own
    // loader can take its pixels from them without reading the file again.
    std::optional<std::vector<BYTE>> bytes = velvix::ReadWholeFile(path, CFile::shareDenyNone, kMaxPictureFileBytes);
    if (!bytes || bytes->empty()) return FALSE;
    d.fileBytes = std::move(*bytes);
    if (FAILED(d.pFactory->CreateImageFromBuffer(d.fileBytes.data(), static_cast<UINT>(d.fileBytes.size()),
                                                 BufferDisposalFlagNone, d.pImage.Put())) ||
        !d.pImage) {
        FreeImage();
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

const ImageInfo& CSkinImage::GetImageInfo() const { return m_pImpl->sourceInfo; }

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

BOOL CSkinImage::IsLoaded() const { return m_pImpl->bLoaded; }

std::span<const BYTE> CSkinImage::GetFileBytes() const { return m_pImpl->fileBytes; }

void CSkinImage::FreeImage()
{
    m_pImpl->pImage.Reset();
    // After the image, which reads them until it is released.
    std::vector<BYTE>().swap(m_pImpl->fileBytes);
    m_pImpl->bLoaded = FALSE;
}

int CSkinImage::Release()
{
    FreeImage();
    m_pImpl->pFactory.Reset();
    return 0;
}
