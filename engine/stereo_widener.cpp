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

// What a piece keeps in memory rather than in registers: the coefficients, each in
// both lanes, and the histories that feed no recurrence (the inputs and the second
// passes' inputs), in rings of eight frames. Only the eight recurrences (each section's
// two passes, two outputs back each) stay in registers, so that no recurrence waits
// for a value to come back from the stack, and the other values are the operands of
// the multiplies and adds that read them, where a load costs no extra instruction.
struct PieceMemory {
    __m128d two, lowFb0, lowFb1, lowIgs, highFb0, highFb1, highIgs;
    __m128d x[8];       // x[n] at ring slot n mod 8
    __m128d lowIn[8];   // the second low pass's input, inverseGainSquared y1[n-1]
    __m128d highIn[8];  // the same for the high pass
};

// One pass's recurrence: sum + fb1 y1 + fb0 y2 in that order is the next output, and
// the two outputs back move on by one.
inline __m128d Feedback(__m128d sum, const __m128d& fb1, const __m128d& fb0, __m128d& y1,
                        __m128d& y2) {
    const __m128d out = _mm_add_pd(_mm_add_pd(sum, _mm_mul_pd(fb1, y1)), _mm_mul_pd(fb0, y2));
    y2 = y1;
    y1 = out;
    return out;
}

}  // namespace

void StereoWidener::ProcessPiece(float* left, float* right, uint32_t n) {
    // Each section's Step for both channels at once (lane 0 left, lane 1 right), frame
    // by frame, with the same operations in the same order as Step. The numerator's
    // c x[n-1] is 2 x[n-1] for the low pass and -2 x[n-1] for the high pass, and
    // x + (-2) v is x - 2 v exactly, so both filters share one product; the high pass's
    // second pass subtracts its doubled input the same way.
    PieceMemory m;
    m.two = _mm_set1_pd(2.0);
    m.lowFb0 = _mm_set1_pd(lowPass_.feedback[0]);
    m.lowFb1 = _mm_set1_pd(lowPass_.feedback[1]);
    m.lowIgs = _mm_set1_pd(lowPass_.inverseGainSquared);
    m.highFb0 = _mm_set1_pd(highPass_.feedback[0]);
    m.highFb1 = _mm_set1_pd(highPass_.feedback[1]);
    m.highIgs = _mm_set1_pd(highPass_.inverseGainSquared);
    const SquaredSection& lowL = memory_[0].low;
    const SquaredSection& lowR = memory_[1].low;
    const SquaredSection& highL = memory_[0].high;
    const SquaredSection& highR = memory_[1].high;
    m.x[7] = PairOf(memory_[0].input[0], memory_[1].input[0]);
    m.x[6] = PairOf(memory_[0].input[1], memory_[1].input[1]);
    m.lowIn[7] = PairOf(lowL.secondIn[0], lowR.secondIn[0]);
    m.lowIn[6] = PairOf(lowL.secondIn[1], lowR.secondIn[1]);
    m.highIn[7] = PairOf(highL.secondIn[0], highR.secondIn[0]);
    m.highIn[6] = PairOf(highL.secondIn[1], highR.secondIn[1]);
    __m128d lowY1 = PairOf(lowL.firstOut[0], lowR.firstOut[0]);
    __m128d lowY2 = PairOf(lowL.firstOut[1], lowR.firstOut[1]);
    __m128d highY1 = PairOf(highL.firstOut[0], highR.firstOut[0]);
    __m128d highY2 = PairOf(highL.firstOut[1], highR.firstOut[1]);
    __m128d lowZ1 = PairOf(lowL.secondOut[0], lowR.secondOut[0]);
    __m128d lowZ2 = PairOf(lowL.secondOut[1], lowR.secondOut[1]);
    __m128d highZ1 = PairOf(highL.secondOut[0], highR.secondOut[0]);
    __m128d highZ2 = PairOf(highL.secondOut[1], highR.secondOut[1]);
    PieceMemory* const memory = &m;

    // One frame with input x at ring slot k; its split rounded to float pairs into lo
    // and hi. Always inlined, with a constant k in the unrolled groups.
    auto frame = [&](uint32_t k, __m128d x, __m128& lo, __m128& hi) __attribute__((always_inline)) {
        const uint32_t k1 = (k + 7) & 7;
        const uint32_t k2 = (k + 6) & 7;
        // The empty asm says that the memory may have changed: the compiler then reads
        // the coefficients and histories from it where they are used instead of holding
        // them in registers, which it runs out of (and it cannot see that `two` is 2, so
        // the doublings stay multiplies rather than becoming adds, the busier unit here).
        __asm__ volatile("" : : "r"(memory) : "memory");
        m.x[k] = x;
        const __m128d twice = _mm_mul_pd(m.two, m.x[k1]);
        const __m128d lowSum = _mm_add_pd(_mm_add_pd(x, twice), m.x[k2]);
        const __m128d highSum = _mm_add_pd(_mm_sub_pd(x, twice), m.x[k2]);
        const __m128d lowIn = _mm_mul_pd(m.lowIgs, lowY1);
        const __m128d highIn = _mm_mul_pd(m.highIgs, highY1);
        Feedback(lowSum, m.lowFb1, m.lowFb0, lowY1, lowY2);
        Feedback(highSum, m.highFb1, m.highFb0, highY1, highY2);
        m.lowIn[k] = lowIn;
        m.highIn[k] = highIn;
        const __m128d lowInSum =
            _mm_add_pd(_mm_add_pd(lowIn, _mm_mul_pd(m.two, m.lowIn[k1])), m.lowIn[k2]);
        const __m128d lowSecond = Feedback(lowInSum, m.lowFb1, m.lowFb0, lowZ1, lowZ2);
        const __m128d highInSum =
            _mm_add_pd(_mm_sub_pd(highIn, _mm_mul_pd(m.two, m.highIn[k1])), m.highIn[k2]);
        const __m128d highSecond = Feedback(highInSum, m.highFb1, m.highFb0, highZ1, highZ2);
        lo = _mm_cvtpd_ps(lowSecond);
        hi = _mm_cvtpd_ps(highSecond);
    };

    // Four frames from ring slot k on, loaded, split, mixed and stored.
    const __m128 scale = _mm_set1_ps(width + 1.0f);
    auto four = [&](uint32_t k, float* l, float* r) __attribute__((always_inline)) {
        __m128d x[4];
        LoadFour(l, r, x);
        __m128 lo[4], hi[4];
#pragma GCC unroll 4
        for (uint32_t f = 0; f < 4; ++f) {
            frame(k + f, x[f], lo[f], hi[f]);
        }
        __m128 lowA, lowB, highA, highB, a, b;
        Transpose(_mm_movelh_ps(lo[0], lo[1]), _mm_movelh_ps(lo[2], lo[3]), lowA, lowB);
        Transpose(_mm_movelh_ps(hi[0], hi[1]), _mm_movelh_ps(hi[2], hi[3]), highA, highB);
        Mix(lowA, lowB, highA, highB, scale, a, b);
        _mm_storeu_ps(l, a);
        _mm_storeu_ps(r, b);
    };

    // Eight frames a round, so that every ring slot is a constant; then four, then one
    // at a time, each at the slot that follows.
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        four(0, left + i, right + i);
        four(4, left + i + 4, right + i + 4);
    }
    uint32_t k = 0;
    if (i + 4 <= n) {
        four(0, left + i, right + i);
        i += 4;
        k = 4;
    }
    for (; i < n; ++i, ++k) {
        __m128 lo, hi;
        frame(k, LoadPair(left + i, right + i), lo, hi);
        // Lane 0 of each operand: A's values; lane 1 moved down: B's.
        __m128 a, b;
        Mix(lo, _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(1, 1, 1, 1)), hi,
            _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(1, 1, 1, 1)), scale, a, b);
        _mm_store_ss(left + i, a);
        _mm_store_ss(right + i, b);
    }

    const uint32_t k1 = (k + 7) & 7;
    const uint32_t k2 = (k + 6) & 7;
    SquaredSection& toLowL = memory_[0].low;
    SquaredSection& toLowR = memory_[1].low;
    SquaredSection& toHighL = memory_[0].high;
    SquaredSection& toHighR = memory_[1].high;
    StorePair(m.x[k1], memory_[0].input[0], memory_[1].input[0]);
    StorePair(m.x[k2], memory_[0].input[1], memory_[1].input[1]);
    StorePair(lowY1, toLowL.firstOut[0], toLowR.firstOut[0]);
    StorePair(lowY2, toLowL.firstOut[1], toLowR.firstOut[1]);
    StorePair(m.lowIn[k1], toLowL.secondIn[0], toLowR.secondIn[0]);
    StorePair(m.lowIn[k2], toLowL.secondIn[1], toLowR.secondIn[1]);
    StorePair(lowZ1, toLowL.secondOut[0], toLowR.secondOut[0]);
    StorePair(lowZ2, toLowL.secondOut[1], toLowR.secondOut[1]);
    StorePair(highY1, toHighL.firstOut[0], toHighR.firstOut[0]);
    StorePair(highY2, toHighL.firstOut[1], toHighR.firstOut[1]);
    StorePair(m.highIn[k1], toHighL.secondIn[0], toHighR.secondIn[0]);
    StorePair(m.highIn[k2], toHighL.secondIn[1], toHighR.secondIn[1]);
    StorePair(highZ1, toHighL.secondOut[0], toHighR.secondOut[0]);
    StorePair(highZ2, toHighL.secondOut[1], toHighR.secondOut[1]);
}
