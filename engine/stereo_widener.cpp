#include "engine/stereo_widener.h"

#include <cstring>

#include "engine/grow_arrays.h"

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
    float* in[2] = {left, right};
    float* low[2] = {lowA_, lowB_};
    float* high[2] = {highA_, highB_};
    for (uint32_t i = 0; i < n; ++i) {
        for (int c = 0; c < 2; ++c) {
            ChannelMemory& m = memory_[c];
            const float x = in[c][i];
            low[c][i] = static_cast<float>(m.low.Step(x, m.input[0], m.input[1], 2.0, lowPass_));
            high[c][i] = static_cast<float>(m.high.Step(x, m.input[0], m.input[1], -2.0, highPass_));
            m.input[1] = m.input[0];
            m.input[0] = x;
        }
    }
    const float scale = width + 1.0f;
    for (uint32_t i = 0; i < n; ++i) {
        const float mid = highA_[i] + highB_[i];
        const float side = (highA_[i] - highB_[i]) * scale;
        left[i] = lowA_[i] + (mid + side) * 0.5f;
        right[i] = lowB_[i] + (mid - side) * 0.5f;
    }
}
