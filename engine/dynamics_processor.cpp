#include "engine/dynamics_processor.h"

#include <cmath>

#include "engine/gain_pow.h"
#include "platform/atomic_word.h"

namespace {

// Every time constant is the factor by which a quantity falls to 0.03 of its start
// over the given time.
constexpr double TIME_CONSTANT_TARGET = 0.03;
// The envelope falls by that factor in 50 ms.
constexpr double ENVELOPE_DECAY_SECONDS = 0.05;
// The units keep the time constants of this rate; nothing tells them the stream's.
constexpr uint32_t DEFAULT_RATE = 44100;
// One histogram entry per this many samples.
constexpr int32_t ENTRY_INTERVAL = 8;

// The soft clip's curve constant.
const float SOFT_CLIP_C = 1.0f * 1.0f;

float TimeConstant(uint32_t rate, double seconds) {
    return static_cast<float>(std::pow(TIME_CONSTANT_TARGET, 1.0 / (rate * seconds)));
}

float DbToLinear(float db) { return static_cast<float>(std::pow(10.0, db * 0.05)); }

const float* Log2Table() {
    static const struct Table {
        Table() { FillLog2Table(values); }
        float values[127];
    } table;
    return table.values;
}

}  // namespace

void FillLevelBinTable(float table[LEVEL_HISTOGRAM_BINS]) {
    for (uint32_t i = 0; i < LEVEL_HISTOGRAM_BINS; ++i) {
        table[i] = static_cast<float>(std::pow(10.0, -static_cast<double>(i) * 0.05));
    }
}

const float* LevelBinTable() {
    static const struct Table {
        Table() { FillLevelBinTable(values); }
        float values[LEVEL_HISTOGRAM_BINS];
    } table;
    return table.values;
}

void FillLog2Table(float table[127]) {
    // Entry i - 1 holds log2(i).
    for (int i = 1; i <= 127; ++i) {
        table[i - 1] = static_cast<float>(std::log2(static_cast<double>(i)));
    }
}

float InterpolatedLog2(uint32_t value) {
    if (value == 0) {
        return -INFINITY;
    }
    const float* table = Log2Table();
    uint32_t e = 0;
    while ((value >> e) >= 128) {
        ++e;
    }
    const uint32_t m = value >> e;
    const float base = static_cast<float>(e) + table[m - 1];
    if (e == 0) {
        return base;
    }
    // The shifted-out bits as a fraction of 2^e, times the step to the next entry; the
    // entry after 127 is 128 = 64 with one more shift.
    const float next = m < 127 ? static_cast<float>(e) + table[m]
                               : static_cast<float>(e + 1) + table[64 - 1];
    const float fraction =
        static_cast<float>(value & ((1u << e) - 1u)) / static_cast<float>(1u << e);
    return base + fraction * (next - base);
}

DynamicsProcessor::DynamicsProcessor() {
    LevelBinTable();
    GetGainPowTables();  // built here, not on the audio thread's first block
    for (uint32_t& entry : ring_) {
        entry = LEVEL_RING_EMPTY;
    }
    UpdateTimeConstants();
}

void DynamicsProcessor::UpdateTimeConstants() {
    decayCoeff_ = TimeConstant(sampleRate_, ENVELOPE_DECAY_SECONDS);
    attackCoeff_ = TimeConstant(sampleRate_, attackMs_ * 0.001);
    releaseCoeff_ = TimeConstant(sampleRate_, releaseMs_ * 0.001);
}

void DynamicsProcessor::SetThreshold(float db) { threshold_ = DbToLinear(db); }

void DynamicsProcessor::SetRatio(float ratio) { inverseRatio_ = 1.0f / ratio; }

void DynamicsProcessor::SetOutputGain(float db) { outputGain_ = DbToLinear(db); }

void DynamicsProcessor::SetRelease(float ms) {
    releaseMs_ = ms;
    releaseCoeff_ = TimeConstant(sampleRate_, ms * 0.001);
}

void DynamicsProcessor::SetAttack(float ms) {
    attackMs_ = ms;
    attackCoeff_ = TimeConstant(sampleRate_, ms * 0.001);
}

void DynamicsProcessor::SetLookahead(int32_t samples) {
    if (samples < 1) {
        samples = 1;  // a ring of one sample is no delay at all
    } else if (samples > DYNAMICS_MAX_LOOKAHEAD) {
        samples = DYNAMICS_MAX_LOOKAHEAD;
    }
    lookahead_ = samples;
    if (delayIndex_ >= lookahead_) {
        delayIndex_ = 0;
    }
}

void DynamicsProcessor::SetSampleRate(int32_t rate) {
    if (static_cast<uint32_t>(rate) == sampleRate_) {
        return;
    }
    sampleRate_ = static_cast<uint32_t>(rate);
    UpdateTimeConstants();
}

void DynamicsProcessor::SetDrive(float db) { drive_ = DbToLinear(db); }

void DynamicsProcessor::SetMix(float percent) {
    wet_ = percent * 0.01f;
    dry_ = 1.0f - wet_;
}

void DynamicsProcessor::ResetHistogram() {
    for (uint32_t& count : histogram_.counts) {
        AtomicStore(count, 0u);
    }
    for (uint32_t& entry : ring_) {
        entry = LEVEL_RING_EMPTY;
    }
    ringIndex_ = 0;
}

void DynamicsProcessor::ResetState() {
    for (int32_t i = 0; i < DYNAMICS_DELAY_LENGTH; ++i) {
        delayA_[i] = 0.0f;
        delayB_[i] = 0.0f;
    }
    delayIndex_ = 0;
    envelope_ = 0.0f;
}

uint32_t DynamicsProcessor::LevelBin(float level) {
    // Seven comparisons: a first halving by entry 64, then steps of 16 down to 1.
    const float* table = LevelBinTable();
    int32_t k = level > table[64] ? 32 : 96;
    for (int32_t step = 16; step >= 1; step >>= 1) {
        k += level > table[k] ? -step : step;
    }
    if (level > table[k]) {
        k -= 1;
    }
    return static_cast<uint32_t>(k);
}

void DynamicsProcessor::BuildGainTable() {
    const float* table = LevelBinTable();
    for (uint32_t i = 0; i < LEVEL_HISTOGRAM_BINS; ++i) {
        if (table[i] >= threshold_) {
            gainTable_[i] = GainPow(table[i] / threshold_, inverseRatio_ - 1.0f);
        }
    }
}

void DynamicsProcessor::Process(float* a, float* b, uint32_t n, bool measureOnly) {
    // State and settings in locals for the block: the sample stores cannot alias them.
    float envelope = envelope_;
    float gain = gain_;
    int32_t delayIndex = delayIndex_;
    int32_t entryCounter = entryCounter_;
    const float decay = decayCoeff_;
    const float attack = attackCoeff_;
    const float release = releaseCoeff_;
    const float threshold = threshold_;
    const float exponent = inverseRatio_ - 1.0f;
    const float outputGain = outputGain_;
    const float drive = drive_;
    const float wet = wet_;
    const float dry = dry_;
    const int32_t lookahead = lookahead_;
    const GainPowTables& powTables = GetGainPowTables();

    for (uint32_t i = 0; i < n; ++i) {
        const float la = AbsFloat(a[i]);
        const float lb = AbsFloat(b[i]);
        const float level = la > lb ? la : lb;
        // Instant attack, exponential fall.
        if (level > envelope) {
            envelope = level;
        } else {
            envelope *= decay;
        }

        // One histogram entry per 8 samples; the bin is only looked up when it is used.
        if (entryCounter == 0) {
            const uint32_t bin = LevelBin(envelope);
            // The oldest entry leaves its count before the newest enters.
            const uint32_t old = ring_[ringIndex_];
            if (old < LEVEL_RING_EMPTY) {
                const uint32_t count = histogram_.counts[old];
                if (count > 0) {
                    AtomicStore(histogram_.counts[old], count - 1);
                }
            }
            AtomicStore(histogram_.counts[bin], histogram_.counts[bin] + 1);
            ring_[ringIndex_] = bin;
            ringIndex_ = ringIndex_ + 1 == static_cast<int32_t>(LEVEL_RING_LENGTH) ? 0 : ringIndex_ + 1;
        }
        entryCounter = entryCounter + 1 == ENTRY_INTERVAL ? 0 : entryCounter + 1;

        if (measureOnly) {
            continue;
        }

        // The power is only worked out when its value can matter: a target at or above
        // the gain sends the gain back toward 1 whatever its value, and a cheap bound
        // proves that case for most samples outside an attack.
        float target = 1.0f;
        bool falls;
        if (envelope >= threshold) {
            const float base = envelope / threshold;
            if (GainPowSurelyAbove(base, exponent, gain)) {
                falls = false;
            } else {
                target = GainPowWith(powTables, base, exponent);
                falls = target < gain;
            }
        } else {
            falls = target < gain;
        }
        // Falls toward the target, but recovers toward 1.
        if (falls) {
            gain = (gain - target) * attack + target;
        } else {
            gain = (gain - 1.0f) * release + 1.0f;
        }

        // The gain of the current envelope applies to the sample lookahead - 1 older,
        // so it can fall before a peak leaves the delay.
        const float m = outputGain * gain;
        delayA_[delayIndex] = a[i];
        delayB_[delayIndex] = b[i];
        delayIndex = delayIndex + 1 >= lookahead ? 0 : delayIndex + 1;
        const float da = delayA_[delayIndex];
        const float db = delayB_[delayIndex];
        if (drive == 1.0f) {
            a[i] = m * da;
            b[i] = m * db;
        } else {
            const float md = m * drive;
            const float sa = md * da;
            const float sb = md * db;
            const float ya = sa > 0.0f ? 1.0f - SOFT_CLIP_C / (1.0f + sa) : SOFT_CLIP_C / (1.0f - sa) - 1.0f;
            const float yb = sb > 0.0f ? 1.0f - SOFT_CLIP_C / (1.0f + sb) : SOFT_CLIP_C / (1.0f - sb) - 1.0f;
            a[i] = ya * wet + sa * dry;
            b[i] = yb * wet + sb * dry;
        }
    }

    envelope_ = envelope;
    gain_ = gain;
    delayIndex_ = delayIndex;
    entryCounter_ = entryCounter;
}
