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

// The inputs of a group of up to four frames and of the sections' second passes, both
// channels side by side in double lanes (lane 0 left, lane 1 right). The histories are
// indexed by frame k + 2 of the group, so that [0] and [1] hold the two frames before it.
struct GroupValues {
    __m128d x[6];        // x[n]
    __m128d lowIn[6];    // the second low pass's input, inverseGainSquared y1[n-1]
    __m128d highIn[6];   // the same for the high pass
    __m128d lowSum[4];   // x[n] + 2 x[n-1] + x[n-2]
    __m128d highSum[4];  // x[n] - 2 x[n-1] + x[n-2]
};

}  // namespace

void StereoWidener::ProcessPiece(float* left, float* right, uint32_t n) {
    // Each section's Step, split into its stages and run over a group of four frames
    // one stage after the other: the numerator sums, the first passes, then the second
    // passes, which only need the first passes' outputs of earlier frames. Every value
    // comes from the same operations in the same order as in Step. The numerator's
    // c x[n-1] is 2 x[n-1] for the low pass and -2 x[n-1] for the high pass, and
    // x + (-2) v is x - 2 v exactly, so both filters share one product; the high pass's
    // second pass subtracts its doubled input the same way.
    //
    // GCC would turn 2 v into v + v (the same bits), moving the doublings onto the
    // adders, which are the busier units here; the empty asm hides the constant's
    // value, so that they stay multiplies.
    __m128d two = _mm_set1_pd(2.0);
    __asm__("" : "+x"(two));
    const __m128d lowFb0 = _mm_set1_pd(lowPass_.feedback[0]);
    const __m128d lowFb1 = _mm_set1_pd(lowPass_.feedback[1]);
    const __m128d lowIgs = _mm_set1_pd(lowPass_.inverseGainSquared);
    const __m128d highFb0 = _mm_set1_pd(highPass_.feedback[0]);
    const __m128d highFb1 = _mm_set1_pd(highPass_.feedback[1]);
    const __m128d highIgs = _mm_set1_pd(highPass_.inverseGainSquared);
    const SquaredSection& lowL = memory_[0].low;
    const SquaredSection& lowR = memory_[1].low;
    const SquaredSection& highL = memory_[0].high;
    const SquaredSection& highR = memory_[1].high;
    GroupValues s;
    s.x[1] = PairOf(memory_[0].input[0], memory_[1].input[0]);
    s.x[0] = PairOf(memory_[0].input[1], memory_[1].input[1]);
    s.lowIn[1] = PairOf(lowL.secondIn[0], lowR.secondIn[0]);
    s.lowIn[0] = PairOf(lowL.secondIn[1], lowR.secondIn[1]);
    s.highIn[1] = PairOf(highL.secondIn[0], highR.secondIn[0]);
    s.highIn[0] = PairOf(highL.secondIn[1], highR.secondIn[1]);
    __m128d lowY1 = PairOf(lowL.firstOut[0], lowR.firstOut[0]);
    __m128d lowY2 = PairOf(lowL.firstOut[1], lowR.firstOut[1]);
    __m128d highY1 = PairOf(highL.firstOut[0], highR.firstOut[0]);
    __m128d highY2 = PairOf(highL.firstOut[1], highR.firstOut[1]);
    __m128d lowZ1 = PairOf(lowL.secondOut[0], lowR.secondOut[0]);
    __m128d lowZ2 = PairOf(lowL.secondOut[1], lowR.secondOut[1]);
    __m128d highZ1 = PairOf(highL.secondOut[0], highR.secondOut[0]);
    __m128d highZ2 = PairOf(highL.secondOut[1], highR.secondOut[1]);

    // The frames of a group (its inputs in s.x[2..]), each split rounded to float pairs
    // into lows[k] and highs[k]. Always inlined with a constant count, so that the
    // arrays become registers or fixed stack slots.
    auto group = [&](uint32_t count, __m128* lows, __m128* highs) __attribute__((always_inline)) {
#pragma GCC unroll 4
        for (uint32_t k = 0; k < count; ++k) {
            const __m128d twice = _mm_mul_pd(two, s.x[k + 1]);
            s.lowSum[k] = _mm_add_pd(_mm_add_pd(s.x[k + 2], twice), s.x[k]);
            s.highSum[k] = _mm_add_pd(_mm_sub_pd(s.x[k + 2], twice), s.x[k]);
        }
#pragma GCC unroll 4
        for (uint32_t k = 0; k < count; ++k) {
            s.lowIn[k + 2] = _mm_mul_pd(lowIgs, lowY1);
            s.highIn[k + 2] = _mm_mul_pd(highIgs, highY1);
            const __m128d low =
                _mm_add_pd(_mm_add_pd(s.lowSum[k], _mm_mul_pd(lowFb1, lowY1)), _mm_mul_pd(lowFb0, lowY2));
            const __m128d high = _mm_add_pd(_mm_add_pd(s.highSum[k], _mm_mul_pd(highFb1, highY1)),
                                            _mm_mul_pd(highFb0, highY2));
            lowY2 = lowY1;
            lowY1 = low;
            highY2 = highY1;
            highY1 = high;
        }
#pragma GCC unroll 4
        for (uint32_t k = 0; k < count; ++k) {
            const __m128d lowSum = _mm_add_pd(
                _mm_add_pd(s.lowIn[k + 2], _mm_mul_pd(two, s.lowIn[k + 1])), s.lowIn[k]);
            const __m128d low =
                _mm_add_pd(_mm_add_pd(lowSum, _mm_mul_pd(lowFb1, lowZ1)), _mm_mul_pd(lowFb0, lowZ2));
            lowZ2 = lowZ1;
            lowZ1 = low;
            const __m128d highSum = _mm_add_pd(
                _mm_sub_pd(s.highIn[k + 2], _mm_mul_pd(two, s.highIn[k + 1])), s.highIn[k]);
            const __m128d high = _mm_add_pd(_mm_add_pd(highSum, _mm_mul_pd(highFb1, highZ1)),
                                            _mm_mul_pd(highFb0, highZ2));
            highZ2 = highZ1;
            highZ1 = high;
            lows[k] = _mm_cvtpd_ps(low);
            highs[k] = _mm_cvtpd_ps(high);
        }
        s.x[0] = s.x[count];
        s.x[1] = s.x[count + 1];
        s.lowIn[0] = s.lowIn[count];
        s.lowIn[1] = s.lowIn[count + 1];
        s.highIn[0] = s.highIn[count];
        s.highIn[1] = s.highIn[count + 1];
    };

    const __m128 scale = _mm_set1_ps(width + 1.0f);
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        LoadFour(left + i, right + i, s.x + 2);
        __m128 lo[4], hi[4];
        group(4, lo, hi);
        __m128 lowA, lowB, highA, highB, a, b;
        Transpose(_mm_movelh_ps(lo[0], lo[1]), _mm_movelh_ps(lo[2], lo[3]), lowA, lowB);
        Transpose(_mm_movelh_ps(hi[0], hi[1]), _mm_movelh_ps(hi[2], hi[3]), highA, highB);
        Mix(lowA, lowB, highA, highB, scale, a, b);
        _mm_storeu_ps(left + i, a);
        _mm_storeu_ps(right + i, b);
    }
    for (; i < n; ++i) {
        s.x[2] = LoadPair(left + i, right + i);
        __m128 lo, hi;
        group(1, &lo, &hi);
        // Lane 0 of each operand: A's values; lane 1 moved down: B's.
        __m128 a, b;
        Mix(lo, _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(1, 1, 1, 1)), hi,
            _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(1, 1, 1, 1)), scale, a, b);
        _mm_store_ss(left + i, a);
        _mm_store_ss(right + i, b);
    }

    SquaredSection& toLowL = memory_[0].low;
    SquaredSection& toLowR = memory_[1].low;
    SquaredSection& toHighL = memory_[0].high;
    SquaredSection& toHighR = memory_[1].high;
    StorePair(s.x[1], memory_[0].input[0], memory_[1].input[0]);
    StorePair(s.x[0], memory_[0].input[1], memory_[1].input[1]);
    StorePair(lowY1, toLowL.firstOut[0], toLowR.firstOut[0]);
    StorePair(lowY2, toLowL.firstOut[1], toLowR.firstOut[1]);
    StorePair(s.lowIn[1], toLowL.secondIn[0], toLowR.secondIn[0]);
    StorePair(s.lowIn[0], toLowL.secondIn[1], toLowR.secondIn[1]);
    StorePair(lowZ1, toLowL.secondOut[0], toLowR.secondOut[0]);
    StorePair(lowZ2, toLowL.secondOut[1], toLowR.secondOut[1]);
    StorePair(highY1, toHighL.firstOut[0], toHighR.firstOut[0]);
    StorePair(highY2, toHighL.firstOut[1], toHighR.firstOut[1]);
    StorePair(s.highIn[1], toHighL.secondIn[0], toHighR.secondIn[0]);
    StorePair(s.highIn[0], toHighL.secondIn[1], toHighR.secondIn[1]);
    StorePair(highZ1, toHighL.secondOut[0], toHighR.secondOut[0]);
    StorePair(highZ2, toHighL.secondOut[1], toHighR.secondOut[1]);
}
