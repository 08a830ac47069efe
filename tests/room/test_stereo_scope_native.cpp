// The vectorscope on the room screen: where the ring's points land, which pixels the
// diamond sets, the stereo check boxes and the idle fade.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <thread>
#include <utility>

#include "editor/room/room_screen.h"
#include "engine/editor_messages.h"
#include "tests/support/test_engine.h"
#include "tests/support/screen_fixture.h"

namespace {

// The engine with its scope tap opened up, so tests can make ring points with the
// engine's own mapping.
class ScopeTapEngine : public TestEngine {
public:
    using Engine::FeedScope;
    std::vector<int32_t> Ring() {
        int32_t* ring = nullptr;
        int32_t* image = nullptr;
        GetScope(&ring, &image);
        return std::vector<int32_t>(ring, ring + SCOPE_RING_LENGTH);
    }
};

// The ring after feeding 500 frames of the given channels to the engine's tap.
std::vector<int32_t> RingOf(const std::vector<float>& left, const std::vector<float>& right) {
    ScopeTapEngine tap;
    tap.FeedScope(uint32_t(left.size()), left.data(), right.data(), ParamSet{});
    return tap.Ring();
}

typedef std::set<std::pair<int32_t, int32_t>> PixelSet;

class StereoScopeTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        screen = new RoomScreen(host.get(), &engine);
        host->AddWidget(screen);
        screen->SetRect(13, 11, 373, 294);
        screen->visible = 1;
        screen->OnShow();
        host->ShowRoot();
        scope = screen->scope;
        engine.ClearCalls();
    }
    // What the window shows at canvas (x, y) after the last frame.
    static uint32_t Shown(int32_t x, int32_t y) {
        const NativeBitmap& s = TheSurfaceFake().screen;
        return s.pixels[size_t(y) * s.width + x];
    }
    std::vector<uint32_t> Canvas() {
        std::vector<uint32_t> all;
        for (int32_t y = 0; y < CANVAS_HEIGHT; ++y) {
            for (int32_t x = 0; x < CANVAS_WIDTH; ++x) {
                all.push_back(Shown(x, y));
            }
        }
        return all;
    }
    // A frame with the dots fully visible (audio flowing) and one with them fully faded;
    // the pixels that differ, in the scope's own coordinates.
    PixelSet DotPixels() {
        engine.processed = true;
        engine.processedSticks = true;
        Frames(6);  // 50 a frame back to no fade
        const std::vector<uint32_t> shown = Canvas();
        engine.processedSticks = false;
        engine.processed = false;
        screen->OnDisplaysIdle();
        TheSurfaceFake().tick += 5000;
        Frame();
        const std::vector<uint32_t> faded = Canvas();
        PixelSet changed;
        for (int32_t i = 0; i < int32_t(shown.size()); ++i) {
            if (shown[i] != faded[i]) {
                changed.insert({i % CANVAS_WIDTH - scope->absoluteX, i / CANVAS_WIDTH - scope->absoluteY});
            }
        }
        return changed;
    }
    void UseRing(const std::vector<int32_t>& ring) { engine.scopeRing = ring; }

    RoomScreen* screen = nullptr;
    StereoScope* scope = nullptr;
};

TEST_F(StereoScopeTest, AnUntouchedRingIsOneDotBesideTheAxesCrossing) {
    // Every entry 75, as before any audio: 500 dots on one pixel at (8 + 75, 12 + 75).
    ASSERT_EQ(engine.scopeRing, std::vector<int32_t>(SCOPE_RING_LENGTH, 75));
    EXPECT_EQ(DotPixels(), (PixelSet{{83, 87}}));
}

TEST_F(StereoScopeTest, TheAxesAreTwoDiagonalsThatDoNotFade) {
    // From (45, 125) to (120, 50) and from (121, 125) to (46, 50), each without its start
    // point, under the display's tint.
    PixelSet expected;
    for (int32_t k = 1; k <= 75; ++k) {
        expected.insert({45 + k, 125 - k});
        expected.insert({121 - k, 125 - k});
    }
    const uint32_t axis = BlendRgb(AXIS_LINE_COLOUR, SCOPE_DOT_COLOUR, 220);
    auto axisPixels = [&] {
        PixelSet found;
        for (int32_t y = 13; y < 160; ++y) {
            for (int32_t x = 9; x < 158; ++x) {
                if (Shown(scope->absoluteX + x, scope->absoluteY + y) == axis) {
                    found.insert({x, y});
                }
            }
        }
        return found;
    };
    UseRing(std::vector<int32_t>(SCOPE_RING_LENGTH, 2));  // the dots out of the way
    engine.processed = true;
    engine.processedSticks = true;
    Frames(6);
    EXPECT_EQ(axisPixels(), expected);
    engine.processedSticks = false;
    engine.processed = false;
    screen->OnDisplaysIdle();
    Frame();
    EXPECT_EQ(axisPixels(), expected);
}

TEST_F(StereoScopeTest, SilencePlotsOnePixelBelowTheAxesCrossing) {
    // Kept as the display was drawn: the engine maps silence to (75, 76), the axes cross
    // at (83, 87), so silence sits at (83, 88), one pixel below the crossing.
    const std::vector<float> silence(SCOPE_POINTS_DRAWN, 0.0f);
    UseRing(RingOf(silence, silence));
    EXPECT_EQ(DotPixels(), (PixelSet{{83, 88}}));
    const uint32_t axis = BlendRgb(AXIS_LINE_COLOUR, SCOPE_DOT_COLOUR, 220);  // under the tint
    EXPECT_EQ(Shown(scope->absoluteX + 83, scope->absoluteY + 87), axis);
}

TEST_F(StereoScopeTest, EveryPairOfTheRingIsDrawnWhereverTheAudioThreadWrites) {
    // 500 pairs on 500 different pixels inside the display, the first and the last included.
    std::vector<int32_t> ring(SCOPE_RING_LENGTH);
    PixelSet expected;
    for (int32_t k = 0; k < int32_t(SCOPE_POINTS_DRAWN); ++k) {
        ring[2 * k] = 1 + k % 149;
        ring[2 * k + 1] = 5 + 10 * (k / 149);
        expected.insert({SCOPE_ORIGIN_X + ring[2 * k], SCOPE_ORIGIN_Y + ring[2 * k + 1]});
    }
    UseRing(ring);
    EXPECT_EQ(DotPixels(), expected);
}

TEST_F(StereoScopeTest, EngineMappedPairsPlotOnTheirDiagonalsAndMonoOnTheVertical) {
    // 500 frames sweeping -1..1 on the channels each case drives.
    std::vector<float> ramp(SCOPE_POINTS_DRAWN), silence(SCOPE_POINTS_DRAWN, 0.0f);
    for (uint32_t i = 0; i < SCOPE_POINTS_DRAWN; ++i) {
        ramp[i] = -1.0f + 2.0f * float(i) / float(SCOPE_POINTS_DRAWN - 1);
    }
    struct Case {
        const char* name;
        std::vector<float> left, right;
        // The line every dot must lie on, in scope point coordinates (px, py) = (x - 8, y - 12);
        // samples within half a step of zero all map to silence at (75, 76), one pixel below
        // the centre.
        bool (*onLine)(int32_t px, int32_t py);
    } cases[] = {
        // Left alone: from the upper left to the lower right.
        {"left only", ramp, silence, [](int32_t px, int32_t py) { return px == py; }},
        // Right alone: from the lower left to the upper right.
        {"right only", silence, ramp, [](int32_t px, int32_t py) { return px + py == 151; }},
        // Mono: the vertical through the centre.
        {"mono", ramp, ramp, [](int32_t px, int32_t) { return px == 75; }},
    };
    for (const Case& c : cases) {
        UseRing(RingOf(c.left, c.right));
        const PixelSet dots = DotPixels();
        EXPECT_GT(dots.size(), 70u) << c.name;  // 500 points on a line about 76 pixels long
        int32_t top = 1000, bottom = -1;
        for (const auto& p : dots) {
            const int32_t px = p.first - SCOPE_ORIGIN_X, py = p.second - SCOPE_ORIGIN_Y;
            EXPECT_TRUE(c.onLine(px, py) || (px == 75 && py == 76))
                << c.name << " at " << p.first << ", " << p.second;
            top = std::min(top, p.second);
            bottom = std::max(bottom, p.second);
        }
        // Full scale reaches (nearly) the display's top and bottom.
        EXPECT_LE(top, SCOPE_ORIGIN_Y + 40) << c.name;
        EXPECT_GE(bottom, SCOPE_ORIGIN_Y + 110) << c.name;
    }
}

TEST_F(StereoScopeTest, ClippedAndHugeSamplesStillPlotInsideTheDisplay) {
    // The dots are not clipped while drawing: they stay inside the 151 x 151 display only
    // because the engine holds every ring value within 0..150.
    const float inf = std::numeric_limits<float>::infinity();
    const float extremes[] = {-inf, -1e30f, -2.0f, -1.0f, 1.0f, 2.0f, 1e30f, inf};
    std::vector<float> left, right;
    for (float l : extremes) {
        for (float r : extremes) {
            left.push_back(l);
            right.push_back(r);
        }
    }
    left.resize(SCOPE_POINTS_DRAWN, 0.0f);
    right.resize(SCOPE_POINTS_DRAWN, 0.0f);
    const std::vector<int32_t> ring = RingOf(left, right);
    for (int32_t v : ring) {
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 150);
    }
    UseRing(ring);
    const PixelSet dots = DotPixels();
    EXPECT_FALSE(dots.empty());
    for (const auto& p : dots) {
        EXPECT_GE(p.first, SCOPE_ORIGIN_X);
        EXPECT_LE(p.first, SCOPE_ORIGIN_X + 150);
        EXPECT_GE(p.second, SCOPE_ORIGIN_Y);
        EXPECT_LE(p.second, SCOPE_ORIGIN_Y + 150);
    }
}

TEST_F(StereoScopeTest, A24BitSurfaceShowsWhatA32BitOneShows) {
    std::vector<int32_t> ring(SCOPE_RING_LENGTH);
    for (int32_t k = 0; k < int32_t(SCOPE_POINTS_DRAWN); ++k) {
        ring[2 * k] = (7 * k) % 151;
        ring[2 * k + 1] = (11 * k) % 151;
    }
    UseRing(ring);
    engine.processed = true;
    engine.processedSticks = true;
    StereoScope alone(host.get(), &engine);
    alone.SetRect(0, 0, 170, 268);
    const int32_t w = 170, h = 268;
    std::vector<uint32_t> wide(size_t(w) * h, 0x101010);
    std::vector<uint8_t> packed(size_t(w) * 3 * h, 0x10);
    pixel* bits32 = wide.data();
    pixel* bits24 = packed.data();
    PixelFormat format32 = {};
    format32.bitsPerPixel = 32;
    PixelFormat format24 = {};
    format24.bitsPerPixel = 24;
    alone.Draw(&bits32, &format32, w, w, h);
    alone.Draw(&bits24, &format24, w * 3, w, h);
    int differing = 0;
    for (int32_t i = 0; i < w * h; ++i) {
        differing += LoadPixel24(&packed[size_t(i) * 3]) != wide[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(wide[size_t(12 + ring[3]) * w + 8 + ring[2]], SCOPE_DOT_COLOUR);  // a dot, under the tint
}

TEST(StereoScopeDiamond, SetsExactlyThePixelsAtDistance75FromTheCentre) {
    const uint32_t background = 0x123456;
    std::vector<uint32_t> image(size_t(SCOPE_SIZE) * SCOPE_SIZE, background);
    StereoScope::DrawDiamond(image.data());
    int set = 0;
    for (int32_t r = 0; r < int32_t(SCOPE_SIZE); ++r) {
        for (int32_t c = 0; c < int32_t(SCOPE_SIZE); ++c) {
            const bool onDiamond = std::abs(c - 75) + std::abs(r - 75) == 75;
            EXPECT_EQ(image[size_t(r) * SCOPE_SIZE + c], onDiamond ? 0x646464u : background) << c << ", " << r;
            set += onDiamond ? 1 : 0;
        }
    }
    EXPECT_EQ(set, 300);
}

TEST_F(StereoScopeTest, EachBoxWritesItsStereoSwitchWithNotify) {
    for (uint32_t i = 0; i < SCOPE_CHECKBOX_COUNT; ++i) {
        CheckBoxWidget* box = scope->checkBoxes[i];
        for (bool on : {true, false}) {
            engine.ClearCalls();
            Click(box->absoluteX + 1, box->absoluteY + 1);
            ASSERT_EQ(engine.Writes().size(), 1u) << box->caption->GetText();
            EXPECT_EQ(engine.Writes()[0], (EngineCall{"SetSwitch", int32_t(8 + i), on ? 1.0f : 0.0f, true}))
                << Describe(engine.Writes());
            EXPECT_EQ(box->checked, on ? 1 : 0);
        }
    }
    EXPECT_EQ(scope->checkBoxes[0]->caption->GetText(), "Mono");
    EXPECT_EQ(scope->checkBoxes[1]->caption->GetText(), "Switch L/R");
    EXPECT_EQ(scope->checkBoxes[2]->caption->GetText(), "Invert L");
    EXPECT_EQ(scope->checkBoxes[3]->caption->GetText(), "Invert R");
    engine.ClearCalls();
    scope->OnCheckBoxToggled(1004, true);
    scope->OnCheckBoxToggled(999, true);
    EXPECT_TRUE(engine.Writes().empty());
}

TEST_F(StereoScopeTest, QuietAudioFadesTheDotsToTheCapWithOneIdleNotice) {
    engine.processed = true;
    Frame();
    EXPECT_EQ(scope->fade.fadeLevel, 0u);
    // Quiet from now on: a second without blocks, then 3 a frame up to 255.
    int frames = 0;
    while (scope->fade.fadeLevel < 255 && frames < 500) {
        Frame();
        ++frames;
        EXPECT_EQ(window.Count(WM_EDITOR_DISPLAYS_IDLE), scope->fade.fadeLevel == 255 ? 1 : 0) << frames;
    }
    EXPECT_EQ(frames, 1000 / 20 - 1 + 85);  // 49 frames within the second, then 85 steps of 3
    Frames(20);
    EXPECT_EQ(window.Count(WM_EDITOR_DISPLAYS_IDLE), 1);
    for (const RecordedMessage& m : window.messages) {
        EXPECT_FALSE(m.sent);
        EXPECT_EQ(m.wParam, 0u);
        EXPECT_EQ(m.lParam, 0);
    }
    // Audio again: 50 a frame back in.
    engine.processed = true;
    Frame();
    EXPECT_EQ(scope->fade.fadeLevel, 205u);
    // Faded from outside (the dialog's "all displays idle"): nothing is posted.
    window.messages.clear();
    screen->OnDisplaysIdle();
    EXPECT_EQ(scope->fade.fadeLevel, 255u);
    Frames(5);
    EXPECT_EQ(window.Count(WM_EDITOR_DISPLAYS_IDLE), 0);
}

TEST_F(StereoScopeTest, EveryFramePollsTheEngineOnceAndReadsTheRing) {
    Frame();
    EXPECT_EQ(engine.CallsOf("TakeProcessedFlag").size(), 1u);
    EXPECT_EQ(engine.CallsOf("GetScope").size(), 1u);
    EXPECT_TRUE(engine.Writes().empty()) << Describe(engine.Writes());
}

}  // namespace

namespace {

// The real engine behind the screen: one thread runs blocks as the host's audio thread
// does while the scope draws frames and reads the ring in place.
class StereoScopeConcurrency : public ScreenFixture {};

TEST_F(StereoScopeConcurrency, DrawsWhileTheAudioThreadWritesTheRing) {
    TestEngine live;
    live.SetStereoFormat(44100);
    ASSERT_EQ(live.PrepareStreaming(), 0);
    auto* screen = new RoomScreen(host.get(), &live);
    host->AddWidget(screen);
    screen->SetRect(13, 11, 373, 294);
    screen->visible = 1;
    host->ShowRoot();

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> il(256), ir(256), ol(256), orr(256);
        uint32_t frame = 0;
        while (!stop.load()) {
            for (uint32_t i = 0; i < 256; ++i, ++frame) {
                il[i] = 0.6f * std::sin(0.05f * float(frame));
                ir[i] = 0.3f * std::cos(0.05f * float(frame));
            }
            live.Process(256, il.data(), ir.data(), ol.data(), orr.data());
            blocks.fetch_add(1);
        }
    });
    int frames = 0;
    while (frames < 100 || blocks.load() < 100) {
        Frame();
        ++frames;
        std::this_thread::yield();
    }
    stop = true;
    audio.join();
    // The last frame drew the live ring: an ellipse, not the single untouched dot.
    int32_t* ring = nullptr;
    int32_t* image = nullptr;
    live.GetScope(&ring, &image);
    std::set<std::pair<int32_t, int32_t>> points;
    for (uint32_t k = 0; k < SCOPE_POINTS_DRAWN; ++k) {
        points.insert({ring[2 * k], ring[2 * k + 1]});
    }
    EXPECT_GT(points.size(), 20u);
    host->root->DeleteChild(screen);
}

}  // namespace
