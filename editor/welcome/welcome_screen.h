// The welcome screen shown at first start. For now a screen of the right size that
// draws nothing.
#pragma once

#include "settings/settings_store.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

typedef void (*ContinueCallback)(void* context);

class WelcomeScreen : public Widget {
public:
    WelcomeScreen(WidgetHost* host, SettingsStore* store, ContinueCallback continueCallback, void* continueContext);

    SettingsStore* store;
    ContinueCallback continueCallback;
    void* continueContext;
};
