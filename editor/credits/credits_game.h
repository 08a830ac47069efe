// The credits screen with its snake game, opened by the solved code game. For now a
// screen that draws nothing; Esc or Q quits it.
#pragma once

#include "editor/control_faces.h"
#include "settings/settings_store.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

typedef void (*CloseCallback)(void* context);

class CreditsGame : public Widget {
public:
    // upperDisplay: the input-gain display (the high score); lowerDisplay: the
    // output-gain display (the score).
    CreditsGame(WidgetHost* host, SettingsStore* store, DisplayFace* upperDisplay, DisplayFace* lowerDisplay);

    bool OnKey(HWND window, KeyEventKind kind, uint32_t modifiers, uint32_t key) override;

    CloseCallback closeCallback = nullptr;
    void* closeContext = nullptr;
    SettingsStore* store;
    DisplayFace* upperDisplay;
    DisplayFace* lowerDisplay;
};
