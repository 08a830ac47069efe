#include "editor/welcome/welcome_screen.h"

WelcomeScreen::WelcomeScreen(WidgetHost* host, SettingsStore* store, ContinueCallback continueCallback,
                             void* continueContext)
    : Widget(host, 0), store(store), continueCallback(continueCallback), continueContext(continueContext) {}
