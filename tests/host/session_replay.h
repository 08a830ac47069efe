// The test signals the harness tests play, and the harness's session with a file
// replayed in process: creation, then the file in host-sized chunks. The
// native tree writes its results for the cross tree to compare with the real library.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "host/plug_in.h"
#include "tools/harness/wav_file.h"

struct SignalCase {
    const char* name;
    uint32_t rate;
    uint16_t channels, bits;
};

const SignalCase SIGNAL_CASES[] = {{"s16", 44100, 2, 16}, {"m8", 11025, 1, 8},
                                   {"s24", 96000, 2, 24}, {"m32", 48000, 1, 32},
                                   {"s8", 8000, 2, 8},    {"m16", 22050, 1, 16}};

// Tones rising to full scale, so that both ends of the range are met.
inline WavFile MakeSignal(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t frames) {
    WavFile w;
    w.rate = rate;
    w.channels = channels;
    w.bits = bits;
    const uint32_t b = w.BytesPerSample();
    const double full = std::ldexp(1.0, 8 * b - 1);
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint16_t c = 0; c < channels; ++c) {
            const double level = std::min(1.0, 1.2 * i / frames);
            const double x = level * std::sin(2 * M_PI * (c ? 330.0 : 220.0) * i / rate);
            int64_t v = static_cast<int64_t>(std::floor(x * full));
            v = std::max<int64_t>(-static_cast<int64_t>(full),
                                  std::min<int64_t>(static_cast<int64_t>(full) - 1, v));
            if (b == 1) v += 128;
            for (uint32_t k = 0; k < b; ++k) {
                w.data.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * k)));
            }
        }
    }
    return w;
}

inline WavFile MakeSignal(const SignalCase& c) { return MakeSignal(c.rate, c.channels, c.bits, 3000); }

// Plays wav as the harness does, in place; false when a chunk was not processed.
inline bool ReplaySession(WavFile* wav) {
    CreatePlugIn(0);
    bool ok = true;
    const uint32_t fb = wav->FrameBytes();
    for (uint32_t start = 0; start < wav->Frames(); start += 576) {
        const uint32_t n = std::min<uint32_t>(576, wav->Frames() - start);
        ok = ok && ProcessPlugInPcm(0, wav->data.data() + start * fb, static_cast<int32_t>(n),
                                    wav->bits, wav->channels, wav->rate) == static_cast<int32_t>(n);
    }
    ClosePlugIn();
    return ok;
}

// The largest difference of two files of the same layout, as a fraction of full scale.
inline double LargestDifference(const WavFile& a, const WavFile& b) {
    double worst = 0.0;
    for (size_t i = 0; i < static_cast<size_t>(a.Frames()) * a.channels; ++i) {
        worst = std::max(worst, std::fabs(WavSample(a, i) - WavSample(b, i)));
    }
    return worst;
}

// One step of the format, as a fraction of full scale.
inline double FormatStep(const WavFile& w) { return 1.0 / std::ldexp(1.0, 8 * w.BytesPerSample() - 1); }

// Where the native tree leaves its results, relative to a tree's working folder.
inline std::string NativeReferencePath(const char* name, bool fromCrossTree) {
    return std::string(fromCrossTree ? "../native/" : "") + "host-reference-" + name + ".wav";
}
