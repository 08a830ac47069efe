#include "engine/crossover.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

#include "engine/packed_sections.h"

namespace {

constexpr uint32_t LOWPASS = FILTER_BUTTERWORTH | FILTER_LOWPASS;
constexpr uint32_t BANDPASS = FILTER_BUTTERWORTH | FILTER_BANDPASS;
constexpr uint32_t HIGHPASS = FILTER_BUTTERWORTH | FILTER_HIGHPASS;

constexpr double PI = 3.141592653589793;

// The band-pass's feedback, from the same design as the designer's (second-order
// Butterworth prototype, pre-warped corners, band-pass transform, bilinear map), kept in
// double up to the coefficients. Its four poles crowd z = 1 at low cutoffs and high
// rates, where the expanded polynomial rounded to float no longer describes them: at
// 192 kHz the default cutoffs put one pole at |z| = 1.003 and the band runs away. The
// block's float feedback is not used; its gain is.
void DesignBandPassFeedback(double alpha1, double alpha2, double feedback[4]) {
    using Complex = std::complex<double>;
    const double w1 = 2.0 * std::tan(PI * alpha1);
    const double w2 = 2.0 * std::tan(PI * alpha2);
    const double w0 = std::sqrt(w1 * w2);
    const double bw = w2 - w1;
    // The prototype's poles e^(j 3 pi / 4) and e^(j 5 pi / 4).
    const Complex prototype[2] = {std::polar(1.0, 0.75 * PI), std::polar(1.0, 1.25 * PI)};
    Complex poles[4];
    for (int i = 0; i < 2; ++i) {
        const Complex h = 0.5 * prototype[i] * bw;
        const Complex ratio = w0 / h;
        const Complex t = std::sqrt(1.0 - ratio * ratio);
        poles[i] = h * (1.0 + t);
        poles[2 + i] = h * (1.0 - t);
    }
    // Multiply out (z - p) over the z-plane poles, lowest power first.
    Complex c[5] = {1.0, 0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 4; ++k) {
        const Complex p = (2.0 + poles[k]) / (2.0 - poles[k]);
        for (int i = k + 1; i >= 1; --i) {
            c[i] = c[i - 1] - p * c[i];
        }
        c[0] = -p * c[0];
    }
    for (int i = 0; i < 4; ++i) {
        feedback[i] = -c[i].real();
    }
}

float DbToGain(float db) { return static_cast<float>(std::pow(10.0, db * 0.05)); }

}  // namespace

Crossover::Crossover() {
    std::memset(&lowPass_, 0, sizeof(lowPass_));
    std::memset(&bandPass_, 0, sizeof(bandPass_));
    std::memset(&highPass_, 0, sizeof(highPass_));
    SetLowCutoff(lowCutoff_);
    SetHighCutoff(highCutoff_);
}

void Crossover::SetLowCutoff(float hz) {
    lowCutoff_ = hz;
    Design();
}

void Crossover::SetHighCutoff(float hz) {
    highCutoff_ = hz;
    Design();
}

void Crossover::SetSampleRate(uint32_t rate) {
    if (rate != sampleRate_) {
        sampleRate_ = rate;
        Design();
    }
}

void Crossover::SetLowGain(float db) { lowGain_ = DbToGain(db); }
void Crossover::SetHighGain(float db) { highGain_ = DbToGain(db); }

void Crossover::ClearState() { std::memset(memory_, 0, sizeof(memory_)); }

Crossover::Mode Crossover::CurrentMode() const {
    const double half = sampleRate_ * 0.5;
    if (half > highCutoff_) {
        return Mode::ThreeBands;
    }
    return half > lowCutoff_ ? Mode::TwoBands : Mode::OneBand;
}

void Crossover::Design() {
    const float alpha1 = static_cast<float>(static_cast<double>(lowCutoff_) / sampleRate_);
    const float alpha2 = static_cast<float>(static_cast<double>(highCutoff_) / sampleRate_);
    // A block that is not designed stays zeroed, which silences its band.
    std::memset(&lowPass_, 0, sizeof(lowPass_));
    std::memset(&bandPass_, 0, sizeof(bandPass_));
    std::memset(&highPass_, 0, sizeof(highPass_));
    std::memset(bandFeedback_, 0, sizeof(bandFeedback_));
    switch (CurrentMode()) {
    case Mode::ThreeBands:
        DesignFilter(LOWPASS, &lowPass_, alpha1, alpha1, 2);
        DesignFilter(BANDPASS, &bandPass_, alpha1, alpha2, 2);
        DesignBandPassFeedback(alpha1, alpha2, bandFeedback_);
        DesignFilter(HIGHPASS, &highPass_, alpha2, alpha2, 2);
        break;
    case Mode::TwoBands:
        DesignFilter(LOWPASS, &lowPass_, alpha1, alpha1, 2);
        DesignFilter(HIGHPASS, &highPass_, alpha1, alpha1, 2);
        break;
    case Mode::OneBand:
        break;
    }
    ClearState();
}

namespace {

// Lanes 0 and 1 repeated in 2 and 3, so the idle lanes hold nothing new.
inline __m128 Both(__m128 v) { return _mm_movelh_ps(v, v); }

// Running largest |x| of the rounded outputs, lane by lane. NaN is passed over, as fmax
// does; the caller folds the lanes into the stored peak.
inline __m128 RaisePeak(__m128 peak, __m128 v) {
    const __m128 magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    return _mm_max_ps(magnitude, peak);
}

// The stored peak raised by the largest of a block's four peak lanes, with fmax's
// rules: a block of nothing but NaN (or of no samples) leaves it, and a stored NaN gives
// way. The lanes hold no NaN and no negative value, so the order of the maxima is free.
inline float FoldPeak(float stored, __m128 blockPeak) {
    const __m128 half = _mm_max_ps(blockPeak, _mm_movehl_ps(blockPeak, blockPeak));
    const __m128 other = _mm_shuffle_ps(half, half, _MM_SHUFFLE(1, 1, 1, 1));
    const float largest = _mm_cvtss_f32(_mm_max_ss(half, other));
    if (largest == -std::numeric_limits<float>::infinity()) {
        return stored;
    }
    return std::fmax(stored, largest);
}

// Four pairs rounded and stored as four frames, both channels' magnitudes raised into
// peak.
inline __m128 StoreFourWithPeak(__m128d v0, __m128d v1, __m128d v2, __m128d v3, float* left,
                                float* right, __m128 peak) {
    __m128 r;
    const __m128 l = StoreFour(v0, v1, v2, v3, left, right, &r);
    return RaisePeak(RaisePeak(peak, l), r);
}

// An output scaled by its band's gain, or as it is where every gain is 1.
template <bool Unity>
inline __m128d Scaled(__m128d gain, __m128d v) {
    return Unity ? v : _mm_mul_pd(gain, v);
}

// Two bands: the low-pass and the high-pass squared sections over a block, both on the
// same input; x1 and x2 are x[n-1] and x[n-2] at the start. The outputs, scaled by their
// gains, go to first/second and their running peaks to the two peak registers.
template <bool Unity>
void RunTwoBands(PackedSection& lowState, PackedSection& highState, __m128d x1, __m128d x2,
                 __m128d lowGain, __m128d highGain, const float* inL, const float* inR,
                 float* firstL, float* firstR, float* secondL, float* secondR, uint32_t n,
                 __m128* firstPeakOut, __m128* secondPeakOut) {
    PackedSection low = lowState;
    PackedSection high = highState;
    __m128 firstPeak = *firstPeakOut;
    __m128 secondPeak = *secondPeakOut;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128d x[4];
        LoadFour(inL + i, inR + i, x);
        const __m128d l0 = Scaled<Unity>(lowGain, low.Step(x[0], x1, x2));
        const __m128d h0 = Scaled<Unity>(highGain, high.Step(x[0], x1, x2));
        const __m128d l1 = Scaled<Unity>(lowGain, low.Step(x[1], x[0], x1));
        const __m128d h1 = Scaled<Unity>(highGain, high.Step(x[1], x[0], x1));
        const __m128d l2 = Scaled<Unity>(lowGain, low.Step(x[2], x[1], x[0]));
        const __m128d h2 = Scaled<Unity>(highGain, high.Step(x[2], x[1], x[0]));
        const __m128d l3 = Scaled<Unity>(lowGain, low.Step(x[3], x[2], x[1]));
        const __m128d h3 = Scaled<Unity>(highGain, high.Step(x[3], x[2], x[1]));
        x1 = x[3];
        x2 = x[2];
        firstPeak = StoreFourWithPeak(l0, l1, l2, l3, firstL + i, firstR + i, firstPeak);
        secondPeak = StoreFourWithPeak(h0, h1, h2, h3, secondL + i, secondR + i, secondPeak);
    }
    for (; i < n; ++i) {
        const __m128d x = LoadPair(inL + i, inR + i);
        const __m128d l = Scaled<Unity>(lowGain, low.Step(x, x1, x2));
        const __m128d h = Scaled<Unity>(highGain, high.Step(x, x1, x2));
        x2 = x1;
        x1 = x;
        firstPeak = RaisePeak(firstPeak, Both(StoreRounded(l, firstL + i, firstR + i)));
        secondPeak = RaisePeak(secondPeak, Both(StoreRounded(h, secondL + i, secondR + i)));
    }
    lowState = low;
    highState = high;
    *firstPeakOut = firstPeak;
    *secondPeakOut = secondPeak;
}

// The band-pass's two fourth-order sections for both channels, as the per-channel
// form's: the first filters the input x, the second inverseGainSquared times the first's
// output. Histories newest first: x, the first's outputs y, the second's inputs u and
// outputs z.
struct PackedBand {
    __m128d x[4], y[4], u[4], z[4];

    static __m128d Section(__m128d x0, const __m128d* x, const __m128d* y, const __m128d* fb) {
        const __m128d two = _mm_set1_pd(2.0);
        __m128d out = _mm_add_pd(_mm_sub_pd(x0, _mm_mul_pd(two, x[1])), x[3]);
        out = _mm_add_pd(out, _mm_mul_pd(fb[3], y[0]));
        out = _mm_add_pd(out, _mm_mul_pd(fb[2], y[1]));
        out = _mm_add_pd(out, _mm_mul_pd(fb[1], y[2]));
        return _mm_add_pd(out, _mm_mul_pd(fb[0], y[3]));
    }

    static void Push(__m128d* history, __m128d v) {
        history[3] = history[2];
        history[2] = history[1];
        history[1] = history[0];
        history[0] = v;
    }

    __m128d Step(__m128d x0, __m128d igs, const __m128d* fb) {
        const __m128d first = Section(x0, x, y, fb);
        const __m128d in = _mm_mul_pd(igs, first);
        const __m128d out = Section(in, u, z, fb);
        Push(x, x0);
        Push(y, first);
        Push(u, in);
        Push(z, out);
        return out;
    }
};

// Three bands over a block, frame by frame. The sections' recurrences do not depend on
// each other, so run interleaved their latencies overlap (as separate passes they would
// add up); four frames at a time share the loads, conversions and stores.
template <bool Unity>
void RunThreeBands(PackedSection& lowState, PackedSection& highState, PackedBand& bandState,
                   __m128d lowGain, __m128d highGain, __m128d igs, const __m128d* fbIn,
                   const float* inL, const float* inR, float* lowL, float* lowR, float* midL,
                   float* midR, float* highL, float* highR, uint32_t n, __m128* lowPeakOut,
                   __m128* highPeakOut) {
    PackedSection low = lowState;
    PackedSection high = highState;
    PackedBand band = bandState;
    const __m128d fb[4] = {fbIn[0], fbIn[1], fbIn[2], fbIn[3]};
    __m128 lowPeak = *lowPeakOut;
    __m128 highPeak = *highPeakOut;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128d x[4];
        LoadFour(inL + i, inR + i, x);
        __m128d l[4], m[4], h[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            l[k] = Scaled<Unity>(lowGain, low.Step(x[k], band.x[0], band.x[1]));
            h[k] = Scaled<Unity>(highGain, high.Step(x[k], band.x[0], band.x[1]));
            m[k] = band.Step(x[k], igs, fb);
        }
        lowPeak = StoreFourWithPeak(l[0], l[1], l[2], l[3], lowL + i, lowR + i, lowPeak);
        __m128 r;
        StoreFour(m[0], m[1], m[2], m[3], midL + i, midR + i, &r);
        highPeak = StoreFourWithPeak(h[0], h[1], h[2], h[3], highL + i, highR + i, highPeak);
    }
    for (; i < n; ++i) {
        const __m128d x = LoadPair(inL + i, inR + i);
        const __m128d l = Scaled<Unity>(lowGain, low.Step(x, band.x[0], band.x[1]));
        const __m128d h = Scaled<Unity>(highGain, high.Step(x, band.x[0], band.x[1]));
        StoreRounded(band.Step(x, igs, fb), midL + i, midR + i);
        lowPeak = RaisePeak(lowPeak, Both(StoreRounded(l, lowL + i, lowR + i)));
        highPeak = RaisePeak(highPeak, Both(StoreRounded(h, highL + i, highR + i)));
    }
    lowState = low;
    highState = high;
    bandState = band;
    *lowPeakOut = lowPeak;
    *highPeakOut = highPeak;
}

// The input history x[n-1] .. x[n-4] after a block of n, from the one before it.
void AdvanceInput(__m128d* history, const float* inL, const float* inR, uint32_t n) {
    for (uint32_t i = n > 4 ? n - 4 : 0; i < n; ++i) {
        PackedBand::Push(history, LoadPair(inL + i, inR + i));
    }
}

}  // namespace

void Crossover::Process(const float* inL, const float* inR, float* lowL, float* lowR,
                        float* midL, float* midR, float* highL, float* highR, float peaks[2],
                        uint32_t n, bool lowUnity, bool highUnity) {
    const float lowGain = lowUnity ? 1.0f : lowGain_;
    const float highGain = highUnity ? 1.0f : highGain_;
    const Mode mode = CurrentMode();
    if (mode == Mode::TwoBands) {
        peaks[1] = 0.0f;
    }
    const __m128 none = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    __m128 lowPeak = none;
    __m128 highPeak = none;

    if (mode == Mode::OneBand) {
        // Everything in the low band, scaled in single precision.
        const __m128 g = _mm_set1_ps(lowGain);
        for (uint32_t i = 0; i < n; ++i) {
            const __m128 x = _mm_unpacklo_ps(_mm_load_ss(inL + i), _mm_load_ss(inR + i));
            const __m128 l = _mm_mul_ps(g, x);
            _mm_store_ss(lowL + i, l);
            _mm_store_ss(lowR + i, _mm_shuffle_ps(l, l, _MM_SHUFFLE(1, 1, 1, 1)));
            midL[i] = midR[i] = 0.0f;
            highL[i] = highR[i] = 0.0f;
            lowPeak = RaisePeak(lowPeak, Both(l));
        }
        peaks[0] = FoldPeak(peaks[0], lowPeak);
        return;
    }

    // Both channels' memory in double pairs for the block.
    ChannelMemory& a = memory_[0];
    ChannelMemory& b = memory_[1];
    PackedSection low = Pack(a.low, b.low, lowPass_, 2.0);
    PackedSection high = Pack(a.high, b.high, highPass_, -2.0);
    PackedBand band;
    __m128d fb[4];
    for (int k = 0; k < 4; ++k) {
        band.x[k] = PairOf(a.input[k], b.input[k]);
        band.u[k] = PairOf(a.bandSecondIn[k], b.bandSecondIn[k]);
        band.y[k] = PairOf(a.bandFirstOut[k], b.bandFirstOut[k]);
        band.z[k] = PairOf(a.bandSecondOut[k], b.bandSecondOut[k]);
        fb[k] = _mm_set1_pd(bandFeedback_[k]);
    }
    const __m128d lg = _mm_set1_pd(lowGain);
    const __m128d hg = _mm_set1_pd(highGain);
    // A gain of exactly 1 is left out: the filters' outputs are never signalling NaNs,
    // so multiplying by 1 would give the same bits.
    const bool unity = lowGain == 1.0f && highGain == 1.0f;

    if (mode == Mode::ThreeBands) {
        const __m128d igs = _mm_set1_pd(bandPass_.inverseGainSquared);
        if (unity) {
            RunThreeBands<true>(low, high, band, lg, hg, igs, fb, inL, inR, lowL, lowR, midL,
                                midR, highL, highR, n, &lowPeak, &highPeak);
        } else {
            RunThreeBands<false>(low, high, band, lg, hg, igs, fb, inL, inR, lowL, lowR, midL,
                                 midR, highL, highR, n, &lowPeak, &highPeak);
        }
        peaks[1] = FoldPeak(peaks[1], highPeak);
    } else {
        // Two bands: the low band and, as the mid band, the high-pass at the low cutoff.
        if (unity) {
            RunTwoBands<true>(low, high, band.x[0], band.x[1], lg, hg, inL, inR, lowL, lowR, midL,
                              midR, n, &lowPeak, &highPeak);
        } else {
            RunTwoBands<false>(low, high, band.x[0], band.x[1], lg, hg, inL, inR, lowL, lowR,
                               midL, midR, n, &lowPeak, &highPeak);
        }
        AdvanceInput(band.x, inL, inR, n);
        for (uint32_t i = 0; i < n; ++i) {
            highL[i] = highR[i] = 0.0f;
        }
    }
    peaks[0] = FoldPeak(peaks[0], lowPeak);

    Unpack(low, a.low, b.low);
    Unpack(high, a.high, b.high);
    for (int k = 0; k < 4; ++k) {
        StorePair(band.x[k], a.input[k], b.input[k]);
        StorePair(band.u[k], a.bandSecondIn[k], b.bandSecondIn[k]);
        StorePair(band.y[k], a.bandFirstOut[k], b.bandFirstOut[k]);
        StorePair(band.z[k], a.bandSecondOut[k], b.bandSecondOut[k]);
    }
}
