// The status overlay: its frame counter at several frame rates and across the tick
// count's wrap, its hidden labels, and a canvas it leaves untouched.
#include <gtest/gtest.h>

#include "editor/overlays/status_overlay.h"
#include "tests/support/screen_fixture.h"

namespace {

class StatusOverlayTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        overlay = new StatusOverlay(host.get(), &engine);
        host->AddWidget(overlay);
        overlay->SetRect(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT);
        overlay->visible = 1;
        overlay->OnShow();
        host->ShowRoot();
    }
    StatusOverlay* overlay = nullptr;
};

TEST_F(StatusOverlayTest, CountsTheFramesOfEachSecondWhiteFromThirtyRedBelow) {
    const struct {
        uint32_t period;  // ms between frames
        const char* text;
        uint32_t colour;
    } cases[] = {
        {20, "FPS: 50", 0xFFFFFF},
        {34, "FPS: 30", 0xFFFFFF},  // the 30th frame lands at 986 ms
        {35, "FPS: 29", 0xFF0000},  // the 29th at 980 ms, the next at 1015
        {50, "FPS: 20", 0xFF0000},
    };
    for (const auto& c : cases) {
        // A fresh overlay: its first frame finds the clock's start long past and begins a
        // second there.
        host->root->DeleteChild(overlay);
        overlay = new StatusOverlay(host.get(), &engine);
        host->AddWidget(overlay);
        overlay->visible = 1;
        host->framePeriod = c.period;
        Frame();
        const uint32_t start = TheSurfaceFake().tick;
        while (TheSurfaceFake().tick - start < 1000) {
            EXPECT_NE(overlay->fpsLabel->GetText(), c.text);
            Frame();
        }
        EXPECT_EQ(overlay->fpsLabel->GetText(), c.text) << c.period;
        EXPECT_EQ(overlay->fpsLabel->colour, c.colour) << c.period;
        // The next second counts afresh.
        const uint32_t next = TheSurfaceFake().tick;
        while (TheSurfaceFake().tick - next < 1000) {
            Frame();
        }
        EXPECT_EQ(overlay->fpsLabel->GetText(), c.text) << c.period;
    }
}

TEST_F(StatusOverlayTest, TheTickCountsWrapStartsANewSecond) {
    TheSurfaceFake().tick = 0xFFFFFFFFu - 519;  // the first frame comes 500 ms before the wrap
    Frame();
    EXPECT_EQ(overlay->fpsLabel->GetText(), "FPS: 0");
    // 25 frames before the wrap and 49 after it: the second that began at the wrap is
    // not over yet.
    Frames(25 + 49);
    EXPECT_EQ(TheSurfaceFake().tick, 980u);
    EXPECT_EQ(overlay->fpsLabel->GetText(), "FPS: 0");
    // At 1000 ms after the wrap it shows every frame since the last count.
    Frame();
    EXPECT_EQ(overlay->fpsLabel->GetText(), "FPS: 75");
    EXPECT_EQ(overlay->fpsLabel->colour, 0xFFFFFFu);
}

TEST_F(StatusOverlayTest, ItsLabelsStayHiddenAndTheCanvasUntouched) {
    EXPECT_EQ(overlay->noticeLabel->GetText(), "CONFIDENTIAL ");
    EXPECT_EQ(overlay->buildLabel->GetText(), "Pre-release version  Build 233");
    EXPECT_EQ(overlay->fpsLabel->GetText(), "FPS:");
    EXPECT_EQ(overlay->fpsLabel->x, 212);
    EXPECT_EQ(overlay->fpsLabel->y, 270);
    EXPECT_EQ(overlay->noticeLabel->x, 13);
    EXPECT_EQ(overlay->noticeLabel->y, 282);
    EXPECT_EQ(overlay->noticeLabel->colour, 0xFF0000u);
    // The build line follows the notice on its line: 13 characters of 6 pixels plus a
    // spacing of 2 each.
    EXPECT_EQ(overlay->buildLabel->x, 13 + 13 * (6 + 2));
    EXPECT_EQ(overlay->buildLabel->y, 282);
    EXPECT_EQ(overlay->buildLabel->colour, 0xFFFFFFu);

    Frames(60);
    for (Widget* child : overlay->children) {
        EXPECT_EQ(child->visible, 0);
    }
    const NativeBitmap& shown = TheSurfaceFake().screen;
    for (int32_t y = 0; y < CANVAS_HEIGHT; ++y) {
        for (int32_t x = 0; x < CANVAS_WIDTH; ++x) {
            ASSERT_EQ(shown.pixels[size_t(y) * shown.width + x], 0u) << x << ", " << y;
        }
    }
}

}  // namespace
