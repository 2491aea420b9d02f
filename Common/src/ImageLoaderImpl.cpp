// The loader's life cycle, its drawing and its view (zoom, pan, rotation).
#include <utility>

#include "ImageLoaderImpl.h"

using oz::com::ComPtr;

namespace {

// TransparentImage leaves out the pixels of exactly this colour in the two transparent draws.
constexpr COLORREF kTransparentKey = RGB(255, 0, 255);
// How far the picture's left or top edge may come into the view while panning.
constexpr int kPanMargin = 5;

// A bitmap of the picture size holding the whole image, for the drawing calls that take a
// source rectangle.
class PictureCanvas {
public:
    // Each step stops at the first failure and leaves m_ready false; the destructor then undoes
    // only the steps whose handles were set, in reverse order.
    PictureCanvas(HDC like, IImage* image, int width, int height)
    {
        m_dc = ::CreateCompatibleDC(like);
        if (m_dc == nullptr) return;
        // The bitmap is made compatible with the caller's DC rather than the new memory DC, whose
        // default bitmap is monochrome.
        m_bitmap = ::CreateCompatibleBitmap(like, width, height);
        if (m_bitmap == nullptr) return;
        m_previous = ::SelectObject(m_dc, m_bitmap);
        if (m_previous == nullptr) return;
        const RECT whole{0, 0, width, height};
        // A picture that cannot be decoded leaves nothing to copy, not a black rectangle.
        m_ready = SUCCEEDED(image->Draw(m_dc, &whole, nullptr));
    }
    ~PictureCanvas()
    {
        // The earlier object goes back into the DC before the picture bitmap is deleted, as GDI
        // does not delete a bitmap still selected into a DC.
        if (m_previous != nullptr) ::SelectObject(m_dc, m_previous);
        if (m_bitmap != nullptr) ::DeleteObject(m_bitmap);
        if (m_dc != nullptr) ::DeleteDC(m_dc);
    }
    PictureCanvas(const PictureCanvas&) = delete;
    PictureCanvas& operator=(const PictureCanvas&) = delete;

    bool ready() const { return m_ready; }
    HDC dc() const { return m_dc; }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    bool m_ready = false;
};

int Dimension(UINT value) { return static_cast<int>(value); }

}  // namespace

CImageLoaderImpl::CImageLoaderImpl() = default;

CImageLoaderImpl::~CImageLoaderImpl() { Release(); }

// The owner window is stored even when the factory cannot be created; without a factory Rotate90
// does nothing.
BOOL CImageLoaderImpl::Init(HWND owner)
{
    m_hOwnerWnd = owner;
    m_pFactory.Reset();
    const HRESULT hr = CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                        m_pFactory.PutVoid());
    if (FAILED(hr) || !m_pFactory) {
        m_pFactory.Reset();
        return FALSE;
    }
    return TRUE;
}

void CImageLoaderImpl::Free()
{
    // The image may refer to the pixel buffer: it goes first.
    m_pImage.Reset();
    m_pPixels.reset();
    // The next picture starts with no display size and no pan history.
    m_bLoaded = FALSE;
    m_nDisplayWidth = 0;
    m_nDisplayHeight = 0;
    m_nLastPanX = 0;
    m_nLastPanY = 0;
}

int CImageLoaderImpl::Release()
{
    // Unlike Free, this also drops the factory, so Init must run again before Rotate90 can turn
    // anything; the destructor calls this.
    Free();
    m_pFactory.Reset();
    return 0;
}

void CImageLoaderImpl::Draw(HDC dc, int x, int y)
{
    if (!m_pImage) return;
    // Draws at the image's own size from m_ImageInfo, which Rotate90 reads again after a turn.
    const RECT r{x, y, x + Dimension(m_ImageInfo.Width), y + Dimension(m_ImageInfo.Height)};
    m_pImage->Draw(dc, &r, nullptr);
}

void CImageLoaderImpl::DrawScaled(HDC dc, int x, int y, int width, int height)
{
    if (!m_pImage) return;
    const RECT r{x, y, x + width, y + height};
    m_pImage->Draw(dc, &r, nullptr);
}

void CImageLoaderImpl::DrawTransparent(HDC dc, int x, int y)
{
    if (!m_pImage) return;
    // The canvas is sized by m_PictureInfo, the size Rotate90 swaps, and TransparentImage copies
    // it 1:1.
    const int width = Dimension(m_PictureInfo.Width);
    const int height = Dimension(m_PictureInfo.Height);
    PictureCanvas canvas(dc, m_pImage.Get(), width, height);
    if (canvas.ready()) ::TransparentImage(dc, x, y, width, height, canvas.dc(), 0, 0, width, height, kTransparentKey);
}

void CImageLoaderImpl::StretchDrawTransparent(HDC dc, int x, int y, int width, int height, int srcX, int srcY,
                                              int srcWidth, int srcHeight)
{
    if (!m_pImage) return;
    // A fresh whole-picture canvas is built on every call; srcX to srcHeight select from it in
    // picture pixels.
    PictureCanvas canvas(dc, m_pImage.Get(), Dimension(m_PictureInfo.Width), Dimension(m_PictureInfo.Height));
    if (canvas.ready())
        ::TransparentImage(dc, x, y, width, height, canvas.dc(), srcX, srcY, srcWidth, srcHeight, kTransparentKey);
}

void CImageLoaderImpl::StretchDraw(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                                   int srcHeight)
{
    if (!m_pImage) return;
    PictureCanvas canvas(dc, m_pImage.Get(), Dimension(m_PictureInfo.Width), Dimension(m_PictureInfo.Height));
    // Like the transparent stretch, but every pixel is copied; SaveBmp fills its bitmap through
    // this.
    if (canvas.ready()) ::StretchBlt(dc, x, y, width, height, canvas.dc(), srcX, srcY, srcWidth, srcHeight, SRCCOPY);
}

// The pointers are the caller's variables: DrawViewport, Pan, SetViewportAndDraw and Rotate90 read
// or write them later, so they must stay valid while set.
void CImageLoaderImpl::SetViewport(int* offsetX, int* offsetY, int* width, int* height, int viewWidth, int viewHeight)
{
    SetViewport(offsetX, offsetY, width, height);
    m_nViewWidth = viewWidth;
    m_nViewHeight = viewHeight;
}

// This form keeps the view size from before.
void CImageLoaderImpl::SetViewport(int* offsetX, int* offsetY, int* width, int* height)
{
    m_pOffsetX = offsetX;
    m_pOffsetY = offsetY;
    m_pWidth = width;
    m_pHeight = height;
}

void CImageLoaderImpl::DrawViewport(HDC dc)
{
    if (!m_pImage) return;
    const int offsetX = m_pOffsetX != nullptr ? *m_pOffsetX : 0;
    const int offsetY = m_pOffsetY != nullptr ? *m_pOffsetY : 0;
    // The picture is centred in the view, then shifted by the offset: a 480×272 view and a 600×400
    // display at offset (10, 0) give left 240 − 300 + 10 = −50 and top 136 − 200 = −64.
    const int left = m_nViewWidth / 2 - m_nDisplayWidth / 2 + offsetX;
    const int top = m_nViewHeight / 2 - m_nDisplayHeight / 2 + offsetY;
    const RECT r{left, top, left + m_nDisplayWidth, top + m_nDisplayHeight};
    m_pImage->Draw(dc, &r, nullptr);
}

void CImageLoaderImpl::SetViewportAndDraw(HDC dc, int /*unused1*/, int /*unused2*/, int width, int height,
                                          int /*unused3*/, int offsetX, int offsetY, int mode)
{
    // Mode 1 redraws with the stored offsets and display size; any other mode takes the given ones
    // first.
    if (mode != 1) {
        if (m_pOffsetX != nullptr) *m_pOffsetX = offsetX;
        if (m_pOffsetY != nullptr) *m_pOffsetY = offsetY;
        m_nDisplayWidth = width;
        m_nDisplayHeight = height;
    }
    DrawViewport(dc);
}

BOOL CImageLoaderImpl::Pan(HDC dc, int offsetX, int offsetY)
{
    // Panning needs the display larger than the view in at least one direction, and each axis
    // below moves only where it is larger.
    if (m_nDisplayWidth < m_nViewWidth && m_nDisplayHeight < m_nViewHeight) return FALSE;

    const int left = m_nViewWidth / 2 - m_nDisplayWidth / 2 + offsetX;
    const int right = left + m_nDisplayWidth;
    const int top = m_nViewHeight / 2 - m_nDisplayHeight / 2 + offsetY;
    const int bottom = top + m_nDisplayHeight;
    // Stores both offsets, so a horizontal move also stores the requested Y.
    const auto take = [&] {
        if (m_pOffsetX != nullptr) *m_pOffsetX = offsetX;
        if (m_pOffsetY != nullptr) *m_pOffsetY = offsetY;
    };

    BOOL moved = FALSE;
    // Example with a 480 view and 600 display: offset 55 gives left −5, so a move right is taken;
    // offset 70 gives left 10 > kPanMargin and is refused.
    if (m_nDisplayWidth > m_nViewWidth && offsetX != m_nLastPanX) {
        const bool towardsRight = m_nLastPanX < offsetX;
        if (towardsRight ? left > kPanMargin : right < m_nViewWidth) return FALSE;
        take();
        m_nLastPanX = offsetX;
        moved = TRUE;
    }
    if (m_nDisplayHeight > m_nViewHeight && offsetY != m_nLastPanY) {
        const bool downwards = m_nLastPanY < offsetY;
        // A refusal here comes after any horizontal move was already stored, and still returns
        // FALSE without a redraw.
        if (downwards ? top > kPanMargin : bottom < m_nViewHeight) return FALSE;
        take();
        m_nLastPanY = offsetY;
        moved = TRUE;
    }
    // Redrawn even when neither axis moved, in which case FALSE is returned.
    DrawViewport(dc);
    return moved;
}

void CImageLoaderImpl::Rotate90(HDC dc, int /*unused1*/, int /*unused2*/, int /*unused3*/)
{
    // Without an image or factory nothing is turned and nothing is drawn.
    if (!m_pImage || !m_pFactory) return;
    ComPtr<IBitmapImage> bitmap;
    // The image is rendered into a bitmap at its current size, as the rotation works on bitmaps.
    if (FAILED(m_pFactory->CreateBitmapFromImage(m_pImage.Get(), m_ImageInfo.Width, m_ImageInfo.Height,
                                                 PixelFormatDontCare, InterpolationHintDefault, bitmap.Put())) ||
        !bitmap)
        return;

    ComPtr<IBitmapImage> rotated;
    if (ComPtr<IBasicBitmapOps> ops = bitmap.As<IBasicBitmapOps>()) {
        // A bitmap without IBasicBitmapOps, or a failed turn, leaves the picture as it was but
        // still redraws.
        if (FAILED(ops->Rotate(90.0F, InterpolationHintDefault, rotated.Put()))) rotated.Reset();
    }
    bitmap.Reset();

    if (rotated) {
        m_pImage = rotated.As<IImage>();
        // m_ImageInfo is read again from the turned image; if that fails the picture is dropped as
        // if not loaded.
        if (m_pImage && SUCCEEDED(m_pImage->GetImageInfo(&m_ImageInfo))) {
            // Turned, the picture is as high as it was wide: callers fit it by this size.
            std::swap(m_PictureInfo.Width, m_PictureInfo.Height);
            // The caller's width and height are swapped only when both pointers are set.
            if (m_pWidth != nullptr && m_pHeight != nullptr) std::swap(*m_pWidth, *m_pHeight);
            std::swap(m_nDisplayWidth, m_nDisplayHeight);
        } else {
            m_pImage.Reset();
            m_bLoaded = FALSE;
        }
    }
    DrawViewport(dc);
}
