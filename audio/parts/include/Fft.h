// The spectrum's arithmetic, with no window or drawing header: the 128-point transform with its
// half-overlapping window, the fourteen bar frequencies, and how a PCM buffer becomes the 128
// bucket bytes and then fourteen levels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class CComplex {
public:
    CComplex() = default;
    CComplex(double re, double im) : m_re(re), m_im(im) {}
    CComplex(double re) : m_re(re) {}  // NOLINT: a real value is a complex one
    double Re() const { return m_re; }
    double Im() const { return m_im; }
    CComplex& operator+=(const CComplex& other);
    CComplex& operator-=(const CComplex& other);
    CComplex& operator*=(const CComplex& other);
    double Magnitude() const;

private:
    double m_re = 0.0;
    double m_im = 0.0;
};

class CFft {
public:
    // n is a power of two.
    CFft(int n, int sampleRate);
    void SetSampleRate(int hz) { m_nSampleRate = hz; }
    int GetSampleRate() const { return m_nSampleRate; }
    // Drops the oldest `count` values of the window, appends these and loads the transform
    // buffer from the window; does nothing when count is over N.
    void PushSamples(const int16_t* values, int count);
    void Transform();
    // The bin's magnitude divided by the square root of N; 0 for a bin outside the buffer.
    double GetMagnitude(int bin) const;
    // Hz * N / rate; nothing while the rate is 0.
    std::optional<int> FrequencyToBin(int hz) const;
    void SetInput(int index, double value);
    int GetPoints() const { return m_nPoints; }
    std::span<const double> Window() const { return m_Window; }

private:
    int m_nPoints;
    int m_nSampleRate;
    int m_nStages = 0;
    double m_dScale;
    std::vector<int> m_BitReverse;
    std::vector<CComplex> m_Buffer;
    std::vector<std::vector<CComplex>> m_Twiddles;
    std::vector<double> m_Window;
};

inline constexpr int kSpectrumBars = 14;
inline constexpr size_t kSpectrumBuckets = 128;

// One frequency per bar, left to right; the last two always read bin 0.
inline constexpr std::array<int, kSpectrumBars> SpectrumBandTable{170,   600,   1000,  3000,  6000,  12000, 16000,
                                                                  18000, 20000, 24000, 26000, 32000, 0,     0};

using SpectrumBuckets = std::array<uint8_t, kSpectrumBuckets>;
using SpectrumLevels = std::array<int, kSpectrumBars>;

// The 128 bucket bytes of one buffer: pairs of neighbouring bytes averaged at a step of
// length / 128. Nothing for a buffer under 128 bytes, whose step would be 0.
std::optional<SpectrumBuckets> FillBuckets(std::span<const uint8_t> data);

// The buckets read as 64 signed 16-bit values into the transform, then each bar's magnitude / 256.
// A bar whose bin lies past the transform (rates of 32 kHz and below) shows 0.
SpectrumLevels ComputeBandLevels(CFft& fft, const SpectrumBuckets& buckets);
