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

void StereoWidener::ProcessPiece(float* left, float* right, uint32_t n) {
    // Both channels side by side in double lanes: the split of each sample.
    PackedSection low = Pack(memory_[0].low, memory_[1].low, lowPass_, 2.0);
    PackedSection high = Pack(memory_[0].high, memory_[1].high, highPass_, -2.0);
    __m128d x1 = _mm_setr_pd(memory_[0].input[0], memory_[1].input[0]);
    __m128d x2 = _mm_setr_pd(memory_[0].input[1], memory_[1].input[1]);
    for (uint32_t i = 0; i < n; ++i) {
        const __m128d x0 = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i)));
        const __m128 lo = _mm_cvtpd_ps(low.Step(x0, x1, x2));
        const __m128 hi = _mm_cvtpd_ps(high.Step(x0, x1, x2));
        _mm_store_ss(lowA_ + i, lo);
        _mm_store_ss(lowB_ + i, _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(1, 1, 1, 1)));
        _mm_store_ss(highA_ + i, hi);
        _mm_store_ss(highB_ + i, _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(1, 1, 1, 1)));
        x2 = x1;
        x1 = x0;
    }
    Unpack(low, memory_[0].low, memory_[1].low);
    Unpack(high, memory_[0].high, memory_[1].high);
    double v[2];
    _mm_storeu_pd(v, x1);
    memory_[0].input[0] = v[0];
    memory_[1].input[0] = v[1];
    _mm_storeu_pd(v, x2);
    memory_[0].input[1] = v[0];
    memory_[1].input[1] = v[1];

    const float scale = width + 1.0f;
    const __m128 s4 = _mm_set1_ps(scale);
    const __m128 half = _mm_set1_ps(0.5f);
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 ha = _mm_loadu_ps(highA_ + i);
        const __m128 hb = _mm_loadu_ps(highB_ + i);
        const __m128 mid = _mm_add_ps(ha, hb);
        const __m128 side = _mm_mul_ps(_mm_sub_ps(ha, hb), s4);
        _mm_storeu_ps(left + i, _mm_add_ps(_mm_loadu_ps(lowA_ + i), _mm_mul_ps(_mm_add_ps(mid, side), half)));
        _mm_storeu_ps(right + i, _mm_add_ps(_mm_loadu_ps(lowB_ + i), _mm_mul_ps(_mm_sub_ps(mid, side), half)));
    }
    for (; i < n; ++i) {
        const float mid = highA_[i] + highB_[i];
        const float side = (highA_[i] - highB_[i]) * scale;
        left[i] = lowA_[i] + (mid + side) * 0.5f;
        right[i] = lowB_[i] + (mid - side) * 0.5f;
    }
}
