#include "engine/crossover.h"

#include <cmath>
#include <complex>
#include <cstring>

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

// Fourth-order section with the band-pass numerator 1, 0, -2, 0, 1 (in double, as
// SquaredSection explains).
double BandSection(double x0, const double* x, const double* fb, double* y) {
    const double out = x0 - 2.0 * x[1] + x[3] + fb[3] * y[0] + fb[2] * y[1] + fb[1] * y[2] +
                       fb[0] * y[3];
    y[3] = y[2];
    y[2] = y[1];
    y[1] = y[0];
    y[0] = out;
    return out;
}

void Push(double* history, double x) {
    history[3] = history[2];
    history[2] = history[1];
    history[1] = history[0];
    history[0] = x;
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

double Crossover::BandPassStep(ChannelMemory& m, double x) {
    const double first = BandSection(x, m.input, bandFeedback_, m.bandFirstOut);
    const double in = bandPass_.inverseGainSquared * first;
    const double out = BandSection(in, m.bandSecondIn, bandFeedback_, m.bandSecondOut);
    Push(m.bandSecondIn, in);
    return out;
}

void Crossover::Process(const float* inL, const float* inR, float* lowL, float* lowR,
                        float* midL, float* midR, float* highL, float* highR, float peaks[2],
                        uint32_t n, bool lowUnity, bool highUnity) {
    const float lowGain = lowUnity ? 1.0f : lowGain_;
    const float highGain = highUnity ? 1.0f : highGain_;
    const float* in[2] = {inL, inR};
    float* low[2] = {lowL, lowR};
    float* mid[2] = {midL, midR};
    float* high[2] = {highL, highR};
    const Mode mode = CurrentMode();
    if (mode == Mode::TwoBands) {
        peaks[1] = 0.0f;
    }
    for (uint32_t i = 0; i < n; ++i) {
        for (int c = 0; c < 2; ++c) {
            ChannelMemory& m = memory_[c];
            const float x = in[c][i];
            double l = 0.0, b = 0.0, h = 0.0;
            switch (mode) {
            case Mode::ThreeBands:
                l = lowGain * m.low.Step(x, m.input[0], m.input[1], 2.0f, lowPass_);
                b = BandPassStep(m, x);
                h = highGain * m.high.Step(x, m.input[0], m.input[1], -2.0f, highPass_);
                break;
            case Mode::TwoBands:
                l = lowGain * m.low.Step(x, m.input[0], m.input[1], 2.0f, lowPass_);
                b = highGain * m.high.Step(x, m.input[0], m.input[1], -2.0f, highPass_);
                break;
            case Mode::OneBand:
                l = lowGain * x;
                break;
            }
            if (mode != Mode::OneBand) {
                Push(m.input, x);
            }
            low[c][i] = static_cast<float>(l);
            mid[c][i] = static_cast<float>(b);
            high[c][i] = static_cast<float>(h);
            peaks[0] = std::fmax(peaks[0], std::fabs(low[c][i]));
            if (mode == Mode::ThreeBands) {
                peaks[1] = std::fmax(peaks[1], std::fabs(high[c][i]));
            }
        }
    }
}
