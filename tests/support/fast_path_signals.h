// Signals and helpers for checking a fast signal path against its straightforward form
// bit for bit: blocks that reach every branch (silence after a burst, full-scale noise,
// DC, the special values a float stream can carry) and a comparison by bit pattern.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fast_path {

enum class Kind { Noise, FullScale, Burst, Silence, Dc, Special, Quiet };
constexpr Kind KINDS[] = {Kind::Noise, Kind::FullScale, Kind::Burst, Kind::Silence,
                          Kind::Dc,    Kind::Special,   Kind::Quiet};

// n samples of one kind. Special mixes NaN, both infinities, both zeros, denormals,
// the largest floats and ordinary values; the others stay finite.
inline std::vector<float> Signal(Kind kind, size_t n, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> x(n);
    const float dc = unit(rng);
    for (size_t i = 0; i < n; ++i) {
        switch (kind) {
        case Kind::Noise: x[i] = 0.5f * unit(rng); break;
        case Kind::FullScale: x[i] = unit(rng) < 0 ? -1.0f : (unit(rng) < 0 ? 1.0f : unit(rng)); break;
        case Kind::Burst: x[i] = i < n / 4 ? unit(rng) : 0.0f; break;
        case Kind::Silence: x[i] = 0.0f; break;
        case Kind::Dc: x[i] = dc; break;
        case Kind::Quiet: x[i] = 1e-6f * unit(rng); break;
        case Kind::Special: {
            const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                                    -std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    0.0f, -0.0f, 1e-40f, -1e-40f,
                                    std::numeric_limits<float>::max(),
                                    -std::numeric_limits<float>::max(), 1.0f, -1.0f};
            const size_t pick = rng() % 24;
            x[i] = pick < 12 ? values[pick] : unit(rng);
            break;
        }
        }
    }
    return x;
}

inline uint32_t Bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof(b));
    return b;
}

// The index of the first sample whose bits differ, or -1. NaN matches NaN whatever its
// sign and payload: which of two NaN operands an SSE operation passes on depends on the
// operand order the compiler picks for a commutative operation, so even one plain loop
// gives different NaN bits in the two builds.
inline long FirstDifference(const float* a, const float* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (Bits(a[i]) != Bits(b[i]) && !(std::isnan(a[i]) && std::isnan(b[i]))) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Fails with the place and both values when the arrays differ in any bit.
inline ::testing::AssertionResult SameBits(const float* fast, const float* reference, size_t n) {
    const long at = FirstDifference(fast, reference, n);
    if (at < 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "sample " << at << " of " << n << ": fast " << fast[at] << " (0x" << std::hex
           << Bits(fast[at]) << "), reference " << reference[at] << " (0x" << Bits(reference[at])
           << std::dec << ")";
}

// Block lengths for a run: every length from 0 to 4096 once, in an order mixing short
// and long blocks.
inline std::vector<uint32_t> EveryBlockLength() {
    std::vector<uint32_t> lengths;
    for (uint32_t n = 0; n <= 4096; ++n) {
        lengths.push_back(n % 2 ? n : 4096 - n);
    }
    return lengths;
}

// A few random lengths, with the short ones that hit the loops' tails favoured.
inline std::vector<uint32_t> SomeBlockLengths(std::mt19937& rng, size_t count) {
    std::vector<uint32_t> lengths;
    for (size_t k = 0; k < count; ++k) {
        lengths.push_back(rng() % 3 == 0 ? rng() % 9 : rng() % 4097);
    }
    return lengths;
}

inline float Uniform(std::mt19937& rng, float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

constexpr uint32_t RATES[] = {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};

}  // namespace fast_path
