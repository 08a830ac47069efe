// The equaliser stage: four peaking bands in cascade on each of two channels, each band
// one biquad section of the signal-processing kit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/dsp_kit.h"

constexpr uint32_t EQ_BAND_COUNT = 4;
// The longest text a kit error report is formatted into.
constexpr size_t DSP_KIT_ERROR_TEXT_MAX = 500;

class ParametricEq {
public:
    // Installs OnDspKitError for the process, takes the bands' frequency, gain and Q from
    // the parameter table's defaults and designs them at 44100 Hz.
    ParametricEq();
    virtual ~ParametricEq();
    ParametricEq(const ParametricEq&) = delete;
    ParametricEq& operator=(const ParametricEq&) = delete;

    // Redesigns every band when the rate differs, keeping the filter memory.
    void SetSampleRate(uint32_t rate);
    // Frequency and Q update the band only when the value differs; a gain always does.
    // A band index outside 0..3 is ignored.
    void SetFrequency(uint32_t band, float hz);
    void SetGain(uint32_t band, float db);
    void SetQ(uint32_t band, float q);
    // Peaking coefficients b0, b1, b2, a0 (= 1), a1, a2 at the current rate; the identity
    // above half the rate. Reads only the rate, so the UI may call it without the lock.
    void CalcPeaking(float out[6], float hz, float gainDb, float q) const;
    // Recomputes the band's coefficients and re-initialises its two states, keeping
    // their memory.
    void UpdateBand(uint32_t band);
    // Runs n samples of one channel (0 left, 1 right) through the four bands, ping-ponging
    // between buf and scratch (n floats); the result ends in buf and scratch holds the
    // signal after the first three bands. Returns 0, the index of the result buffer.
    int32_t ProcessChannel(float* buf, int32_t n, float* scratch, uint32_t channel);
    // Both channels through the four bands in one pass, in place: the same arithmetic
    // as ProcessChannel on each channel, with the two channels in SSE lanes and every
    // section's memory in registers. n below 1 does nothing.
    void ProcessStereo(float* left, float* right, int32_t n);
    bool HasSampleRate() const { return sampleRate_.load(std::memory_order_relaxed) != 0; }

    // The coefficients a band runs with, in the kit's tap order.
    const float* BandCoefficients(uint32_t band) const { return bands_[band & 3].coefficients; }

private:
    struct Band {
        float frequency;
        float q;
        float gainDb;
        float coefficients[6];
    };

    Band bands_[EQ_BAND_COUNT];
    std::atomic<uint32_t> sampleRate_{0};  // read by the UI thread through CalcPeaking
    NspIirState states_[2][EQ_BAND_COUNT];
    bool bandReady_[EQ_BAND_COUNT];
};

// The kit's error handler: formats the report into a bounded local text and drops it,
// so kit errors are never reported and the failing operation has no effect. Returns 0.
int32_t OnDspKitError(int32_t status, const char* function, const char* context,
                      const char* file, int32_t line);
// The report's text: "file(line) : function\n" when a source file is given (the function
// "No function given" when there is none), else "Function: function\n" when there is a
// function, else empty. At most size - 1 characters, always terminated; returns the length.
size_t FormatDspKitError(char* text, size_t size, const char* function, const char* file,
                         int32_t line);
