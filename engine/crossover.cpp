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

// The band-pass's fourth-order section for both channels, as BandSection: the input
// history x and the output history y are four pairs each, newest first.
struct PackedBandSection {
    __m128d y[4];

    __m128d Step(__m128d x0, const __m128d* x, const __m128d* fb) {
        const __m128d two = _mm_set1_pd(2.0);
        __m128d out = _mm_add_pd(_mm_sub_pd(x0, _mm_mul_pd(two, x[1])), x[3]);
        out = _mm_add_pd(out, _mm_mul_pd(fb[3], y[0]));
        out = _mm_add_pd(out, _mm_mul_pd(fb[2], y[1]));
        out = _mm_add_pd(out, _mm_mul_pd(fb[1], y[2]));
        out = _mm_add_pd(out, _mm_mul_pd(fb[0], y[3]));
        y[3] = y[2];
        y[2] = y[1];
        y[1] = y[0];
        y[0] = out;
        return out;
    }
};

inline void PushPair(__m128d* history, __m128d x) {
    history[3] = history[2];
    history[2] = history[1];
    history[1] = history[0];
    history[0] = x;
}

// Lanes 0 and 1 repeated in 2 and 3, so the idle lanes hold nothing new.
inline __m128 Both(__m128 v) { return _mm_movelh_ps(v, v); }

// Running largest |x| of the rounded outputs of both lanes (lanes 0 and 1 of v). NaN
// is passed over, as fmax does; the caller folds the result into the stored peak.
inline __m128 RaisePeak(__m128 peak, __m128 v) {
    const __m128 magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    return _mm_max_ps(magnitude, peak);
}

// The stored peak raised by a block's largest value, with fmax's rules: a block of
// nothing but NaN (or of no samples) leaves it, and a stored NaN gives way.
inline float FoldPeak(float stored, __m128 blockPeak) {
    const __m128 other = _mm_shuffle_ps(blockPeak, blockPeak, _MM_SHUFFLE(1, 1, 1, 1));
    const float largest = _mm_cvtss_f32(_mm_max_ss(blockPeak, other));
    if (largest == -std::numeric_limits<float>::infinity()) {
        return stored;
    }
    return std::fmax(stored, largest);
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
        peaks[0] = FoldPeak(peaks[0], _mm_movelh_ps(lowPeak, lowPeak));
        return;
    }

    // Both channels' memory in double pairs for the block.
    ChannelMemory& a = memory_[0];
    ChannelMemory& b = memory_[1];
    PackedSection low = Pack(a.low, b.low, lowPass_, 2.0);
    PackedSection high = Pack(a.high, b.high, highPass_, -2.0);
    __m128d input[4], bandIn[4], fb[4];
    PackedBandSection bandFirst, bandSecond;
    for (int k = 0; k < 4; ++k) {
        input[k] = PairOf(a.input[k], b.input[k]);
        bandIn[k] = PairOf(a.bandSecondIn[k], b.bandSecondIn[k]);
        bandFirst.y[k] = PairOf(a.bandFirstOut[k], b.bandFirstOut[k]);
        bandSecond.y[k] = PairOf(a.bandSecondOut[k], b.bandSecondOut[k]);
        fb[k] = _mm_set1_pd(bandFeedback_[k]);
    }
    const __m128d igs = _mm_set1_pd(bandPass_.inverseGainSquared);
    const __m128d lg = _mm_set1_pd(lowGain);
    const __m128d hg = _mm_set1_pd(highGain);

    if (mode == Mode::ThreeBands) {
        for (uint32_t i = 0; i < n; ++i) {
            const __m128d x = LoadPair(inL + i, inR + i);
            const __m128d l = _mm_mul_pd(lg, low.Step(x, input[0], input[1]));
            const __m128d first = bandFirst.Step(x, input, fb);
            const __m128d in = _mm_mul_pd(igs, first);
            const __m128d m = bandSecond.Step(in, bandIn, fb);
            PushPair(bandIn, in);
            const __m128d h = _mm_mul_pd(hg, high.Step(x, input[0], input[1]));
            PushPair(input, x);
            lowPeak = RaisePeak(lowPeak, Both(StoreRounded(l, lowL + i, lowR + i)));
            StoreRounded(m, midL + i, midR + i);
            highPeak = RaisePeak(highPeak, Both(StoreRounded(h, highL + i, highR + i)));
        }
        peaks[1] = FoldPeak(peaks[1], _mm_movelh_ps(highPeak, highPeak));
    } else {
        // Two bands: the low band and, as the mid band, the high-pass at the low cutoff.
        for (uint32_t i = 0; i < n; ++i) {
            const __m128d x = LoadPair(inL + i, inR + i);
            const __m128d l = _mm_mul_pd(lg, low.Step(x, input[0], input[1]));
            const __m128d m = _mm_mul_pd(hg, high.Step(x, input[0], input[1]));
            PushPair(input, x);
            lowPeak = RaisePeak(lowPeak, Both(StoreRounded(l, lowL + i, lowR + i)));
            StoreRounded(m, midL + i, midR + i);
            highL[i] = highR[i] = 0.0f;
        }
    }
    peaks[0] = FoldPeak(peaks[0], _mm_movelh_ps(lowPeak, lowPeak));

    Unpack(low, a.low, b.low);
    Unpack(high, a.high, b.high);
    for (int k = 0; k < 4; ++k) {
        StorePair(input[k], a.input[k], b.input[k]);
        StorePair(bandIn[k], a.bandSecondIn[k], b.bandSecondIn[k]);
        StorePair(bandFirst.y[k], a.bandFirstOut[k], b.bandFirstOut[k]);
        StorePair(bandSecond.y[k], a.bandSecondOut[k], b.bandSecondOut[k]);
    }
}
