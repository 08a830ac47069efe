// The two stages that only look at the audio: the spectrum feed and the scope feed.
// Their results cross to the UI thread without the engine lock, each value a whole word.
#include <cmath>

#include "engine/engine.h"
#include "platform/atomic_word.h"
#include "platform/dsp_kit.h"

namespace {

constexpr int32_t SPECTRUM_ORDER = 12;  // 2^12 = SPECTRUM_FRAME
constexpr float SPECTRUM_SCALE = 1.0f / SPECTRUM_FRAME;

constexpr int32_t SCOPE_GREEN = 0x008000;
constexpr int32_t SCOPE_RED = 0xFF0000;
constexpr int32_t SCOPE_CENTRE = 75;
constexpr float SCOPE_HALF_SPAN = 37.5f;

// Limits a sample to -1..1; returns true when it had to. A NaN counts as clipped and
// lands in the middle, so it can never become a position outside the image.
inline bool Clip(float& v) {
    if (v > 1.0f) {
        v = 1.0f;
    } else if (v < -1.0f) {
        v = -1.0f;
    } else if (v != v) {
        v = 0.0f;
    } else {
        return false;
    }
    return true;
}

inline int32_t ClampToImage(int32_t v) {
    return v < 0 ? 0 : (v > static_cast<int32_t>(SCOPE_SIZE) - 1 ? SCOPE_SIZE - 1 : v);
}

}  // namespace

void Engine::FeedSpectrum(uint32_t n, const float* left, const float* right, const ParamSet&) {
    uint32_t done = 0;
    while (done < n) {
        uint32_t m = SPECTRUM_FRAME - spectrumFill_;
        if (n - done < m) {
            m = n - done;
        }
        for (uint32_t i = done; i < done + m; ++i) {
            // The sign flips every 128 frames, so the offset averages out.
            const float offset =
                spectrumDenormalCounter_ < 128 ? -ANTI_DENORMAL_OFFSET : ANTI_DENORMAL_OFFSET;
            spectrumFrame_[spectrumFill_++] = (left[i] + right[i]) * 0.5f + offset;
            ++spectrumDenormalCounter_;
        }
        done += m;
        if (spectrumFill_ < SPECTRUM_FRAME) {
            break;
        }

        // A take since the last frame starts a fresh peak hold. The reset is folded
        // into the hold below, so a copy running meanwhile sees each bin go straight
        // from its old peak to its new one, never through zero.
        const bool fresh = spectrumConsumed_.load(std::memory_order_acquire);
        if (fresh) {
            spectrumConsumed_.store(false, std::memory_order_relaxed);
        }
        nspsWinHamming(spectrumFrame_, SPECTRUM_FRAME);
        nspsRealFftl(spectrumFrame_, SPECTRUM_ORDER, NSP_Forw | NSP_OutRCPack);
        // Packed layout: R0, R1, I1, ..., R2047, I2047, R2048.
        for (uint32_t k = 0; k < SPECTRUM_BINS; ++k) {
            float magnitude;
            if (k == 0) {
                magnitude = std::fabs(spectrumFrame_[0]);
            } else if (k == SPECTRUM_BINS - 1) {
                magnitude = std::fabs(spectrumFrame_[SPECTRUM_FRAME - 1]);
            } else {
                const float re = spectrumFrame_[2 * k - 1];
                const float im = spectrumFrame_[2 * k];
                magnitude = std::sqrt(re * re + im * im);
            }
            magnitude *= SPECTRUM_SCALE;
            // Peak hold over zero for a fresh hold, over the stored peak otherwise.
            const float held = fresh ? 0.0f : spectrumPeaks_[k].load(std::memory_order_relaxed);
            if (magnitude > held) {
                spectrumPeaks_[k].store(magnitude, std::memory_order_relaxed);
            } else if (fresh) {
                spectrumPeaks_[k].store(0.0f, std::memory_order_relaxed);
            }
        }
        // Every peak is written before the UI can see the flag.
        spectrumReady_.store(true, std::memory_order_release);
        spectrumFill_ = 0;
    }
}

void Engine::FeedScope(uint32_t n, const float* left, const float* right, const ParamSet&) {
    uint32_t ringIndex = scopeRingIndex_;
    for (uint32_t i = 0; i < n; ++i) {
        float l = left[i];
        float r = right[i];
        const bool clippedL = Clip(l);
        const bool clippedR = Clip(r);
        const int32_t colour = clippedL || clippedR ? SCOPE_RED : SCOPE_GREEN;
        // The conversion to an integer drops the fraction toward zero.
        const int32_t x =
            ClampToImage(SCOPE_CENTRE + static_cast<int32_t>((r - l) * SCOPE_HALF_SPAN + 0.5f));
        const int32_t y =
            ClampToImage(SCOPE_CENTRE + 1 - static_cast<int32_t>((r + l) * SCOPE_HALF_SPAN + 0.5f));
        AtomicStore(scopeImage_[y * SCOPE_SIZE + x], colour);
        AtomicStore(scopeRing_[ringIndex], x);
        AtomicStore(scopeRing_[ringIndex + 1], y);
        ringIndex = ringIndex + 2 == SCOPE_RING_LENGTH ? 0 : ringIndex + 2;
    }
    scopeRingIndex_ = ringIndex;
}

bool Engine::TakeSpectrum(float out[SPECTRUM_BINS]) {
    if (!spectrumReady_.load(std::memory_order_acquire)) {
        return false;
    }
    for (uint32_t k = 0; k < SPECTRUM_BINS; ++k) {
        out[k] = spectrumPeaks_[k].load(std::memory_order_relaxed);
    }
    // Ready is cleared before consumed is set, so a frame that completes between the two
    // stays marked ready instead of being cleared unseen.
    spectrumReady_.store(false, std::memory_order_release);
    spectrumConsumed_.store(true, std::memory_order_release);
    return true;
}

int32_t* Engine::GetScope(int32_t** ring, int32_t** image) {
    *ring = scopeRing_;
    *image = scopeImage_;
    return scopeImage_;
}
