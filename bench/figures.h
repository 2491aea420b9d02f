// The arithmetic every benchmark prints its figures with.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

inline double Millis(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Mean(const std::vector<double>& samples)
{
    double sum = 0;
    for (const double s : samples) sum += s;
    return samples.empty() ? 0 : sum / static_cast<double>(samples.size());
}

// The sample below which a fraction `q` (0..1) of the samples lie, by the nearest rank: 0.5 the
// median, 0.95 the 95th percentile (with few samples, the largest of them).
inline double Quantile(std::vector<double> samples, double q)
{
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(samples.size())));
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

// A figure's samples beside its anchor's, as "<figure>_<unit>", "<anchor>_<unit>" and "ratio"
// from the means, and the same from the medians: on a shared machine a few samples that lost the
// processor to others move the means of both sides, and their ratio, far more than the medians.
inline void PairCounters(benchmark::State& state, const std::string& figure, const std::vector<double>& figureSamples,
                         const std::string& anchor, const std::vector<double>& anchorSamples, const std::string& unit)
{
    state.counters[figure + "_" + unit] = Mean(figureSamples);
    state.counters[anchor + "_" + unit] = Mean(anchorSamples);
    state.counters["ratio"] = Mean(figureSamples) / Mean(anchorSamples);
    state.counters[figure + "_median_" + unit] = Quantile(figureSamples, 0.5);
    state.counters[anchor + "_median_" + unit] = Quantile(anchorSamples, 0.5);
    state.counters["median_ratio"] = Quantile(figureSamples, 0.5) / Quantile(anchorSamples, 0.5);
}
