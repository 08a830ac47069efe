#include "engine/parametric_eq.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/param_set.h"

ParametricEq::ParametricEq() {
    nspRedirectError(OnDspKitError);
    for (uint32_t b = 0; b < EQ_BAND_COUNT; ++b) {
        bands_[b].frequency = FLOAT_PARAMS[PARAM_EQ_FREQ_0 + b].defaultValue;
        bands_[b].gainDb = FLOAT_PARAMS[PARAM_EQ_GAIN_0 + b].defaultValue;
        bands_[b].q = FLOAT_PARAMS[PARAM_EQ_Q_0 + b].defaultValue;
        bandReady_[b] = false;
    }
    SetSampleRate(44100);
}

ParametricEq::~ParametricEq() {
    for (uint32_t b = 0; b < EQ_BAND_COUNT; ++b) {
        if (bandReady_[b]) {
            nspIirFree(&states_[0][b]);
            nspIirFree(&states_[1][b]);
        }
    }
}

void ParametricEq::SetSampleRate(uint32_t rate) {
    if (rate == sampleRate_.load(std::memory_order_relaxed)) {
        return;
    }
    sampleRate_.store(rate, std::memory_order_relaxed);
    for (uint32_t b = 0; b < EQ_BAND_COUNT; ++b) {
        UpdateBand(b);
    }
}

void ParametricEq::SetFrequency(uint32_t band, float hz) {
    if (band < EQ_BAND_COUNT && bands_[band].frequency != hz) {
        bands_[band].frequency = hz;
        UpdateBand(band);
    }
}

void ParametricEq::SetGain(uint32_t band, float db) {
    if (band < EQ_BAND_COUNT) {
        bands_[band].gainDb = db;
        UpdateBand(band);
    }
}

void ParametricEq::SetQ(uint32_t band, float q) {
    if (band < EQ_BAND_COUNT && bands_[band].q != q) {
        bands_[band].q = q;
        UpdateBand(band);
    }
}

void ParametricEq::CalcPeaking(float out[6], float hz, float gainDb, float q) const {
    const float fs = static_cast<float>(sampleRate_.load(std::memory_order_relaxed));
    if (hz > fs * 0.5f) {
        const float identity[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
        std::memcpy(out, identity, sizeof(identity));
        return;
    }
    // The steps round to single precision where the filter's own arithmetic does.
    const float a = static_cast<float>(std::pow(10.0, gainDb * 0.025));
    const float w0 = 6.2831855f * hz / fs;
    const float cosW0 = static_cast<float>(std::cos(static_cast<double>(w0)));
    const float alpha = static_cast<float>(std::sin(static_cast<double>(w0)) / (q + q));
    const float b0 = 1.0f + alpha * a;
    const float b1 = -2.0f * cosW0;
    const float b2 = 1.0f - alpha * a;
    const float a0 = 1.0f + alpha / a;
    const float a1 = -2.0f * cosW0;
    const float a2 = 1.0f - alpha / a;
    out[0] = b0 / a0;
    out[1] = b1 / a0;
    out[2] = b2 / a0;
    out[3] = 1.0f;
    out[4] = a1 / a0;
    out[5] = a2 / a0;
}

void ParametricEq::UpdateBand(uint32_t band) {
    if (band >= EQ_BAND_COUNT) {
        return;
    }
    Band& b = bands_[band];
    CalcPeaking(b.coefficients, b.frequency, b.gainDb, b.q);
    // The kit refuses to initialise a live state, so each state is freed and set up
    // again; its two memory values carry over so the new coefficients continue the
    // signal instead of restarting from silence.
    const bool wasReady = bandReady_[band];
    float memory[2][2] = {};
    if (wasReady) {
        for (uint32_t c = 0; c < 2; ++c) {
            memory[c][0] = states_[c][band].sections[0].mem[0];
            memory[c][1] = states_[c][band].sections[0].mem[1];
            nspIirFree(&states_[c][band]);
        }
    }
    for (uint32_t c = 0; c < 2; ++c) {
        nspsIirInitBq(NSP_IirDefault, b.coefficients, 1, &states_[c][band]);
        if (wasReady) {
            states_[c][band].sections[0].mem[0] = memory[c][0];
            states_[c][band].sections[0].mem[1] = memory[c][1];
        }
    }
    bandReady_[band] = true;
}

int32_t ParametricEq::ProcessChannel(float* buf, int32_t n, float* scratch, uint32_t channel) {
    if (channel >= 2) {
        return 0;
    }
    float* buffers[2] = {buf, scratch};
    int cur = 0;
    for (uint32_t b = 0; b < EQ_BAND_COUNT; ++b) {
        nspsbIir(&states_[channel][b], buffers[cur], buffers[1 - cur], n);
        cur = 1 - cur;
    }
    return cur;
}

size_t FormatDspKitError(char* text, size_t size, const char* function, const char* file,
                         int32_t line) {
    if (text == nullptr || size == 0) {
        return 0;
    }
    text[0] = '\0';
    if (file != nullptr) {
        std::snprintf(text, size, "%s(%d) : %s\n", file, static_cast<int>(line),
                      function != nullptr ? function : "No function given");
    } else if (function != nullptr) {
        std::snprintf(text, size, "Function: %s\n", function);
    }
    return std::strlen(text);
}

int32_t OnDspKitError(int32_t, const char* function, const char*, const char* file,
                      int32_t line) {
    char text[DSP_KIT_ERROR_TEXT_MAX + 1];
    FormatDspKitError(text, sizeof(text), function, file, line);
    return 0;
}
