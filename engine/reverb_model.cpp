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
            next += allpasses[channel][k].bufferSize;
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
// feedback, so one register of each serves every group.
struct CombCoefficients {
    __m128 damp1, damp2, feedback;
};

// Four frames of four combs whose stretches start at q[0..3] + i, lane k of `store`
// holding comb k's filter store. The combs' four outputs are added to `sum` in comb order
// and the result goes to acc at once (so the loaded outputs need not stay live to the end);
// times damp2, they are turned into four combs per frame; the frames run in order through
// the lanes (store = out * damp2 + store * damp1); the stores are turned back into four
// frames per comb, and x + store * feedback goes back into the rings. Each transpose is
// spelled out (pairs, then halves) so that every input is consumed where it is last read.
inline void CombBlock(__m128& store, __m128 sum, float* acc, float* const* q, int32_t i,
                      __m128 x, const CombCoefficients& k) {
    __m128 a = _mm_loadu_ps(q[0] + i);
    __m128 b = _mm_loadu_ps(q[1] + i);
    __m128 c = _mm_loadu_ps(q[2] + i);
    __m128 d = _mm_loadu_ps(q[3] + i);
    sum = _mm_add_ps(sum, a);
    sum = _mm_add_ps(sum, b);
    sum = _mm_add_ps(sum, c);
    sum = _mm_add_ps(sum, d);
    _mm_storeu_ps(acc, sum);
    a = _mm_mul_ps(a, k.damp2);
    b = _mm_mul_ps(b, k.damp2);
    c = _mm_mul_ps(c, k.damp2);
    d = _mm_mul_ps(d, k.damp2);
    const __m128 ab01 = _mm_unpacklo_ps(a, b);
    const __m128 ab23 = _mm_unpackhi_ps(a, b);
    const __m128 cd01 = _mm_unpacklo_ps(c, d);
    const __m128 cd23 = _mm_unpackhi_ps(c, d);
    const __m128 s0 = _mm_add_ps(_mm_movelh_ps(ab01, cd01), _mm_mul_ps(store, k.damp1));
    const __m128 s1 = _mm_add_ps(_mm_movehl_ps(cd01, ab01), _mm_mul_ps(s0, k.damp1));
    const __m128 s2 = _mm_add_ps(_mm_movelh_ps(ab23, cd23), _mm_mul_ps(s1, k.damp1));
    const __m128 s3 = _mm_add_ps(_mm_movehl_ps(cd23, ab23), _mm_mul_ps(s2, k.damp1));
    store = s3;
    const __m128 s01a = _mm_unpacklo_ps(s0, s1);
    const __m128 s01b = _mm_unpackhi_ps(s0, s1);
    const __m128 s23a = _mm_unpacklo_ps(s2, s3);
    const __m128 s23b = _mm_unpackhi_ps(s2, s3);
    _mm_storeu_ps(q[0] + i, _mm_add_ps(x, _mm_mul_ps(_mm_movelh_ps(s01a, s23a), k.feedback)));
    _mm_storeu_ps(q[1] + i, _mm_add_ps(x, _mm_mul_ps(_mm_movehl_ps(s23a, s01a), k.feedback)));
    _mm_storeu_ps(q[2] + i, _mm_add_ps(x, _mm_mul_ps(_mm_movelh_ps(s01b, s23b), k.feedback)));
    _mm_storeu_ps(q[3] + i, _mm_add_ps(x, _mm_mul_ps(_mm_movehl_ps(s23b, s01b), k.feedback)));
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

// All sixteen combs over m frames (m at most a pass), each channel's outputs summed in
// comb order from 0 as the per-frame loop adds them. Every comb's stretch of the pass
// is contiguous (past the buffer's end it continues in the slack), so the loops have no
// index test. Each channel's loop runs its two groups of four combs, two independent
// recurrences that the processor overlaps; with eight vector registers (i686) a third
// or fourth group would only be spilled. Kept out of line: inlined, the compiler sees that
// the sums' stretch of the stack cannot be a comb's ring and defers the sums to the end of
// each group, which spills the loaded outputs.
__attribute__((noinline)) void CombPass(ReverbComb* combL, ReverbComb* combR, const float* in,
                                        float* accL, float* accR, int32_t m) {
    ReverbComb* c[2 * REVERB_COMBS];
    float* q[2 * REVERB_COMBS];
    for (int k = 0; k < REVERB_COMBS; ++k) {
        c[k] = combL + k;
        c[REVERB_COMBS + k] = combR + k;
    }
    for (int k = 0; k < 2 * REVERB_COMBS; ++k) {
        const int32_t past = c[k]->bufferIndex + m - c[k]->bufferSize;
        if (past > 0) {
            std::memcpy(c[k]->buffer + c[k]->bufferSize, c[k]->buffer, sizeof(float) * past);
        }
        q[k] = c[k]->buffer + c[k]->bufferIndex;
    }
    const CombCoefficients k = {_mm_set1_ps(combL[0].damp1), _mm_set1_ps(combL[0].damp2),
                                _mm_set1_ps(combL[0].feedback)};
    __m128 store0 = StoresOf(c);
    __m128 store1 = StoresOf(c + 4);
    __m128 store2 = StoresOf(c + 8);
    __m128 store3 = StoresOf(c + 12);
    const int32_t whole = m & ~3;
    for (int32_t i = 0; i < whole; i += 4) {
        const __m128 x = _mm_loadu_ps(in + i);
        CombBlock(store0, _mm_setzero_ps(), accL + i, q, i, x, k);
        CombBlock(store1, _mm_loadu_ps(accL + i), accL + i, q + 4, i, x, k);
    }
    for (int32_t i = 0; i < whole; i += 4) {
        const __m128 x = _mm_loadu_ps(in + i);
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
    for (int j = 0; j < 2 * REVERB_COMBS; ++j) {
        const int32_t past = c[j]->bufferIndex + m - c[j]->bufferSize;
        if (past > 0) {
            std::memcpy(c[j]->buffer, c[j]->buffer + c[j]->bufferSize, sizeof(float) * past);
        }
        c[j]->bufferIndex = past >= 0 ? past : c[j]->bufferIndex + m;
    }
}

// One channel's four all-passes in series over m frames in place, four frames at a
// time up to the next wrap of any of them. Every delay is at least 4, so the four reads
// of a step never meet a write of the same step.
void AllpassChain(ReverbAllpass* ap, float* x, int32_t m) {
    const __m128 fb0 = _mm_set1_ps(ap[0].feedback);
    const __m128 fb1 = _mm_set1_ps(ap[1].feedback);
    const __m128 fb2 = _mm_set1_ps(ap[2].feedback);
    const __m128 fb3 = _mm_set1_ps(ap[3].feedback);
    int32_t done = 0;
    while (done < m) {
        int32_t seg = m - done;
        for (int k = 0; k < REVERB_ALLPASSES; ++k) {
            const int32_t left = ap[k].bufferSize - ap[k].bufferIndex;
            seg = left < seg ? left : seg;
        }
        float* p0 = ap[0].buffer + ap[0].bufferIndex;
        float* p1 = ap[1].buffer + ap[1].bufferIndex;
        float* p2 = ap[2].buffer + ap[2].bufferIndex;
        float* p3 = ap[3].buffer + ap[3].bufferIndex;
        float* v = x + done;
        int32_t i = 0;
        for (; i + 4 <= seg; i += 4) {
            // buffer = x + b * feedback; x = b - x, all-pass after all-pass.
            __m128 s = _mm_loadu_ps(v + i);
            __m128 b = _mm_loadu_ps(p0 + i);
            _mm_storeu_ps(p0 + i, _mm_add_ps(s, _mm_mul_ps(b, fb0)));
            s = _mm_sub_ps(b, s);
            b = _mm_loadu_ps(p1 + i);
            _mm_storeu_ps(p1 + i, _mm_add_ps(s, _mm_mul_ps(b, fb1)));
            s = _mm_sub_ps(b, s);
            b = _mm_loadu_ps(p2 + i);
            _mm_storeu_ps(p2 + i, _mm_add_ps(s, _mm_mul_ps(b, fb2)));
            s = _mm_sub_ps(b, s);
            b = _mm_loadu_ps(p3 + i);
            _mm_storeu_ps(p3 + i, _mm_add_ps(s, _mm_mul_ps(b, fb3)));
            _mm_storeu_ps(v + i, _mm_sub_ps(b, s));
        }
        for (; i < seg; ++i) {
            float s = v[i];
            float* p[REVERB_ALLPASSES] = {p0 + i, p1 + i, p2 + i, p3 + i};
            for (int k = 0; k < REVERB_ALLPASSES; ++k) {
                const float b = *p[k];
                *p[k] = s + b * ap[k].feedback;
                s = b - s;
            }
            v[i] = s;
        }
        for (int k = 0; k < REVERB_ALLPASSES; ++k) {
            ap[k].bufferIndex += seg;
            if (ap[k].bufferIndex >= ap[k].bufferSize) {
                ap[k].bufferIndex = 0;
            }
        }
        done += seg;
    }
}

}  // namespace

void ReverbModel::ProcessReplace(const float* inL, const float* inR, float* outL, float* outR,
                                 int32_t n) {
    // Pass by pass, filter by filter: the same operations on every value as a loop over
    // frames that runs every filter per frame, since no filter is fed by a later one
    // within a frame and each filter sees its frames in order.
    float input[REVERB_PASS_FRAMES];
    float accL[REVERB_PASS_FRAMES];
    float accR[REVERB_PASS_FRAMES];
    const __m128 gain = _mm_set1_ps(gain_);
    const __m128 dry = _mm_set1_ps(dry_);
    const __m128 wet1 = _mm_set1_ps(wet1_);
    const __m128 wet2 = _mm_set1_ps(wet2_);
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
        CombPass(combL_, combR_, input, accL, accR, m);
        AllpassChain(allpassL_, accL, m);
        AllpassChain(allpassR_, accR, m);
        float* ol = outL + at;
        float* orr = outR + at;
        for (i = 0; i + 4 <= m; i += 4) {
            const __m128 xl = _mm_loadu_ps(l + i);
            const __m128 xr = _mm_loadu_ps(r + i);
            const __m128 al = _mm_loadu_ps(accL + i);
            const __m128 ar = _mm_loadu_ps(accR + i);
            _mm_storeu_ps(ol + i, _mm_add_ps(_mm_add_ps(_mm_mul_ps(xl, dry), _mm_mul_ps(al, wet1)),
                                             _mm_mul_ps(ar, wet2)));
            _mm_storeu_ps(orr + i, _mm_add_ps(_mm_add_ps(_mm_mul_ps(xr, dry), _mm_mul_ps(ar, wet1)),
                                              _mm_mul_ps(al, wet2)));
        }
        for (; i < m; ++i) {
            ol[i] = l[i] * dry_ + accL[i] * wet1_ + accR[i] * wet2_;
            orr[i] = r[i] * dry_ + accR[i] * wet1_ + accL[i] * wet2_;
        }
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
