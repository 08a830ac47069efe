#include "engine/dynamics_processor.h"

#include <cmath>
#include <cstring>

#include <emmintrin.h>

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
// Frames per pass of the envelope, the targets and the gain.
constexpr uint32_t PASS_FRAMES = 256;
// Frames whose powers are worked out together once the gain's loop needs one.
constexpr uint32_t EXACT_RUN = 8;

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

// The bin search works on the level clamped to [2^-22, 1]: everything above 1 counts in
// bin 0, and 2^-22 lies below table[127], so smaller levels, NaN and negative ones count
// in bin 127, where the comparisons with the table put them. Over that range the float
// bits, taken 19 at a time (the exponent and 4 mantissa bits), cut the levels into
// slices narrower than 0.53 dB, so no slice holds more than one edge of the 1-dB bins: a
// slice's lowest level gives its first bin, and one comparison tells whether a level
// lies beyond that bin's edge.
constexpr uint32_t BIN_SLICE_SHIFT = 19;
constexpr uint32_t BIN_LOWEST_BITS = 0x34800000u;  // 2^-22
constexpr uint32_t BIN_HIGHEST_BITS = 0x3f800000u;  // 1
constexpr uint32_t BIN_SLICES = ((BIN_HIGHEST_BITS - BIN_LOWEST_BITS) >> BIN_SLICE_SHIFT) + 1;

struct BinSlices {
    BinSlices() {
        std::memcpy(table, LevelBinTable(), sizeof(table));
        for (uint32_t s = 0; s < BIN_SLICES; ++s) {
            const uint32_t bits = BIN_LOWEST_BITS + (s << BIN_SLICE_SHIFT);
            float lowest;
            std::memcpy(&lowest, &bits, sizeof(lowest));
            // The bin of a level at or below 1 is the last entry at or above it.
            uint32_t k = 0;
            while (k + 1 < LEVEL_HISTOGRAM_BINS && table[k + 1] >= lowest) {
                ++k;
            }
            first[s] = static_cast<uint8_t>(k);
        }
    }
    float table[LEVEL_HISTOGRAM_BINS];
    uint8_t first[BIN_SLICES];
};

const BinSlices& GetBinSlices() {
    static const BinSlices slices;
    return slices;
}

inline uint32_t BinOf(const BinSlices& slices, float level) {
    // max(x, lowest) gives lowest for NaN, min(1, x) keeps NaN: both as SSE orders them.
    const __m128 lowest = _mm_castsi128_ps(_mm_cvtsi32_si128(static_cast<int>(BIN_LOWEST_BITS)));
    const __m128 clamped = _mm_max_ss(_mm_min_ss(_mm_set_ss(1.0f), _mm_set_ss(level)), lowest);
    const uint32_t bits = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(clamped)));
    const uint32_t k = slices.first[(bits - BIN_LOWEST_BITS) >> BIN_SLICE_SHIFT];
    return k - (_mm_cvtss_f32(clamped) > slices.table[k] ? 1u : 0u);
}

// One channel's delay line over n samples, as sample-by-sample steps would run it
// (write the sample at the index, step the index, read there): out[i] is the sample
// lookahead - 1 before x[i], from the ring while it still holds older ones, and the ring
// ends up holding the last lookahead samples. out must not be x.
void RunDelay(const float* x, uint32_t n, float* ring, int32_t lookahead, int32_t index, float* out) {
    const uint32_t length = static_cast<uint32_t>(lookahead);
    const uint32_t held = length - 1;
    const uint32_t head = n < held ? n : held;
    uint32_t pos = static_cast<uint32_t>(index) + 1 == length ? 0 : static_cast<uint32_t>(index) + 1;
    for (uint32_t i = 0; i < head;) {
        const uint32_t run = head - i < length - pos ? head - i : length - pos;
        std::memcpy(out + i, ring + pos, run * sizeof(float));
        i += run;
        pos = pos + run == length ? 0 : pos + run;
    }
    if (n > head) {
        std::memcpy(out + head, x, (n - head) * sizeof(float));
    }
    const uint32_t from = n > length ? n - length : 0;
    pos = (static_cast<uint32_t>(index) + from) % length;
    for (uint32_t i = from; i < n;) {
        const uint32_t run = n - i < length - pos ? n - i : length - pos;
        std::memcpy(ring + pos, x + i, run * sizeof(float));
        i += run;
        pos = pos + run == length ? 0 : pos + run;
    }
}

// The soft clip of four driven samples s: y * wet + s * dry, with y = 1 - c / (1 + s) for
// s > 0 and c / (1 - s) - 1 otherwise.
inline __m128 SoftClipFour(__m128 s, __m128 wets, __m128 drys) {
    const __m128 curve = _mm_set1_ps(SOFT_CLIP_C);
    const __m128 ones = _mm_set1_ps(1.0f);
    const __m128 rising = _mm_sub_ps(ones, _mm_div_ps(curve, _mm_add_ps(ones, s)));
    const __m128 falling = _mm_sub_ps(_mm_div_ps(curve, _mm_sub_ps(ones, s)), ones);
    const __m128 positive = _mm_cmpgt_ps(s, _mm_setzero_ps());
    const __m128 y = _mm_or_ps(_mm_and_ps(positive, rising), _mm_andnot_ps(positive, falling));
    return _mm_add_ps(_mm_mul_ps(y, wets), _mm_mul_ps(s, drys));
}

// The same for one sample.
inline float SoftClipOne(float s, float wet, float dry) {
    const float y = s > 0.0f ? 1.0f - SOFT_CLIP_C / (1.0f + s) : SOFT_CLIP_C / (1.0f - s) - 1.0f;
    return y * wet + s * dry;
}

// The soft clip of one channel: out[i] is the soft clip of s = driven[i] * delayed[i],
// four frames at a time.
void SoftClipFrames(float* out, const float* delayed, const float* driven, uint32_t n, float wet, float dry) {
    const __m128 wets = _mm_set1_ps(wet);
    const __m128 drys = _mm_set1_ps(dry);
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 s = _mm_mul_ps(_mm_load_ps(driven + i), _mm_load_ps(delayed + i));
        _mm_storeu_ps(out + i, SoftClipFour(s, wets, drys));
    }
    for (; i < n; ++i) {
        out[i] = SoftClipOne(driven[i] * delayed[i], wet, dry);
    }
}

// Whether the gain's recovery step (g - 1) * release + 1 gives g again, bit for bit.
inline bool RecoversToItself(float gain, float release) {
    const __m128 g = _mm_set_ss(gain);
    const __m128 next = _mm_add_ss(_mm_mul_ss(_mm_sub_ss(g, _mm_set_ss(1.0f)), _mm_set_ss(release)),
                                   _mm_set_ss(1.0f));
    return _mm_cvtsi128_si32(_mm_castps_si128(next)) == _mm_cvtsi128_si32(_mm_castps_si128(g));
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
    GetBinSlices();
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

uint32_t DynamicsProcessor::LevelBin(float level) { return BinOf(GetBinSlices(), level); }

void DynamicsProcessor::BuildGainTable() {
    const float* table = LevelBinTable();
    for (uint32_t i = 0; i < LEVEL_HISTOGRAM_BINS; ++i) {
        if (table[i] >= threshold_) {
            gainTable_[i] = GainPow(table[i] / threshold_, inverseRatio_ - 1.0f);
        }
    }
}

void DynamicsProcessor::Process(float* a, float* b, uint32_t n, bool measureOnly) {
    // The envelope, the histogram and the gain computer's targets do not depend on the
    // gain, so they are worked out pass by pass over pieces of the block. The gain's own
    // recurrence then runs with the delay and the output in one short loop, and the
    // next piece's envelope runs in the same loop: two chains side by side.
    alignas(16) float envelopes[2][PASS_FRAMES];
    alignas(16) float bases[PASS_FRAMES];
    alignas(16) float lows[PASS_FRAMES / 4];
    alignas(16) float targets[PASS_FRAMES];
    if (measureOnly) {
        for (uint32_t start = 0; start < n; start += PASS_FRAMES) {
            const uint32_t count = n - start < PASS_FRAMES ? n - start : PASS_FRAMES;
            TakeLevels(a + start, b + start, count, envelopes[0]);
            FollowEnvelope(envelopes[0], count);
            AddEntries(envelopes[0], count);
        }
        return;
    }
    uint32_t count = n < PASS_FRAMES ? n : PASS_FRAMES;
    TakeLevels(a, b, count, envelopes[0]);
    FollowEnvelope(envelopes[0], count);
    AddEntries(envelopes[0], count);
    for (uint32_t start = 0, piece = 0; start < n; start += count, piece ^= 1u) {
        count = n - start < PASS_FRAMES ? n - start : PASS_FRAMES;
        const uint32_t nextStart = start + count;
        const uint32_t nextCount = n - nextStart < PASS_FRAMES ? n - nextStart : PASS_FRAMES;
        float* next = envelopes[piece ^ 1u];
        TakeLevels(a + nextStart, b + nextStart, nextCount, next);
        const bool anyAbove = WorkOutTargets(envelopes[piece], count, bases, lows);
        // With no target below it, a gain at or below 1 takes the recovery step on
        // every frame; where that step gives back the same bits the gain stays, to the
        // end of the piece. So it does at exactly 1 while the release coefficient is
        // finite ((1 - 1) * release + 1 = 1), and just below 1, where (g - 1) * release
        // is too small a step to reach the next float.
        const bool steady = !anyAbove && gain_ <= 1.0f && RecoversToItself(gain_, releaseCoeff_);
        if (!anyAbove && !steady) {
            for (uint32_t i = 0; i < count; ++i) {
                bases[i] = 1.0f;
                lows[i / 4] = 1.0f;
            }
        }
        if (steady) {
            if (drive_ == 1.0f) {
                ApplySteadyGain<false>(a + start, b + start, count);
            } else {
                ApplySteadyGain<true>(a + start, b + start, count);
            }
            FollowEnvelope(next, nextCount);
        } else if (drive_ == 1.0f) {
            ApplyGain<false>(a + start, b + start, count, bases, lows, targets, next, nextCount);
        } else {
            ApplyGain<true>(a + start, b + start, count, bases, lows, targets, next, nextCount);
        }
        AddEntries(next, nextCount);
    }
}

void DynamicsProcessor::TakeLevels(const float* a, const float* b, uint32_t n, float* levels) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    uint32_t i = 0;
    // The louder channel, four frames at a time: max(x, y) is x > y ? x : y.
    for (; i + 4 <= n; i += 4) {
        const __m128 la = _mm_andnot_ps(sign, _mm_loadu_ps(a + i));
        const __m128 lb = _mm_andnot_ps(sign, _mm_loadu_ps(b + i));
        _mm_store_ps(levels + i, _mm_max_ps(la, lb));
    }
    for (; i < n; ++i) {
        const float la = AbsFloat(a[i]);
        const float lb = AbsFloat(b[i]);
        levels[i] = la > lb ? la : lb;
    }
}

namespace {

// The bits of the smallest positive normal float: below them, zero and the positive
// denormals.
constexpr uint32_t SMALLEST_NORMAL_BITS = 0x00800000u;

inline uint32_t BitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

// Instant attack, exponential fall. A branch, not a select: rises are rare, and a
// predicted fall leaves only the multiply on the envelope's chain.
inline float EnvelopeStep(float envelope, float level, float decay) {
    if (level > envelope) {
        return level;
    }
    return envelope * decay;
}

}  // namespace

void DynamicsProcessor::FollowEnvelope(float* levels, uint32_t n) {
    const float decay = decayCoeff_;
    float envelope = envelope_;
    uint32_t i = 0;
    // In silence after a burst the envelope falls to denormals, whose products are
    // slow; there two cases are filled in four frames at a time. The decay no longer
    // moves an envelope at zero, or at a denormal so small that the product rounds back
    // to it: every step gives the same bits until a level rises above it. And under four
    // equal levels L with the envelope below L, or at L, the steps alternate between L
    // and L * decay (the same where that rounds back to L): one product gives the four.
    // The tests lie beside the envelope's chain, not on it.
    for (; i + 4 <= n; i += 4) {
        if (BitsOf(envelope) < SMALLEST_NORMAL_BITS) {
            const __m128 group = _mm_loadu_ps(levels + i);
            const __m128 held = _mm_set1_ps(envelope);
            if (BitsOf(envelope * decay) == BitsOf(envelope) &&
                _mm_movemask_ps(_mm_cmpgt_ps(group, held)) == 0) {
                _mm_storeu_ps(levels + i, held);
                continue;
            }
            const __m128i bits = _mm_castps_si128(group);
            const float level = levels[i];
            // Only where L * decay is not above L (a decay of 0 takes an infinite L to
            // NaN, where the steps stay).
            const float lower = level * decay;
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_shuffle_epi32(bits, 0))) == 0xffff &&
                lower <= level && (envelope < level || BitsOf(envelope) == BitsOf(level))) {
                const bool rises = envelope < level;
                _mm_storeu_ps(levels + i, rises ? _mm_setr_ps(level, lower, level, lower)
                                                : _mm_setr_ps(lower, level, lower, level));
                envelope = rises ? lower : level;
                continue;
            }
        }
#pragma GCC unroll 4
        for (uint32_t j = 0; j < 4; ++j) {
            envelope = EnvelopeStep(envelope, levels[i + j], decay);
            levels[i + j] = envelope;
        }
    }
    for (; i < n; ++i) {
        envelope = EnvelopeStep(envelope, levels[i], decay);
        levels[i] = envelope;
    }
    envelope_ = envelope;
}

void DynamicsProcessor::AddEntries(const float* envelopes, uint32_t n) {
    // One histogram entry per 8 samples; the oldest entry leaves its count before the
    // newest enters. A unit that keeps no histogram adds none.
    if (!keepsHistogram_) {
        return;
    }
    const BinSlices& slices = GetBinSlices();
    int32_t ringIndex = ringIndex_;
    for (uint32_t i = static_cast<uint32_t>((ENTRY_INTERVAL - entryCounter_) % ENTRY_INTERVAL); i < n;
         i += ENTRY_INTERVAL) {
        const uint32_t bin = BinOf(slices, envelopes[i]);
        const uint32_t old = ring_[ringIndex];
        if (old == bin) {
            // Out and in again: the count stands (an empty one, which cannot happen
            // while the ring and the counts agree, gets its one entry).
            if (histogram_.counts[bin] == 0) {
                AtomicStore(histogram_.counts[bin], 1u);
            }
        } else {
            if (old < LEVEL_RING_EMPTY) {
                const uint32_t count = histogram_.counts[old];
                if (count > 0) {
                    AtomicStore(histogram_.counts[old], count - 1);
                }
            }
            AtomicStore(histogram_.counts[bin], histogram_.counts[bin] + 1);
        }
        ring_[ringIndex] = bin;
        ringIndex = ringIndex + 1 == static_cast<int32_t>(LEVEL_RING_LENGTH) ? 0 : ringIndex + 1;
    }
    ringIndex_ = ringIndex;
    entryCounter_ = static_cast<int32_t>((static_cast<uint32_t>(entryCounter_) + n) % ENTRY_INTERVAL);
}

bool DynamicsProcessor::WorkOutTargets(const float* envelopes, uint32_t n, float* bases, float* lows) {
    // The target is 1 below the threshold (and for a NaN envelope) and the power at or
    // above it. A base of exactly 1 gives 1, so the samples below stand as bases of 1.
    // The powers themselves wait until the gain's loop finds one that may lie below the
    // gain: the quick bounds decide the rest.
    const float threshold = threshold_;
    const __m128 thresholds = _mm_set1_ps(threshold);
    // The scan stops at the first sixteen frames with an envelope at or above the
    // threshold.
    int above = 0;
    uint32_t i = 0;
    for (; i + 16 <= n && above == 0; i += 16) {
        const __m128 m01 = _mm_or_ps(_mm_cmpge_ps(_mm_load_ps(envelopes + i), thresholds),
                                     _mm_cmpge_ps(_mm_load_ps(envelopes + i + 4), thresholds));
        const __m128 m23 = _mm_or_ps(_mm_cmpge_ps(_mm_load_ps(envelopes + i + 8), thresholds),
                                     _mm_cmpge_ps(_mm_load_ps(envelopes + i + 12), thresholds));
        above = _mm_movemask_ps(_mm_or_ps(m01, m23));
    }
    for (; i + 4 <= n && above == 0; i += 4) {
        above = _mm_movemask_ps(_mm_cmpge_ps(_mm_load_ps(envelopes + i), thresholds));
    }
    for (; i < n && above == 0; ++i) {
        above = envelopes[i] >= threshold ? 1 : 0;
    }
    if (above == 0) {
        return false;  // bases and bounds left as they were: every target is 1
    }
    const __m128 ones = _mm_set1_ps(1.0f);
    for (i = 0; i + 4 <= n; i += 4) {
        const __m128 envelope = _mm_load_ps(envelopes + i);
        const __m128 mask = _mm_cmpge_ps(envelope, thresholds);
        const __m128 base = _mm_div_ps(envelope, thresholds);
        _mm_store_ps(bases + i, _mm_or_ps(_mm_and_ps(mask, base), _mm_andnot_ps(mask, ones)));
    }
    for (; i < n; ++i) {
        bases[i] = envelopes[i] >= threshold ? envelopes[i] / threshold : 1.0f;
    }
    GainPowLowerBlock(bases, inverseRatio_ - 1.0f, lows, n);
    return true;
}

void DynamicsProcessor::RunDelays(const float* a, const float* b, uint32_t n, float* delayedA, float* delayedB) {
    RunDelay(a, n, delayA_, lookahead_, delayIndex_, delayedA);
    RunDelay(b, n, delayB_, lookahead_, delayIndex_, delayedB);
    delayIndex_ = static_cast<int32_t>((static_cast<uint32_t>(delayIndex_) + n) % static_cast<uint32_t>(lookahead_));
}

template <bool SoftClip>
void DynamicsProcessor::ApplySteadyGain(float* a, float* b, uint32_t n) {
    // The gain of the current envelope applies to the sample lookahead - 1 older, so it
    // can fall before a peak leaves the delay. Here it stays as it is: four frames at a
    // time.
    alignas(16) float delayedA[PASS_FRAMES];
    alignas(16) float delayedB[PASS_FRAMES];
    RunDelays(a, b, n, delayedA, delayedB);
    const float m = outputGain_ * gain_;
    const float md = m * drive_;
    const __m128 ms = _mm_set1_ps(SoftClip ? md : m);
    const __m128 wet = _mm_set1_ps(wet_);
    const __m128 dry = _mm_set1_ps(dry_);
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        for (int channel = 0; channel < 2; ++channel) {
            const __m128 s = _mm_mul_ps(ms, _mm_load_ps((channel == 0 ? delayedA : delayedB) + i));
            float* out = (channel == 0 ? a : b) + i;
            _mm_storeu_ps(out, SoftClip ? SoftClipFour(s, wet, dry) : s);
        }
    }
    for (; i < n; ++i) {
        if (!SoftClip) {
            a[i] = m * delayedA[i];
            b[i] = m * delayedB[i];
        } else {
            a[i] = SoftClipOne(md * delayedA[i], wet_, dry_);
            b[i] = SoftClipOne(md * delayedB[i], wet_, dry_);
        }
    }
}

template <bool SoftClip>
void DynamicsProcessor::ApplyGain(float* a, float* b, uint32_t n, const float* bases, const float* lows,
                                  float* targets, float* nextLevels, uint32_t nextCount) {
    // The gain of the current envelope applies to the sample lookahead - 1 older, so it
    // can fall before a peak leaves the delay.
    alignas(16) float delayedA[PASS_FRAMES];
    alignas(16) float delayedB[PASS_FRAMES];
    RunDelays(a, b, n, delayedA, delayedB);
    const GainPowTables& tables = GetGainPowTables();
    const float exponent = inverseRatio_ - 1.0f;
    const float outputGain = outputGain_;
    const float drive = drive_;
    alignas(16) float driven[PASS_FRAMES];  // the soft clip's factor of each frame
    const __m128 attack = _mm_set_ss(attackCoeff_);
    const __m128 release = _mm_set_ss(releaseCoeff_);
    const __m128 one = _mm_set_ss(1.0f);
    const float decay = decayCoeff_;
    float envelope = envelope_;
    __m128 g = _mm_set_ss(gain_);
    // targets holds the powers from the start of the last run worked out up to ready.
    uint32_t ready = 0;
    // The next piece is never longer than this one: its envelope runs in the same loop.
    for (uint32_t i = 0; i < n; ++i) {
        // Falls toward the target, but recovers toward 1. Where the bound shows that the
        // target cannot lie below the gain, the gain recovers without it. Else the powers
        // of a short run of frames from here are worked out, and the target decides.
        // Branches, not selects: the gain stays on one side of its targets for many
        // frames, and a predicted branch leaves only the arm's three steps on the
        // recurrence's path.
        if (lows[i / 4] >= _mm_cvtss_f32(g)) {
            g = _mm_add_ss(_mm_mul_ss(_mm_sub_ss(g, one), release), one);
        } else {
            if (i >= ready) {
                ready = n - i < EXACT_RUN ? n : i + EXACT_RUN;
                GainPowBlock(tables, bases + i, exponent, targets + i, ready - i);
            }
            const __m128 target = _mm_load_ss(targets + i);
            if (_mm_cvtss_f32(target) < _mm_cvtss_f32(g)) {
                g = _mm_add_ss(_mm_mul_ss(_mm_sub_ss(g, target), attack), target);
            } else {
                g = _mm_add_ss(_mm_mul_ss(_mm_sub_ss(g, one), release), one);
            }
        }
        const float m = outputGain * _mm_cvtss_f32(g);
        if (!SoftClip) {
            a[i] = m * delayedA[i];
            b[i] = m * delayedB[i];
        } else {
            // The soft clip does not feed back: it runs four frames at a time after
            // the loop.
            driven[i] = m * drive;
        }
        if (i < nextCount) {
            envelope = EnvelopeStep(envelope, nextLevels[i], decay);
            nextLevels[i] = envelope;
        }
    }
    envelope_ = envelope;
    gain_ = _mm_cvtss_f32(g);
    if (SoftClip) {
        SoftClipFrames(a, delayedA, driven, n, wet_, dry_);
        SoftClipFrames(b, delayedB, driven, n, wet_, dry_);
    }
}
