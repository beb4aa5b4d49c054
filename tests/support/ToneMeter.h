#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace test {

// The left channel of a file of interleaved stereo 32-bit floats, as SDL's
// disk audio driver writes a float device's output.
inline std::vector<float> readLeftChannel(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    float frame[2];
    std::vector<float> left;
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame))
        left.push_back(frame[0]);
    return left;
}

// The amplitude of the `hz` tone in samples[begin, begin + count) (Goertzel);
// exact for a whole number of its cycles.
inline float toneLevel(const std::vector<float>& samples, size_t begin, size_t count, double hz,
                       int rate) {
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = begin; i < begin + count && i < samples.size(); ++i) {
        const double s = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return static_cast<float>(2.0 * std::sqrt(std::max(power, 0.0)) / count);
}

inline float peak(const std::vector<float>& samples, size_t begin = 0,
                  size_t count = static_cast<size_t>(-1)) {
    float best = 0.0f;
    for (size_t i = begin; i < samples.size() && i - begin < count; ++i)
        best = std::max(best, std::abs(samples[i]));
    return best;
}

}  // namespace test
