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

// Reads a WAV from a stream: the chunks up to the data chunk, then the frames a piece at
// a time, so that a file of any length plays without being held whole. A data chunk
// that declares more bytes than the file holds gives the whole frames that are there,
// and Short() then says so.
class WavReader {
public:
    // Reads up to the start of the data; false with a reason when the file is not a WAV
    // this plug-in can play. Format() then holds rate, channels and bits.
    bool Open(std::FILE* file, std::string* error) {
        using namespace wav_detail;
        file_ = file;
        uint8_t head[12];
        if (!Read(head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
            *error = "not a RIFF/WAVE file";
            return false;
        }
        bool haveFormat = false;
        for (;;) {
            uint8_t chunk[8];
            if (!Read(chunk, 8)) {
                break;
            }
            const uint32_t size = U32(chunk + 4);
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                uint8_t f[40] = {};
                const uint32_t wanted = size < 40 ? size : 40;
                if (size < 16 || !Read(f, wanted)) {
                    *error = "damaged format chunk";
                    return false;
                }
                uint16_t tag = U16(f);
                if (tag == 0xFFFE && size >= 40) {
                    tag = U16(f + 24);  // the sub-format's first two bytes
                }
                format_.channels = U16(f + 2);
                format_.rate = U32(f + 4);
                format_.bits = U16(f + 14);
                if (tag != 1) {
                    *error = "not integer PCM (format tag " + std::to_string(tag) + ")";
                    return false;
                }
                if (format_.channels != 1 && format_.channels != 2) {
                    *error = "unsupported channel count " + std::to_string(format_.channels);
                    return false;
                }
                if (format_.bits != 8 && format_.bits != 16 && format_.bits != 24 && format_.bits != 32) {
                    *error = "unsupported bits per sample " + std::to_string(format_.bits);
                    return false;
                }
                // The player hands rates over as signed 32-bit numbers.
                if (format_.rate == 0 || format_.rate > 0x7FFFFFFFu) {
                    *error = "unsupported sample rate " + std::to_string(format_.rate);
                    return false;
                }
                haveFormat = true;
                if (!Skip(uint64_t{size} - wanted + (size & 1))) {
                    break;
                }
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                if (!haveFormat) {
                    *error = "data before the format chunk";
                    return false;
                }
                declaredBytes_ = size - size % format_.FrameBytes();
                remaining_ = declaredBytes_;
                return true;
            } else if (!Skip(uint64_t{size} + (size & 1))) {
                break;
            }
        }
        *error = failed_ ? "cannot read the file" : haveFormat ? "no data chunk" : "no format chunk";
        return false;
    }

    const WavFile& Format() const { return format_; }
    // Whole frames the data chunk declares.
    uint32_t DeclaredFrames() const { return declaredBytes_ / format_.FrameBytes(); }

    // Replaces out with up to maxFrames whole frames; false when none are left. A file
    // that ends early keeps its whole frames and sets Short(); a read error sets Failed().
    bool ReadFrames(std::vector<uint8_t>* out, uint32_t maxFrames) {
        const uint32_t frameBytes = format_.FrameBytes();
        uint64_t want = uint64_t{maxFrames} * frameBytes;
        want = want < remaining_ ? want : remaining_;
        out->resize(static_cast<size_t>(want));
        const size_t got = want ? std::fread(out->data(), 1, out->size(), file_) : 0;
        if (got < want) {
            failed_ = std::ferror(file_) != 0;
            short_ = !failed_;
            remaining_ = 0;
        } else {
            remaining_ -= got;
        }
        out->resize(got - got % frameBytes);
        return !out->empty();
    }

    bool Short() const { return short_; }
    bool Failed() const { return failed_; }

private:
    bool Read(void* out, size_t n) {
        if (std::fread(out, 1, n, file_) == n) {
            return true;
        }
        failed_ = std::ferror(file_) != 0;
        return false;
    }
    // Passes over n bytes; false when the file ends first.
    bool Skip(uint64_t n) {
        uint8_t buf[4096];
        while (n > 0) {
            const size_t step = n < sizeof buf ? static_cast<size_t>(n) : sizeof buf;
            if (!Read(buf, step)) {
                return false;
            }
            n -= step;
        }
        return true;
    }

    std::FILE* file_ = nullptr;
    WavFile format_;
    uint32_t declaredBytes_ = 0;
    uint64_t remaining_ = 0;
    bool short_ = false;
    bool failed_ = false;
};

inline bool ReadWavFile(const std::string& path, WavFile* out, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot open " + path;
        return false;
    }
    WavReader reader;
    bool ok = reader.Open(f, error);
    if (ok) {
        *out = reader.Format();
        std::vector<uint8_t> piece;
        while (reader.ReadFrames(&piece, 65536)) {
            out->data.insert(out->data.end(), piece.begin(), piece.end());
        }
        if (reader.Failed()) {
            *error = "cannot read " + path;
            ok = false;
        }
    }
    std::fclose(f);
    return ok;
}

// The 44-byte header of a file whose data chunk holds dataBytes.
inline std::vector<uint8_t> WavHeader(const WavFile& format, uint32_t dataBytes) {
    using namespace wav_detail;
    std::vector<uint8_t> v;
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    Put32(v, 36 + dataBytes + (dataBytes & 1));
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, format.channels);
    Put32(v, format.rate);
    Put32(v, format.rate * format.FrameBytes());
    Put16(v, static_cast<uint16_t>(format.FrameBytes()));
    Put16(v, format.bits);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    Put32(v, dataBytes);
    return v;
}

// Writes a WAV to a stream as its frames come: the header first, with the length the
// caller expects, and the lengths written again by Finish when fewer frames came.
class WavWriter {
public:
    // false when a file of that length cannot be a WAV (its sizes are 32-bit) or the
    // header cannot be written.
    bool Begin(std::FILE* file, const WavFile& format, uint64_t frames) {
        file_ = file;
        format_ = format;
        const uint64_t bytes = frames * format.FrameBytes();
        if (bytes > 0xFFFFFFFFu - 37u) {
            return false;
        }
        expected_ = static_cast<uint32_t>(bytes);
        return Put(WavHeader(format_, expected_));
    }
    bool Write(const uint8_t* data, size_t n) {
        if (uint64_t{written_} + n > expected_) {
            return false;
        }
        written_ += static_cast<uint32_t>(n);
        return std::fwrite(data, 1, n, file_) == n;
    }
    // Pads the data to an even length and corrects the header when it was shorter than
    // announced; the stream stays open.
    bool Finish() {
        if ((written_ & 1) && !Put({0})) {
            return false;
        }
        if (written_ != expected_) {
            if (std::fseek(file_, 0, SEEK_SET) != 0 || !Put(WavHeader(format_, written_))) {
                return false;
            }
        }
        return std::fflush(file_) == 0 && std::ferror(file_) == 0;
    }

private:
    bool Put(const std::vector<uint8_t>& bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    }

    std::FILE* file_ = nullptr;
    WavFile format_;
    uint32_t expected_ = 0;
    uint32_t written_ = 0;
};

inline std::vector<uint8_t> SerializeWav(const WavFile& wav) {
    const uint32_t dataBytes = static_cast<uint32_t>(wav.data.size());
    std::vector<uint8_t> v = WavHeader(wav, dataBytes);
    v.insert(v.end(), wav.data.begin(), wav.data.end());
    if (dataBytes & 1) {
        v.push_back(0);
    }
    return v;
}

// Writes the whole file to path.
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
        // every sample, since the scaling keeps the order. The loop keeps the highest
        // and the lowest sample (a form the compiler turns into vector minimum and
        // maximum), and the larger magnitude of the two is the peak.
        const uint8_t* p = wav.data.data();
        int16_t highest = 0, lowest = 0;
        for (size_t i = 0; i < n; ++i) {
            int16_t v;
            std::memcpy(&v, p + 2 * i, sizeof v);
            highest = v > highest ? v : highest;
            lowest = v < lowest ? v : lowest;
        }
        const int32_t largest = -int32_t{lowest} > highest ? -int32_t{lowest} : highest;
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
