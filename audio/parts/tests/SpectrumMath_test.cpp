// The spectrum's arithmetic: the transform against a plain DFT, the bars' bins at every rate,
// the buckets of a buffer, and what rates and buffers give no frame.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "Fft.h"

namespace {

TEST(FftTest, TransformMatchesAPlainDftOverTheSlidingWindow)
{
    CFft fft(128, 44100);
    std::vector<int16_t> first(64), second(64);
    for (int i = 0; i < 64; ++i) {
        first[static_cast<size_t>(i)] = static_cast<int16_t>(3000 * std::sin(i * 0.7) + 500 * (i % 5));
        second[static_cast<size_t>(i)] = static_cast<int16_t>(-2000 * std::cos(i * 0.3));
    }
    fft.PushSamples(first.data(), 64);
    fft.PushSamples(second.data(), 64);
    fft.Transform();
    // The window is the older half then the newer one.
    std::vector<double> window(first.begin(), first.end());
    window.insert(window.end(), second.begin(), second.end());
    for (int k = 0; k < 128; k += 7) {
        std::complex<double> sum;
        for (int n = 0; n < 128; ++n)
            sum += window[static_cast<size_t>(n)] * std::polar(1.0, -2.0 * std::numbers::pi * k * n / 128);
        EXPECT_NEAR(fft.GetMagnitude(k), std::abs(sum) / std::sqrt(128.0), 1e-6) << "bin " << k;
    }
    EXPECT_EQ(fft.GetMagnitude(128), 0.0) << "past the buffer";
    EXPECT_EQ(fft.GetMagnitude(-1), 0.0);

    // A push of more than N values changes nothing.
    const std::vector<double> before(fft.Window().begin(), fft.Window().end());
    std::vector<int16_t> many(129, 7);
    fft.PushSamples(many.data(), 129);
    EXPECT_EQ(std::vector<double>(fft.Window().begin(), fft.Window().end()), before);
}

TEST(FftTest, BandBinsAtEachRate)
{
    struct Case {
        int rate;
        std::array<int, kSpectrumBars> bins;
    };
    const Case cases[] = {
        {44100, {0, 1, 2, 8, 17, 34, 46, 52, 58, 69, 75, 92, 0, 0}},
        {48000, {0, 1, 2, 8, 16, 32, 42, 48, 53, 64, 69, 85, 0, 0}},
        {32000, {0, 2, 4, 12, 24, 48, 64, 72, 80, 96, 104, 128, 0, 0}},
        {22050, {0, 3, 5, 17, 34, 69, 92, 104, 116, 139, 150, 185, 0, 0}},
    };
    for (const Case& c : cases) {
        CFft fft(128, c.rate);
        for (size_t b = 0; b < c.bins.size(); ++b)
            EXPECT_EQ(fft.FrequencyToBin(SpectrumBandTable[b]), c.bins[b]) << c.rate << " bar " << b;
    }
    EXPECT_FALSE(CFft(128, 0).FrequencyToBin(1000)) << "no rate, no bin";
}

TEST(FftTest, BucketsAverageNeighbouringBytesAtTheBufferStep)
{
    // 256 bytes: step 2, bucket i averages bytes 2i-1 and 2i.
    std::vector<uint8_t> data(256);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    const auto buckets = FillBuckets(data);
    ASSERT_TRUE(buckets);
    EXPECT_EQ((*buckets)[0], 0) << "byte 0 is 0";
    EXPECT_EQ((*buckets)[1], (1 + 2) / 2);
    EXPECT_EQ((*buckets)[127], (253 + 254) / 2);
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t bucket0, bucket1;
    };
    // 128 bytes: step 1; a sum under 2 gives 0, byte 0 under 2 gives 0.
    std::vector<uint8_t> ones(128, 1), twos(128, 2), highs(128, 255);
    EXPECT_EQ((*FillBuckets(ones))[0], 0);
    EXPECT_EQ((*FillBuckets(ones))[1], 1) << "1 + 1 = 2, halved";
    EXPECT_EQ((*FillBuckets(twos))[0], 2);
    EXPECT_EQ((*FillBuckets(highs))[5], 255);
    std::vector<uint8_t> pair(128, 0);
    pair[5] = 1;
    EXPECT_EQ((*FillBuckets(pair))[5], 0) << "a sum of 1";
    // Under 128 bytes the step would be 0 and bucket 1 would read before the buffer.
    EXPECT_FALSE(FillBuckets(std::vector<uint8_t>(127, 9)));
    EXPECT_FALSE(FillBuckets({}));
}

TEST(FftTest, LevelsOfSilenceToneAndOutOfRangeBins)
{
    CFft fft(128, 44100);
    SpectrumBuckets silence{};
    EXPECT_EQ(ComputeBandLevels(fft, silence), SpectrumLevels{}) << "silence";

    // Buckets carrying a 16-bit tone at bar 3's bin (8 of 128 at 44.1 kHz): the bar rises, the
    // others stay low.
    SpectrumBuckets tone{};
    for (size_t k = 0; k < 64; ++k) {
        const auto v = static_cast<uint16_t>(
            static_cast<int16_t>(20000 * std::sin(2 * std::numbers::pi * 8 * static_cast<double>(k) / 128)));
        tone[2 * k] = static_cast<uint8_t>(v & 0xFF);
        tone[2 * k + 1] = static_cast<uint8_t>(v >> 8);
    }
    ComputeBandLevels(fft, tone);
    // The sine continues in the next push, so the window is one tone.
    SpectrumBuckets next = tone;
    const SpectrumLevels levels = ComputeBandLevels(fft, next);
    EXPECT_GT(levels[3], 100);
    EXPECT_LT(levels[6], levels[3] / 4);

    // At 22050 Hz bars 9 to 11 fall past bin 127: they show 0 rather than what lies beyond.
    CFft slow(128, 22050);
    const SpectrumLevels low = ComputeBandLevels(slow, tone);
    for (size_t b = 9; b < 12; ++b) EXPECT_EQ(low[b], 0) << "bar " << b;
}

}  // namespace
