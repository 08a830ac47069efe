#include "engine/power_spectrum.h"

#include <cmath>
#include <new>

namespace {

constexpr double HANN_TWO_PI = 6.28318530717959;
constexpr double TWO_PI = 6.283185307179586476925;

}  // namespace

PowerSpectrum::PowerSpectrum() {
    Init(512);
    SetWindow(POWER_SPECTRUM_WINDOW_HANN);
}

PowerSpectrum::~PowerSpectrum() { Release(); }

void PowerSpectrum::Release() {
    delete[] bitReverse_;
    delete[] work_;
    delete[] twiddles_;
    delete[] window_;
    bitReverse_ = nullptr;
    work_ = nullptr;
    twiddles_ = nullptr;
    window_ = nullptr;
    size_ = 0;
}

bool PowerSpectrum::Init(uint16_t n) {
    Release();
    if (n < 4 || (n & (n - 1)) != 0) {
        return false;
    }
    const uint32_t half = n / 2u;
    bitReverse_ = new (std::nothrow) uint16_t[half];
    work_ = new (std::nothrow) double[n]();
    twiddles_ = new (std::nothrow) double[n];
    window_ = new (std::nothrow) double[n]();
    if (bitReverse_ == nullptr || work_ == nullptr || twiddles_ == nullptr || window_ == nullptr) {
        Release();
        return false;
    }
    size_ = n;

    uint32_t bits = 0;
    while ((1u << bits) < half) {
        ++bits;
    }
    for (uint32_t k = 0; k < half; ++k) {
        uint32_t r = 0;
        for (uint32_t b = 0; b < bits; ++b) {
            r |= ((k >> b) & 1u) << (bits - 1 - b);
        }
        bitReverse_[k] = static_cast<uint16_t>(2 * r);
    }
    // Unit-magnitude factors of the forward transform's sign convention.
    for (uint32_t k = 0; k < half; ++k) {
        const double angle = TWO_PI * k / n;
        twiddles_[bitReverse_[k]] = std::cos(angle);
        twiddles_[bitReverse_[k] + 1] = -std::sin(angle);
    }
    return true;
}

void PowerSpectrum::SetWindow(uint32_t kind) {
    for (uint32_t i = 0; i < size_; ++i) {
        window_[i] = kind == POWER_SPECTRUM_WINDOW_HANN
                         ? (std::cos(HANN_TWO_PI * (static_cast<double>(i) - size_ / 2) / size_) + 1.0) * 0.5
                         : 0.0;
    }
}

void PowerSpectrum::Compute(const double* in, double* out) {
    if (size_ == 0) {
        return;
    }
    const uint32_t n = size_;
    const uint32_t half = n / 2;
    for (uint32_t i = 0; i < n; ++i) {
        work_[i] = window_[i] * in[i];
    }

    // The N real samples as N/2 complex values z[m] = x[2m] + i x[2m+1], transformed in
    // place with the output in bit-reversed order. In a stage of distance d, group g
    // multiplies its lower halves by the g-th stored twiddle; every result is halved,
    // so the transform is scaled by 1 / (N/2).
    for (uint32_t distance = half / 2; distance >= 1; distance /= 2) {
        const uint32_t groups = half / (2 * distance);
        for (uint32_t g = 0; g < groups; ++g) {
            const double wr = twiddles_[2 * g];
            const double wi = twiddles_[2 * g + 1];
            double* u = work_ + 2 * (g * 2 * distance);
            double* v = u + 2 * distance;
            for (uint32_t j = 0; j < distance; ++j, u += 2, v += 2) {
                const double tr = v[0] * wr - v[1] * wi;
                const double ti = v[0] * wi + v[1] * wr;
                const double ur = u[0];
                const double ui = u[1];
                u[0] = (ur + tr) * 0.5;
                u[1] = (ui + ti) * 0.5;
                v[0] = (ur - tr) * 0.5;
                v[1] = (ui - ti) * 0.5;
            }
        }
    }

    // Split into the half spectrum of the real sequence: with Z the complex transform,
    // X[k] = E + W^k O and X[M-k] = conj(E - W^k O), E = (Z[k] + conj Z[M-k]) / 2,
    // O = (Z[k] - conj Z[M-k]) / 2i, each result halved once more: scaled by 1 / N.
    for (uint32_t k = 1; k <= half / 2; ++k) {
        double* zk = work_ + bitReverse_[k];
        double* zm = work_ + bitReverse_[half - k];
        const double* w = twiddles_ + bitReverse_[k];
        const double er = 0.5 * (zk[0] + zm[0]);
        const double ei = 0.5 * (zk[1] - zm[1]);
        const double orr = 0.5 * (zk[1] + zm[1]);
        const double oi = -0.5 * (zk[0] - zm[0]);
        const double tr = w[0] * orr - w[1] * oi;
        const double ti = w[0] * oi + w[1] * orr;
        zk[0] = (er + tr) * 0.5;
        zk[1] = (ei + ti) * 0.5;
        if (zm != zk) {
            zm[0] = (er - tr) * 0.5;
            zm[1] = (ti - ei) * 0.5;
        }
    }
    // Entry 0: the DC term is the sum of the real and imaginary parts, halved like the
    // other bins so that every bin has the same scale.
    work_[0] = (work_[0] + work_[1]) * 0.5;
    work_[1] = 0.0;

    for (uint32_t k = 0; k < half; ++k) {
        const double* z = work_ + bitReverse_[k];
        out[k] = z[0] * z[0] + z[1] * z[1];
    }
}

void BiquadDouble(const double* in, int32_t n, double* out, double xHistory[2],
                  double yHistory[2], const double b[3], const double a[3]) {
    if (n <= 0) {
        return;
    }
    double x2 = xHistory[0], x1 = xHistory[1];
    double y2 = yHistory[0], y1 = yHistory[1];
    for (int32_t i = 0; i < n; ++i) {
        const double x = in[i];
        const double y = b[0] * x + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2;
        out[i] = y;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
    xHistory[0] = x2;
    xHistory[1] = x1;
    yHistory[0] = y2;
    yHistory[1] = y1;
}
