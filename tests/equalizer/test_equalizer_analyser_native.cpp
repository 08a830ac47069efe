// The spectrum line behind the equaliser graph: the bin-to-column layout per rate, the
// idle fade with its single notice, the points and the line walk, and values that are
// not numbers.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/editor_messages.h"
#include "tests/equalizer/equalizer_fixture.h"

namespace {

// A 373 x 294 32-bit surface of its own, for drawing the analyser alone.
struct Canvas {
    static constexpr int32_t W = 373, H = 294;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(W) * H, 0x102030);
    void* bits = pixels.data();
    PixelFormat format = {32, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * W + x]; }
};

class EqualizerAnalyser : public EqualizerFixture {
protected:
    void Feed(const std::vector<std::pair<int, float>>& bins) {
        std::fill(engine.spectrum.begin(), engine.spectrum.end(), 0.0f);
        for (const auto& b : bins) {
            engine.spectrum[b.first] = b.second;
        }
        engine.spectrumReady = true;
        engine.processed = true;
    }
    // Draws the analyser alone into a fresh canvas, with audio running.
    Canvas DrawAlone() {
        Canvas canvas;
        TheSurfaceFake().tick += 20;
        screen->DrawAnalyser(reinterpret_cast<pixel**>(&canvas.bits), &canvas.format, Canvas::W, Canvas::W,
                             Canvas::H);
        return canvas;
    }
    int32_t IdleNotices() const { return window.Count(WM_EDITOR_DISPLAYS_IDLE); }
};

TEST_F(EqualizerAnalyser, BinsMapOntoColumnsPerRate) {
    // At 44.1 kHz: bins 0 and 1 at or below 20 Hz, 2, 3, 4 in columns 4, 24, 38, one bin or
    // none below column 173, the 1 kHz bins 92 and 93 together in column 194.
    EXPECT_EQ(screen->binColumn[0], -1);
    EXPECT_EQ(screen->binColumn[1], -1);
    EXPECT_EQ(screen->binColumn[2], 4);
    EXPECT_EQ(screen->binColumn[3], 24);
    EXPECT_EQ(screen->binColumn[4], 38);
    EXPECT_EQ(screen->binColumn[92], 194);
    EXPECT_EQ(screen->binColumn[93], 194);
    for (int32_t c = 0; c < 173; ++c) {
        EXPECT_LE(screen->columnBinCount[c], 1) << c;
    }
    EXPECT_EQ(screen->columnBinCount[173], 2);
    auto checkLayout = [&](double rate) {
        std::vector<int32_t> counts(GRAPH_COLUMNS, 0);
        for (int32_t k = 2; k < int32_t(SPECTRUM_BINS); ++k) {
            const double hz = k * rate / 4096.0;
            const int32_t column = hz <= 20.0 ? -1 : ColumnClosedForm(hz);
            EXPECT_EQ(screen->binColumn[k], column) << rate << " bin " << k;
            if (column >= 0 && column < GRAPH_COLUMNS) {
                counts[column]++;
            }
        }
        for (int32_t c = 0; c < GRAPH_COLUMNS; ++c) {
            EXPECT_EQ(screen->columnBinCount[c], counts[c]) << rate << " column " << c;
        }
    };
    checkLayout(44100.0);
    // At 22.05 kHz the last bin, 11025 Hz, lies in column 313 and column 314 has none.
    screen->SetSampleRate(22050);
    EXPECT_EQ(screen->binColumn[2048], 313);
    EXPECT_GE(screen->columnBinCount[313], 1);
    EXPECT_EQ(screen->columnBinCount[314], 0);
    checkLayout(22050.0);
    // A bin at exactly 20 Hz (bin 2 at 40960 Hz) has no column; bin 3 (30 Hz) has.
    screen->SetSampleRate(40960);
    EXPECT_EQ(screen->binColumn[2], -1);
    EXPECT_EQ(screen->binColumn[3], ColumnClosedForm(30.0));
}

TEST_F(EqualizerAnalyser, FadesOutOnceFromAColdStartAndBackWithAudio) {
    // No audio since construction: 85 frames to the cap, one notice, none after it.
    int32_t frames = 0;
    while (screen->fade.fadeLevel < 255 && frames < 200) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 85);
    EXPECT_EQ(IdleNotices(), 1);
    EXPECT_EQ(window.messages.back().wParam, 0u);
    EXPECT_EQ(window.messages.back().lParam, 0);
    Frames(50);
    EXPECT_EQ(IdleNotices(), 1);
    // Audio returns: fully back 6 frames after the first processed block.
    engine.processed = true;
    Frame();
    EXPECT_EQ(screen->fade.fadeLevel, 205u);
    Frames(5);
    EXPECT_EQ(screen->fade.fadeLevel, 0u);
    // It stays for a second after the last block, then fades and tells the dialog again.
    Frames(1000 / 20 - 6);
    EXPECT_EQ(screen->fade.fadeLevel, 0u);
    Frames(86);
    EXPECT_EQ(screen->fade.fadeLevel, 255u);
    EXPECT_EQ(IdleNotices(), 2);
}

TEST_F(EqualizerAnalyser, DisplaysIdleVanishesTheLineWithoutANotice) {
    // A second after the last block the line has just begun to fade when another display
    // reports idle: it vanishes at once, and reaching the cap later posts nothing.
    engine.processed = true;
    Frame();
    Frames(1000 / 20 + 2);
    ASSERT_GT(screen->fade.fadeLevel, 0u);
    ASSERT_LT(screen->fade.fadeLevel, 20u);
    screen->OnDisplaysIdle();
    EXPECT_EQ(screen->fade.fadeLevel, 255u);
    Feed({{93, 1.0f}});
    engine.processed = false;
    EXPECT_EQ(DrawAlone().At(13 + 197, 11 + 35), 0x102030u);
    Frames(100);
    EXPECT_EQ(IdleNotices(), 0);
    // The cap follows the screen's own transparency.
    screen->SetTransparency(55);
    screen->OnDisplaysIdle();
    EXPECT_EQ(screen->fade.fadeLevel, 200u);
}

TEST_F(EqualizerAnalyser, TheTickCountsWrapStartsNoFade) {
    TheSurfaceFake().tick = 0xFFFFFE00u;
    host->lastFrameTick = 0;
    engine.processed = true;
    Frame();
    ASSERT_EQ(screen->fade.lastActivity, 0xFFFFFE14u);
    // 40 frames (800 ms) later the counter has wrapped; the line stays.
    Frames(40);
    EXPECT_LT(TheSurfaceFake().tick, 0x1000u);
    EXPECT_EQ(screen->fade.fadeLevel, 0u);
    Frames(10);  // a whole second after the block: the fade begins
    EXPECT_EQ(screen->fade.fadeLevel, 3u);
    EXPECT_EQ(IdleNotices(), 0);
}

TEST_F(EqualizerAnalyser, PointsFollowTheLevelsInDecibels) {
    // A full-scale 1 kHz bin draws the exact colour at the top of its column (x 197); a
    // magnitude of 2 clips to the same row; -40 dB lies 80 rows lower.
    const struct {
        float magnitude;
        int32_t y;
    } cases[] = {{1.0f, 35}, {2.0f, 35}, {std::numeric_limits<float>::infinity(), 35}, {0.01f, 115},
                 {1e-3f, 155}, {1e-5f, 235}};
    for (const auto& c : cases) {
        Feed({{93, c.magnitude}});
        const Canvas canvas = DrawAlone();
        EXPECT_EQ(canvas.At(13 + 197, 11 + c.y), ANALYSER_COLOUR) << c.magnitude;
        EXPECT_EQ(canvas.At(13 + 197, 11 + c.y - 1), 0x102030u) << c.magnitude;
    }
    // Through the whole frame, with nothing over the column's top.
    Feed({{93, 1.0f}});
    Frame();
    EXPECT_EQ(ScreenPixel(197, 35), ANALYSER_COLOUR);
    // A fading line blends by the rule of the toolkit.
    screen->fade.fadeLevel = 100;
    Feed({{93, 1.0f}});
    engine.processed = false;
    screen->fade.lastActivity = TheSurfaceFake().tick;
    const Canvas faded = DrawAlone();
    EXPECT_EQ(faded.At(13 + 197, 11 + 35), BlendRgb(0x102030, ANALYSER_COLOUR, 50));
}

TEST_F(EqualizerAnalyser, SilentStretchesDrawNothingAndTheLineRisesWhereSoundStarts) {
    const Canvas untouched;
    Feed({});
    EXPECT_EQ(DrawAlone().pixels, untouched.pixels);

    // One bin at -40 dB: only the two segments into and out of its column, between the
    // columns either side of it, are drawn.
    Feed({{93, 0.01f}});
    const Canvas one = DrawAlone();
    for (int32_t y = 0; y < Canvas::H; ++y) {
        for (int32_t x = 0; x < Canvas::W; ++x) {
            if (one.At(x, y) != untouched.At(x, y)) {
                EXPECT_GE(x, 13 + 3 + 193) << x << "," << y;
                EXPECT_LE(x, 13 + 3 + 195) << x << "," << y;
                EXPECT_GE(y, 11 + 115) << x << "," << y;
                EXPECT_LE(y, 11 + 240) << x << "," << y;
            }
        }
    }
    // Without a new frame the last one stays.
    engine.processed = true;
    EXPECT_EQ(DrawAlone().pixels, one.pixels);

    // The first visited column's level runs flat from the graph's left edge: bin 2 is in
    // column 4 (x 7), so x 4 ... 7 carry its row; column 3 (x 6) belongs to no bin.
    Feed({{2, 1.0f}});
    const Canvas left = DrawAlone();
    for (int32_t x = 4; x <= 7; ++x) {
        EXPECT_EQ(left.At(13 + x, 11 + 35), ANALYSER_COLOUR) << x;
    }
    EXPECT_EQ(left.At(13 + 3, 11 + 35), 0x102030u);  // the start point is never plotted
}

TEST_F(EqualizerAnalyser, TheLineEndsAtTheFirstEmptyColumnAboveTheBridgedPart) {
    // At 22.05 kHz every bin at full scale: the line runs along the top to column 313 and
    // no further.
    screen->SetSampleRate(22050);
    std::vector<std::pair<int, float>> all;
    for (int k = 0; k < int(SPECTRUM_BINS); ++k) {
        all.push_back({k, 1.0f});
    }
    Feed(all);
    const Canvas canvas = DrawAlone();
    EXPECT_EQ(canvas.At(13 + 3 + 313, 11 + 35), ANALYSER_COLOUR);
    for (int32_t x = 13 + 3 + 314; x < Canvas::W; ++x) {
        for (int32_t y = 0; y < Canvas::H; ++y) {
            ASSERT_EQ(canvas.At(x, y), 0x102030u) << x << "," << y;
        }
    }
    // Every column up to it carries the top row: the empty ones below column 136 are
    // bridged.
    for (int32_t x = 4; x <= 3 + 313; ++x) {
        EXPECT_EQ(canvas.At(13 + x, 11 + 35), ANALYSER_COLOUR) << x;
    }
}

TEST_F(EqualizerAnalyser, ValuesThatAreNotNumbersDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Canvas untouched;
    Feed({{93, nan}});
    EXPECT_EQ(DrawAlone().pixels, untouched.pixels);
    std::vector<std::pair<int, float>> all;
    for (int k = 0; k < int(SPECTRUM_BINS); ++k) {
        all.push_back({k, k % 2 ? nan : -1.0f});
    }
    Feed(all);
    EXPECT_EQ(DrawAlone().pixels, untouched.pixels);
    // A NaN beside a loud bin of the same column does not hide it.
    Feed({{92, nan}, {93, 1.0f}});
    EXPECT_EQ(DrawAlone().At(13 + 197, 11 + 35), ANALYSER_COLOUR);
}

TEST_F(EqualizerAnalyser, ASurfaceSmallerThanTheScreenClipsTheLine) {
    // The walk writes only 0 < x < width, 0 < y < height of the surface it is given.
    Canvas canvas;
    std::vector<std::pair<int, float>> all;
    for (int k = 0; k < int(SPECTRUM_BINS); ++k) {
        all.push_back({k, 1.0f});
    }
    Feed(all);
    TheSurfaceFake().tick += 20;
    screen->DrawAnalyser(reinterpret_cast<pixel**>(&canvas.bits), &canvas.format, Canvas::W, 100, 60);
    for (int32_t y = 0; y < Canvas::H; ++y) {
        for (int32_t x = 0; x < Canvas::W; ++x) {
            if (canvas.At(x, y) != 0x102030u) {
                EXPECT_LT(x, 100);
                EXPECT_LT(y, 60);
            }
        }
    }
    EXPECT_EQ(canvas.At(99, 11 + 35), ANALYSER_COLOUR);
}

}  // namespace
