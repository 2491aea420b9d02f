// The fourteen level bars of the player's spectrum area, and the sound filter's callback that
// feeds them. The bars are reached from two threads: the streaming thread sets levels and paints
// from the callback, the user-interface thread resets and paints while nothing plays. One lock
// covers levels and background; the owner unregisters the callback (the filter's
// SetSampleCallback returns once no call runs) before it deletes the bars.
#pragma once

#include <mutex>
#include <vector>

#include "CapturedBackground.h"
#include "Fft.h"
#include "ImageLoader.h"
#include "ozafx.h"
#include "ozmedia.h"

class CSpectrumBars {
public:
    static constexpr int kMaxLevel = 255;
    static constexpr int kSegments = 15;
    static constexpr int kSegmentHeight = 6;
    static constexpr int kBarWidth = 20;
    static constexpr int kBarPitch = 23;

    CSpectrumBars();
    virtual ~CSpectrumBars();
    CSpectrumBars(const CSpectrumBars&) = delete;
    CSpectrumBars& operator=(const CSpectrumBars&) = delete;

    void Reset();
    // Each level times 1.5, held within 0..255.
    BOOL SetLevels(const int* levels, int first, int count);
    void CaptureBackground(CDC* dc, CRect rect);
    void Paint(CDC* dc, int left, int top, int right, int bottom);
    void DrawBackground(CDC* dc, int left, int top, int right, int bottom);

    std::vector<int> GetLevels() const;
    // The segments a level lights: 16 none, 17 one, 255 all fifteen.
    static int Segments(int level) { return level * kSegments / kMaxLevel; }

private:
    void Decay();
    void DrawBars(HDC dc);

    mutable std::mutex m_Lock;
    std::vector<int> m_Bars;
    const int m_nMaxLevel = kMaxLevel;
    const int m_nBarCount = kSpectrumBars;
    const int m_nDecayDivisor = 38;
    CCapturedBackground m_Background;
    // The background with every bar fully lit, drawn once per capture: a paint copies each bar's
    // lit part from it instead of drawing the bar picture with its colour key over and over.
    CCapturedBackground m_Lit;
    // Where a paint composes its frame before it goes to the window, kept from paint to paint
    // while the area keeps its size (each frame starts from the background).
    CCapturedBackground m_Frame;
    CImageLoader m_BarImage;
};

// What the callback needs of the dialog it was registered with.
class CSpectrumHost {
public:
    virtual ~CSpectrumHost() = default;
    virtual CSpectrumBars* GetSpectrum() = 0;
    virtual HWND GetSpectrumWindow() = 0;
    // The spectrum area in the window's client coordinates.
    virtual CRect GetSpectrumRect() = 0;
};

// The sound filter's callback (context: the CSpectrumHost). One frame of the bars per buffer;
// a buffer under 128 bytes, a missing format or a rate of 0 gives none.
void SoundSampleCallback(LPVOID context, const BYTE* data, LONG length, const WAVEFORMATEX* format);
