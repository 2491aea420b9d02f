/*
 * Spectrum-analyser bars fed from the audio stream. The sample callback turns each buffer into
 * band levels, stores them in CSpectrumBars and paints straight to the host window from the
 * streaming thread. CaptureBackground keeps a background snapshot plus a lit copy with every bar
 * fully drawn. Paint copies the background into a frame buffer, decays the levels and reveals the
 * lower part of each lit bar before one blit to the screen. Every public method takes m_Lock
 * because the UI thread and the streaming thread both reach these buffers.
 */
#include "SpectrumBars.h"

#include <algorithm>

namespace {

constexpr LPCTSTR kBarPicture = _T("\\NAND Flash\\skin\\OzAudio\\img\\EQ_bar.bmp");

}  // namespace

CSpectrumBars::CSpectrumBars()
{
    // The bar vector is sized to m_nBarCount zeros before anything can read it.
    Reset();
    m_BarImage.Init(nullptr);
    m_BarImage.LoadFile(kBarPicture);
}

CSpectrumBars::~CSpectrumBars()
{
    const std::lock_guard lock(m_Lock);
    m_Frame.Free();
    m_Lit.Free();
    m_Background.Free();
}

void CSpectrumBars::Reset()
{
    const std::lock_guard lock(m_Lock);
    m_Bars.assign(static_cast<size_t>(m_nBarCount), 0);
}

BOOL CSpectrumBars::SetLevels(const int* levels, int first, int count)
{
    // A negative start or null array is rejected. A count of zero or less writes nothing yet still
    // returns TRUE.
    if (first < 0 || !levels) return FALSE;
    const std::lock_guard lock(m_Lock);
    // levels is read at the same index as the bar it sets, so it must hold first + count entries.
    // Indexes past m_nBarCount are ignored.
    for (int i = first; i < first + count && i < m_nBarCount; ++i) {
        // A loud buffer's magnitude is not limited: past the top it would read outside the picture.
        m_Bars[static_cast<size_t>(i)] = std::clamp(static_cast<int>(levels[i] * 1.5), 0, m_nMaxLevel);
    }
    return TRUE;
}

std::vector<int> CSpectrumBars::GetLevels() const
{
    const std::lock_guard lock(m_Lock);
    return m_Bars;
}

void CSpectrumBars::CaptureBackground(CDC* dc, CRect rect)
{
    const std::lock_guard lock(m_Lock);
    // The lit copy is dropped first, so a failed capture leaves DrawBars drawing from the picture
    // instead of a stale image.
    m_Lit.Free();
    if (!m_Background.Capture(dc, rect)) return;
    if (!m_Lit.Capture(m_Background.GetDC(), CRect(CPoint(0, 0), m_Background.GetSize()))) return;
    const int height = kSegments * kSegmentHeight;
    for (int i = 0; i < m_nBarCount; ++i)
        m_BarImage.StretchDrawTransparent(m_Lit.GetDC()->GetSafeHdc(), kBarPitch * i, 0, kBarWidth, height, 0, 0,
                                          kBarWidth, height);
}

void CSpectrumBars::Paint(CDC* dc, int left, int top, int right, int bottom)
{
    const std::lock_guard lock(m_Lock);
    if (!dc || !m_Background.IsCaptured()) return;
    const int width = right - left;
    const int height = bottom - top;
    if (width <= 0 || height <= 0) return;
    // The frame buffer is reused and captured again only when the paint area changes size. Its
    // captured content is overwritten at once.
    if (!m_Frame.IsCaptured() || m_Frame.GetSize() != CSize(width, height)) {
        if (!m_Frame.Capture(dc, CRect(left, top, right, bottom))) return;
    }
    CDC* frame = m_Frame.GetDC();
    frame->BitBlt(0, 0, width, height, m_Background.GetDC(), 0, 0, SRCCOPY);
    DrawBars(frame->GetSafeHdc());
    dc->BitBlt(left, top, width, height, frame, 0, 0, SRCCOPY);
}

void CSpectrumBars::DrawBackground(CDC* dc, int left, int top, int right, int bottom)
{
    const std::lock_guard lock(m_Lock);
    if (!dc || !m_Background.IsCaptured()) return;
    dc->BitBlt(left, top, right - left, bottom - top, m_Background.GetDC(), 0, 0, SRCCOPY);
}

void CSpectrumBars::Decay()
{
    // Levels fall by a fixed step on every paint, not per unit of time. Decay takes no lock and
    // runs only inside Paint's lock, so a level just set drops one step before it is first shown.
    const int step = m_nMaxLevel / m_nDecayDivisor;
    for (int& level : m_Bars) level = std::max(level - step, 0);
}

void CSpectrumBars::DrawBars(HDC dc)
{
    Decay();
    for (int i = 0; i < m_nBarCount; ++i) {
        const int n = Segments(m_Bars[static_cast<size_t>(i)]);
        // A bar with no lit segment leaves the background showing.
        if (n <= 0) continue;
        // The top kSegments - n segments stay as background, and the lit part runs from y to the
        // bottom.
        const int y = (kSegments - n) * kSegmentHeight;
        // The picture is one full bar: the lit part is revealed from the bottom up.
        if (m_Lit.IsCaptured()) {
            ::BitBlt(dc, kBarPitch * i, y, kBarWidth, n * kSegmentHeight, m_Lit.GetDC()->GetSafeHdc(), kBarPitch * i, y,
                     SRCCOPY);
        } else {
            // Without a lit copy the same rows come from the picture, drawn with transparency.
            m_BarImage.StretchDrawTransparent(dc, kBarPitch * i, y, kBarWidth, n * kSegmentHeight, 0, y, kBarWidth,
                                              n * kSegmentHeight);
        }
    }
}

void SoundSampleCallback(LPVOID context, const BYTE* data, LONG length, const WAVEFORMATEX* format)
{
    // The streaming thread's own: nothing else touches the transform or its window.
    static CFft fft(static_cast<int>(kSpectrumBuckets), 0);
    auto* host = static_cast<CSpectrumHost*>(context);
    // A missing host, empty buffer or missing format ends the call with no change.
    if (!host || !data || length <= 0 || !format) return;
    const auto buckets = FillBuckets({data, static_cast<size_t>(length)});
    if (!buckets) return;
    // Bytes 4..7 of the record, at whatever alignment the filter hands it.
    const auto* record = reinterpret_cast<const BYTE*>(format);
    const auto rate =
        static_cast<uint32_t>(record[4] | record[5] << 8 | record[6] << 16 | static_cast<uint32_t>(record[7]) << 24);
    // A zero rate, or one too large for an int, ends the call before it reaches the transform.
    if (rate == 0 || rate > 0x7FFFFFFF) return;
    fft.SetSampleRate(static_cast<int>(rate));
    const SpectrumLevels levels = ComputeBandLevels(fft, *buckets);
    CSpectrumBars* bars = host->GetSpectrum();
    if (!bars) return;
    // The callback supplies kSpectrumBars levels from bar 0.
    bars->SetLevels(levels.data(), 0, kSpectrumBars);
    const HWND window = host->GetSpectrumWindow();
    if (!window) return;
    // Paints immediately from this thread through a window DC, without waiting for a paint
    // message.
    const HDC hdc = ::GetDC(window);
    if (!hdc) return;
    CDC dc;
    dc.Attach(hdc);
    const CRect area = host->GetSpectrumRect();
    bars->Paint(&dc, area.left, area.top, area.right, area.bottom);
    // Detaching leaves the handle to ReleaseDC, so the CDC's destructor does not free it.
    dc.Detach();
    ::ReleaseDC(window, hdc);
}
