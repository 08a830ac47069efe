#include "editor/overlays/status_overlay.h"

StatusOverlay::StatusOverlay(WidgetHost* host, EngineInterface* engine) : Widget(host, 0), engine(engine) {}
