/*
 * Stands in for the engine in editor screen tests by keeping plain state and a log instead of
 * processing audio. Each logged operation is recorded before its arguments are checked, so a
 * rejected index still shows up in the log. Setters write the target set `params`, and the
 * smoothed copy moves along while `followTargets` is true. The Take operations hand over data a
 * test has placed in the fields and mostly clear it, so a second read finds nothing new. Tests
 * then filter the log and print it.
 */
#include "tests/support/recording_engine.h"

#include <cstdio>
#include <cstring>

std::string Describe(const EngineCall& call) {
    char text[160];
    // %g keeps six significant digits, so 250.0f prints as "250" and values differing only beyond
    // that look alike in a failure message. Text over 159 characters is cut off.
    std::snprintf(text, sizeof(text), "%s(%d, %g%s)", call.op.c_str(), call.index, double(call.value),
                  call.notify ? ", notify" : "");
    return text;
}

std::string Describe(const std::vector<EngineCall>& calls) {
    std::string all;
    for (const EngineCall& c : calls) {
        all += Describe(c);
        all += "\n";
    }
    return all;
}

RecordingEngine::RecordingEngine()
    : params(DefaultParamSet()),
      smoothed(DefaultParamSet()),
      spectrum(SPECTRUM_BINS, 0.0f),
      scopeRing(SCOPE_RING_LENGTH, 75),
      scopeImage(size_t(SCOPE_SIZE) * SCOPE_SIZE, 0) {}

void RecordingEngine::Log(const char* op, int32_t index, float value, bool notify) {
    calls.push_back({op, index, value, notify});
}

void RecordingEngine::GetParams(ParamSet* out) {
    Log("GetParams");
    *out = followTargets ? params : smoothed;
}

void RecordingEngine::GetTargetParams(ParamSet* out) {
    Log("GetTargetParams");
    *out = params;
}

void RecordingEngine::StepEqAndGetParams(ParamSet* out) {
    Log("StepEqAndGetParams");
    *out = followTargets ? params : smoothed;
}

bool RecordingEngine::SetParams(const ParamSet* p, bool notify) {
    Log("SetParams", 0, 0.0f, notify);
    params = *p;
    // With `followTargets` false the smoothed set stays as the test left it, which imitates an
    // engine still gliding towards its new targets.
    if (followTargets) {
        smoothed = *p;
    }
    return true;
}

bool RecordingEngine::ResetParams(bool notify) {
    Log("ResetParams", 0, 0.0f, notify);
    params = DefaultParamSet();
    if (followTargets) {
        smoothed = params;
    }
    return true;
}

float RecordingEngine::GetFloatRaw(uint32_t index) {
    Log("GetFloatRaw", int32_t(index));
    // Reads the target even when `followTargets` is false. After SetFloat(3, 250) GetFloat(3) then
    // gives 250, while GetParams still delivers the old smoothed value.
    return index < FLOAT_PARAM_COUNT ? params.values[index] : 0.0f;
}

float RecordingEngine::GetFloat(uint32_t index) {
    Log("GetFloat", int32_t(index));
    return index < FLOAT_PARAM_COUNT ? params.values[index] : 0.0f;
}

void RecordingEngine::SetFloat(int32_t index, float value, bool notify) {
    Log("SetFloat", index, value, notify);
    if (index >= 0 && uint32_t(index) < FLOAT_PARAM_COUNT) {
        params.values[index] = value;
        if (followTargets) {
            smoothed.values[index] = value;
        }
    }
}

bool RecordingEngine::GetSwitch(uint32_t index) {
    Log("GetSwitch", int32_t(index));
    return index < SWITCH_PARAM_COUNT && params.switches[index] != 0;
}

void RecordingEngine::SetSwitch(uint32_t index, bool on, bool notify) {
    Log("SetSwitch", int32_t(index), on ? 1.0f : 0.0f, notify);
    if (index < SWITCH_PARAM_COUNT) {
        params.switches[index] = on ? 1 : 0;
        // Switches have nothing to glide through, so unlike floats they reach the smoothed set
        // whatever `followTargets` says. SetOrder does the same with positions.
        smoothed.switches[index] = on ? 1 : 0;
    }
}

ComponentId RecordingEngine::GetOrder(uint32_t position) {
    Log("GetOrder", int32_t(position));
    return position < ORDER_PARAM_COUNT ? ComponentId(params.order[position]) : COMPONENT_SPECTRUM;
}

void RecordingEngine::SetOrder(int32_t position, ComponentId id, bool notify) {
    Log("SetOrder", position, float(id), notify);
    if (position >= 0 && uint32_t(position) < ORDER_PARAM_COUNT) {
        params.order[position] = id;
        smoothed.order[position] = id;
    }
}

bool RecordingEngine::TakeProcessedFlag() {
    Log("TakeProcessedFlag");
    const bool was = processed;
    if (!processedSticks) {
        processed = false;
    }
    return was;
}

void RecordingEngine::ResetReverb() { Log("ResetReverb"); }

bool RecordingEngine::TakeSpectrum(float out[SPECTRUM_BINS]) {
    Log("TakeSpectrum");
    // Without a ready spectrum `out` is left untouched, so the caller must go by the return value.
    if (!spectrumReady) {
        return false;
    }
    // Copies SPECTRUM_BINS floats whatever the vector's size, so a test that replaces `spectrum`
    // must keep that length.
    std::memcpy(out, spectrum.data(), sizeof(float) * SPECTRUM_BINS);
    spectrumReady = false;
    return true;
}

PeakLevels* RecordingEngine::TakePeaks(PeakLevels* out) {
    Log("TakePeaks");
    *out = peaks;
    peaks = {};
    return out;
}

int32_t RecordingEngine::TakeAuxMeters(uint32_t out[AUX_METER_COUNT]) {
    Log("TakeAuxMeters");
    // The size is spelled out because an array parameter is really a pointer, and sizeof(out)
    // would give the pointer's size.
    std::memset(out, 0, sizeof(uint32_t) * AUX_METER_COUNT);
    return 0;
}

void RecordingEngine::TakeBandPeaks(float out[2]) {
    Log("TakeBandPeaks");
    out[0] = bandPeaks[0];
    out[1] = bandPeaks[1];
    bandPeaks[0] = bandPeaks[1] = 0.0f;
}

LevelHistogram** RecordingEngine::GetLimiterHistogram(LevelHistogram** out) {
    Log("GetLimiterHistogram");
    *out = &histogram;
    return out;
}

void RecordingEngine::ResetLimiterHistogram() {
    Log("ResetLimiterHistogram");
    // Cleared in place, so a pointer obtained earlier from GetLimiterHistogram stays valid and
    // sees the reset.
    histogram = {};
}

int32_t* RecordingEngine::GetScope(int32_t** ring, int32_t** image) {
    Log("GetScope");
    *ring = scopeRing.data();
    *image = scopeImage.data();
    // These pointers lead into the vectors' own storage; resizing either vector while a caller
    // holds them would leave them dangling.
    return scopeImage.data();
}

void RecordingEngine::CalcPeakingCoefficients(float out[6], float hz, float gainDb, float q) {
    // The engine's own equaliser design, at this fake's rate.
    Log("CalcPeakingCoefficients", 0, hz);
    // Set on each call because a test may change `sampleRate` at any time. The log keeps only the
    // frequency, not gain or q.
    peaking_.SetSampleRate(sampleRate);
    peaking_.CalcPeaking(out, hz, gainDb, q);
}

bool RecordingEngine::GetFormat(bool input, WAVEFORMATEX* out) {
    Log("GetFormat", input ? 1 : 0);
    if (!formatKnown) {
        return false;
    }
    *out = {};
    out->wFormatTag = 1;
    out->nChannels = 2;
    out->nSamplesPerSec = sampleRate;
    out->wBitsPerSample = 16;
    // Two channels of 16 bits make 4 bytes per frame, so 44100 Hz gives 176400 bytes per second.
    out->nBlockAlign = 4;
    out->nAvgBytesPerSec = sampleRate * 4;
    return true;
}

uint32_t RecordingEngine::GetSampleRate(bool input) {
    Log("GetSampleRate", input ? 1 : 0);
    return formatKnown ? sampleRate : 0;
}

HWND RecordingEngine::SetNotifyWindow(HWND window) {
    Log("SetNotifyWindow");
    HWND old = notifyWindow;
    notifyWindow = window;
    return old;
}

void RecordingEngine::ClearNotifyWindow() {
    Log("ClearNotifyWindow");
    notifyWindow = nullptr;
}

std::vector<EngineCall> RecordingEngine::Writes() const {
    std::vector<EngineCall> out;
    for (const EngineCall& c : calls) {
        // rfind with position 0 matches only at the start, making it a prefix test. Take
        // operations match neither prefix and stay out of the result.
        if (c.op.rfind("Set", 0) == 0 || c.op.rfind("Reset", 0) == 0 || c.op == "ClearNotifyWindow") {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<EngineCall> RecordingEngine::CallsOf(const std::string& op) const {
    std::vector<EngineCall> out;
    for (const EngineCall& c : calls) {
        if (c.op == op) {
            out.push_back(c);
        }
    }
    return out;
}
