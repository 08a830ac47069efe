/*
 * Lays out the welcome page and queues its entrance animation. The constructor puts the widgets
 * where they finally belong; each OnShow then sets the lines, bullets and buttons back to their
 * starting state and queues records that wait on one another, so the page plays as a chain. The
 * check box writes through to the settings store, while the buttons open help or hide the screen
 * and call the continue callback. RememberFocus and OnGotFocus carry the focused widget over an
 * interruption.
 */
#include "editor/welcome/welcome_screen.h"

#include "editor/screen_kit.h"
#include "platform/editor_calls.h"
#include "resources/resource_ids.h"
#include "ui/animator.h"

namespace {

const LabelDesc LINE_ROWS[WELCOME_LINE_COUNT] = {
    {20, 15, "Welcome to the Korvane Mirel Demo!"},
    {35, 45, "Please take a moment to familiarize yourself"},
    {35, 65, "with the Mirel interface. Click on QuickStart for"},
    {35, 85, "an overview on how to use Mirel:"},
    {35, 121, "For general help on using Mirel including"},
    {35, 141, "tutorials and How To's, click Help:"},
    {35, 177, "If you are ready to use Mirel, click"},
    {35, 197, "Continue to proceed to the Presets"},
    {35, 217, "window:"},
};

const ControlDesc BUTTON_ROWS[3] = {
    {260, 85, 65, 20, "QuickStart", SCREEN_GREEN, WELCOME_QUICKSTART},
    {260, 141, 65, 20, "Help", SCREEN_GREEN, WELCOME_HELP},
    {260, 197, 65, 20, "Continue", SCREEN_GREEN, WELCOME_CONTINUE},
};

struct BulletRow {
    int32_t x, y;           // where it settles (5 x 5)
    uint32_t afterLine;     // the line whose typing it waits for
};
const BulletRow BULLET_ROWS[3] = {{20, 48, 0}, {20, 124, 3}, {20, 180, 5}};
// The button that fades in after each of these lines.
const uint32_t BUTTON_AFTER_LINE[3] = {2, 4, 6};

constexpr uint32_t SHOW_AGAIN_COLOUR = 0x969696;
constexpr uint32_t FIRST_LINE_STEPS = 12, LINE_STEPS = 20, BULLET_STEPS = 10, BUTTON_STEPS = 30;

}  // namespace

WelcomeScreen::WelcomeScreen(WidgetHost* host, SettingsStore* store, ContinueCallback continueCallback,
                             void* continueContext)
    : Widget(host, 0), store(store), continueCallback(continueCallback), continueContext(continueContext) {
    pictureBitmap = EditorLoadBitmap(IDB_WELCOME);
    picture = new ImageWidget(host, 0);
    picture->SetBitmap(pictureBitmap);
    // The picture's blue channel is its own transparency.
    picture->SetAlphaBitmap(pictureBitmap);
    picture->style = IMAGE_ALPHA;
    picture->SetRect(65, 30, picture->width, picture->height);
    picture->SetTransparency(100);
    ShowWidget(picture);
    AddChild(picture);

    for (int i = 0; i < 3; ++i) {
        bullets[i] = new BoxWidget(host, 0);
        bullets[i]->SetRect(BULLET_ROWS[i].x, BULLET_ROWS[i].y, 5, 5);
        bullets[i]->colour = SCREEN_GREEN;
        // The colour is written straight into the field, so the widget has to be told of the
        // change by hand.
        bullets[i]->OnColourChanged();
        AddChild(bullets[i]);
    }
    for (int i = 0; i < 3; ++i) {
        buttons[i] = AddButton(this, BUTTON_ROWS[i], &WelcomeScreen::OnButton, this);
    }

    showAgainBox = new CheckBoxWidget(host, WELCOME_SHOW_AGAIN);
    showAgainBox->SetFont(host->defaultFont, SHOW_AGAIN_COLOUR, 2);
    showAgainBox->SetRect(20, 250, 198, 8);
    showAgainBox->colour = SHOW_AGAIN_COLOUR;
    showAgainBox->OnColourChanged();
    // Set before the callback is attached below, so this first state cannot reach OnShowAgain and
    // overwrite the stored setting; OnShow puts in the real one.
    showAgainBox->SetChecked(false);
    showAgainBox->SetCaption("Show this screen in the future");
    showAgainBox->changeCallback = &WelcomeScreen::OnShowAgainChanged;
    showAgainBox->changeContext = this;
    ShowWidget(showAgainBox);
    AddChild(showAgainBox);

    for (uint32_t i = 0; i < WELCOME_LINE_COUNT; ++i) {
        lines[i] = AddLabel(this, LINE_ROWS[i], SCREEN_GREEN);
    }
}

// One handle serves as both the picture and its alpha bitmap, so it is deleted once.
WelcomeScreen::~WelcomeScreen() { EditorDeleteBitmap(pictureBitmap); }

void WelcomeScreen::OnButtonPressed(uint32_t id) {
    switch (id) {
    case WELCOME_QUICKSTART:
        OpenHelp(host, HELP_CONTEXT_QUICKSTART);
        break;
    case WELCOME_HELP:
        OpenHelp(host, HELP_CONTEXT_MAIN);
        break;
    case WELCOME_CONTINUE:
        // The screen is hidden before the callback runs, so whatever the callback brings up does
        // not share the window with it. With a null callback, Continue just hides the screen.
        HideWidget(this);
        if (continueCallback != nullptr) {
            continueCallback(continueContext);
        }
        break;
    default:
        break;
    }
}

void WelcomeScreen::OnShowAgain(uint32_t id, bool checked) {
    if (id != WELCOME_SHOW_AGAIN) {
        return;
    }
    // A copy of the whole block is changed in one field and handed back, so the other settings
    // keep their values.
    SettingsBlock block = store->settings;
    block.showWelcome = checked ? 1 : 0;
    store->SetSettings(block);
}

void WelcomeScreen::RememberFocus() { savedFocus = host->focused; }

void WelcomeScreen::OnShow() {
    // The box shows what the block holds (the screen can come back after the credits).
    showAgainBox->SetChecked(store->settings.showWelcome != 0);
    Animator* animator = host->animator;
    auto* settled = new BoxWidget(host, 0);
    settled->SetTransparency(0);
    // Null for the first line, which therefore waits for nothing.
    Widget* previous = nullptr;
    for (uint32_t i = 0; i < WELCOME_LINE_COUNT; ++i) {
        auto* typed = new LabelWidget(host, 0, 0);
        typed->SetFont(host->defaultFont);
        typed->SetText(LINE_ROWS[i].text);
        lines[i]->SetTransparency(200);
        lines[i]->SetText("");
        animator->Add(ANIM_TRANSITION | ANIM_TRANSPARENCY, lines[i], typed, previous,
                      i == 0 ? FIRST_LINE_STEPS : LINE_STEPS, true, nullptr, nullptr);
        for (int b = 0; b < 3; ++b) {
            if (BULLET_ROWS[b].afterLine == i) {
                // The animator takes each record's steps when it is added, so moving the
                // one target for the next bullet leaves this record as it is.
                settled->SetRect(BULLET_ROWS[b].x, BULLET_ROWS[b].y, 5, 5);
                // The start box is 50 x 50 with its middle on the bullet's settled corner: the
                // first bullet goes from (-5, 23) to 5 x 5 at (20, 48).
                bullets[b]->SetRect(BULLET_ROWS[b].x - 25, BULLET_ROWS[b].y - 25, 50, 50);
                animator->Add(ANIM_POSITION | ANIM_SIZE, bullets[b], settled, typed, BULLET_STEPS, true, nullptr,
                              nullptr);
            }
            if (BUTTON_AFTER_LINE[b] == i) {
                // The fade runs from 255 to the 0 that settled was given above; its rectangle
                // plays no part, as the record animates transparency alone.
                buttons[b]->SetTransparency(255);
                animator->Add(ANIM_TRANSPARENCY, buttons[b], settled, typed, BUTTON_STEPS, true, nullptr, nullptr);
            }
        }
        previous = typed;
    }
}

// Without this, a bullet left visible would stand on the page as a 50 x 50 box at the next OnShow,
// while the lines before it are still typing.
void WelcomeScreen::OnHide() {
    for (BoxWidget* bullet : bullets) {
        HideWidget(bullet);
    }
}

void WelcomeScreen::OnGotFocus() {
    host->tabOrder.clear();
    host->tabOrder.push_back(showAgainBox);
    for (ButtonWidget* button : buttons) {
        host->tabOrder.push_back(button);
    }
    // With no remembered widget the focus goes to the check box, the first entry of the Tab order.
    host->SetFocus(savedFocus != nullptr ? savedFocus : showAgainBox);
}

void WelcomeScreen::OnButton(void* context, uint32_t id) { static_cast<WelcomeScreen*>(context)->OnButtonPressed(id); }

void WelcomeScreen::OnShowAgainChanged(void* context, uint32_t id, bool checked) {
    static_cast<WelcomeScreen*>(context)->OnShowAgain(id, checked);
}
