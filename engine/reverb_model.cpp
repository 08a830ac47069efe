#include "engine/reverb_model.h"

#include <cstring>

#include <emmintrin.h>

#include "platform/dsp_kit.h"

namespace {

// State of the lane-wise routine, shared by every model: one ring per channel of
// REVERB_LANE_RING_FRAMES frames of eight lanes (one lane per comb) and the combs'
// filter stores.
struct LaneState {
    float ring[2][REVERB_LANE_RING_FRAMES][REVERB_COMBS];
    float stores[2][REVERB_COMBS];
    int32_t frame;
};
LaneState g_lanes;

}  // namespace

ReverbModel::ReverbModel() {
    // Every filter's buffer is its own stretch of the model's storage.
    float* next = storage_;
    ReverbComb* combs[2] = {combL_, combR_};
    ReverbAllpass* allpasses[2] = {allpassL_, allpassR_};
    for (int channel = 0; channel < 2; ++channel) {
        for (int k = 0; k < REVERB_COMBS; ++k) {
            combs[channel][k].buffer = next;
            combs[channel][k].bufferSize = ReverbCombTuning(channel, k);
            next += combs[channel][k].bufferSize + REVERB_COMB_SLACK;
        }
        for (int k = 0; k < REVERB_ALLPASSES; ++k) {
            allpasses[channel][k].buffer = next;
            allpasses[channel][k].bufferSize = ReverbAllpassTuning(channel, k);
            next += allpasses[channel][k].bufferSize + REVERB_ALLPASS_SLACK;
        }
    }
    std::memset(storage_, 0, sizeof(storage_));

    SetWet(REVERB_INITIAL_WET);
    SetRoomSize(REVERB_INITIAL_ROOM);
    SetDry(REVERB_INITIAL_DRY);
    SetDamp(REVERB_INITIAL_DAMP);
    SetWidth(REVERB_INITIAL_WIDTH);
    SetMode(REVERB_INITIAL_MODE);
    Mute();
}

void ReverbModel::Update() {
    wet1_ = wet_ * (width_ + 1.0f) * 0.5f;
    wet2_ = wet_ * (1.0f - width_) * 0.5f;
    if (mode_ >= REVERB_FREEZE_MODE) {
        // Frozen: the tail loops unchanged and no new input enters.
        roomSize1_ = 1.0f;
        damp1_ = 0.0f;
        gain_ = 0.0f;
    } else {
        roomSize1_ = roomSize_;
        damp1_ = damp_;
        gain_ = REVERB_FIXED_GAIN;
    }
    for (int k = 0; k < REVERB_COMBS; ++k) {
        ReverbComb* pair[2] = {&combL_[k], &combR_[k]};
        for (ReverbComb* comb : pair) {
            comb->feedback = roomSize1_;
            comb->damp1 = damp1_;
            comb->damp2 = 1.0f - damp1_;
        }
    }
}

void ReverbModel::SetRoomSize(float v) {
    roomSize_ = v * REVERB_SCALE_ROOM + REVERB_OFFSET_ROOM;
    Update();
}

void ReverbModel::SetDamp(float v) {
    damp_ = v * REVERB_SCALE_DAMP;
    Update();
}

void ReverbModel::SetWet(float v) {
    wet_ = v * REVERB_SCALE_WET;
    Update();
}

// The dry level enters no derived value.
void ReverbModel::SetDry(float v) { dry_ = v * REVERB_SCALE_DRY; }

void ReverbModel::SetWidth(float v) {
    width_ = v;
    Update();
}

void ReverbModel::SetMode(float v) {
    mode_ = v;
    Update();
}

float ReverbModel::GetRoomSize() const { return (roomSize_ - REVERB_OFFSET_ROOM) / REVERB_SCALE_ROOM; }
float ReverbModel::GetDamp() const { return damp_ / REVERB_SCALE_DAMP; }
float ReverbModel::GetWet() const { return wet_ / REVERB_SCALE_WET; }
float ReverbModel::GetDry() const { return dry_ / REVERB_SCALE_DRY; }
float ReverbModel::GetWidth() const { return width_; }
float ReverbModel::GetMode() const { return mode_ >= REVERB_FREEZE_MODE ? 1.0f : 0.0f; }

void ReverbModel::Mute() {
    if (mode_ >= REVERB_FREEZE_MODE) {
        return;
    }
    std::memset(storage_, 0, sizeof(storage_));
}

inline void ReverbModel::Tail(float input, float& accL, float& accR) {
    float l = 0.0f;
    float r = 0.0f;
    for (int k = 0; k < REVERB_COMBS; ++k) {
        l += combL_[k].Process(input);
        r += combR_[k].Process(input);
    }
    for (int k = 0; k < REVERB_ALLPASSES; ++k) {
        l = allpassL_[k].Process(l);
        r = allpassR_[k].Process(r);
    }
    accL = l;
    accR = r;
}

namespace {

// What every comb shares: ReverbModel::Update gives all sixteen the same damping and
// feedback, held in lanes (damp1, damp2, feedback, four lanes each) in a 16-byte aligned
// array, as is the pass's input.
#if defined(__x86_64__)
// With sixteen vector registers one register of each serves every group of the pass, and
// a block's input is loaded once.
struct CombShared {
    __m128 damp1, damp2, feedback;
    explicit CombShared(const float* s)
        : damp1(_mm_load_ps(s)), damp2(_mm_load_ps(s + 4)), feedback(_mm_load_ps(s + 8)) {}
};
inline __m128 Damp1(const CombShared& k) { return k.damp1; }
inline __m128 Damp2(const CombShared& k) { return k.damp2; }
inline __m128 Feedback(const CombShared& k) { return k.feedback; }
using CombInput = __m128;
inline CombInput InputAt(const float* in) { return _mm_load_ps(in); }
inline __m128 Input(CombInput x) { return x; }
#else
// With eight, registers held for them would be spilled; read from memory at each use, the
// load folds into the arithmetic (the stores into the rings may alias the arrays, so the
// compiler does not keep them in registers).
using CombShared = const float*;
inline __m128 Damp1(CombShared k) { return _mm_load_ps(k); }
inline __m128 Damp2(CombShared k) { return _mm_load_ps(k + 4); }
inline __m128 Feedback(CombShared k) { return _mm_load_ps(k + 8); }
using CombInput = const float*;
inline CombInput InputAt(const float* in) { return in; }
inline __m128 Input(CombInput x) { return _mm_load_ps(x); }
#endif

// Four frames of four combs whose stretches start at q[0..3] + i, lane k of `store`
// holding comb k's filter store. The combs' four outputs are added to `sum` in comb order
// and the result goes to acc at once (so the loaded outputs need not stay live to the end);
// times damp2, they are turned into four combs per frame; the frames run in order through
// the lanes (store = out * damp2 + store * damp1); the stores are turned back into four
// frames per comb, and x + store * feedback goes back into the rings. Each transpose is
// spelled out (pairs, then halves) so that every input is consumed where it is last read.
inline void CombBlock(__m128& store, __m128 sum, float* acc, float* const* q, int32_t i,
                      CombInput x, const CombShared& k) {
    __m128 a = _mm_loadu_ps(q[0] + i);
    __m128 b = _mm_loadu_ps(q[1] + i);
    __m128 c = _mm_loadu_ps(q[2] + i);
    __m128 d = _mm_loadu_ps(q[3] + i);
    sum = _mm_add_ps(sum, a);
    sum = _mm_add_ps(sum, b);
    sum = _mm_add_ps(sum, c);
    sum = _mm_add_ps(sum, d);
    _mm_storeu_ps(acc, sum);
    a = _mm_mul_ps(a, Damp2(k));
    b = _mm_mul_ps(b, Damp2(k));
    c = _mm_mul_ps(c, Damp2(k));
    d = _mm_mul_ps(d, Damp2(k));
    const __m128 ab01 = _mm_unpacklo_ps(a, b);
    const __m128 ab23 = _mm_unpackhi_ps(a, b);
    const __m128 cd01 = _mm_unpacklo_ps(c, d);
    const __m128 cd23 = _mm_unpackhi_ps(c, d);
    const __m128 s0 = _mm_add_ps(_mm_movelh_ps(ab01, cd01), _mm_mul_ps(store, Damp1(k)));
    const __m128 s1 = _mm_add_ps(_mm_movehl_ps(cd01, ab01), _mm_mul_ps(s0, Damp1(k)));
    const __m128 s2 = _mm_add_ps(_mm_movelh_ps(ab23, cd23), _mm_mul_ps(s1, Damp1(k)));
    const __m128 s3 = _mm_add_ps(_mm_movehl_ps(cd23, ab23), _mm_mul_ps(s2, Damp1(k)));
    store = s3;
    const __m128 s01a = _mm_unpacklo_ps(s0, s1);
    const __m128 s01b = _mm_unpackhi_ps(s0, s1);
    const __m128 s23a = _mm_unpacklo_ps(s2, s3);
    const __m128 s23b = _mm_unpackhi_ps(s2, s3);
    _mm_storeu_ps(q[0] + i,
                  _mm_add_ps(Input(x), _mm_mul_ps(_mm_movelh_ps(s01a, s23a), Feedback(k))));
    _mm_storeu_ps(q[1] + i,
                  _mm_add_ps(Input(x), _mm_mul_ps(_mm_movehl_ps(s23a, s01a), Feedback(k))));
    _mm_storeu_ps(q[2] + i,
                  _mm_add_ps(Input(x), _mm_mul_ps(_mm_movelh_ps(s01b, s23b), Feedback(k))));
    _mm_storeu_ps(q[3] + i,
                  _mm_add_ps(Input(x), _mm_mul_ps(_mm_movehl_ps(s23b, s01b), Feedback(k))));
}

// One comb for one frame, as ReverbComb::Process on the stretch p.
inline float CombFrame(ReverbComb& c, float* p, float x) {
    const float out = *p;
    c.filterStore = out * c.damp2 + c.filterStore * c.damp1;
    *p = x + c.filterStore * c.feedback;
    return out;
}

inline __m128 StoresOf(ReverbComb* const* c) {
    return _mm_setr_ps(c[0]->filterStore, c[1]->filterStore, c[2]->filterStore, c[3]->filterStore);
}

inline void SaveStores(__m128 store, ReverbComb* const* c) {
    float v[4];
    _mm_storeu_ps(v, store);
    for (int k = 0; k < 4; ++k) {
        c[k]->filterStore = v[k];
    }
}

// Copies a whole slack of LENGTH floats (a multiple of 4) between a filter buffer's
// start and its slack, with no branch on how many a pass needs: past those it copies
// values the pass leaves as they are (a pass that runs into the slack started more than a
// slack's length into the buffer).
template <int32_t LENGTH>
inline void CopyWholeSlack(float* to, const float* from) {
    for (int32_t i = 0; i < LENGTH; i += 4) {
        _mm_storeu_ps(to + i, _mm_loadu_ps(from + i));
    }
}

// Copies the first `past` floats of a comb's stretch between its buffer's start and its
// slack. The native build calls memcpy for just those; MinGW's memcpy call costs the DLL
// more than copying the whole slack.
inline void CopyCombSlack(float* to, const float* from, int32_t past) {
#if defined(__x86_64__)
    std::memcpy(to, from, sizeof(float) * past);
#else
    (void)past;
    CopyWholeSlack<REVERB_COMB_SLACK>(to, from);
#endif
}

static_assert(2 * REVERB_COMBS <= 32 && 2 * REVERB_ALLPASSES <= 32, "one bit per filter");

// Where each filter's stretch of the next len frames starts, into q, and a bit mask of
// the filters whose stretch runs past their buffer's end (into the slack after it).
template <class Filter, int N>
inline uint32_t Stretches(Filter* const (&f)[N], int32_t len, float* (&q)[N]) {
    uint32_t wrapping = 0;
    for (int k = 0; k < N; ++k) {
        wrapping |= static_cast<uint32_t>(f[k]->bufferIndex + len > f[k]->bufferSize) << k;
        q[k] = f[k]->buffer + f[k]->bufferIndex;
    }
    return wrapping;
}

// Every filter's index moved on by len frames, past the end back to the start.
template <class Filter, int N>
inline void AdvanceIndexes(Filter* const (&f)[N], int32_t len) {
    for (Filter* filter : f) {
        const int32_t past = filter->bufferIndex + len - filter->bufferSize;
        filter->bufferIndex = past >= 0 ? past : filter->bufferIndex + len;
    }
}

// All sixteen combs over m frames (m at most a pass), each channel's outputs summed in
// comb order from 0 as the per-frame loop adds them. Every comb's stretch of the pass
// is contiguous (past the buffer's end it continues in the slack), so the loops have no
// index test. The combs whose stretch wraps are found without a branch per comb and
// taken from a bit mask, since which of them wrap in a pass follows no pattern that a
// branch predictor could learn. Each channel's loop runs its two groups of four combs,
// two independent recurrences that the processor overlaps; with eight vector registers
// (i686) a third or fourth group would only be spilled. Kept out of line: inlined, the
// compiler sees that the sums' stretch of the stack cannot be a comb's ring and defers
// the sums to the end of each group, which spills the loaded outputs.
__attribute__((noinline)) void CombPass(ReverbComb* combL, ReverbComb* combR, const float* in,
                                        const float* shared, float* accL, float* accR,
                                        int32_t m) {
    ReverbComb* c[2 * REVERB_COMBS];
    float* q[2 * REVERB_COMBS];
    for (int k = 0; k < REVERB_COMBS; ++k) {
        c[k] = combL + k;
        c[REVERB_COMBS + k] = combR + k;
    }
    const uint32_t wrapping = Stretches(c, m, q);
    for (uint32_t w = wrapping; w != 0; w &= w - 1) {
        const ReverbComb& comb = *c[__builtin_ctz(w)];
        const int32_t past = comb.bufferIndex + m - comb.bufferSize;
        CopyCombSlack(comb.buffer + comb.bufferSize, comb.buffer, past);
    }
    const CombShared k(shared);
    __m128 store0 = StoresOf(c);
    __m128 store1 = StoresOf(c + 4);
    __m128 store2 = StoresOf(c + 8);
    __m128 store3 = StoresOf(c + 12);
    const int32_t whole = m & ~3;
    for (int32_t i = 0; i < whole; i += 4) {
        const CombInput x = InputAt(in + i);
        CombBlock(store0, _mm_setzero_ps(), accL + i, q, i, x, k);
        CombBlock(store1, _mm_loadu_ps(accL + i), accL + i, q + 4, i, x, k);
    }
    for (int32_t i = 0; i < whole; i += 4) {
        const CombInput x = InputAt(in + i);
        CombBlock(store2, _mm_setzero_ps(), accR + i, q + 8, i, x, k);
        CombBlock(store3, _mm_loadu_ps(accR + i), accR + i, q + 12, i, x, k);
    }
    int32_t i = whole;
    SaveStores(store0, c);
    SaveStores(store1, c + 4);
    SaveStores(store2, c + 8);
    SaveStores(store3, c + 12);
    for (; i < m; ++i) {
        float l = 0.0f;
        float r = 0.0f;
        for (int j = 0; j < REVERB_COMBS; ++j) {
            l += CombFrame(*c[j], q[j] + i, in[i]);
            r += CombFrame(*c[REVERB_COMBS + j], q[REVERB_COMBS + j] + i, in[i]);
        }
        accL[i] = l;
        accR[i] = r;
    }
    for (uint32_t w = wrapping; w != 0; w &= w - 1) {
        const ReverbComb& comb = *c[__builtin_ctz(w)];
        const int32_t past = comb.bufferIndex + m - comb.bufferSize;
        CopyCombSlack(comb.buffer, comb.buffer + comb.bufferSize, past);
    }
    AdvanceIndexes(c, m);
}

// One all-pass over four frames x at its stretch q: q = x + b * feedback, and b - x goes
// on to the next.
inline __m128 Allpass4(__m128 x, float* q, __m128 feedback) {
    const __m128 b = _mm_loadu_ps(q);
    _mm_storeu_ps(q, _mm_add_ps(x, _mm_mul_ps(b, feedback)));
    return _mm_sub_ps(b, x);
}

// The output mix's levels, as ReverbModel holds them.
struct MixLevels {
    float dry, wet1, wet2;
};

// Both channels' four all-passes in series on the comb sums, and the output mix, over m
// frames (m at most a pass), four frames at a time in chunks of at most
// REVERB_ALLPASS_SLACK frames. A chunk is shorter than every all-pass delay, so it reads
// no value it wrote; an all-pass whose stretch of a chunk runs past its buffer's end
// continues in the slack after it, as the combs' do, so the loop has no index test and no
// chunk ends at a wrap. The last m % 4 frames go one by one.
void AllpassMix(ReverbAllpass* apL, ReverbAllpass* apR, const float* accL, const float* accR,
                const float* inL, const float* inR, float* outL, float* outR, int32_t m,
                const MixLevels& g) {
    ReverbAllpass* ap[2 * REVERB_ALLPASSES];
    for (int k = 0; k < REVERB_ALLPASSES; ++k) {
        ap[k] = apL + k;
        ap[REVERB_ALLPASSES + k] = apR + k;
    }
    const __m128 fbL0 = _mm_set1_ps(apL[0].feedback);
    const __m128 fbL1 = _mm_set1_ps(apL[1].feedback);
    const __m128 fbL2 = _mm_set1_ps(apL[2].feedback);
    const __m128 fbL3 = _mm_set1_ps(apL[3].feedback);
    const __m128 fbR0 = _mm_set1_ps(apR[0].feedback);
    const __m128 fbR1 = _mm_set1_ps(apR[1].feedback);
    const __m128 fbR2 = _mm_set1_ps(apR[2].feedback);
    const __m128 fbR3 = _mm_set1_ps(apR[3].feedback);
    const __m128 dry = _mm_set1_ps(g.dry);
    const __m128 wet1 = _mm_set1_ps(g.wet1);
    const __m128 wet2 = _mm_set1_ps(g.wet2);
    const int32_t whole = m & ~3;
    for (int32_t at = 0; at < whole; at += REVERB_ALLPASS_SLACK) {
        const int32_t len = whole - at < REVERB_ALLPASS_SLACK ? whole - at : REVERB_ALLPASS_SLACK;
        float* p[2 * REVERB_ALLPASSES];
        const uint32_t wrapping = Stretches(ap, len, p);
        for (uint32_t w = wrapping; w != 0; w &= w - 1) {
            const ReverbAllpass& a = *ap[__builtin_ctz(w)];
            CopyWholeSlack<REVERB_ALLPASS_SLACK>(a.buffer + a.bufferSize, a.buffer);
        }
        const float* sl = accL + at;
        const float* sr = accR + at;
        const float* xl = inL + at;
        const float* xr = inR + at;
        float* ol = outL + at;
        float* orr = outR + at;
        for (int32_t i = 0; i < len; i += 4) {
            // All-pass after all-pass, each channel's four in series.
            __m128 l = _mm_loadu_ps(sl + i);
            l = Allpass4(l, p[0] + i, fbL0);
            l = Allpass4(l, p[1] + i, fbL1);
            l = Allpass4(l, p[2] + i, fbL2);
            l = Allpass4(l, p[3] + i, fbL3);
            __m128 r = _mm_loadu_ps(sr + i);
            r = Allpass4(r, p[4] + i, fbR0);
            r = Allpass4(r, p[5] + i, fbR1);
            r = Allpass4(r, p[6] + i, fbR2);
            r = Allpass4(r, p[7] + i, fbR3);
            // out = in * dry + own * wet1 + other * wet2.
            const __m128 dl = _mm_mul_ps(_mm_loadu_ps(xl + i), dry);
            const __m128 dr = _mm_mul_ps(_mm_loadu_ps(xr + i), dry);
            _mm_storeu_ps(ol + i,
                          _mm_add_ps(_mm_add_ps(dl, _mm_mul_ps(l, wet1)), _mm_mul_ps(r, wet2)));
            _mm_storeu_ps(orr + i,
                          _mm_add_ps(_mm_add_ps(dr, _mm_mul_ps(r, wet1)), _mm_mul_ps(l, wet2)));
        }
        for (uint32_t w = wrapping; w != 0; w &= w - 1) {
            const ReverbAllpass& a = *ap[__builtin_ctz(w)];
            CopyWholeSlack<REVERB_ALLPASS_SLACK>(a.buffer, a.buffer + a.bufferSize);
        }
        AdvanceIndexes(ap, len);
    }
    for (int32_t i = whole; i < m; ++i) {
        float l = accL[i];
        float r = accR[i];
        for (int k = 0; k < REVERB_ALLPASSES; ++k) {
            l = apL[k].Process(l);
            r = apR[k].Process(r);
        }
        outL[i] = inL[i] * g.dry + l * g.wet1 + r * g.wet2;
        outR[i] = inR[i] * g.dry + r * g.wet1 + l * g.wet2;
    }
}

}  // namespace

void ReverbModel::ProcessReplace(const float* inL, const float* inR, float* outL, float* outR,
                                 int32_t n) {
    // Pass by pass, filter by filter: the same operations on every value as a loop over
    // frames that runs every filter per frame, since no filter is fed by a later one
    // within a frame and each filter sees its frames in order.
    alignas(16) float input[REVERB_PASS_FRAMES];
    alignas(16) float shared[12];
    _mm_store_ps(shared, _mm_set1_ps(combL_[0].damp1));
    _mm_store_ps(shared + 4, _mm_set1_ps(combL_[0].damp2));
    _mm_store_ps(shared + 8, _mm_set1_ps(combL_[0].feedback));
    float accL[REVERB_PASS_FRAMES];
    float accR[REVERB_PASS_FRAMES];
    const __m128 gain = _mm_set1_ps(gain_);
    const MixLevels levels = {dry_, wet1_, wet2_};
    for (int32_t at = 0; at < n; at += REVERB_PASS_FRAMES) {
        const int32_t m = n - at < REVERB_PASS_FRAMES ? n - at : REVERB_PASS_FRAMES;
        const float* l = inL + at;
        const float* r = inR + at;
        int32_t i = 0;
        for (; i + 4 <= m; i += 4) {
            _mm_storeu_ps(input + i,
                          _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(l + i), _mm_loadu_ps(r + i)), gain));
        }
        for (; i < m; ++i) {
            input[i] = (l[i] + r[i]) * gain_;
        }
        CombPass(combL_, combR_, input, shared, accL, accR, m);
        AllpassMix(allpassL_, allpassR_, accL, accR, l, r, outL + at, outR + at, m, levels);
    }
}

void ReverbModel::ProcessMix(const float* inL, const float* inR, float* outL, float* outR,
                             int32_t n, int32_t stride) {
    for (int32_t i = 0; i < n; ++i) {
        float accL, accR;
        Tail((*inL + *inR) * gain_, accL, accR);
        *outL += *inL * dry_ + accL * wet1_ + accR * wet2_;
        *outR += *inR * dry_ + accR * wet1_ + accL * wet2_;
        inL += stride;
        inR += stride;
        outL += stride;
        outR += stride;
    }
}

void ReverbModel::ClearLanes() { std::memset(&g_lanes, 0, sizeof g_lanes); }

void ReverbModel::ProcessReplaceLanes(const float* inL, const float* inR, float* outL,
                                      float* outR, int32_t n, int32_t stride) {
    const float damp1 = combL_[0].damp1;
    const float damp2 = 1.0f - damp1;
    const float feedback = combL_[0].feedback;
    for (int32_t i = 0; i < n; ++i) {
        const float input = (*inL + *inR) * gain_;
        const int32_t frame = g_lanes.frame;
        float acc[2];
        for (int channel = 0; channel < 2; ++channel) {
            float* lanes = g_lanes.ring[channel][frame];
            float* stores = g_lanes.stores[channel];
            acc[channel] = nspsMean(lanes, REVERB_COMBS) * REVERB_COMBS;
            // store = out * damp2 + store * damp1, lane by lane.
            float damped[REVERB_COMBS];
            nspsbCopy(lanes, damped, REVERB_COMBS);
            nspsbMpy1(damp2, damped, REVERB_COMBS);
            nspsbMpy1(damp1, stores, REVERB_COMBS);
            nspsbAdd2(damped, stores, REVERB_COMBS);
            // store * feedback + input, as (store + input / feedback) / (1 / feedback).
            float written[REVERB_COMBS];
            nspsbNormalize(stores, written, REVERB_COMBS, -input / feedback, 1.0f / feedback);
            // Lane k is read again after its comb's delay.
            for (int k = 0; k < REVERB_COMBS; ++k) {
                const int32_t at = (frame + ReverbCombTuning(channel, k)) % REVERB_LANE_RING_FRAMES;
                g_lanes.ring[channel][at][k] = written[k];
            }
        }
        g_lanes.frame = (frame + 1) % REVERB_LANE_RING_FRAMES;

        float l = acc[0];
        float r = acc[1];
        for (int k = 0; k < REVERB_ALLPASSES; ++k) {
            l = allpassL_[k].Process(l);
            r = allpassR_[k].Process(r);
        }
        *outL = *inL * dry_ + l * wet1_ + r * wet2_;
        *outR = *inR * dry_ + r * wet1_ + l * wet2_;
        inL += stride;
        inR += stride;
        outL += stride;
        outR += stride;
    }
}
