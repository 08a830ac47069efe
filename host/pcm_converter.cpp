#include "host/pcm_converter.h"

#include <cctype>

#include "host/plug_in.h"

namespace {

// The widest sample the plug-in reads is 32 bits.
constexpr int32_t MAX_BITS = 32;

inline bool IsLetter(char c, char upper) {
    return std::toupper(static_cast<unsigned char>(c)) == upper;
}

}  // namespace

int32_t PcmConverter::AcceptsChunkType(Dispatchable*, const char*, const char* type) {
    // Only the first three characters count, in either case.
    if (type == nullptr) {
        return 0;
    }
    return IsLetter(type[0], 'P') && IsLetter(type[1], 'C') && IsLetter(type[2], 'M') ? 1 : 0;
}

const char* PcmConverter::OutputChunkType() { return CHUNK_TYPE_PCM; }

int32_t PcmConverter::ProcessChunk(Dispatchable*, Dispatchable* list, int32_t*) {
    Dispatchable* chunk = ChunkListGetChunk(list, CHUNK_TYPE_PCM);
    if (chunk == nullptr) {
        return 0;
    }
    const int32_t size = ChunkGetSize(chunk);
    void* data = ChunkGetData(chunk);
    if (data == nullptr) {
        return 0;
    }
    const int32_t rate = ChunkGetInfo(chunk, "srate");
    const int32_t channels = ChunkGetInfo(chunk, "nch");
    const int32_t bits = ChunkGetInfo(chunk, "bps");
    // Anything the host could send that gives no positive frame size is left alone:
    // no channels, negative counts, bits outside 1..32, an overflowing product.
    if (channels <= 0 || bits <= 0 || bits > MAX_BITS || size < 0 || rate < 0) {
        return 0;
    }
    const int64_t frameBytes = static_cast<int64_t>(channels) * ((bits + 7) / 8);
    if (frameBytes > INT32_MAX) {
        return 0;
    }
    const int32_t frames = static_cast<int32_t>(size / frameBytes);
    return ProcessPlugInPcm(0, data, frames, static_cast<uint32_t>(bits),
                            static_cast<uint32_t>(channels), static_cast<uint32_t>(rate));
}
