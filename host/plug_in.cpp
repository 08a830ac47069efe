#include "host/plug_in.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "editor/editor_window.h"
#include "host/sample_converters.h"
#include "platform/dsp_kit.h"
#include "platform/host_calls.h"
#include "settings/update_check.h"

namespace {

// The right channel's offset is twice the left's, so the two never cancel in a mix.
constexpr float RIGHT_DENORMAL_OFFSET = 2e-10f;
constexpr uint32_t EDITOR_DIALOG_ID = 101;

std::atomic<PlugIn*> instance{nullptr};
// Chunks inside ProcessPlugInPcm or ProcessPlugInFloat; ClosePlugIn waits for 0.
std::atomic<int32_t> chunksInFlight{0};
std::atomic<HMODULE> lookedUpModule{nullptr};

struct InFlight {
    InFlight() { chunksInFlight.fetch_add(1, std::memory_order_seq_cst); }
    ~InFlight() { chunksInFlight.fetch_sub(1, std::memory_order_seq_cst); }
};

// A chunk's call on the instance, counted as in flight; without an instance the
// chunk is left alone and its frame count returned.
template <typename Call>
int32_t OnInstance(int32_t frames, Call call) {
    InFlight guard;
    PlugIn* plugIn = instance.load(std::memory_order_seq_cst);
    return plugIn != nullptr ? call(plugIn) : frames;
}

// NaN goes to lo, so that the conversion to an integer stays defined.
inline double Clamp(double v, double lo, double hi) {
    if (!(v > lo)) {
        return lo;
    }
    return v > hi ? hi : v;
}

WAVEFORMATEX MakeStreamFormat(uint32_t bits, uint32_t channels, uint32_t rate) {
    WAVEFORMATEX f = {};
    f.wFormatTag = 1;
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = rate;
    f.nBlockAlign = static_cast<WORD>(static_cast<WORD>(bits * channels) / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    f.wBitsPerSample = static_cast<WORD>(bits);
    f.cbSize = 18;
    return f;
}

// A sample of 3 or more bytes, assembled in single precision from the most significant
// byte down; a negative one from its complemented bytes, then 1 added and negated.
inline float ReadWide(const uint8_t* p, uint32_t bytes, float scale) {
    const bool negative = (p[bytes - 1] & 0x80) != 0;
    float v = 0.0f;
    for (uint32_t k = bytes; k-- > 0;) {
        const uint8_t b = negative ? static_cast<uint8_t>(~p[k]) : p[k];
        v = v * 256.0f + static_cast<float>(b);
    }
    if (negative) {
        v = -(v + 1.0f);
    }
    return v / scale;
}

// y is already clamped to the format's range; its integer part (toward zero) goes out
// in two's complement, least significant byte first.
inline void WriteWide(uint8_t* p, uint32_t bytes, double y) {
    const uint64_t t = static_cast<uint64_t>(static_cast<int64_t>(y));
    for (uint32_t k = 0; k < bytes; ++k) {
        p[k] = static_cast<uint8_t>(t >> (8 * k));
    }
}

}  // namespace

PlugIn::PlugIn(HMODULE module, HWND parent)
    : module_(module != nullptr ? module : FindLibraryModule()), parentWindow_(parent) {}

PlugIn::~PlugIn() {
    delete[] inLeft_;
    delete[] inRight_;
    delete[] outLeft_;
    delete[] outRight_;
}

void PlugIn::ShowEditor(uint32_t, HWND parent, bool show) {
    active_.store(true, std::memory_order_release);
    if (parent != nullptr) {
        parentWindow_ = parent;
    }
    if (editor_ == nullptr) {
        HMODULE module = lookedUpModule.load(std::memory_order_acquire);
        auto* editor = new (std::nothrow) EditorWindow(module != nullptr ? module : module_, this);
        if (editor == nullptr) {
            return;
        }
        editor_ = editor;
        const bool hidden = EditorDialog::ReadStartMinimized();
        if (!editor->Create(parentWindow_, EDITOR_DIALOG_ID, show && !hidden)) {
            // No window refers to the object after a failed Create: it goes once, here.
            editor_ = nullptr;
            delete editor;
        }
        return;
    }
    if (show) {
        RestoreAndRaiseWindow(editor_->GetFrame());
    }
}

void PlugIn::Restart() {
    StartUpdateCheck();  // on a thread of its own; returns at once
    ShowEditor(0, nullptr, true);
}

void PlugIn::Close() {
    if (engineOpen_) {
        ReleaseStreaming();
        engineOpen_ = false;
    }
    if (editor_ != nullptr) {
        EditorWindow* editor = editor_;
        editor_ = nullptr;
        // The dialog saves its state, tears down and deletes the window object.
        DestroyHostWindow(editor->GetFrame());
    }
}

bool PlugIn::EnsureBuffers(uint32_t count) {
    // Even a chunk of no frames gets real arrays (of length 0 before the first longer
    // chunk): the engine is never handed null ones.
    if (bufferCapacity_ >= count && inLeft_ != nullptr) {
        return true;
    }
    delete[] inLeft_;
    delete[] inRight_;
    delete[] outLeft_;
    delete[] outRight_;
    inLeft_ = inRight_ = outLeft_ = outRight_ = nullptr;
    bufferCapacity_ = 0;
    if (count > std::numeric_limits<size_t>::max() / sizeof(float)) {
        return false;
    }
    inLeft_ = new (std::nothrow) float[count];
    inRight_ = new (std::nothrow) float[count];
    outLeft_ = new (std::nothrow) float[count];
    outRight_ = new (std::nothrow) float[count];
    if (!inLeft_ || !inRight_ || !outLeft_ || !outRight_) {
        delete[] inLeft_;
        delete[] inRight_;
        delete[] outLeft_;
        delete[] outRight_;
        inLeft_ = inRight_ = outLeft_ = outRight_ = nullptr;
        return false;
    }
    bufferCapacity_ = count;
    return true;
}

float PlugIn::NextOffsetSign() {
    // Subtract for counter values 0..127, add for 128..255: the offset averages out.
    const float sign = denormalCounter_ < 128 ? -1.0f : 1.0f;
    ++denormalCounter_;
    return sign;
}

bool PlugIn::UpdateFormat(uint32_t bits, uint32_t channels, uint32_t rate) {
    const uint32_t bytes = (bits + 7) / 8;
    if (bytes != bytesPerSample_ || channels != channels_ || rate != sampleRate_) {
        if (engineOpen_) {
            if (ReleaseStreaming() != 0) {
                return false;
            }
            engineOpen_ = false;
        }
    }
    if (!engineOpen_) {
        const WAVEFORMATEX format = MakeStreamFormat(bits, channels, rate);
        SetStreamFormats(format, format);
        // Tells the editor the rate once the engine lock is released, and waits for it.
        if (PrepareStreaming() != 0) {
            return false;
        }
        engineOpen_ = true;
    }
    return true;
}

int32_t PlugIn::ProcessPcm(uint32_t, void* samples, int32_t n, uint32_t bits, uint32_t channels,
                           uint32_t rate) {
    if (!active_.load(std::memory_order_acquire)) {
        return n;
    }
    // Wider samples than 32 bits or a negative count are not PCM the host can mean.
    if (n < 0 || bits > 32 || (samples == nullptr && n > 0)) {
        return 0;
    }
    if (!UpdateFormat(bits, channels, rate)) {
        return 0;
    }
    if (bytesPerSample_ == 0 || (channels != 1 && channels != 2)) {
        return n;
    }
    const uint32_t frames = static_cast<uint32_t>(n);
    if (!EnsureBuffers(2 * frames)) {
        return 0;
    }
    auto* bytes = static_cast<uint8_t*>(samples);
    ReadPcm(frames, bytes, bytesPerSample_, channels);
    const uint32_t r = Process(frames, inLeft_, inRight_, outLeft_, outRight_);
    if (r == 0) {
        return 0;
    }
    WritePcm(r, bytes, bytesPerSample_, channels);
    return static_cast<int32_t>(r);
}

void PlugIn::ReadPcm(uint32_t n, const uint8_t* samples, uint32_t bytes, uint32_t channels) {
    if (channels == 2 && bytes == 2) {
        ReadPcm16(n, samples, inLeft_, inRight_);
        return;
    }
    if (channels == 2 && bytes == 1) {
        ReadPcm8(n, samples, inLeft_, inRight_);
        return;
    }
    const float scale = bytes >= 3 ? std::ldexp(1.0f, static_cast<int>(8 * bytes - 1)) : 0.0f;
    const uint8_t* p = samples;
    for (uint32_t i = 0; i < n; ++i) {
        float v[2] = {0.0f, 0.0f};
        for (uint32_t c = 0; c < channels; ++c, p += bytes) {
            if (bytes == 1) {
                v[c] = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
            } else if (bytes == 2) {
                int16_t s;
                std::memcpy(&s, p, sizeof(s));
                v[c] = static_cast<float>(s) / 32768.0f;
            } else {
                v[c] = ReadWide(p, bytes, scale);
            }
        }
        if (channels == 1) {
            v[1] = v[0];
        }
        const float sign = NextOffsetSign();
        inLeft_[i] = v[0] + sign * ANTI_DENORMAL_OFFSET;
        inRight_[i] = v[1] + sign * RIGHT_DENORMAL_OFFSET;
    }
}

void PlugIn::ReadPcm16(uint32_t n, const void* samples, float* left, float* right) {
    const auto* p = static_cast<const uint8_t*>(samples);
    uint32_t i = 0;
    while (i < n) {
        // The frames up to the counter's next change of sign share one pair of offsets.
        const uint32_t untilTurn = (denormalCounter_ < 128 ? 128u : 256u) - denormalCounter_;
        const uint32_t end = i + (n - i < untilTurn ? n - i : untilTurn);
        const float sign = NextOffsetSign();
        denormalCounter_ = static_cast<uint8_t>(denormalCounter_ + (end - i - 1));
        const float offsetLeft = sign * ANTI_DENORMAL_OFFSET;
        const float offsetRight = sign * RIGHT_DENORMAL_OFFSET;
#ifdef __SSE2__
        // Four frames at a time: each sample sign-extended from its half of the frame's
        // word, converted, scaled by 2^-15 (exact, so the same as the division) and
        // offset.
        const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
        const __m128 addLeft = _mm_set1_ps(offsetLeft);
        const __m128 addRight = _mm_set1_ps(offsetRight);
        for (; i + 4 <= end; i += 4) {
            const __m128i frames = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i));
            const __m128i l = _mm_srai_epi32(_mm_slli_epi32(frames, 16), 16);
            const __m128i r = _mm_srai_epi32(frames, 16);
            _mm_storeu_ps(left + i, _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(l), scale), addLeft));
            _mm_storeu_ps(right + i, _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(r), scale), addRight));
        }
#endif
        for (; i < end; ++i) {
            int16_t s[2];
            std::memcpy(s, p + 4 * i, sizeof(s));
            left[i] = static_cast<float>(s[0]) / 32768.0f + offsetLeft;
            right[i] = static_cast<float>(s[1]) / 32768.0f + offsetRight;
        }
    }
}

void PlugIn::ReadPcm8(uint32_t n, const void* samples, float* left, float* right) {
    const auto* p = static_cast<const uint8_t*>(samples);
    for (uint32_t i = 0; i < n; ++i, p += 2) {
        const float sign = NextOffsetSign();
        left[i] = (static_cast<float>(p[0]) - 128.0f) / 128.0f + sign * ANTI_DENORMAL_OFFSET;
        right[i] = (static_cast<float>(p[1]) - 128.0f) / 128.0f + sign * RIGHT_DENORMAL_OFFSET;
    }
}

void PlugIn::ReadFloat(uint32_t n, const float* samples, float* left, float* right) {
    for (uint32_t i = 0; i < n; ++i) {
        const float sign = NextOffsetSign();
        left[i] = samples[2 * i] + sign * ANTI_DENORMAL_OFFSET;
        right[i] = samples[2 * i + 1] + sign * RIGHT_DENORMAL_OFFSET;
    }
}

// The integer writers compute in double, so that full scale stays at the top code and
// the results agree on every build.
void PlugIn::WritePcm(uint32_t n, uint8_t* samples, uint32_t bytes, uint32_t channels) {
    if (channels == 2 && bytes == 2) {
        WritePcm16(n, samples, outLeft_, outRight_);
        return;
    }
    if (channels == 2 && bytes == 1) {
        WritePcm8(n, samples, outLeft_, outRight_);
        return;
    }
    uint8_t* p = samples;
    if (bytes == 1) {  // mono
        for (uint32_t i = 0; i < n; ++i, ++p) {
            const double mix = static_cast<double>(outLeft_[i]) + outRight_[i];
            *p = static_cast<uint8_t>(Clamp(mix * 64.0 + 128.0, 0.0, 255.0));
        }
        return;
    }
    if (bytes == 2) {  // mono
        for (uint32_t i = 0; i < n; ++i, p += 2) {
            const double mix = static_cast<double>(outLeft_[i]) + outRight_[i];
            const auto s = static_cast<int16_t>(Clamp(mix * 16383.5, -32768.0, 32767.0));
            std::memcpy(p, &s, sizeof(s));
        }
        return;
    }
    const double full = std::ldexp(1.0, static_cast<int>(8 * bytes - 1));
    for (uint32_t i = 0; i < n; ++i) {
        if (channels == 2) {
            WriteWide(p, bytes, Clamp(static_cast<double>(outLeft_[i]) * full, -full, full - 1));
            p += bytes;
            WriteWide(p, bytes, Clamp(static_cast<double>(outRight_[i]) * full, -full, full - 1));
            p += bytes;
        } else {
            const double mix = static_cast<double>(outLeft_[i]) + outRight_[i];
            WriteWide(p, bytes, Clamp(mix * full * 0.5, -full, full - 1));
            p += bytes;
        }
    }
}

void PlugIn::WritePcm16(uint32_t n, void* samples, float* left, float* right) {
    auto* out = static_cast<int16_t*>(samples);
    nspsbMpy1(32767.0f, left, static_cast<int32_t>(n));
    nspsbMpy1(32767.0f, right, static_cast<int32_t>(n));
    ConvertFloatToInt16Strided(out, left, n, 2, 1);
    ConvertFloatToInt16Strided(out + 1, right, n, 2, 1);
}

void PlugIn::WritePcm8(uint32_t n, void* samples, const float* left, const float* right) {
    auto* p = static_cast<uint8_t*>(samples);
    for (uint32_t i = 0; i < n; ++i, p += 2) {
        p[0] = static_cast<uint8_t>(Clamp((static_cast<double>(left[i]) + 1.0) * 128.0, 0.0, 255.0));
        p[1] = static_cast<uint8_t>(Clamp((static_cast<double>(right[i]) + 1.0) * 128.0, 0.0, 255.0));
    }
}

void PlugIn::WriteFloat(uint32_t n, float* samples, const float* left, const float* right) {
    for (uint32_t i = 0; i < n; ++i) {
        samples[2 * i] = left[i];
        samples[2 * i + 1] = right[i];
    }
}

int32_t PlugIn::ProcessFloat(uint32_t, float* samples, int32_t n, uint32_t bits,
                             uint32_t channels, uint32_t rate) {
    if (!active_.load(std::memory_order_acquire)) {
        return n;
    }
    if (bits != 32 || n < 0 || (samples == nullptr && n > 0)) {
        return 0;
    }
    if (!UpdateFormat(32, channels, rate)) {
        return 0;
    }
    const uint32_t frames = static_cast<uint32_t>(n);
    if (frames > std::numeric_limits<uint32_t>::max() / 4 || !EnsureBuffers(4 * frames)) {
        return 0;
    }
    if (channels == 1) {
        // Mono float input gets no offset.
        std::memcpy(inLeft_, samples, sizeof(float) * frames);
        std::memcpy(inRight_, samples, sizeof(float) * frames);
    } else if (channels == 2) {
        ReadFloat(frames, samples, inLeft_, inRight_);
    } else {
        return n;
    }
    const uint32_t r = Process(frames, inLeft_, inRight_, outLeft_, outRight_);
    if (r == 0) {
        return 0;
    }
    if (channels == 1) {
        for (uint32_t i = 0; i < r; ++i) {
            samples[i] = (outLeft_[i] + outRight_[i]) * 0.5f;
        }
    } else {
        WriteFloat(r, samples, outLeft_, outRight_);
    }
    return static_cast<int32_t>(r);
}

int32_t CreatePlugIn(uint32_t cookie) { return CreatePlugInWithParent(cookie, nullptr); }

int32_t CreatePlugInWithParent(uint32_t cookie, HWND parent) {
    const HMODULE module = FindLibraryModule();
    lookedUpModule.store(module, std::memory_order_release);
    StartUpdateCheck();  // on a thread of its own; returns at once
    // A second create notification reuses the instance that the audio thread may be using.
    PlugIn* plugIn = instance.load(std::memory_order_acquire);
    if (plugIn == nullptr) {
        try {
            plugIn = new PlugIn(module, parent);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        instance.store(plugIn, std::memory_order_seq_cst);
    }
    plugIn->ShowEditor(cookie, nullptr, true);
    return 0;
}

int32_t ProcessPlugInPcm(uint32_t cookie, void* samples, int32_t frames, uint32_t bits,
                         uint32_t channels, uint32_t rate) {
    return OnInstance(frames, [&](PlugIn* plugIn) {
        return plugIn->ProcessPcm(cookie, samples, frames, bits, channels, rate);
    });
}

int32_t ProcessPlugInFloat(uint32_t cookie, float* samples, int32_t frames, uint32_t bits,
                           uint32_t channels, uint32_t rate) {
    return OnInstance(frames, [&](PlugIn* plugIn) {
        return plugIn->ProcessFloat(cookie, samples, frames, bits, channels, rate);
    });
}

void ClosePlugIn() {
    // Later chunks pass through untouched; one already inside the instance finishes
    // first. It may be sending this thread the format-change message, so keep handling
    // sent messages while waiting.
    PlugIn* plugIn = instance.exchange(nullptr, std::memory_order_seq_cst);
    if (plugIn == nullptr) {
        return;
    }
    while (chunksInFlight.load(std::memory_order_seq_cst) != 0) {
        HandleSentMessages();
    }
    plugIn->Close();
    delete plugIn;
}

void ShowPlugInEditor(uint32_t cookie) {
    if (PlugIn* plugIn = instance.load(std::memory_order_acquire)) {
        plugIn->ShowEditor(cookie, nullptr, true);
    }
}

void ShowPlugInEditorEx(uint32_t cookie, HWND parent, bool show) {
    if (PlugIn* plugIn = instance.load(std::memory_order_acquire)) {
        plugIn->ShowEditor(cookie, parent, show);
    }
}

bool IsPlugInEditorOpen() {
    PlugIn* plugIn = instance.load(std::memory_order_acquire);
    return plugIn != nullptr && plugIn->GetEditor() != nullptr;
}

HWND GetPlugInEditorWindow() {
    PlugIn* plugIn = instance.load(std::memory_order_acquire);
    if (plugIn == nullptr || plugIn->GetEditor() == nullptr) {
        return nullptr;
    }
    return plugIn->GetEditor()->GetFrame();
}

PlugIn* CurrentPlugIn() { return instance.load(std::memory_order_acquire); }
