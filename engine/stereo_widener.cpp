#include "engine/stereo_widener.h"

#include <cstring>

#include <emmintrin.h>

#include "engine/grow_arrays.h"
#include "engine/packed_sections.h"

StereoWidener::StereoWidener() { SetCutoff(cutoff_); }

StereoWidener::~StereoWidener() {
    delete[] lowA_;
    delete[] lowB_;
    delete[] highA_;
    delete[] highB_;
}

void StereoWidener::SetCutoff(float hz) {
    cutoff_ = hz;
    Redesign();
}

void StereoWidener::SetSampleRate(uint32_t rate) {
    if (rate != sampleRate_) {
        sampleRate_ = rate;
        Redesign();
    }
}

bool StereoWidener::PassesThrough() const { return cutoff_ >= sampleRate_ * 0.5; }

void StereoWidener::Redesign() {
    const float alpha = static_cast<float>(static_cast<double>(cutoff_) / sampleRate_);
    std::memset(&lowPass_, 0, sizeof(lowPass_));
    std::memset(&highPass_, 0, sizeof(highPass_));
    if (!PassesThrough()) {
        DesignFilter(FILTER_BUTTERWORTH | FILTER_LOWPASS, &lowPass_, alpha, alpha, 2);
        DesignFilter(FILTER_BUTTERWORTH | FILTER_HIGHPASS, &highPass_, alpha, alpha, 2);
    }
    ClearState();
}

void StereoWidener::ClearState() { std::memset(memory_, 0, sizeof(memory_)); }

bool StereoWidener::EnsureCapacity(uint32_t n) {
    float** arrays[4] = {&lowA_, &lowB_, &highA_, &highB_};
    return GrowArrays(arrays, n, capacity_);
}

void StereoWidener::Process(float* left, float* right, uint32_t n) {
    // Above half the rate there is nothing to split: the block stays exactly as it is.
    if (PassesThrough()) {
        return;
    }
    while (n > 0 && capacity_ > 0) {
        const uint32_t piece = n < capacity_ ? n : capacity_;
        ProcessPiece(left, right, piece);
        left += piece;
        right += piece;
        n -= piece;
    }
}

namespace {

// Four lefts and four rights from two vectors of two frames each (l0 r0 l1 r1 and
// l2 r2 l3 r3).
inline void Transpose(__m128 first, __m128 second, __m128& left, __m128& right) {
    left = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
    right = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
}

// The mix of four frames: M = hA + hB, S = (hA - hB) * scale, A = lA + (M + S) / 2,
// B = lB + (M - S) / 2, in float as the per-sample form computes it.
inline void Mix(__m128 lowA, __m128 lowB, __m128 highA, __m128 highB, __m128 scale, __m128& a,
                __m128& b) {
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 mid = _mm_add_ps(highA, highB);
    const __m128 side = _mm_mul_ps(_mm_sub_ps(highA, highB), scale);
    a = _mm_add_ps(lowA, _mm_mul_ps(_mm_add_ps(mid, side), half));
    b = _mm_add_ps(lowB, _mm_mul_ps(_mm_sub_ps(mid, side), half));
}

}  // namespace

void StereoWidener::ProcessPiece(float* left, float* right, uint32_t n) {
    // Both channels side by side in double lanes, the split of each frame rounded to
    // float pairs and mixed four frames at a time as soon as they are there: the same
    // operations as splitting the whole piece into the block arrays and mixing after.
    PackedSection low = Pack(memory_[0].low, memory_[1].low, lowPass_, 2.0);
    PackedSection high = Pack(memory_[0].high, memory_[1].high, highPass_, -2.0);
    __m128d x1 = _mm_setr_pd(memory_[0].input[0], memory_[1].input[0]);
    __m128d x2 = _mm_setr_pd(memory_[0].input[1], memory_[1].input[1]);
    auto split = [&](__m128d x0, __m128& lo, __m128& hi) {
        lo = _mm_cvtpd_ps(low.Step(x0, x1, x2));
        hi = _mm_cvtpd_ps(high.Step(x0, x1, x2));
        x2 = x1;
        x1 = x0;
    };
    const __m128 scale = _mm_set1_ps(width + 1.0f);
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 l4 = _mm_loadu_ps(left + i);
        const __m128 r4 = _mm_loadu_ps(right + i);
        const __m128 first = _mm_unpacklo_ps(l4, r4);   // l0 r0 l1 r1
        const __m128 second = _mm_unpackhi_ps(l4, r4);  // l2 r2 l3 r3
        // Each pair of frames is packed as soon as it is split, so that few values
        // wait in registers beside the filters' memory.
        __m128 lo0, hi0, lo1, hi1;
        split(_mm_cvtps_pd(first), lo0, hi0);
        split(_mm_cvtps_pd(_mm_movehl_ps(first, first)), lo1, hi1);
        const __m128 low01 = _mm_movelh_ps(lo0, lo1);  // l0 r0 l1 r1
        const __m128 high01 = _mm_movelh_ps(hi0, hi1);
        split(_mm_cvtps_pd(second), lo0, hi0);
        split(_mm_cvtps_pd(_mm_movehl_ps(second, second)), lo1, hi1);
        __m128 lowA, lowB, highA, highB, a, b;
        Transpose(low01, _mm_movelh_ps(lo0, lo1), lowA, lowB);
        Transpose(high01, _mm_movelh_ps(hi0, hi1), highA, highB);
        Mix(lowA, lowB, highA, highB, scale, a, b);
        _mm_storeu_ps(left + i, a);
        _mm_storeu_ps(right + i, b);
    }
    for (; i < n; ++i) {
        __m128 lo, hi;
        split(LoadPair(left + i, right + i), lo, hi);
        // Lane 0 of each operand: A's values; lane 1 moved down: B's.
        __m128 a, b;
        Mix(lo, _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(1, 1, 1, 1)), hi,
            _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(1, 1, 1, 1)), scale, a, b);
        _mm_store_ss(left + i, a);
        _mm_store_ss(right + i, b);
    }
    Unpack(low, memory_[0].low, memory_[1].low);
    Unpack(high, memory_[0].high, memory_[1].high);
    StorePair(x1, memory_[0].input[0], memory_[1].input[0]);
    StorePair(x2, memory_[0].input[1], memory_[1].input[1]);
}
