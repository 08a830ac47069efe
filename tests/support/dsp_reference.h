// Independent references for the DSP tests, all in double: the response of a design
// block, a direct DFT of an impulse response, and the analogue prototypes' closed forms.
#pragma once

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "engine/filter_designer.h"

namespace dsp_reference {

using Complex = std::complex<double>;

constexpr double PI = 3.14159265358979323846;

// Uniform white noise in [-scale, scale], reproducible by seed.
inline std::vector<float> Noise(size_t n, unsigned seed, float scale = 1.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-scale, scale);
    std::vector<float> x(n);
    for (float& v : x) {
        v = dist(rng);
    }
    return x;
}

inline Complex AtFrequency(double f) { return std::polar(1.0, 2 * PI * f); }

// Response at z of the recurrence a design block describes:
// H(z) = (sum numerator[i] z^i) / gain / (z^np - sum feedback[i] z^i) * z^(np - nz).
inline Complex DesignResponse(const FilterDesign& d, Complex z) {
    Complex top = 0.0, bottom = 1.0;
    for (int i = d.numZeros; i >= 0; --i) {
        top = top * z + static_cast<double>(d.numerator[i]);
    }
    for (int i = d.numPoles - 1; i >= 0; --i) {
        bottom = bottom * z - static_cast<double>(d.feedback[i]);
    }
    // bottom now holds z^np - sum feedback[i] z^i, evaluated by Horner's rule with the
    // leading 1 as the first term.
    return top / bottom * std::pow(z, d.numPoles - d.numZeros) / static_cast<double>(d.gain);
}

// Direct DFT of a sequence at frequency f (a fraction of the rate).
inline Complex Dft(const std::vector<float>& h, double f) {
    Complex sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n) {
        sum += static_cast<double>(h[n]) * std::polar(1.0, -2 * PI * f * static_cast<double>(n));
    }
    return sum;
}

// The normalised frequency of the bilinear transform with pre-warping: an analogue
// prototype with its corner at 1 rad/s seen at digital frequency f, corner alpha.
inline double Warped(double f, double alpha) { return std::tan(PI * f) / std::tan(PI * alpha); }

// Second-order Butterworth low-pass and high-pass prototypes at s.
inline Complex ButterworthLowPass2(Complex s) { return 1.0 / (s * s + std::sqrt(2.0) * s + 1.0); }
inline Complex ButterworthHighPass2(Complex s) { return s * s * ButterworthLowPass2(s); }

}  // namespace dsp_reference
