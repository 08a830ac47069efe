#include "editor/room/room_screen.h"

RoomScreen::RoomScreen(WidgetHost* host, EngineInterface* engine) : Widget(host, 0), engine(engine) {}

void RoomScreen::Refresh(const ParamSet&) {}

void RoomScreen::OnDisplaysIdle() {}

void RoomScreen::RememberFocus() { savedFocus = host->focused; }
