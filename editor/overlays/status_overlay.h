// The status overlay, the first widget on the canvas: it counts the frames the canvas
// draws and once a second writes the rate into a label. None of its labels is ever
// shown, so it leaves the canvas untouched.
#pragma once

#include <cstdint>

#include "engine/engine_interface.h"
#include "ui/label_widget.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

constexpr uint32_t STATUS_BUILD_NUMBER = 233;
// At this rate or above the counter is white, below it red.
constexpr uint32_t STATUS_SMOOTH_FPS = 30;

class StatusOverlay : public Widget {
public:
    StatusOverlay(WidgetHost* host, EngineInterface* engine);

    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;

    EngineInterface* engine;  // kept, not used
    LabelWidget* fpsLabel;
    LabelWidget* noticeLabel;
    LabelWidget* buildLabel;
    uint32_t lastFpsTick = 0;
    uint32_t frameCount = 0;
};
