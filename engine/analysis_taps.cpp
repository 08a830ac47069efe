// The two stages that only look at the audio: the spectrum feed and the scope feed.
// Their results cross to the UI thread without the engine lock, each value a whole word.
#include <cmath>

#include <emmintrin.h>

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

// A ring entry's x and y in one aligned 64-bit store (x at the lower address): one store
// instead of two, and a reader's word loads still see whole words.
typedef uint64_t __attribute__((may_alias)) RingPair;

inline void StorePair(int32_t* slot, RingPair pair) {
    __atomic_store_n(reinterpret_cast<RingPair*>(slot), pair, __ATOMIC_RELAXED);
}

inline RingPair Pair(int32_t x, int32_t y) {
    return static_cast<uint32_t>(x) | static_cast<RingPair>(static_cast<uint32_t>(y)) << 32;
}

// Clip for four samples: the limited values, and in `clipped` all ones where a lane had
// to be limited. The max and min pass -0 through and turn NaN into -1, which the
// ordered mask then makes 0; a lane was clipped where the result differs from the
// sample (NaN differs from everything).
inline __m128 Clip4(__m128 v, __m128& clipped) {
    const __m128 limited = _mm_and_ps(
        _mm_cmpord_ps(v, v),
        _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f)));
    clipped = _mm_cmpneq_ps(v, limited);
    return limited;
}

}  // namespace

static_assert(sizeof(std::atomic<float>) == sizeof(float), "the peaks are read back as floats");

void Engine::FeedSpectrum(uint32_t n, const float* left, const float* right, const ParamSet&) {
    const double* const weights = HammingWeights(SPECTRUM_FRAME);
    uint32_t done = 0;
    while (done < n) {
        uint32_t m = SPECTRUM_FRAME - spectrumFill_;
        if (n - done < m) {
            m = n - done;
        }
        // The mono mix plus the offset, whose sign flips every 128 frames, so that it
        // averages out; rounded to float, then windowed as it is stored (the window's
        // multiply in double, rounded again), so the frame is ready when it is full.
        const uint8_t counter = spectrumDenormalCounter_;
        float* frame = spectrumFrame_ + spectrumFill_;
        const double* weight = weights + spectrumFill_;
        const float* l = left + done;
        const float* r = right + done;
        const __m128 half = _mm_set1_ps(0.5f);
        uint32_t i = 0;
        for (; i + 4 <= m; i += 4) {
            const __m128 o = _mm_loadu_ps(DENORMAL_OFFSETS.values + ((counter + i) & 255));
            const __m128 sum = _mm_add_ps(_mm_loadu_ps(l + i), _mm_loadu_ps(r + i));
            const __m128 mix = _mm_add_ps(_mm_mul_ps(sum, half), o);
            const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(mix), _mm_loadu_pd(weight + i)));
            const __m128 hi = _mm_cvtpd_ps(
                _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(mix, mix)), _mm_loadu_pd(weight + i + 2)));
            _mm_storeu_ps(frame + i, _mm_movelh_ps(lo, hi));
        }
        for (; i < m; ++i) {
            const float mix = (l[i] + r[i]) * 0.5f + DENORMAL_OFFSETS.values[(counter + i) & 255];
            frame[i] = static_cast<float>(mix * weight[i]);
        }
        spectrumDenormalCounter_ = static_cast<uint8_t>(counter + m);
        spectrumFill_ += m;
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
        nspsRealFftl(spectrumFrame_, SPECTRUM_ORDER, NSP_Forw | NSP_OutRCPack);
        // Packed layout: R0, R1, I1, ..., R2047, I2047, R2048. Peak hold over zero for a
        // fresh hold, over the stored peak otherwise; a bin that does not rise is written
        // back as it was.
        auto hold = [&](uint32_t k, float magnitude) {
            const float held = fresh ? 0.0f : spectrumPeaks_[k].load(std::memory_order_relaxed);
            spectrumPeaks_[k].store(magnitude > held ? magnitude : held, std::memory_order_relaxed);
        };
        hold(0, std::fabs(spectrumFrame_[0]) * SPECTRUM_SCALE);
        // Four bins at a time: re and im of bins k..k+3 from eight packed floats.
        const __m128 scale = _mm_set1_ps(SPECTRUM_SCALE);
        uint32_t k = 1;
        for (; k + 4 <= SPECTRUM_BINS - 1; k += 4) {
            const __m128 a = _mm_loadu_ps(spectrumFrame_ + 2 * k - 1);
            const __m128 b = _mm_loadu_ps(spectrumFrame_ + 2 * k + 3);
            const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128 magnitude = _mm_mul_ps(
                _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im))), scale);
            // This thread is the peaks' only writer, so it reads its own values back in
            // one load; only the stores need to be whole-word atomic for the reader.
            const float* heldAt = reinterpret_cast<const float*>(spectrumPeaks_ + k);
            const __m128 held = fresh ? _mm_setzero_ps() : _mm_loadu_ps(heldAt);
            const __m128 rises = _mm_cmpgt_ps(magnitude, held);
            const __m128 peak = _mm_or_ps(_mm_and_ps(rises, magnitude), _mm_andnot_ps(rises, held));
            spectrumPeaks_[k].store(_mm_cvtss_f32(peak), std::memory_order_relaxed);
            spectrumPeaks_[k + 1].store(_mm_cvtss_f32(_mm_shuffle_ps(peak, peak, 1)),
                                        std::memory_order_relaxed);
            spectrumPeaks_[k + 2].store(_mm_cvtss_f32(_mm_movehl_ps(peak, peak)),
                                        std::memory_order_relaxed);
            spectrumPeaks_[k + 3].store(_mm_cvtss_f32(_mm_shuffle_ps(peak, peak, 3)),
                                        std::memory_order_relaxed);
        }
        for (; k < SPECTRUM_BINS - 1; ++k) {
            const float re = spectrumFrame_[2 * k - 1];
            const float im = spectrumFrame_[2 * k];
            hold(k, std::sqrt(re * re + im * im) * SPECTRUM_SCALE);
        }
        hold(SPECTRUM_BINS - 1, std::fabs(spectrumFrame_[SPECTRUM_FRAME - 1]) * SPECTRUM_SCALE);
        // Every peak is written before the UI can see the flag.
        spectrumReady_.store(true, std::memory_order_release);
        spectrumFill_ = 0;
    }
}

namespace {

// The scope's frames from ringIndex on; returns the ring index after them. With MEASURE
// it also sets peaks[0] and peaks[1] to the largest |x| of each channel, as the chain's
// measuring pass would (SSE's max of (|x|, peak) never takes a NaN, so the lanes'
// maximum is the same whatever order the frames are combined in).
template <bool MEASURE>
uint32_t ScopeFrames(int32_t* image, int32_t* ring, uint32_t ringIndex, uint32_t n,
                     const float* left, const float* right, float peaks[2]) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 peakL = _mm_setzero_ps();
    __m128 peakR = _mm_setzero_ps();
    // The frames go in runs: first the pixel, colour and ring entries of the whole run,
    // four frames at a time; then the stores, the pixel as a whole word and the ring
    // entry as one whole pair, frame by frame in order, so where two frames land on one
    // pixel the later one stays.
    constexpr uint32_t RUN = 128;
    alignas(16) int32_t pixel[RUN], colour[RUN];
    alignas(16) RingPair pairs[RUN];
    const __m128 halfSpan = _mm_set1_ps(SCOPE_HALF_SPAN);
    const __m128 half = _mm_set1_ps(0.5f);
    uint32_t i = 0;
    while (n - i >= 4) {
        const uint32_t run = n - i < RUN ? (n - i) & ~3u : RUN;
        bool anyRed = false;
        for (uint32_t k = 0; k < run; k += 4) {
            __m128 l = _mm_loadu_ps(left + i + k);
            __m128 r = _mm_loadu_ps(right + i + k);
            // Mostly every sample is within -1..1 (NaN is not), and then the clip changes
            // nothing and the four frames are green.
            const __m128 one = _mm_set1_ps(1.0f);
            const __m128 absL = _mm_and_ps(l, magnitude);
            const __m128 absR = _mm_and_ps(r, magnitude);
            if (MEASURE) {
                peakL = _mm_max_ps(absL, peakL);
                peakR = _mm_max_ps(absR, peakR);
            }
            const __m128 inside = _mm_and_ps(_mm_cmple_ps(absL, one), _mm_cmple_ps(absR, one));
            __m128i c = _mm_set1_epi32(SCOPE_GREEN);
            if (_mm_movemask_ps(inside) != 15) {
                __m128 clippedL, clippedR;
                l = Clip4(l, clippedL);
                r = Clip4(r, clippedR);
                const __m128i red = _mm_castps_si128(_mm_or_ps(clippedL, clippedR));
                c = _mm_xor_si128(c, _mm_and_si128(red, _mm_set1_epi32(SCOPE_GREEN ^ SCOPE_RED)));
                anyRed = true;
            }
            // The conversion to an integer drops the fraction toward zero. With both
            // samples in -1..1 the sum and the difference are in -2..2, so the truncated
            // values are in -74..75 and x and y in 1..150: inside the image, where
            // ClampToImage changes nothing.
            const __m128i x = _mm_add_epi32(
                _mm_set1_epi32(SCOPE_CENTRE),
                _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(r, l), halfSpan), half)));
            const __m128i y = _mm_sub_epi32(
                _mm_set1_epi32(SCOPE_CENTRE + 1),
                _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_add_ps(r, l), halfSpan), half)));
            // Both coordinates are below 2^15 with their upper halves zero, so the 16-bit
            // multiply gives the whole product y * SCOPE_SIZE.
            const __m128i at = _mm_add_epi32(
                _mm_mullo_epi16(y, _mm_set1_epi32(static_cast<int32_t>(SCOPE_SIZE))), x);
            _mm_store_si128(reinterpret_cast<__m128i*>(pixel + k), at);
            _mm_store_si128(reinterpret_cast<__m128i*>(colour + k), c);
            _mm_store_si128(reinterpret_cast<__m128i*>(pairs + k), _mm_unpacklo_epi32(x, y));
            _mm_store_si128(reinterpret_cast<__m128i*>(pairs + k + 2), _mm_unpackhi_epi32(x, y));
        }
        // In pieces that end where the ring wraps, so no store waits on the wrap test. A
        // run without a clipped frame (nearly every run) stores green as a constant.
        auto put = [&](auto colourOf) __attribute__((always_inline)) {
            for (uint32_t k = 0; k < run;) {
                uint32_t piece = (SCOPE_RING_LENGTH - ringIndex) / 2;
                if (piece > run - k) {
                    piece = run - k;
                }
                int32_t* const slot = ring + ringIndex;
#pragma GCC unroll 4
                for (uint32_t j = 0; j < piece; ++j) {
                    AtomicStore(image[pixel[k + j]], colourOf(k + j));
                    StorePair(slot + 2 * j, pairs[k + j]);
                }
                k += piece;
                ringIndex += 2 * piece;
                if (ringIndex == SCOPE_RING_LENGTH) {
                    ringIndex = 0;
                }
            }
        };
        if (anyRed) {
            put([&colour](uint32_t k) { return colour[k]; });
        } else {
            put([](uint32_t) { return SCOPE_GREEN; });
        }
        i += run;
    }
    for (; i < n; ++i) {
        float l = left[i];
        float r = right[i];
        if (MEASURE) {
            // Lanes 1 to 3 are zeros, which leave those lanes' peaks as they are.
            peakL = _mm_max_ps(_mm_and_ps(_mm_set_ss(l), magnitude), peakL);
            peakR = _mm_max_ps(_mm_and_ps(_mm_set_ss(r), magnitude), peakR);
        }
        const bool clippedL = Clip(l);
        const bool clippedR = Clip(r);
        const int32_t c = clippedL || clippedR ? SCOPE_RED : SCOPE_GREEN;
        const int32_t x =
            ClampToImage(SCOPE_CENTRE + static_cast<int32_t>((r - l) * SCOPE_HALF_SPAN + 0.5f));
        const int32_t y =
            ClampToImage(SCOPE_CENTRE + 1 - static_cast<int32_t>((r + l) * SCOPE_HALF_SPAN + 0.5f));
        AtomicStore(image[y * SCOPE_SIZE + x], c);
        StorePair(ring + ringIndex, Pair(x, y));
        ringIndex = ringIndex + 2 == SCOPE_RING_LENGTH ? 0 : ringIndex + 2;
    }
    if (MEASURE) {
        const __m128 both =
            _mm_max_ps(_mm_unpacklo_ps(peakL, peakR), _mm_unpackhi_ps(peakL, peakR));
        // Lanes 0 and 1: left and right.
        const __m128 folded = _mm_max_ps(both, _mm_movehl_ps(both, both));
        peaks[0] = _mm_cvtss_f32(folded);
        peaks[1] = _mm_cvtss_f32(_mm_shuffle_ps(folded, folded, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    return ringIndex;
}

}  // namespace

void Engine::FeedScope(uint32_t n, const float* left, const float* right, const ParamSet&,
                       float peaks[2]) {
    scopeRingIndex_ =
        peaks ? ScopeFrames<true>(scopeImage_, scopeRing_, scopeRingIndex_, n, left, right, peaks)
              : ScopeFrames<false>(scopeImage_, scopeRing_, scopeRingIndex_, n, left, right, peaks);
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
