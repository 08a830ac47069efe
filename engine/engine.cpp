/*
 * Keeps the live parameters under one lock and hands a changed value to the DSP module that uses
 * it, while meters reach the editor through atomics without that lock. Equaliser values take a
 * longer path: SetFloat stores them as targets, and StepEqAndGetParams moves the applied values
 * toward them by a limited step per call. Messages to the editor go out after the lock's scope has
 * ended. SetStreamFormats must come before PrepareStreaming, which returns 2 until both formats
 * are set.
 */
#include "engine/engine.h"

#include <cstring>

#include "engine/editor_messages.h"
#include "platform/dsp_kit.h"
#include "platform/window_messages.h"

namespace {

// Equaliser smoothing: the largest change of one quantity per block.
constexpr float EQ_FREQUENCY_STEP = 50.0f;
constexpr float EQ_GAIN_STEP = 2.0f;
constexpr float EQ_Q_STEP = 1.0f;

// Lands exactly on the target once it is within one step, which lets the caller's equality test
// end the movement. With target 180 and step 50, 100 goes to 150 and then 180, and 300 goes to
// 250, 200 and 180.
float StepToward(float cur, float target, float step) {
    if (cur < target - step) {
        return cur + step;
    }
    if (cur <= target + step) {
        return target;
    }
    return cur - step;
}

}  // namespace

Engine::Engine() {
    // Only the limiter's level histogram reaches the editor; the bass compressor's
    // would be worked out for nothing.
    bassCompressor_.SetKeepsHistogram(false);
    ParamSet defaults = DefaultParamSet();
    // Copied before SetParams runs because SetFloat combines the limiter's threshold and margin
    // and reads the other of the two from params_.
    params_ = defaults;
    // Virtual calls made during construction reach Engine's own overrides, not those of a derived
    // class.
    SetParams(&defaults, false);

    inputFormat_.wFormatTag = 0xFFFF;
    outputFormat_.wFormatTag = 0xFFFF;

    // Targets and applied values start out equal, so StepEqAndGetParams calls no equaliser setter
    // until a target changes.
    for (uint32_t i = 0; i < 12; ++i) {
        eqTarget_[i] = params_.values[PARAM_EQ_FREQ_0 + i];
    }

    std::memset(spectrumFrame_, 0, sizeof(spectrumFrame_));
    for (auto& peak : spectrumPeaks_) {
        peak.store(0.0f, std::memory_order_relaxed);
    }
    // Order 12 means a transform of 2^12 = 4096 points.
    nspsRealFftl(spectrumFrame_, 12, NSP_Init);
    // Builds the window's weights too (on a frame of zeros), so the audio thread only
    // reads tables.
    nspsWinHamming(spectrumFrame_, SPECTRUM_FRAME);

    for (auto& meter : auxMeters_) {
        meter.store(0, std::memory_order_relaxed);
    }
    for (auto& peak : bandPeaks_) {
        peak.store(0.0f, std::memory_order_relaxed);
    }
    scopeImage_ = new int32_t[SCOPE_SIZE * SCOPE_SIZE]();
    for (auto& entry : scopeRing_) {
        entry = 75;  // the centre of the image
    }

    // About 4.5 ms at 44100 Hz, within the 1..499 samples that the delay lines allow.
    limiter_.SetLookahead(200);
}

Engine::~Engine() {
    // The six crossover buffers stay null if no block ever grew them, and delete[] accepts null.
    delete[] lowLeft_;
    delete[] lowRight_;
    delete[] highLeft_;
    delete[] highRight_;
    delete[] midLeft_;
    delete[] midRight_;
    delete[] scopeImage_;
}

// Both formats and both flags change under one lock, so PrepareStreaming cannot see a new input
// format beside an old output format.
void Engine::SetStreamFormats(const WAVEFORMATEX& input, const WAVEFORMATEX& output) {
    ScopedLock guard(lock_);
    inputFormat_ = input;
    outputFormat_ = output;
    inputFormatSet_ = true;
    outputFormatSet_ = true;
}

int32_t Engine::PrepareStreaming() {
    {
        ScopedLock guard(lock_);
        if (!inputFormatSet_ || !outputFormatSet_) {
            return 2;
        }
        sampleRate_ = inputFormat_.nSamplesPerSec;
        // Rounds up to whole bytes: 24 bits give 31 / 8 = 3, and 20 bits give 27 / 8 = 3.
        bytesPerSample_ = (inputFormat_.wBitsPerSample + 7u) / 8u;
        channels_ = inputFormat_.nChannels;
        formatTag_ = inputFormat_.wFormatTag;
        eq_.SetSampleRate(sampleRate_);
        widener_.SetSampleRate(sampleRate_);
        crossover_.SetSampleRate(sampleRate_);
        reverb_.Mute();
        // The dynamics units keep the time constants they computed for 44100 Hz.
    }
    // Sent with the lock released: the editor's handler calls back into the interface.
    if (HWND window = notifyWindow_.load(std::memory_order_acquire)) {
        SendWindowMessage(window, WM_EDITOR_FORMAT_CHANGED, 0, 0);
    }
    return 0;
}

// Nothing is freed between streams; the buffers are left to the destructor.
int32_t Engine::ReleaseStreaming() { return 0; }

// The handle is loaded once, so the value tested is the value used even if ClearNotifyWindow runs
// in between.
void Engine::NotifyParamsChanged(bool notify) {
    if (!notify) {
        return;
    }
    if (HWND window = notifyWindow_.load(std::memory_order_acquire)) {
        PostWindowMessage(window, WM_EDITOR_PARAMS_CHANGED, 0, 0);
    }
}

// Equaliser entries are the applied values, which can still be on their way to their targets.
void Engine::GetParams(ParamSet* out) {
    ScopedLock guard(lock_);
    *out = params_;
}

void Engine::GetTargetParams(ParamSet* out) {
    ScopedLock guard(lock_);
    *out = params_;
    // Relies on the 12 equaliser parameters being consecutive and in the same order as eqTarget_.
    std::memcpy(&out->values[PARAM_EQ_FREQ_0], eqTarget_, sizeof(eqTarget_));
}

// Each call is one smoothing step, so the call rate sets the glide speed. A frequency going from
// 1000 to 1120 passes 1050 and 1100 and arrives on the third call.
void Engine::StepEqAndGetParams(ParamSet* out) {
    ScopedLock guard(lock_);
    for (uint32_t b = 0; b < 4; ++b) {
        struct Quantity {
            uint32_t index;
            float step;
            void (ParametricEq::*apply)(uint32_t, float);
        };
        const Quantity quantities[3] = {
            {PARAM_EQ_FREQ_0 + b, EQ_FREQUENCY_STEP, &ParametricEq::SetFrequency},
            {PARAM_EQ_GAIN_0 + b, EQ_GAIN_STEP, &ParametricEq::SetGain},
            {PARAM_EQ_Q_0 + b, EQ_Q_STEP, &ParametricEq::SetQ},
        };
        for (const Quantity& q : quantities) {
            const float cur = params_.values[q.index];
            const float target = eqTarget_[q.index - PARAM_EQ_FREQ_0];
            // A settled quantity skips its setter, so an equaliser at rest costs a comparison per
            // quantity.
            if (cur == target) {
                continue;
            }
            const float next = StepToward(cur, target, q.step);
            params_.values[q.index] = next;
            (eq_.*q.apply)(b, next);
        }
    }
    *out = params_;
}

bool Engine::SetParams(const ParamSet* p, bool notify) {
    // Entry by entry through the interface, each under the lock by itself.
    EngineInterface* self = this;
    // If both the limiter's threshold and margin change, the first call uses the other's old value
    // and the second sets the final gain from both new ones.
    for (uint32_t i = 0; i < FLOAT_PARAM_COUNT; ++i) {
        self->SetFloat(static_cast<int32_t>(i), p->values[i], false);
    }
    for (uint32_t i = 0; i < SWITCH_PARAM_COUNT; ++i) {
        self->SetSwitch(i, p->switches[i] != 0, false);
    }
    for (uint32_t i = 0; i < ORDER_PARAM_COUNT; ++i) {
        self->SetOrder(static_cast<int32_t>(i), static_cast<ComponentId>(p->order[i]), false);
    }
    // One message covers the whole set, since the entries above were written with notify off.
    NotifyParamsChanged(notify);
    return true;
}

bool Engine::ResetParams(bool notify) {
    const ParamSet defaults = DefaultParamSet();
    // The equaliser defaults become targets like any other values, so the sound glides to them
    // instead of jumping.
    return static_cast<EngineInterface*>(this)->SetParams(&defaults, notify);
}

// For an equaliser index this gives the applied value, where GetFloat gives the target.
float Engine::GetFloatRaw(uint32_t index) {
    if (index >= FLOAT_PARAM_COUNT) {
        return 0.0f;
    }
    ScopedLock guard(lock_);
    return params_.values[index];
}

float Engine::GetFloat(uint32_t index) {
    if (index >= FLOAT_PARAM_COUNT) {
        return 0.0f;
    }
    ScopedLock guard(lock_);
    if (index >= PARAM_EQ_FREQ_0 && index < PARAM_EQ_FREQ_0 + 12) {
        return eqTarget_[index - PARAM_EQ_FREQ_0];
    }
    return params_.values[index];
}

void Engine::SetFloat(int32_t index, float value, bool notify) {
    // An index out of range changes nothing and sends no message.
    if (index < 0 || static_cast<uint32_t>(index) >= FLOAT_PARAM_COUNT) {
        return;
    }
    {
        ScopedLock guard(lock_);
        if (index >= static_cast<int32_t>(PARAM_EQ_FREQ_0) &&
            index < static_cast<int32_t>(PARAM_EQ_FREQ_0 + 12)) {
            // The applied value follows one step per block.
            eqTarget_[index - PARAM_EQ_FREQ_0] = value;
        } else {
            params_.values[index] = value;
            switch (index) {
            case PARAM_BASS_CUTOFF: crossover_.SetLowCutoff(value); break;
            case PARAM_BASS_GAIN: bassCompressor_.SetOutputGain(value); break;
            case PARAM_BASS_THRESHOLD: bassCompressor_.SetThreshold(value); break;
            case PARAM_BASS_RATIO: bassCompressor_.SetRatio(value); break;
            case PARAM_LIMITER_THRESHOLD:
                limiter_.SetThreshold(value);
                // The gain lifts a level at the threshold to the margin: threshold -12 and margin
                // -1 give -1 - (-12) = 11 dB, and -12 + 11 = -1.
                limiter_.SetOutputGain(params_.values[PARAM_LIMITER_MARGIN] - value);
                break;
            case PARAM_LIMITER_RATIO: limiter_.SetRatio(value); break;
            case PARAM_LIMITER_MARGIN:
                // The same difference as for the threshold, which is unchanged here and so is read
                // from params_.
                limiter_.SetOutputGain(value - params_.values[PARAM_LIMITER_THRESHOLD]);
                break;
            case PARAM_LIMITER_RELEASE: limiter_.SetRelease(value); break;
            case PARAM_SATURATION_CUTOFF: crossover_.SetHighCutoff(value); break;
            case PARAM_SATURATION_AMOUNT: saturator_.SetAmount(value); break;
            case PARAM_SATURATION_WET: saturator_.SetMix(value); break;
            case PARAM_REVERB_ROOM_SIZE: reverb_.SetRoomSize(value); break;
            case PARAM_REVERB_DAMPING: reverb_.SetDamp(value); break;
            case PARAM_REVERB_WET: reverb_.SetWet(value); break;
            case PARAM_REVERB_DRY: reverb_.SetDry(value); break;
            case PARAM_REVERB_WIDTH: reverb_.SetWidth(value); break;
            case PARAM_WIDENING_AMOUNT: widener_.width = value; break;
            case PARAM_WIDENING_CUTOFF: widener_.SetCutoff(value); break;
            default: break;  // gains and pan: read from the block's snapshot
            }
        }
    }
    NotifyParamsChanged(notify);
}

bool Engine::GetSwitch(uint32_t index) {
    if (index >= SWITCH_PARAM_COUNT) {
        return false;
    }
    ScopedLock guard(lock_);
    return params_.switches[index] != 0;
}

void Engine::SetSwitch(uint32_t index, bool on, bool notify) {
    if (index >= SWITCH_PARAM_COUNT) {
        return;
    }
    {
        ScopedLock guard(lock_);
        // Stored as 0 or 1 without telling a module.
        params_.switches[index] = on ? 1 : 0;
    }
    NotifyParamsChanged(notify);
}

ComponentId Engine::GetOrder(uint32_t position) {
    if (position >= ORDER_PARAM_COUNT) {
        // A position out of range yields a real component id, so the result does not reveal the
        // error.
        return COMPONENT_SPECTRUM;
    }
    ScopedLock guard(lock_);
    return static_cast<ComponentId>(params_.order[position]);
}

// Writes one position by itself: exchanging two components takes two calls, and between them the
// order lists one of them twice.
void Engine::SetOrder(int32_t position, ComponentId id, bool notify) {
    if (position < 0 || static_cast<uint32_t>(position) >= ORDER_PARAM_COUNT) {
        return;
    }
    {
        ScopedLock guard(lock_);
        params_.order[position] = id;
    }
    NotifyParamsChanged(notify);
}

// Reading and clearing are one atomic step, so a flag raised at the same moment is kept for the
// next call.
bool Engine::TakeProcessedFlag() { return processed_.exchange(false, std::memory_order_acq_rel); }

void Engine::ResetReverb() {
    ScopedLock guard(lock_);
    reverb_.Mute();
}

// The peaks cover the time since the previous call, so two readers would take values from each
// other.
PeakLevels* Engine::TakePeaks(PeakLevels* out) {
    // Read, then zero, word by word: a peak raised between the two is lost (meters only).
    out->inputLeft = peaks_.inputLeft.load(std::memory_order_relaxed);
    peaks_.inputLeft.store(0.0f, std::memory_order_relaxed);
    out->inputRight = peaks_.inputRight.load(std::memory_order_relaxed);
    peaks_.inputRight.store(0.0f, std::memory_order_relaxed);
    out->outputLeft = peaks_.outputLeft.load(std::memory_order_relaxed);
    peaks_.outputLeft.store(0.0f, std::memory_order_relaxed);
    out->outputRight = peaks_.outputRight.load(std::memory_order_relaxed);
    peaks_.outputRight.store(0.0f, std::memory_order_relaxed);
    return out;
}

int32_t Engine::TakeAuxMeters(uint32_t out[AUX_METER_COUNT]) {
    for (uint32_t i = 0; i < AUX_METER_COUNT; ++i) {
        out[i] = auxMeters_[i].load(std::memory_order_relaxed);
        auxMeters_[i].store(0, std::memory_order_relaxed);
    }
    return 0;
}

void Engine::TakeBandPeaks(float out[2]) {
    for (uint32_t i = 0; i < 2; ++i) {
        out[i] = bandPeaks_[i].load(std::memory_order_relaxed);
        bandPeaks_[i].store(0.0f, std::memory_order_relaxed);
    }
}

// Hands out the live histogram, not a copy: the counts can change while they are read, and the
// pointer lasts as long as the engine.
LevelHistogram** Engine::GetLimiterHistogram(LevelHistogram** out) {
    *out = limiter_.GetHistogram();
    return out;
}

void Engine::ResetLimiterHistogram() {
    ScopedLock guard(lock_);
    limiter_.ResetHistogram();
}

void Engine::CalcPeakingCoefficients(float out[6], float hz, float gainDb, float q) {
    eq_.CalcPeaking(out, hz, gainDb, q);
}

// When the format is not set, out is left as it was.
bool Engine::GetFormat(bool input, WAVEFORMATEX* out) {
    ScopedLock guard(lock_);
    if (!(input ? inputFormatSet_ : outputFormatSet_)) {
        return false;
    }
    *out = input ? inputFormat_ : outputFormat_;
    return true;
}

// Reads the stored format, which can be newer than the sampleRate_ that PrepareStreaming last took
// over.
uint32_t Engine::GetSampleRate(bool input) {
    ScopedLock guard(lock_);
    if (!(input ? inputFormatSet_ : outputFormatSet_)) {
        return 0;
    }
    return input ? inputFormat_.nSamplesPerSec : outputFormat_.nSamplesPerSec;
}

// The release store pairs with the acquire loads before each message.
HWND Engine::SetNotifyWindow(HWND window) {
    notifyWindow_.store(window, std::memory_order_release);
    return window;
}

// Later notifications find null and send nothing, but a thread that loaded the handle earlier can
// still deliver one message.
void Engine::ClearNotifyWindow() { notifyWindow_.store(nullptr, std::memory_order_release); }
