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
            next += combs[channel][k].bufferSize;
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

// Frames per pass of ProcessReplace: the mono input and the two comb sums live on the
// stack for one pass.
constexpr int32_t REVERB_PASS_FRAMES = 256;

// Four combs over m frames, one after the other in each frame, adding their outputs to
// acc in comb order (the first group starts the sum from 0, as the per-frame loop
// does). Each comb's delay is longer than a pass, so within a pass no comb reads what
// it wrote; the four recurrences run side by side instead of one after another.
void CombGroup(ReverbComb* c, const float* in, float* acc, int32_t m, bool first) {
    int32_t done = 0;
    while (done < m) {
        // Up to the first wrap of any of the four.
        int32_t seg = m - done;
        for (int k = 0; k < 4; ++k) {
            const int32_t left = c[k].bufferSize - c[k].bufferIndex;
            seg = left < seg ? left : seg;
        }
        float* p0 = c[0].buffer + c[0].bufferIndex;
        float* p1 = c[1].buffer + c[1].bufferIndex;
        float* p2 = c[2].buffer + c[2].bufferIndex;
        float* p3 = c[3].buffer + c[3].bufferIndex;
        // The four combs in the lanes of one register: lane k is comb k, with its own
        // store, damping and feedback.
        __m128 store = _mm_setr_ps(c[0].filterStore, c[1].filterStore, c[2].filterStore,
                                   c[3].filterStore);
        const __m128 damp1 = _mm_setr_ps(c[0].damp1, c[1].damp1, c[2].damp1, c[3].damp1);
        const __m128 damp2 = _mm_setr_ps(c[0].damp2, c[1].damp2, c[2].damp2, c[3].damp2);
        const __m128 feedback = _mm_setr_ps(c[0].feedback, c[1].feedback, c[2].feedback,
                                            c[3].feedback);
        const float* x = in + done;
        float* a = acc + done;
        for (int32_t i = 0; i < seg; ++i) {
            const __m128 o0 = _mm_load_ss(p0 + i);
            const __m128 o1 = _mm_load_ss(p1 + i);
            const __m128 o2 = _mm_load_ss(p2 + i);
            const __m128 o3 = _mm_load_ss(p3 + i);
            const __m128 out = _mm_movelh_ps(_mm_unpacklo_ps(o0, o1), _mm_unpacklo_ps(o2, o3));
            const __m128 start = first ? _mm_setzero_ps() : _mm_load_ss(a + i);
            // store = out * damp2 + store * damp1; written = x + store * feedback.
            store = _mm_add_ps(_mm_mul_ps(out, damp2), _mm_mul_ps(store, damp1));
            const __m128 written = _mm_add_ps(_mm_set1_ps(x[i]), _mm_mul_ps(store, feedback));
            _mm_store_ss(p0 + i, written);
            _mm_store_ss(p1 + i, _mm_shuffle_ps(written, written, _MM_SHUFFLE(1, 1, 1, 1)));
            _mm_store_ss(p2 + i, _mm_shuffle_ps(written, written, _MM_SHUFFLE(2, 2, 2, 2)));
            _mm_store_ss(p3 + i, _mm_shuffle_ps(written, written, _MM_SHUFFLE(3, 3, 3, 3)));
            // The sum in comb order, as the per-frame loop adds.
            _mm_store_ss(a + i, _mm_add_ss(_mm_add_ss(_mm_add_ss(_mm_add_ss(start, o0), o1), o2), o3));
        }
        float stores[4];
        _mm_storeu_ps(stores, store);
        const float s0 = stores[0], s1 = stores[1], s2 = stores[2], s3 = stores[3];
        c[0].filterStore = s0;
        c[1].filterStore = s1;
        c[2].filterStore = s2;
        c[3].filterStore = s3;
        for (int k = 0; k < 4; ++k) {
            c[k].bufferIndex += seg;
            if (c[k].bufferIndex >= c[k].bufferSize) {
                c[k].bufferIndex = 0;
            }
        }
        done += seg;
    }
}

// One all-pass over m frames in place, four frames at a time up to each wrap. The
// delay is at least 4, so the four reads of a step never meet a write of the same step.
void AllpassRun(ReverbAllpass& ap, float* x, int32_t m) {
    const __m128 fb = _mm_set1_ps(ap.feedback);
    int32_t done = 0;
    while (done < m) {
        const int32_t left = ap.bufferSize - ap.bufferIndex;
        const int32_t seg = m - done < left ? m - done : left;
        float* p = ap.buffer + ap.bufferIndex;
        float* v = x + done;
        int32_t i = 0;
        for (; i + 4 <= seg; i += 4) {
            const __m128 b = _mm_loadu_ps(p + i);
            const __m128 in = _mm_loadu_ps(v + i);
            _mm_storeu_ps(p + i, _mm_add_ps(in, _mm_mul_ps(b, fb)));
            _mm_storeu_ps(v + i, _mm_sub_ps(b, in));
        }
        for (; i < seg; ++i) {
            const float b = p[i];
            p[i] = v[i] + b * ap.feedback;
            v[i] = b - v[i];
        }
        ap.bufferIndex += seg;
        if (ap.bufferIndex >= ap.bufferSize) {
            ap.bufferIndex = 0;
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
        CombGroup(combL_, input, accL, m, true);
        CombGroup(combL_ + 4, input, accL, m, false);
        CombGroup(combR_, input, accR, m, true);
        CombGroup(combR_ + 4, input, accR, m, false);
        for (int k = 0; k < REVERB_ALLPASSES; ++k) {
            AllpassRun(allpassL_[k], accL, m);
            AllpassRun(allpassR_[k], accR, m);
        }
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
