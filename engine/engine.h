// The audio engine as one object: the live parameters, the equaliser targets, the DSP
// modules, the meters and analysis buffers, the stream formats and the engine lock.
// The plug-in object derives from it and answers the host-object slots.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/crossover.h"
#include "engine/dynamics_processor.h"
#include "engine/engine_interface.h"
#include "engine/parametric_eq.h"
#include "engine/reverb_model.h"
#include "engine/saturator.h"
#include "engine/stereo_widener.h"
#include "platform/critical_section.h"

// Added against denormals where a stage adds an offset; its sign flips every 128 frames.
constexpr float ANTI_DENORMAL_OFFSET = 1e-10f;

// The offset for every value of a stage's 8-bit frame counter (subtracted for 0..127,
// added for 128..255), and the first three again after 255, so that the offsets of the
// four frames from any counter value are one load.
struct DenormalOffsetTable {
    float values[256 + 3];
    constexpr DenormalOffsetTable() : values() {
        for (int k = 0; k < 256 + 3; ++k) {
            values[k] = (k & 255) < 128 ? -ANTI_DENORMAL_OFFSET : ANTI_DENORMAL_OFFSET;
        }
    }
};
inline constexpr DenormalOffsetTable DENORMAL_OFFSETS;

class Engine : public EngineInterface {
public:
    Engine();
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Audio thread: after both stream formats were written. 2 when either is missing.
    int32_t PrepareStreaming();
    int32_t ReleaseStreaming();
    // One block of n stereo frames; the result is in outLeft/outRight. Returns n, or 0
    // when the scratch buffers could not be grown (the output pair is then untouched).
    uint32_t Process(uint32_t n, float* inLeft, float* inRight, float* outLeft, float* outRight);

    // Writes both stream format records (under the engine lock) and marks them set.
    void SetStreamFormats(const WAVEFORMATEX& input, const WAVEFORMATEX& output);

    // EngineInterface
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

protected:
    // Stages the engine implements itself, in place on one buffer pair.
    void ProcessMultiband(uint32_t n, float* left, float* right, const ParamSet& p);
    void ProcessImaging(uint32_t n, float* left, float* right, const ParamSet& p);
    void FeedSpectrum(uint32_t n, const float* left, const float* right, const ParamSet& p);
    // With peaks it also measures the pair as the output gain's pass at a gain of 1 would:
    // the largest |x| of each channel into peaks[0] and peaks[1].
    void FeedScope(uint32_t n, const float* left, const float* right, const ParamSet& p,
                   float peaks[2] = nullptr);
    bool EnsureScratch(uint32_t n);
    // Both channels through the equaliser, and the reverb from one pair into another;
    // small helpers that the chain does not use.
    int32_t RunEqualizer(uint32_t n, float* left, float* right, float* scratchLeft,
                         float* scratchRight);
    void RunReverb(uint32_t n, const float* inL, const float* inR, float* outL, float* outR);

    void NotifyParamsChanged(bool notify);
    static void RaisePeak(std::atomic<float>& peak, float value);

    ParamSet params_;
    CriticalSection lock_;
    std::atomic<bool> processed_{false};

    WAVEFORMATEX inputFormat_ = {};
    WAVEFORMATEX outputFormat_ = {};
    bool inputFormatSet_ = false;
    bool outputFormatSet_ = false;
    uint32_t sampleRate_ = 0;
    uint32_t bytesPerSample_ = 0;
    uint32_t channels_ = 0;
    int32_t formatTag_ = -1;

    std::atomic<HWND> notifyWindow_{nullptr};

    // The crossover's six outputs, grown only when a block is longer than any before.
    float* lowLeft_ = nullptr;
    float* lowRight_ = nullptr;
    float* highLeft_ = nullptr;
    float* highRight_ = nullptr;
    float* midLeft_ = nullptr;
    float* midRight_ = nullptr;
    uint32_t scratchCapacity_ = 0;

    // Spectrum tap.
    float spectrumFrame_[SPECTRUM_FRAME];
    std::atomic<float> spectrumPeaks_[SPECTRUM_BINS];
    uint32_t spectrumFill_ = 0;
    std::atomic<bool> spectrumReady_{false};
    std::atomic<bool> spectrumConsumed_{false};

    struct {
        std::atomic<float> inputLeft{0.0f};
        std::atomic<float> inputRight{0.0f};
        std::atomic<float> outputLeft{0.0f};
        std::atomic<float> outputRight{0.0f};
    } peaks_;
    std::atomic<uint32_t> auxMeters_[AUX_METER_COUNT];
    std::atomic<float> bandPeaks_[2];  // written by the crossover through a local copy

    // Scope tap: read in place by the UI, each entry written whole.
    int32_t* scopeImage_ = nullptr;
    alignas(8) int32_t scopeRing_[SCOPE_RING_LENGTH];  // x, y pairs stored whole
    uint32_t scopeRingIndex_ = 0;

    ParametricEq eq_;
    ReverbModel reverb_;
    StereoWidener widener_;
    Crossover crossover_;
    DynamicsProcessor bassCompressor_;
    DynamicsProcessor limiter_;
    Saturator saturator_;

    uint8_t imagingDenormalCounter_ = 0;
    uint8_t spectrumDenormalCounter_ = 0;

    float eqTarget_[12];
};
