/*
 * Builds three hidden labels and measures the frame rate inside Draw, with no timer of its own.
 * Draw compares the tick count with the start of the current interval, writes and clears the count
 * once 1000 ticks have passed, then counts itself and continues with Widget::Draw.
 */
#include "editor/overlays/status_overlay.h"

#include <cstdio>
#include <string>

#include "platform/editor_calls.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t RED = 0xFF0000;

// A label with the host's font and spacing 2, added but left invisible.
LabelWidget* AddHiddenLabel(Widget* parent, int32_t x, int32_t y, const std::string& text, uint32_t colour) {
    auto* label = new LabelWidget(parent->host, 0, 0);
    label->SetFont(parent->host->defaultFont);
    label->colour = colour;
    label->OnColourChanged();
    label->SetCharSpacing(2);
    label->SetText(text);
    parent->AddChild(label);
    label->SetRect(x, y, label->width, label->height);
    return label;
}

std::string Decimal(uint32_t n) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", int(n));
    return text;
}

}  // namespace

StatusOverlay::StatusOverlay(WidgetHost* host, EngineInterface* engine) : Widget(host, 0), engine(engine) {
    fpsLabel = AddHiddenLabel(this, 212, 270, "FPS:", WHITE);
    noticeLabel = AddHiddenLabel(this, 13, 282, "CONFIDENTIAL ", RED);
    // Starts where the notice ends, so noticeLabel must already have its text and rectangle.
    buildLabel = AddHiddenLabel(this, noticeLabel->x + noticeLabel->width, noticeLabel->y,
                                "Pre-release version  Build " + Decimal(STATUS_BUILD_NUMBER), WHITE);
}

void StatusOverlay::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                         int32_t clipBottom) {
    const uint32_t now = EditorTickCount();
    if (now < lastFpsTick) {  // the tick count wrapped: a new second starts here
        lastFpsTick = now;
    }
    // lastFpsTick starts at 0, so a first Draw at tick 5000 writes "FPS: 0" in red.
    if (now - lastFpsTick >= 1000) {
        fpsLabel->SetText("FPS: " + Decimal(frameCount));
        fpsLabel->colour = frameCount >= STATUS_SMOOTH_FPS ? WHITE : RED;
        fpsLabel->OnColourChanged();
        frameCount = 0;
        lastFpsTick = EditorTickCount();
    }
    // Counted after the test, so the frame that closes one interval is the first of the next.
    ++frameCount;
    Widget::Draw(bits, format, stride, clipRight, clipBottom);
}
