// The arithmetic every benchmark prints its figures with.
#pragma once

#include <chrono>
#include <vector>

inline double Millis(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double Mean(const std::vector<double>& samples)
{
    double sum = 0;
    for (const double s : samples) sum += s;
    return samples.empty() ? 0 : sum / static_cast<double>(samples.size());
}
