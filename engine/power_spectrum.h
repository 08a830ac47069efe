// A windowed power-spectrum analyser over blocks of doubles, and a biquad routine over
// double arrays with caller-held history. Self-contained; the spectrum display uses
// the engine's own tap instead.
#pragma once

#include <cstdint>

enum : uint32_t {
    POWER_SPECTRUM_WINDOW_HANN = 1,  // any other kind gives all-zero weights
};

class PowerSpectrum {
public:
    // 512 samples with the Hann window.
    PowerSpectrum();
    virtual ~PowerSpectrum();
    PowerSpectrum(const PowerSpectrum&) = delete;
    PowerSpectrum& operator=(const PowerSpectrum&) = delete;

    // Frees the arrays; Compute then does nothing until the next Init.
    void Release();
    // n real samples per block, a power of two from 4 to 32768; the window is zeroed.
    // Returns false (and holds no arrays) for any other n or when memory runs out.
    bool Init(uint16_t n);
    void SetWindow(uint32_t kind);
    // Reads Size() samples and writes Size() / 2 powers: out[k] = |X[k] / N|^2 of the
    // windowed block's discrete Fourier transform X, k = 0 .. N/2 - 1.
    void Compute(const double* in, double* out);

    uint16_t Size() const { return size_; }
    const double* Window() const { return window_; }

private:
    uint16_t size_ = 0;
    // Entry k: the offset in doubles of the k-th complex value in bit-reversed order.
    uint16_t* bitReverse_ = nullptr;
    double* work_ = nullptr;
    // e^(-2 pi i k / N), one pair per k, stored at offset bitReverse_[k].
    double* twiddles_ = nullptr;
    double* window_ = nullptr;
};

// out[i] = b0 in[i] + b1 in[i-1] + b2 in[i-2] - a1 out[i-1] - a2 out[i-2]; the samples
// before the block come from the histories (index 0 the older, index 1 the newer),
// which afterwards hold the block's last two inputs and outputs. a[0] is not read;
// n <= 0 changes nothing. in and out may be the same array.
void BiquadDouble(const double* in, int32_t n, double* out, double xHistory[2],
                  double yHistory[2], const double b[3], const double a[3]);
