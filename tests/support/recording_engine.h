// A recording stand-in for the engine's interface, for the editor's screen tests: every
// call is logged in order with its arguments, setters also change the parameter set that
// the getters answer (so "write, then re-read" works as with the real engine), and the
// analysis data (processed flag, spectrum, peaks, band peaks, histogram, scope) are
// fields a test sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dynamics_processor.h"
#include "engine/engine_interface.h"
#include "engine/parametric_eq.h"
#include "engine/param_set.h"

struct EngineCall {
    std::string op;     // the operation's name without the class, e.g. "SetFloat"
    int32_t index = 0;  // the index, position or band argument; 0 where there is none
    float value = 0.0f; // the float argument, or the switch state as 0/1
    bool notify = false;
    bool operator==(const EngineCall& o) const {
        return op == o.op && index == o.index && value == o.value && notify == o.notify;
    }
};
// Printable form, for test failure messages: "SetFloat(3, 250, notify)".
std::string Describe(const EngineCall& call);
std::string Describe(const std::vector<EngineCall>& calls);

class RecordingEngine : public EngineInterface {
public:
    RecordingEngine();

    int32_t QueryInterface(const void*, void**) override { return 0; }
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }

    void GetParams(ParamSet* out) override;
    void GetTargetParams(ParamSet* out) override;
    void StepEqAndGetParams(ParamSet* out) override;
    bool SetParams(const ParamSet* p, bool notify) override;
    bool ResetParams(bool notify) override;
    float GetFloatRaw(uint32_t index) override;
    float GetFloat(uint32_t index) override;
    void SetFloat(int32_t index, float value, bool notify) override;
    bool GetSwitch(uint32_t index) override;
    void SetSwitch(uint32_t index, bool on, bool notify) override;
    ComponentId GetOrder(uint32_t position) override;
    void SetOrder(int32_t position, ComponentId id, bool notify) override;
    bool TakeProcessedFlag() override;
    void ResetReverb() override;
    bool TakeSpectrum(float out[SPECTRUM_BINS]) override;
    PeakLevels* TakePeaks(PeakLevels* out) override;
    int32_t TakeAuxMeters(uint32_t out[AUX_METER_COUNT]) override;
    void TakeBandPeaks(float out[2]) override;
    LevelHistogram** GetLimiterHistogram(LevelHistogram** out) override;
    void ResetLimiterHistogram() override;
    int32_t* GetScope(int32_t** ring, int32_t** image) override;
    void CalcPeakingCoefficients(float out[6], float hz, float gainDb, float q) override;
    bool GetFormat(bool input, WAVEFORMATEX* out) override;
    uint32_t GetSampleRate(bool input) override;
    HWND SetNotifyWindow(HWND window) override;
    void ClearNotifyWindow() override;

    // The calls that changed something (Set*, Reset*, Take*, Clear*), without the getters;
    // most screen tests compare against these.
    std::vector<EngineCall> Writes() const;
    // Calls whose op is the given name.
    std::vector<EngineCall> CallsOf(const std::string& op) const;
    void ClearCalls() { calls.clear(); }

    std::vector<EngineCall> calls;
    ParamSet params;          // what GetParams and GetTargetParams answer
    ParamSet smoothed;        // what StepEqAndGetParams answers; follows params unless a test sets it
    bool followTargets = true;  // false: GetParams answers `smoothed` instead of `params`
    // TakeProcessedFlag answers `processed` and then clears it unless `processedSticks`.
    bool processed = false;
    bool processedSticks = false;
    bool spectrumReady = false;  // TakeSpectrum copies `spectrum` and clears this when set
    std::vector<float> spectrum;  // SPECTRUM_BINS values
    PeakLevels peaks = {};        // TakePeaks copies and zeroes these
    float bandPeaks[2] = {};      // TakeBandPeaks copies and zeroes these
    LevelHistogram histogram = {};
    std::vector<int32_t> scopeRing;   // SCOPE_RING_LENGTH values (x, y pairs)
    std::vector<int32_t> scopeImage;  // SCOPE_SIZE x SCOPE_SIZE colours
    uint32_t sampleRate = 44100;      // GetSampleRate and the peaking design's rate
    HWND notifyWindow = nullptr;
    bool formatKnown = true;

private:
    ParametricEq peaking_;  // designs the peaking coefficients as the engine does
    void Log(const char* op, int32_t index = 0, float value = 0.0f, bool notify = false);
};
