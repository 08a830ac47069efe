// The short chunk the harness sends before the create notification (and after it when
// no file is played): 16-bit stereo whose full-scale samples cannot pass the plug-in
// unchanged.
#pragma once

#include "tools/harness/wav_file.h"

inline WavFile MakeProbeChunk() {
    WavFile probe;
    probe.rate = 44100;
    probe.channels = 2;
    probe.bits = 16;
    const int16_t samples[] = {32767, -32768, -32768, 32767, 16384, -16384, 1000, -1000};
    for (int rep = 0; rep < 8; ++rep) {
        const auto* p = reinterpret_cast<const uint8_t*>(samples);
        probe.data.insert(probe.data.end(), p, p + sizeof(samples));
    }
    return probe;
}
