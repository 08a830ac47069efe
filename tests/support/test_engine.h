// An engine the tests can build directly: it answers the host-object slots and lets a
// test look at the modules' settings.
#pragma once

#include "engine/engine.h"

class TestEngine : public Engine {
public:
    int32_t QueryInterface(const void*, void**) override { return 0; }
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }

    const DynamicsProcessor& Limiter() const { return limiter_; }
    const DynamicsProcessor& BassCompressor() const { return bassCompressor_; }
    uint32_t ScratchCapacity() const { return scratchCapacity_; }
    uint8_t ImagingCounter() const { return imagingDenormalCounter_; }

    // Stream formats as the plug-in object writes them.
    void SetStereoFormat(uint32_t rate, uint16_t bits = 16) {
        WAVEFORMATEX f = {};
        f.wFormatTag = 1;
        f.nChannels = 2;
        f.nSamplesPerSec = rate;
        f.wBitsPerSample = bits;
        f.nBlockAlign = static_cast<uint16_t>(bits * 2 / 8);
        f.nAvgBytesPerSec = rate * f.nBlockAlign;
        SetStreamFormats(f, f);
    }
};
