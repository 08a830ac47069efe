// The status overlay over the whole canvas: the frame counter. For now an overlay of
// the right size that draws nothing.
#pragma once

#include "engine/engine_interface.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

class StatusOverlay : public Widget {
public:
    StatusOverlay(WidgetHost* host, EngineInterface* engine);

    EngineInterface* engine;
};
