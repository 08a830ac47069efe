// The welcome screen shown at start while the settings block asks for it: a picture,
// nine lines that type themselves out one after another, three bullets that close in
// on their lines, QuickStart and Help (help topics) and Continue, which hands over to
// the dialog. Its check box writes "show this screen in the future" into the block at
// once.
#pragma once

#include "settings/settings_store.h"
#include "ui/box_widget.h"
#include "ui/button_widget.h"
#include "ui/check_box_widget.h"
#include "ui/image_widget.h"
#include "ui/label_widget.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

typedef void (*ContinueCallback)(void* context);

constexpr uint32_t WELCOME_QUICKSTART = 900;
constexpr uint32_t WELCOME_HELP = 901;
constexpr uint32_t WELCOME_CONTINUE = 902;
constexpr uint32_t WELCOME_SHOW_AGAIN = 1000;
constexpr uint32_t WELCOME_LINE_COUNT = 9;

class WelcomeScreen : public Widget {
public:
    WelcomeScreen(WidgetHost* host, SettingsStore* store, ContinueCallback continueCallback, void* continueContext);
    ~WelcomeScreen() override;

    void OnShow() override;
    void OnHide() override;
    void OnGotFocus() override;

    void OnButtonPressed(uint32_t id);
    void OnShowAgain(uint32_t id, bool checked);
    void RememberFocus();

    static void OnButton(void* context, uint32_t id);
    static void OnShowAgainChanged(void* context, uint32_t id, bool checked);

    Widget* savedFocus = nullptr;
    SettingsStore* store;
    LabelWidget* lines[WELCOME_LINE_COUNT] = {};
    CheckBoxWidget* showAgainBox = nullptr;
    ButtonWidget* buttons[3] = {};  // QuickStart, Help, Continue
    BoxWidget* bullets[3] = {};
    ImageWidget* picture = nullptr;
    HBITMAP pictureBitmap = nullptr;
    ContinueCallback continueCallback;
    void* continueContext;
};
