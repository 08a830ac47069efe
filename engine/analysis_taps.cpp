// The two stages that only look at the audio: the spectrum feed and the scope feed.
#include "engine/engine.h"

// Until the taps are built they collect nothing and no spectrum becomes ready.
void Engine::FeedSpectrum(uint32_t, const float*, const float*, const ParamSet&) {}

void Engine::FeedScope(uint32_t, const float*, const float*, const ParamSet&) {}

bool Engine::TakeSpectrum(float out[SPECTRUM_BINS]) {
    if (!spectrumReady_.load(std::memory_order_acquire)) {
        return false;
    }
    for (uint32_t k = 0; k < SPECTRUM_BINS; ++k) {
        out[k] = spectrumPeaks_[k].load(std::memory_order_relaxed);
    }
    spectrumReady_.store(false, std::memory_order_release);
    spectrumConsumed_.store(true, std::memory_order_release);
    return true;
}

int32_t* Engine::GetScope(int32_t** ring, int32_t** image) {
    *ring = scopeRing_;
    *image = scopeImage_;
    return scopeImage_;
}
