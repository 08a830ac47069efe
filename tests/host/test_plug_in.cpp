#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/editor_messages.h"
#include "host/plug_in.h"
#include "tests/support/test_window.h"

namespace {

// The host's one plug-in object, created and activated as the create notification
// does, and closed again after each test.
class PlugInTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CurrentPlugIn(), nullptr);
        CreatePlugIn(0);
        plugIn = CurrentPlugIn();
        ASSERT_NE(plugIn, nullptr);
    }
    void TearDown() override {
        ClosePlugIn();
        EXPECT_EQ(CurrentPlugIn(), nullptr);
    }
    void Bypass() { plugIn->SetSwitch(SWITCH_GLOBAL_BYPASS, true, false); }

    PlugIn* plugIn = nullptr;
};

// The input offsets' sign for frame i of a fresh instance: minus for the first 128.
float OffsetSign(uint32_t frame) { return (frame % 256) < 128 ? -1.0f : 1.0f; }

// Bypass model of one 16-bit stereo sample: s / 32768 plus the channel's offset in
// float, times 32767 in float, then nearest with ties to even, clipped at +-32767.
int16_t Bypass16(int16_t s, uint32_t frame, bool right) {
    const float offset = OffsetSign(frame) * (right ? 2e-10f : 1e-10f);
    const float x = static_cast<float>(s) / 32768.0f + offset;
    const float y = x * 32767.0f;
    if (std::fabs(y) > 32767.0f) {
        return y < 0 ? -32767 : 32767;
    }
    double r = std::floor(static_cast<double>(y) + 0.5);
    if (r - y == 0.5 && std::fmod(r, 2.0) != 0.0) r -= 1.0;
    return static_cast<int16_t>(r);
}

TEST_F(PlugInTest, Bypass16BitStereoEveryValue) {
    // Every value on the left, and the same values reversed on the right, in host
    // chunks of 1152 frames, and again in chunks of lengths that end and start away
    // from every group of four frames and every turn of the offsets' sign.
    const uint32_t total = 65536;
    std::vector<int16_t> input(2 * total);
    for (uint32_t i = 0; i < total; ++i) {
        input[2 * i] = static_cast<int16_t>(static_cast<int32_t>(i) - 32768);
        input[2 * i + 1] = static_cast<int16_t>(32767 - static_cast<int32_t>(i));
    }
    const std::vector<std::vector<uint32_t>> chunkings = {
        {1152}, {1, 3, 4, 5, 126, 127, 128, 129, 2, 255, 256, 257, 7, 1000}};
    for (const std::vector<uint32_t>& lengths : chunkings) {
        SCOPED_TRACE(lengths.size());
        ClosePlugIn();
        CreatePlugIn(0);
        plugIn = CurrentPlugIn();
        Bypass();
        std::vector<int16_t> samples = input;
        for (uint32_t start = 0, k = 0; start < total; ++k) {
            const uint32_t n = std::min<uint32_t>(lengths[k % lengths.size()], total - start);
            ASSERT_EQ(ProcessPlugInPcm(0, &samples[2 * start], n, 16, 2, 44100), static_cast<int32_t>(n));
            start += n;
        }
        for (uint32_t i = 0; i < total; ++i) {
            ASSERT_EQ(samples[2 * i], Bypass16(input[2 * i], i, false)) << input[2 * i];
            ASSERT_EQ(samples[2 * i + 1], Bypass16(input[2 * i + 1], i, true)) << input[2 * i + 1];
            // Never further than half a step from s x 32767 / 32768, whatever the offsets.
            ASSERT_LE(std::fabs(samples[2 * i] - input[2 * i] * (32767.0 / 32768.0)), 0.5 + 1e-3);
        }
    }
    // The documented values: frames 0..127 of a fresh instance.
    int16_t frames[6] = {32767, 32767, -32768, -32768, 1000, 1000};
    ClosePlugIn();
    CreatePlugIn(0);
    plugIn = CurrentPlugIn();
    Bypass();
    ASSERT_EQ(ProcessPlugInPcm(0, frames, 3, 16, 2, 44100), 3);
    const int16_t expected[6] = {32766, 32766, -32767, -32767, 1000, 1000};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(frames[i], expected[i]) << i;
}

// 8-bit output truncates, so silence comes back one lower while the offsets subtract.
TEST_F(PlugInTest, Bypass8BitFollowsTheOffsetPhase) {
    Bypass();
    std::vector<uint8_t> stereo(2 * 512, 128), mono(512, 128);
    ASSERT_EQ(ProcessPlugInPcm(0, stereo.data(), 512, 8, 2, 22050), 512);
    for (uint32_t i = 0; i < 512; ++i) {
        const uint8_t expected = OffsetSign(i) < 0 ? 127 : 128;
        ASSERT_EQ(stereo[2 * i], expected) << i;
        ASSERT_EQ(stereo[2 * i + 1], expected) << i;
    }
    // The counter runs on from frame 512; mono goes through the same rule.
    ASSERT_EQ(ProcessPlugInPcm(0, mono.data(), 512, 8, 1, 22050), 512);
    for (uint32_t i = 0; i < 512; ++i) {
        ASSERT_EQ(mono[i], OffsetSign(512 + i) < 0 ? 127 : 128) << i;
    }
    // Every code in the adding phase comes back as itself.
    std::vector<uint8_t> all(2 * 256);
    for (int b = 0; b < 256; ++b) all[2 * b] = all[2 * b + 1] = static_cast<uint8_t>(b);
    ASSERT_EQ(ProcessPlugInPcm(0, all.data(), 128, 8, 2, 22050), 128);  // frames 1024..1151: add
    for (int b = 0; b < 128; ++b) {
        EXPECT_EQ(all[2 * b], b);
        EXPECT_EQ(all[2 * b + 1], b);
    }
}

// Full scale and the extremes of the wide formats come back as they went in, written
// in two's complement without wrapping.
TEST_F(PlugInTest, BypassWideFormatsKeepTheirExtremes) {
    Bypass();
    struct Case {
        uint32_t bits;
        std::vector<uint8_t> sample;  // little-endian
    };
    const Case cases[] = {
        {24, {0x00, 0x00, 0x80}},        // most negative: -1.0
        {24, {0xFF, 0xFF, 0x7F}},        // 1 - 2^-23
        {24, {0x00, 0x00, 0xC0}},        // -0.5
        {24, {0x00, 0x00, 0x00}},        // silence stays silence
        {32, {0xFF, 0xFF, 0xFF, 0x7F}},  // full scale: must not wrap to 0x80000000
        {32, {0x00, 0x00, 0x00, 0x80}},
        {32, {0x00, 0x00, 0x00, 0x40}},
        {32, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, top byte " << int(c.sample.back()));
        const size_t bytes = c.sample.size();
        for (uint32_t channels : {1u, 2u}) {
            std::vector<uint8_t> chunk;
            for (uint32_t k = 0; k < 256 * channels; ++k) {
                chunk.insert(chunk.end(), c.sample.begin(), c.sample.end());
            }
            ASSERT_EQ(ProcessPlugInPcm(0, chunk.data(), 256, c.bits, channels, 96000), 256);
            for (size_t k = 0; k < chunk.size(); ++k) {
                ASSERT_EQ(chunk[k], c.sample[k % bytes]) << "byte " << k << " channels " << channels;
            }
        }
    }
}

// What the readers hand the engine, seen through its input peaks at 0 dB input gain:
// each code over 2^(8 x bytes - 1) (8-bit: (b - 128) / 128), plus the first frame's
// subtracted offsets. The round trips above see reader and writer together; this pins
// the reader alone.
TEST_F(PlugInTest, ReadersScaleEachWidthToFullScaleOne) {
    plugIn->SetFloat(PARAM_INPUT_GAIN, 0.0f, false);
    struct Case {
        uint32_t bits, channels;
        std::vector<uint8_t> frame;  // one frame, little-endian, left first
        double left, right;          // the exact values before the offsets
    };
    const Case cases[] = {
        {8, 2, {0x00, 0xFF}, -1.0, 127.0 / 128},
        {8, 1, {0x40}, -0.5, -0.5},
        {16, 2, {0x00, 0x80, 0xFF, 0x7F}, -1.0, 32767.0 / 32768},
        {16, 1, {0x00, 0x40}, 0.5, 0.5},
        {24, 2, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F}, -1.0, 1.0 - std::ldexp(1.0, -23)},
        {24, 2, {0x00, 0x00, 0xC0, 0x01, 0x00, 0x40}, -0.5, 0.5 + std::ldexp(1.0, -23)},
        {24, 1, {0xFF, 0xFF, 0xBF}, -0.5 - std::ldexp(1.0, -23), -0.5 - std::ldexp(1.0, -23)},
        {32, 2, {0x00, 0x00, 0x00, 0x80, 0x00, 0x01, 0x00, 0x40}, -1.0, 0.5 + std::ldexp(1.0, -23)},
        {32, 1, {0x00, 0x00, 0x00, 0xC0}, -0.5, -0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.channels << " channel(s)");
        // A fresh instance, so that the chunk's first frame subtracts the offsets.
        ClosePlugIn();
        CreatePlugIn(0);
        plugIn = CurrentPlugIn();
        plugIn->SetFloat(PARAM_INPUT_GAIN, 0.0f, false);
        std::vector<uint8_t> chunk = c.frame;
        PeakLevels peaks;
        ASSERT_EQ(ProcessPlugInPcm(0, chunk.data(), 1, c.bits, c.channels, 44100), 1);
        plugIn->TakePeaks(&peaks);
        EXPECT_EQ(peaks.inputLeft, std::fabs(static_cast<float>(c.left) - 1e-10f));
        EXPECT_EQ(peaks.inputRight, std::fabs(static_cast<float>(c.right) - 2e-10f));
    }
}

// The 16-bit stereo reader over calls of many lengths, the offsets' phase running on
// from call to call: every float is s / 32768 plus the frame's offset, bit for bit.
// Small codes keep the offsets visible in the result.
TEST_F(PlugInTest, Pcm16ReaderKeepsTheOffsetPhaseAcrossCalls) {
    const uint32_t lengths[] = {0, 1, 3, 4, 5, 126, 127, 128, 129, 2, 255, 256, 257, 7, 1000, 1152};
    uint32_t total = 0;
    for (uint32_t n : lengths) total += n;
    std::vector<int16_t> codes(2 * total);
    for (uint32_t i = 0; i < 2 * total; ++i) {
        const int32_t k = static_cast<int32_t>(i * 2654435761u >> 20) % 9 - 4;  // -4..4
        codes[i] = static_cast<int16_t>(i % 97 == 0 ? (i % 2 ? 32767 : -32768) : k);
    }
    std::vector<float> left(total + 1, 99.0f), right(total + 1, 99.0f);
    uint32_t frame = 0;
    for (uint32_t n : lengths) {
        plugIn->ReadPcm16(n, &codes[2 * frame], &left[frame], &right[frame]);
        frame += n;
    }
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    for (uint32_t i = 0; i < total; ++i) {
        const float l = static_cast<float>(codes[2 * i]) / 32768.0f + OffsetSign(i) * 1e-10f;
        const float r = static_cast<float>(codes[2 * i + 1]) / 32768.0f + OffsetSign(i) * 2e-10f;
        ASSERT_EQ(bits(left[i]), bits(l)) << i;
        ASSERT_EQ(bits(right[i]), bits(r)) << i;
    }
    EXPECT_EQ(left[total], 99.0f);
    EXPECT_EQ(right[total], 99.0f);
}

// Mono 16-bit is written back as the truncated average of the two processed channels.
TEST_F(PlugInTest, Bypass16BitMonoIsTheTruncatedAverage) {
    Bypass();
    std::vector<int16_t> mono(65536);
    for (int i = 0; i < 65536; ++i) mono[i] = static_cast<int16_t>(i - 32768);
    const std::vector<int16_t> input = mono;
    ASSERT_EQ(ProcessPlugInPcm(0, mono.data(), 65536, 16, 1, 8000), 65536);
    for (uint32_t i = 0; i < 65536; ++i) {
        const float x = static_cast<float>(input[i]) / 32768.0f;
        const double l = x + OffsetSign(i) * 1e-10f;
        const double r = x + OffsetSign(i) * 2e-10f;
        const double y = std::trunc(std::max(-32768.0, std::min(32767.0, (l + r) * 16383.5)));
        ASSERT_EQ(mono[i], y) << input[i];
    }
}

// A chunk the object does not process comes back byte for byte with its frame count.
TEST(PlugInPassThrough, UntouchedChunks) {
    std::vector<uint8_t> chunk(6 * 2 * 100);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::vector<uint8_t> original = chunk;

    // No instance.
    ASSERT_EQ(CurrentPlugIn(), nullptr);
    EXPECT_EQ(ProcessPlugInPcm(0, chunk.data(), 100, 16, 2, 44100), 100);
    EXPECT_EQ(chunk, original);

    // An instance that was never activated.
    {
        PlugIn idle(nullptr, nullptr);
        EXPECT_EQ(idle.ProcessPcm(0, chunk.data(), 100, 16, 2, 44100), 100);
        EXPECT_EQ(idle.ProcessFloat(0, reinterpret_cast<float*>(chunk.data()), 100, 32, 2, 44100), 100);
        EXPECT_EQ(chunk, original);
    }

    // Active, but six channels or no bits.
    CreatePlugIn(0);
    EXPECT_EQ(ProcessPlugInPcm(0, chunk.data(), 100, 16, 6, 44100), 100);
    EXPECT_EQ(ProcessPlugInPcm(0, chunk.data(), 200, 8, 6, 44100), 200);
    EXPECT_EQ(ProcessPlugInPcm(0, chunk.data(), 100, 0, 2, 44100), 100);
    EXPECT_EQ(chunk, original);
    // Wider than 32 bits or a negative count: refused.
    EXPECT_EQ(ProcessPlugInPcm(0, chunk.data(), 10, 40, 2, 44100), 0);
    EXPECT_EQ(ProcessPlugInPcm(0, chunk.data(), -5, 16, 2, 44100), 0);
    // The float path takes 32-bit floats only.
    EXPECT_EQ(ProcessPlugInFloat(0, reinterpret_cast<float*>(chunk.data()), 10, 16, 2, 44100), 0);
    EXPECT_EQ(chunk, original);
    ClosePlugIn();
}

// Each change of rate, bytes per sample or channels prepares the engine once and tells
// the editor once; the same format again does neither.
TEST_F(PlugInTest, FormatChangesPrepareOnceEach) {
    TestWindow editor;
    plugIn->SetNotifyWindow(editor.Handle());
    struct Step {
        uint32_t bits, channels, rate;
        int messages;  // format messages this chunk causes
    };
    const Step steps[] = {
        {16, 2, 44100, 1}, {16, 2, 44100, 0}, {16, 2, 48000, 1}, {15, 2, 48000, 0},
        {24, 2, 48000, 1}, {24, 1, 48000, 1}, {24, 6, 48000, 1}, {24, 6, 48000, 0},
        {8, 2, 48000, 1},  {32, 2, 48000, 1}, {32, 2, 48000, 0}, {16, 2, 44100, 1},
    };
    std::vector<uint8_t> chunk(6 * 4 * 64);
    int total = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.bits << "/" << s.channels << "/" << s.rate);
        ASSERT_EQ(ProcessPlugInPcm(0, chunk.data(), 64, s.bits, s.channels, s.rate), 64);
        total += s.messages;
        EXPECT_EQ(editor.Count(WM_EDITOR_FORMAT_CHANGED), total);
        WAVEFORMATEX in, out;
        ASSERT_TRUE(plugIn->GetFormat(true, &in));
        ASSERT_TRUE(plugIn->GetFormat(false, &out));
        EXPECT_EQ(std::memcmp(&in, &out, sizeof(in)), 0);
        EXPECT_EQ(in.nSamplesPerSec, s.rate);
        EXPECT_EQ(in.nChannels, s.channels);
        EXPECT_EQ(in.wFormatTag, 1);
        EXPECT_EQ(in.cbSize, 18);
        EXPECT_EQ(in.nBlockAlign, in.wBitsPerSample * s.channels / 8);
        EXPECT_EQ(in.nAvgBytesPerSec, in.nBlockAlign * s.rate);
        EXPECT_EQ(plugIn->GetSampleRate(true), s.rate);
    }
    plugIn->ClearNotifyWindow();
}

// The work buffers grow only for a chunk longer than any before.
TEST_F(PlugInTest, WorkBuffersOnlyGrow) {
    std::vector<int16_t> chunk(2 * 4096);
    struct Step {
        int32_t frames;
        uint32_t capacity;
    };
    for (Step s : {Step{1024, 2048}, Step{512, 2048}, Step{1024, 2048}, Step{4096, 8192}, Step{1, 8192}}) {
        ASSERT_EQ(ProcessPlugInPcm(0, chunk.data(), s.frames, 16, 2, 44100), s.frames);
        EXPECT_EQ(plugIn->GetBufferCapacity(), s.capacity) << s.frames;
    }
    std::vector<float> floats(2 * 4096);
    ASSERT_EQ(ProcessPlugInFloat(0, floats.data(), 4096, 32, 2, 44100), 4096);
    EXPECT_EQ(plugIn->GetBufferCapacity(), 4u * 4096);
}

// The float entry: mono copies without offset and comes back as the average; stereo
// gets the offsets.
TEST_F(PlugInTest, FloatPathInBypass) {
    Bypass();
    std::vector<float> mono = {0.25f, -0.5f, 1.5f, 0.0f};
    const std::vector<float> monoIn = mono;
    ASSERT_EQ(ProcessPlugInFloat(0, mono.data(), 4, 32, 1, 44100), 4);
    EXPECT_EQ(mono, monoIn);
    std::vector<float> stereo = {0.0f, 0.0f, 0.5f, -0.5f};
    ASSERT_EQ(ProcessPlugInFloat(0, stereo.data(), 2, 32, 2, 44100), 2);
    EXPECT_EQ(stereo[0], -1e-10f);
    EXPECT_EQ(stereo[1], -2e-10f);
    EXPECT_EQ(stereo[2], 0.5f - 1e-10f);
    EXPECT_EQ(stereo[3], -0.5f - 2e-10f);
    std::vector<float> six(12, 0.75f);
    EXPECT_EQ(ProcessPlugInFloat(0, six.data(), 2, 32, 6, 44100), 2);
    EXPECT_EQ(six, std::vector<float>(12, 0.75f));
}

// Not in bypass the engine runs and meters the chunk; at the default settings the
// stages pass the signal.
TEST_F(PlugInTest, ProcessedChunksReachTheEngine) {
    std::vector<int16_t> chunk(2 * 256);
    for (int i = 0; i < 256; ++i) {
        chunk[2 * i] = 16384;
        chunk[2 * i + 1] = -8192;
    }
    PeakLevels peaks;
    plugIn->TakePeaks(&peaks);
    ASSERT_EQ(ProcessPlugInPcm(0, chunk.data(), 256, 16, 2, 44100), 256);
    EXPECT_TRUE(plugIn->TakeProcessedFlag());
    plugIn->TakePeaks(&peaks);
    EXPECT_NEAR(peaks.inputLeft, 0.5f, 1e-6f);
    EXPECT_NEAR(peaks.inputRight, 0.25f, 1e-6f);
}

// A chunk of no whole frame (an empty one, or one shorter than a frame) as the very
// first chunk of an instance: the engine still runs its empty block and answers 0, on
// both entries, with and without bypass, and the bytes stay as they are.
TEST_F(PlugInTest, EmptyFirstChunkReachesTheEngineAndAnswersZero) {
    for (bool bypass : {true, false}) {
        for (bool floatPath : {false, true}) {
            SCOPED_TRACE(testing::Message() << (bypass ? "bypass" : "processing")
                                            << (floatPath ? ", float" : ", 16-bit"));
            ClosePlugIn();
            CreatePlugIn(0);
            plugIn = CurrentPlugIn();
            plugIn->SetSwitch(SWITCH_GLOBAL_BYPASS, bypass, false);
            plugIn->TakeProcessedFlag();
            float chunk[2] = {0.25f, -0.25f};
            const int32_t r =
                floatPath ? ProcessPlugInFloat(0, chunk, 0, 32, 1, 44100)
                          : ProcessPlugInPcm(0, chunk, 0, 16, 2, 44100);
            EXPECT_EQ(r, 0);
            EXPECT_EQ(chunk[0], 0.25f);
            EXPECT_EQ(chunk[1], -0.25f);
            EXPECT_EQ(plugIn->TakeProcessedFlag(), !bypass);
        }
    }
}

// A second create notification keeps the one instance.
TEST_F(PlugInTest, SecondCreateKeepsTheInstance) {
    CreatePlugIn(0);
    EXPECT_EQ(CurrentPlugIn(), plugIn);
}

}  // namespace
