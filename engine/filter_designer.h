// Digital IIR filters from classical analogue prototypes: s-plane poles of a Bessel,
// Butterworth or Chebyshev characteristic (or a z-plane resonator, or a
// proportional-integral section), a low-pass, high-pass, band-pass or band-stop
// transform, the bilinear or matched-z mapping, and the gain at the frequency that
// matters for the type. The design runs in double in file-scope storage and is written
// out in single precision. Not reentrant: callers run it under the engine lock.
#pragma once

#include <cstdint>

constexpr int32_t FILTER_MAX_PZ = 512;
// A design keeps its pole and zero counts at this or fewer, so that the numerator's
// numZeros + 1 entries fit the block.
constexpr int32_t FILTER_MAX_ORDER_COUNT = FILTER_MAX_PZ - 1;
constexpr int32_t FILTER_BESSEL_MAX_ORDER = 10;
// The pole chooser keeps one mask bit per candidate, so a prototype has at most 32 poles.
constexpr int32_t FILTER_MAX_PROTOTYPE_ORDER = 32;

// Option bits of DesignFilter, combined by OR.
enum : uint32_t {
    FILTER_BESSEL = 0x1,
    FILTER_BUTTERWORTH = 0x2,
    FILTER_CHEBYSHEV = 0x4,
    FILTER_RESONATOR = 0x8,
    FILTER_PROPORTIONAL_INTEGRAL = 0x10,
    FILTER_LOWPASS = 0x20,
    FILTER_HIGHPASS = 0x40,
    FILTER_BANDPASS = 0x80,
    FILTER_BANDSTOP = 0x100,
    FILTER_ALLPASS = 0x200,
    FILTER_POLE_MASK = 0x2000,
    FILTER_NO_PREWARP = 0x4000,
    FILTER_MATCHED_Z = 0x8000,
    FILTER_EXTRA_ZERO = 0x10000,
};

// The result of a design: the recurrence
//   y[n] = (sum numerator[i] x[n - nz + i], i = 0..nz) / gain
//        + (sum feedback[i] y[n - np + i], i = 0..np-1)
// with nz = numZeros and np = numPoles. Entries beyond the counts keep what they held.
struct FilterDesign {
    float numerator[FILTER_MAX_PZ];
    float feedback[FILTER_MAX_PZ];
    float gain;  // magnitude of the response at the type's reference frequency
    float gainSquared;
    float inverseGainSquared;
    int32_t numPoles;
    int32_t numZeros;
};

// Designs into out. alpha1 and alpha2 are corner frequencies divided by the sample rate;
// alpha2 counts only for band-pass and band-stop. Returns false, leaving out untouched,
// for a request the tables or arrays cannot hold or that names no filter: a prototype
// order outside 1..10 (Bessel) or 1..32, a prototype with not exactly one of the four
// type bits or with both Bessel and Butterworth/Chebyshev poles, a resonator with none
// of band-pass, band-stop and all-pass, no kind at all, or counts beyond
// FILTER_MAX_ORDER_COUNT.
bool DesignFilter(uint32_t options, FilterDesign* out, float alpha1, float alpha2, int32_t order);

// Settings of the Chebyshev, resonator, extra-zero and pole-mask modes; all 0 at load.
// The ripple is in dB and below 0 to take effect; extraZeroAlpha is a fraction of the
// rate. The pole mask is reset to all ones by every design without FILTER_POLE_MASK.
void SetChebyshevRippleDb(double ripple);
void SetResonatorQ(double q);
void SetExtraZeroAlpha(double alpha);
void SetPoleMask(uint32_t mask);

// A second-order section of a design run twice in cascade, as the crossover and the
// widener use it: the numerator 1, c, 1 is fixed (c = 2 low-pass, -2 high-pass), the
// feedback comes from the design, and the second pass filters inverseGainSquared times
// the first pass's output of the previous sample, so the cascade has unity gain at the
// design's reference frequency and one sample of extra delay. The memory and the sums
// are in double: with the numerator unnormalised and poles close to z = 1 at low
// cutoffs, float sums would add rounding noise of several percent near the corner.
struct SquaredSection {
    double firstOut[2];   // y1[n-1], y1[n-2]
    double secondIn[2];   // x2[n-1], x2[n-2]
    double secondOut[2];  // y2[n-1], y2[n-2]

    // x0, x1, x2: the input x[n], x[n-1], x[n-2]. Returns the second pass's output.
    double Step(double x0, double x1, double x2, double c, const FilterDesign& d) {
        const double in = d.inverseGainSquared * firstOut[0];
        const double out = in + c * secondIn[0] + secondIn[1] + d.feedback[1] * secondOut[0] +
                           d.feedback[0] * secondOut[1];
        secondIn[1] = secondIn[0];
        secondIn[0] = in;
        secondOut[1] = secondOut[0];
        secondOut[0] = out;
        const double first = x0 + c * x1 + x2 + d.feedback[1] * firstOut[0] +
                             d.feedback[0] * firstOut[1];
        firstOut[1] = firstOut[0];
        firstOut[0] = first;
        return out;
    }
};
