// The engine's interface: the only way the editor and the plug-in object reach the
// engine's parameters, meters and analysis data. Three host-object slots come first.
#pragma once

#include <cstdint>

#include "engine/param_set.h"
#include "platform/win32_types.h"

struct LevelHistogram;

// The largest |x| per channel since the record was last taken (linear, full scale 1.0).
struct PeakLevels {
    float inputLeft;
    float inputRight;
    float outputLeft;
    float outputRight;
};

constexpr uint32_t SPECTRUM_BINS = 2049;
constexpr uint32_t SPECTRUM_FRAME = 4096;
constexpr uint32_t SCOPE_SIZE = 151;
constexpr uint32_t SCOPE_RING_LENGTH = 1000;
constexpr uint32_t AUX_METER_COUNT = 8;

class EngineInterface {
public:
    // Host-object slots; nothing in the system calls them.
    virtual int32_t QueryInterface(const void* iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

    virtual void GetParams(ParamSet* out) = 0;
    virtual void GetTargetParams(ParamSet* out) = 0;
    virtual void StepEqAndGetParams(ParamSet* out) = 0;
    virtual bool SetParams(const ParamSet* p, bool notify) = 0;
    virtual bool ResetParams(bool notify) = 0;
    virtual float GetFloatRaw(uint32_t index) = 0;
    virtual float GetFloat(uint32_t index) = 0;
    virtual void SetFloat(int32_t index, float value, bool notify) = 0;
    virtual bool GetSwitch(uint32_t index) = 0;
    virtual void SetSwitch(uint32_t index, bool on, bool notify) = 0;
    virtual ComponentId GetOrder(uint32_t position) = 0;
    virtual void SetOrder(int32_t position, ComponentId id, bool notify) = 0;
    virtual bool TakeProcessedFlag() = 0;
    virtual void ResetReverb() = 0;
    virtual bool TakeSpectrum(float out[SPECTRUM_BINS]) = 0;
    virtual PeakLevels* TakePeaks(PeakLevels* out) = 0;
    virtual int32_t TakeAuxMeters(uint32_t out[AUX_METER_COUNT]) = 0;
    virtual void TakeBandPeaks(float out[2]) = 0;
    virtual LevelHistogram** GetLimiterHistogram(LevelHistogram** out) = 0;
    virtual void ResetLimiterHistogram() = 0;
    virtual int32_t* GetScope(int32_t** ring, int32_t** image) = 0;
    virtual void CalcPeakingCoefficients(float out[6], float hz, float gainDb, float q) = 0;
    virtual bool GetFormat(bool input, WAVEFORMATEX* out) = 0;
    virtual uint32_t GetSampleRate(bool input) = 0;
    virtual HWND SetNotifyWindow(HWND window) = 0;
    virtual void ClearNotifyWindow() = 0;

protected:
    ~EngineInterface() = default;
};
