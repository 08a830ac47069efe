// Reading and writing the WAV files the harness plays: integer PCM of 8, 16, 24 or 32
// bits in one or two channels at any rate. Header-only so that the harness and its
// tests share it without a library of their own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct WavFile {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    std::vector<uint8_t> data;  // interleaved frames, whole frames only

    uint32_t BytesPerSample() const { return (bits + 7u) / 8u; }
    uint32_t FrameBytes() const { return BytesPerSample() * channels; }
    uint32_t Frames() const { return FrameBytes() ? static_cast<uint32_t>(data.size() / FrameBytes()) : 0; }
};

namespace wav_detail {

inline uint32_t U32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
inline void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

}  // namespace wav_detail

// Parses a whole file held in memory; false with a reason when it is not a WAV this
// plug-in can play.
inline bool ParseWav(const std::vector<uint8_t>& file, WavFile* out, std::string* error) {
    using namespace wav_detail;
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        *error = "not a RIFF/WAVE file";
        return false;
    }
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= file.size()) {
        const uint8_t* head = file.data() + pos;
        const uint32_t size = U32(head + 4);
        const size_t body = pos + 8;
        const size_t available = file.size() - body;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (size < 16 || available < 16) {
                *error = "damaged format chunk";
                return false;
            }
            const uint8_t* f = file.data() + body;
            uint16_t tag = U16(f);
            if (tag == 0xFFFE && size >= 40 && available >= 40) {
                tag = U16(f + 24);  // the sub-format's first two bytes
            }
            out->channels = U16(f + 2);
            out->rate = U32(f + 4);
            out->bits = U16(f + 14);
            if (tag != 1) {
                *error = "not integer PCM (format tag " + std::to_string(tag) + ")";
                return false;
            }
            if (out->channels != 1 && out->channels != 2) {
                *error = "unsupported channel count " + std::to_string(out->channels);
                return false;
            }
            if (out->bits != 8 && out->bits != 16 && out->bits != 24 && out->bits != 32) {
                *error = "unsupported bits per sample " + std::to_string(out->bits);
                return false;
            }
            if (out->rate == 0) {
                *error = "sample rate 0";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat) {
                *error = "data before the format chunk";
                return false;
            }
            size_t bytes = size < available ? size : available;
            bytes -= bytes % out->FrameBytes();
            out->data.assign(file.begin() + body, file.begin() + body + bytes);
            return true;
        }
        if (size > available) {
            break;
        }
        pos = body + size + (size & 1);
    }
    *error = haveFormat ? "no data chunk" : "no format chunk";
    return false;
}

inline bool ReadWavFile(const std::string& path, WavFile* out, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> file;
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof(buf), f)) > 0) {
        file.insert(file.end(), buf, buf + got);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        *error = "cannot read " + path;
        return false;
    }
    return ParseWav(file, out, error);
}

inline std::vector<uint8_t> SerializeWav(const WavFile& wav) {
    using namespace wav_detail;
    std::vector<uint8_t> v;
    const uint32_t dataBytes = static_cast<uint32_t>(wav.data.size());
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    Put32(v, 36 + dataBytes + (dataBytes & 1));
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, wav.channels);
    Put32(v, wav.rate);
    Put32(v, wav.rate * wav.FrameBytes());
    Put16(v, static_cast<uint16_t>(wav.FrameBytes()));
    Put16(v, wav.bits);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    Put32(v, dataBytes);
    v.insert(v.end(), wav.data.begin(), wav.data.end());
    if (dataBytes & 1) {
        v.push_back(0);
    }
    return v;
}

// Writes the whole file to path (callers write to a temporary name and rename).
inline bool WriteWavFile(const std::string& path, const WavFile& wav) {
    const std::vector<uint8_t> bytes = SerializeWav(wav);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Sample i (counting every channel) as a fraction of full scale.
inline double WavSample(const WavFile& wav, size_t i) {
    const uint32_t b = wav.BytesPerSample();
    const uint8_t* p = wav.data.data() + i * b;
    if (b == 1) {
        return (p[0] - 128) / 128.0;
    }
    int64_t v = 0;
    for (uint32_t k = b; k-- > 0;) {
        v = (v << 8) | p[k];
    }
    const int64_t sign = int64_t{1} << (8 * b - 1);
    v = (v ^ sign) - sign;
    return static_cast<double>(v) / static_cast<double>(sign);
}

inline double WavPeak(const WavFile& wav) {
    const size_t n = static_cast<size_t>(wav.Frames()) * wav.channels;
    if (wav.BytesPerSample() == 2) {
        // The largest magnitude in integers, scaled once: the same value as scaling
        // every sample, since the scaling keeps the order.
        const uint8_t* p = wav.data.data();
        int32_t largest = 0;
        for (size_t i = 0; i < n; ++i, p += 2) {
            const int32_t v = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
            const int32_t a = v < 0 ? -v : v;
            largest = a > largest ? a : largest;
        }
        return largest / 32768.0;
    }
    double peak = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double v = WavSample(wav, i);
        const double a = v < 0 ? -v : v;
        peak = a > peak ? a : peak;
    }
    return peak;
}
