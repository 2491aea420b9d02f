/*
 * Turns the sound filter's bytes into spectrum band levels. FillBuckets averages the bytes down to
 * a fixed bucket count, and ComputeBandLevels packs bucket pairs into 16-bit samples. It then
 * pushes them through CFft's sliding window and radix-2 transform and reads one magnitude per band
 * frequency. CFft keeps its window, bit-reverse table and per-stage twiddles between calls, so
 * each push shifts older samples along rather than starting over.
 */
#include "Fft.h"

#include <cmath>

CComplex& CComplex::operator+=(const CComplex& other)
{
    m_re += other.m_re;
    m_im += other.m_im;
    return *this;
}

CComplex& CComplex::operator-=(const CComplex& other)
{
    m_re -= other.m_re;
    m_im -= other.m_im;
    return *this;
}

CComplex& CComplex::operator*=(const CComplex& other)
{
    // The new real part goes to a temporary because the imaginary part still needs the old m_re.
    const double re = m_re * other.m_re - m_im * other.m_im;
    m_im = m_re * other.m_im + m_im * other.m_re;
    m_re = re;
    return *this;
}

double CComplex::Magnitude() const { return std::sqrt(m_re * m_re + m_im * m_im); }

CFft::CFft(int n, int sampleRate)
    : m_nPoints(n),
      m_nSampleRate(sampleRate),
      m_dScale(std::sqrt(static_cast<double>(n))),
      m_BitReverse(static_cast<size_t>(n)),
      m_Buffer(static_cast<size_t>(n)),
      m_Window(static_cast<size_t>(n), 0.0)
{
    // Counts the bits of n-1, which is log2(n) for a power of two: 512 points give 9 stages.
    for (int bits = n - 1; bits > 0; bits >>= 1) ++m_nStages;
    const double pi = 2.0 * std::asin(1.0);
    m_Twiddles.resize(static_cast<size_t>(m_nStages) + 1);
    for (int s = 1; s <= m_nStages; ++s) {
        const int length = 1 << s;
        auto& table = m_Twiddles[static_cast<size_t>(s)];
        table.reserve(static_cast<size_t>(n));
        // Row s holds e^(-2πik/2^s) for every k, though Transform reads only the first 2^(s-1)
        // entries of it.
        for (int k = 0; k < n; ++k) {
            const double angle = 2.0 * pi * k / length;
            table.emplace_back(std::cos(angle), -std::sin(angle));
        }
    }
    // Counts in reversed binary: for n = 8, indices 0..3 map to 0, 4, 2, 6. The last index, all
    // ones, maps to itself and is set after the loop.
    int j = 0;
    for (int i = 0; i < n - 1; ++i) {
        m_BitReverse[static_cast<size_t>(i)] = j;
        int m = n / 2;
        while (m > 0 && j >= m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    if (n > 0) m_BitReverse[static_cast<size_t>(n - 1)] = n - 1;
}

void CFft::PushSamples(const int16_t* values, int count)
{
    // Null values, a negative count or more samples than points leave the window and buffer
    // unchanged.
    if (!values || count < 0 || count > m_nPoints) return;
    const auto keep = static_cast<size_t>(m_nPoints - count);
    // The newest n-count samples slide to the front and the new ones follow, so the window holds
    // the last n samples pushed. All of them are then reloaded in bit-reversed order for
    // Transform.
    std::copy(m_Window.end() - static_cast<std::ptrdiff_t>(keep), m_Window.end(), m_Window.begin());
    for (int i = 0; i < count; ++i) m_Window[keep + static_cast<size_t>(i)] = values[i];
    for (int i = 0; i < m_nPoints; ++i) SetInput(i, m_Window[static_cast<size_t>(i)]);
}

void CFft::Transform()
{
    // In-place butterflies over the bit-reversed buffer, doubling the span each stage; they
    // overwrite the input, so each Transform needs a fresh PushSamples.
    int half = 1;
    for (int s = 1; s <= m_nStages; ++s) {
        const int step = 2 * half;
        for (int j = 0; j < half; ++j) {
            const CComplex w = m_Twiddles[static_cast<size_t>(s)][static_cast<size_t>(j)];
            for (int k = j; k < m_nPoints; k += step) {
                CComplex t = w;
                t *= m_Buffer[static_cast<size_t>(k + half)];
                CComplex upper = m_Buffer[static_cast<size_t>(k)];
                upper -= t;
                m_Buffer[static_cast<size_t>(k + half)] = upper;
                m_Buffer[static_cast<size_t>(k)] += t;
            }
        }
        half = step;
    }
}

double CFft::GetMagnitude(int bin) const
{
    if (bin < 0 || bin >= m_nPoints) return 0.0;
    // Dividing by sqrt(n) scales the magnitude to the point count.
    return m_Buffer[static_cast<size_t>(bin)].Magnitude() / m_dScale;
}

std::optional<int> CFft::FrequencyToBin(int hz) const
{
    if (m_nSampleRate <= 0) return std::nullopt;
    // Rounds down: with 512 points at 44100 Hz, 1000 Hz falls in bin 11. The 64-bit product keeps
    // hz*n from overflowing.
    return static_cast<int>(static_cast<int64_t>(hz) * m_nPoints / m_nSampleRate);
}

void CFft::SetInput(int index, double value)
{
    if (index < 0 || index >= m_nPoints) return;
    m_Buffer[static_cast<size_t>(m_BitReverse[static_cast<size_t>(index)])] = CComplex(value, 0.0);
}

std::optional<SpectrumBuckets> FillBuckets(std::span<const uint8_t> data)
{
    // Fewer bytes than kSpectrumBuckets give a step of 0 and no buckets.
    const size_t step = data.size() / kSpectrumBuckets;
    if (step == 0) return std::nullopt;
    SpectrumBuckets buckets{};
    // Bucket 0 takes the first byte alone, and each later bucket averages the byte at i*step with
    // the one before it; a value of 1 reads as 0.
    buckets[0] = data[0] >= 2 ? data[0] : 0;
    for (size_t i = 1; i < kSpectrumBuckets; ++i) {
        const size_t p = i * step;
        const unsigned sum = unsigned{data[p - 1]} + unsigned{data[p]};
        buckets[i] = static_cast<uint8_t>(sum >= 2 ? sum / 2 : 0);
    }
    return buckets;
}

SpectrumLevels ComputeBandLevels(CFft& fft, const SpectrumBuckets& buckets)
{
    std::array<int16_t, kSpectrumBuckets / 2> values{};
    for (size_t k = 0; k < values.size(); ++k) {
        // The even bucket gives the low byte and the odd bucket the high byte, read as signed:
        // 0x34, 0x12 gives 4660 and 0x00, 0x80 gives -32768.
        values[k] = static_cast<int16_t>(static_cast<uint16_t>(buckets[2 * k] | buckets[2 * k + 1] << 8));
    }
    fft.PushSamples(values.data(), static_cast<int>(values.size()));
    fft.Transform();
    SpectrumLevels levels{};
    for (size_t b = 0; b < levels.size(); ++b) {
        const auto bin = fft.FrequencyToBin(SpectrumBandTable[b]);
        // A sample rate of 0 gives no bin and a level of 0; a bin past the points reads 0 from
        // GetMagnitude.
        levels[b] = bin ? static_cast<int>(fft.GetMagnitude(*bin) / 256.0) : 0;
    }
    return levels;
}
