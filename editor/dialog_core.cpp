/*
 * Connects the canvas screens with the engine, the dialog's control faces and the settings store.
 * CreateScreens builds the screens under the host and DeleteCanvas takes them down; between the
 * two, SelectTab and the presets handlers decide what is visible and who has the focus. Engine
 * values flow out through Refresh and ShowGainValues, and control input flows in through StepGain
 * and the toggle handlers. RestoreScreens has to run before SaveState will write anything. Most
 * entry points do nothing while HasScreens is false.
 */
#include "editor/dialog_core.h"

#include <cstring>

#include "editor/credits/credits_game.h"
#include "editor/equalizer/equalizer_screen.h"
#include "editor/overlays/status_overlay.h"
#include "editor/presets/presets_panel.h"
#include "editor/room/room_screen.h"
#include "editor/screen_kit.h"
#include "editor/tube_amp/tube_amp_screen.h"
#include "editor/welcome/welcome_screen.h"
#include "platform/editor_calls.h"
#include "resources/resource_ids.h"
#include "ui/effect_widget.h"
#include "ui/image_widget.h"

namespace {

// Here colour and alpha are resource ids of two bitmaps, the picture and its alpha mask, not
// colour values.
struct CornerPlace {
    int32_t x, y;
    uint32_t colour, alpha;
};
constexpr CornerPlace CORNERS[4] = {
    {0, 0, IDB_CORNER_TOP_LEFT, IDB_CORNER_TOP_LEFT_ALPHA},
    {350, 0, IDB_CORNER_TOP_RIGHT, IDB_CORNER_TOP_RIGHT_ALPHA},
    {350, 271, IDB_CORNER_BOTTOM_RIGHT, IDB_CORNER_BOTTOM_RIGHT_ALPHA},
    {0, 271, IDB_CORNER_BOTTOM_LEFT, IDB_CORNER_BOTTOM_LEFT_ALPHA},
};

// Returns the pointer with its own type, so the caller can keep it as a member. It does not show
// the screen; that is left to the caller.
template <typename Screen>
Screen* MakeScreen(WidgetHost* host, Screen* screen, const ScreenRect& r) {
    host->AddWidget(screen);
    screen->SetRect(r.x, r.y, r.width, r.height);
    return screen;
}

}  // namespace

DialogCore::DialogCore(EngineInterface* engine) : engine(engine) {}

DialogCore::~DialogCore() {
    DeleteCanvas();
    DeleteDecorations();
}

// Needs the host. These widgets are not added to it, so DeleteDecorations has to free them. On
// failure the pieces made so far stay in the members, and backdrop is still null if it was never
// reached.
bool DialogCore::CreateDecorations() {
    for (uint32_t i = 0; i < 4; ++i) {
        cornerColours[i] = EditorLoadBitmap(CORNERS[i].colour);
        cornerAlphas[i] = EditorLoadBitmap(CORNERS[i].alpha);
        corners[i] = new ImageWidget(host, 0);
        if (!corners[i]->SetBitmap(cornerColours[i]) || !corners[i]->SetAlphaBitmap(cornerAlphas[i])) {
            return false;
        }
        // The size comes from the loaded bitmap, so this must follow SetBitmap.
        corners[i]->SetRect(CORNERS[i].x, CORNERS[i].y, corners[i]->copyWidth, corners[i]->copyHeight);
        corners[i]->style = IMAGE_ALPHA;
        ShowWidget(corners[i]);
    }
    backdrop = new EffectWidget(host, 0);
    backdrop->effectFlags = EFFECT_BAND;
    backdrop->SetRect(2, 2, 369, 290);
    backdrop->colour = 0x3C3C3C;
    backdrop->OnColourChanged();
    backdrop->SetTransparency(100);
    backdrop->paramA = 255;
    backdrop->paramB = 100;
    backdrop->sine = 0.0;
    backdrop->cosine = 1.0;
    ShowWidget(backdrop);
    return true;
}

void DialogCore::LayoutCanvas(bool haveOrigin, int32_t dialogLeft, int32_t dialogTop, int32_t screenWidth,
                              int32_t screenHeight) {
    if (host == nullptr) {
        return;
    }
    // The blit area is set even when the dialog's position is unknown or there is no backdrop;
    // only the background layer needs those.
    host->blitRect[0] = CANVAS_LEFT;
    host->blitRect[1] = CANVAS_TOP;
    host->blitRect[2] = CANVAS_RIGHT;
    host->blitRect[3] = CANVAS_BOTTOM;
    if (!haveOrigin || backdrop == nullptr) {
        return;
    }
    int32_t centre = 0;
    // The backdrop's centre depends on where the dialog stands on the screen. The layer is
    // rendered again only when BackdropParam reports a value, with the backdrop first so that the
    // corners lie on top of it.
    if (BackdropParam(dialogLeft, dialogTop, screenWidth, screenHeight, &centre)) {
        backdrop->paramC = centre;
        host->RenderCleanLayer(backdrop, true);
        for (ImageWidget* corner : corners) {
            if (corner != nullptr) {
                host->RenderCleanLayer(corner, false);
            }
        }
    }
}

// Each widget goes before the bitmaps it was given. The pointers are cleared because LayoutCanvas
// tests them to see what exists.
void DialogCore::DeleteDecorations() {
    delete backdrop;
    backdrop = nullptr;
    for (uint32_t i = 0; i < 4; ++i) {
        delete corners[i];
        corners[i] = nullptr;
        EditorDeleteBitmap(cornerColours[i]);
        EditorDeleteBitmap(cornerAlphas[i]);
        cornerColours[i] = nullptr;
        cornerAlphas[i] = nullptr;
    }
}

// The display and toggle faces must be in place before this call: CodeGame keeps the two display
// pointers as they are now and uses them without a null test.
void DialogCore::CreateScreens() {
    codeGame = new CodeGame(this, engine, displayFaces[0], displayFaces[1]);
    statusOverlay = MakeScreen(host, new StatusOverlay(host, engine), STATUS_OVERLAY_RECT);
    ShowWidget(statusOverlay);
    roomScreen = MakeScreen(host, new RoomScreen(host, engine), ROOM_SCREEN_RECT);
    equalizerScreen = MakeScreen(host, new EqualizerScreen(host, engine), EQUALIZER_SCREEN_RECT);
    tubeAmpScreen = MakeScreen(host, new TubeAmpScreen(host, engine), TUBE_AMP_SCREEN_RECT);
    welcomeScreen =
        MakeScreen(host, new WelcomeScreen(host, &store, &DialogCore::OnWelcomeContinue, this), WELCOME_SCREEN_RECT);
    presetsPanel = MakeScreen(host, new PresetsPanel(host, &store, engine, toggleFaces), PRESETS_PANEL_RECT);
}

// If the credits screen is open, deleting the host also runs its destructor, which writes to the
// gain displays and the store, so both must still exist here. The code game is no widget and is
// deleted separately.
void DialogCore::DeleteCanvas() {
    // The host owns the widget tree: every screen goes with it.
    delete host;
    host = nullptr;
    statusOverlay = nullptr;
    presetsPanel = nullptr;
    roomScreen = nullptr;
    creditsGame = nullptr;
    equalizerScreen = nullptr;
    tubeAmpScreen = nullptr;
    welcomeScreen = nullptr;
    delete codeGame;
    codeGame = nullptr;
}

Widget* DialogCore::EffectScreen(uint32_t tab) const {
    switch (tab) {
    case 0:
        return equalizerScreen;
    case 1:
        return roomScreen;
    case 2:
        return tubeAmpScreen;
    default:
        return nullptr;
    }
}

void DialogCore::ShowOrHideScreen(uint32_t tab, bool show) {
    Widget* screen = EffectScreen(tab);
    if (!HasScreens() || screen == nullptr) {
        return;
    }
    if (show) {
        ShowWidget(screen);
        return;
    }
    // While the presets panel is open the focus does not belong to the screen, so remembering it
    // then would replace the useful value. This must come before HideWidget, since it tests
    // visibility.
    if (screen->visible && !presetsPanel->visible) {
        if (tab == 0) {
            equalizerScreen->RememberFocus();
        } else if (tab == 1) {
            roomScreen->RememberFocus();
        } else {
            tubeAmpScreen->RememberFocus();
        }
    }
    HideWidget(screen);
}

void DialogCore::ShowEqualizerScreen(bool show) { ShowOrHideScreen(0, show); }
void DialogCore::ShowRoomScreen(bool show) { ShowOrHideScreen(1, show); }
void DialogCore::ShowTubeAmpScreen(bool show) { ShowOrHideScreen(2, show); }

// Makes one effect screen the visible one and brings the tab faces into line. The other screens
// are hidden before the focus moves, so that they can still remember theirs. With the presets
// panel open the focus stays where it is.
void DialogCore::SelectTab(uint32_t tab) {
    if (!HasScreens() || tab >= TAB_COUNT) {
        return;
    }
    if (welcomeScreen->visible) {
        HideWidget(welcomeScreen);
    }
    for (uint32_t t = 0; t < TAB_COUNT; ++t) {
        if (t != tab && tabFaces[t] != nullptr) {
            tabFaces[t]->SetState(0, false);
        }
    }
    if (tabFaces[tab] != nullptr) {
        tabFaces[tab]->SetState(1, false);
    }
    // The other two, in the order each tab hides them.
    static const uint32_t OTHERS[TAB_COUNT][2] = {{2, 1}, {2, 0}, {1, 0}};
    // For tab 1 this hides screen 2, then screen 0. The selected tab is not in its own row, so
    // choosing the current tab again does not hide its screen.
    for (uint32_t other : OTHERS[tab]) {
        ShowOrHideScreen(other, false);
    }
    Widget* shown = EffectScreen(tab);
    ShowWidget(shown);
    if (!presetsPanel->visible) {
        host->SetFocus(shown);
    }
}

void DialogCore::OnPresetsToggle(uint32_t state) {
    if (!HasScreens()) {
        return;
    }
    if (state == 1) {
        ShowWidget(presetsPanel);
        return;
    }
    // The focus goes to the first visible screen before the panel hides, so it is not left on a
    // widget that is going away.
    for (Widget* w : {static_cast<Widget*>(tubeAmpScreen), static_cast<Widget*>(roomScreen),
                      static_cast<Widget*>(equalizerScreen), static_cast<Widget*>(welcomeScreen)}) {
        if (w->visible) {
            host->SetFocus(w);
            break;
        }
    }
    presetsPanel->Hide();
}

// The switch is the inverse of the button: state 1 sets switch 0 to false. ShowGainValues applies
// the same inversion in the other direction.
void DialogCore::OnPowerToggle(uint32_t state) { engine->SetSwitch(0, state != 1, false); }

void DialogCore::ResetInputGain() {
    engine->SetFloat(0, 0.0f, true);
    if (displayFaces[0] != nullptr) {
        displayFaces[0]->SetText("00");
    }
}

void DialogCore::OnOutputDisplay(uint32_t code) {
    // The game owns every notification of the output display, the reset included.
    if (codeGame != nullptr) {
        codeGame->OnOutputDisplayNotify(code);
    }
}

// Index 0 is the input gain and 1 the output gain, for the engine parameter and the display alike.
// Other indexes and codes above KNOB_STEP_DOWN are ignored. The new value is computed from the
// engine's raw value, and the same result goes to both the engine and the display.
void DialogCore::StepGain(uint32_t knobIndex, uint32_t code, uint32_t now) {
    if (knobIndex > 1 || code > uint32_t(KNOB_STEP_DOWN)) {
        return;
    }
    const float v = knob.Apply(code, engine->GetFloatRaw(knobIndex), now);
    engine->SetFloat(int32_t(knobIndex), v, false);
    if (displayFaces[knobIndex] != nullptr) {
        displayFaces[knobIndex]->SetText(SpinnerGainText(v).c_str());
    }
}

void DialogCore::ShowGainValues(const ParamSet& params) {
    if (displayFaces[1] != nullptr) {
        displayFaces[1]->SetText(ShownGainText(params.values[1]).c_str());
    }
    if (displayFaces[0] != nullptr) {
        displayFaces[0]->SetText(ShownGainText(params.values[0]).c_str());
    }
    if (toggleFaces[1] != nullptr) {
        toggleFaces[1]->SetState(params.switches[0] != 0 ? 0 : 1, false);
    }
}

void DialogCore::OnWelcomeContinue(void* context) { static_cast<DialogCore*>(context)->WelcomeContinue(); }

// SelectTab runs while the panel is still hidden, so it hides the welcome screen and gives the
// equalizer the focus. The toggle face is then set to match the panel, which is shown directly
// here.
void DialogCore::WelcomeContinue() {
    if (!HasScreens()) {
        return;
    }
    SelectTab(0);
    if (toggleFaces[0] != nullptr) {
        toggleFaces[0]->SetState(1, false);
    }
    ShowWidget(presetsPanel);
}

// One set of parameters feeds all three screens and the gain displays, so they agree with each
// other. Hidden screens are updated too and are current when their tab is chosen.
void DialogCore::Refresh() {
    if (!HasScreens()) {
        return;
    }
    ParamSet params;
    engine->GetParams(&params);
    roomScreen->Refresh(params);
    equalizerScreen->Refresh(params);
    tubeAmpScreen->Refresh(params);
    ShowGainValues(params);
}

void DialogCore::OnParamsChanged() {
    if (HasScreens()) {
        presetsPanel->SelectCurrentSettings();
    }
}

void DialogCore::OnFormatChanged() {
    if (HasScreens()) {
        equalizerScreen->SetSampleRate(engine->GetSampleRate(true));
    }
}

void DialogCore::OnDisplaysIdle() {
    if (HasScreens()) {
        equalizerScreen->OnDisplaysIdle();
        roomScreen->OnDisplaysIdle();
        tubeAmpScreen->OnDisplaysIdle();
    }
}

void DialogCore::SelectPresetByName(const std::string& name) {
    if (HasScreens()) {
        presetsPanel->SelectByName(name);
    }
}

void DialogCore::UpdateMeters(int32_t frames[METER_COUNT]) {
    PeakLevels peaks = {};
    engine->TakePeaks(&peaks);
    // The order here fixes the meter numbers: 0 and 1 are input left and right, 2 and 3 output
    // left and right. The results in frames follow the same order.
    const float levels[METER_COUNT] = {peaks.inputLeft, peaks.inputRight, peaks.outputLeft, peaks.outputRight};
    meterHolds.Step(levels, frames);
}

// Does nothing until RestoreScreens has finished; otherwise an early save would replace the stored
// settings with the state of a dialog not yet restored. The tube amp page counts only while that
// screen is visible and is otherwise saved as 0.
void DialogCore::SaveState(bool minimized, int32_t frameLeft, int32_t frameTop) {
    if (!stateRestored || !HasScreens()) {
        return;
    }
    VisibleScreens screens;
    screens.tubeAmp = tubeAmpScreen->visible != 0;
    screens.equalizer = equalizerScreen->visible != 0;
    screens.room = roomScreen->visible != 0;
    screens.presets = presetsPanel->visible != 0;
    screens.tubeAmpPage = screens.tubeAmp ? tubeAmpScreen->GetPage() : 0;
    ParamSet targets;
    engine->GetTargetParams(&targets);
    store.SetSettings(SavedBlock(store.settings, minimized, frameLeft, frameTop, screens, targets));
}

void DialogCore::RestoreScreens() {
    if (!HasScreens()) {
        return;
    }
    SettingsBlock block;
    // Working on a copy keeps the screen choice and the parameters sent to the engine from the
    // same block, even if showing a screen should change the store.
    std::memcpy(&block, &store.settings, sizeof block);
    const RestoreChoice choice = ChooseRestore(block);
    Widget* focus = nullptr;
    if (choice.welcome) {
        ShowWidget(welcomeScreen);
        focus = welcomeScreen;
    } else if (choice.tab >= 0) {
        // The page is set before the tab is shown, so the screen appears on the right page.
        if (choice.tab == 2) {
            tubeAmpScreen->SetPage(choice.page);
        }
        SelectTab(uint32_t(choice.tab));
        focus = EffectScreen(uint32_t(choice.tab));
    }
    if (choice.presets) {
        ShowWidget(presetsPanel);
        if (toggleFaces[0] != nullptr) {
            toggleFaces[0]->SetState(1, false);
        }
        // The panel takes the focus from whichever screen was chosen above. If nothing was chosen,
        // the focus stays null.
        focus = presetsPanel;
    }
    host->SetFocus(focus);
    engine->SetParams(&block.params, true);
    stateRestored = true;
}

// MapShortcut decides what a key means and is told whether the credits screen is open; this method
// only carries the answer out. The result says whether the key was consumed, and that does not
// depend on the control having reacted.
bool DialogCore::OnShortcutKey(void* context, KeyEventKind kind, uint32_t modifiers, uint32_t key) {
    auto* self = static_cast<DialogCore*>(context);
    if (!self->HasScreens()) {
        return false;
    }
    const ShortcutAction a = MapShortcut(kind, modifiers, key, self->creditsGame != nullptr);
    switch (a.target) {
    case SHORTCUT_TAB:
        self->SelectTab(uint32_t(a.tab));
        break;
    case SHORTCUT_PRESETS_TOGGLE:
    case SHORTCUT_POWER_TOGGLE:
        self->PressControlKey(a.target, a.keyDown, a.controlKey);
        break;
    case SHORTCUT_INPUT_SPINNER:
    case SHORTCUT_OUTPUT_SPINNER:
        // A disabled spinner gets no presses. An enabled one gets a.repeat key-down presses, so
        // one shortcut can move the gain by several steps.
        if (self->ControlEnabled(a.target)) {
            for (int32_t i = 0; i < a.repeat; ++i) {
                self->PressControlKey(a.target, true, a.controlKey);
            }
        }
        break;
    default:
        break;
    }
    return a.consumed;
}

void DialogCore::OnCodeGameTimer() {
    if (codeGame != nullptr) {
        codeGame->OnTimer();
    }
}

// A second call with the credits already open only moves the focus back to them.
void DialogCore::OpenCredits() {
    if (!HasScreens()) {
        return;
    }
    if (creditsGame == nullptr) {
        // The screens are hidden directly, not through SelectTab, so the tab and toggle faces keep
        // their states. OnCreditsClosed reads those states to bring back the same screens.
        for (Widget* w : {static_cast<Widget*>(equalizerScreen), static_cast<Widget*>(tubeAmpScreen),
                          static_cast<Widget*>(roomScreen), static_cast<Widget*>(welcomeScreen),
                          static_cast<Widget*>(presetsPanel)}) {
            HideWidget(w);
        }
        SetControlsEnabled(false);
        creditsGame = new CreditsGame(host, &store, displayFaces[0], displayFaces[1]);
        creditsGame->closeCallback = &DialogCore::OnCreditsClosed;
        creditsGame->closeContext = this;
        host->AddWidget(creditsGame);
        creditsGame->SetRect(CREDITS_RECT.x, CREDITS_RECT.y, CREDITS_RECT.width, CREDITS_RECT.height);
        ShowWidget(creditsGame);
    }
    host->SetFocus(creditsGame);
}

// Runs inside CreditsGame::Close, just before that object deletes itself, so it only drops the
// pointer and must not delete the screen. The displays get their old texts back after this
// returns, in the screen's destructor.
void DialogCore::OnCreditsClosed(void* context) {
    auto* self = static_cast<DialogCore*>(context);
    self->creditsGame = nullptr;
    self->SetControlsEnabled(true);
    if (!self->HasScreens()) {
        return;
    }
    // The first tab face in state 1 names the screen to show; with none pressed, the welcome
    // screen was up.
    Widget* shown = self->welcomeScreen;
    for (uint32_t t = 0; t < TAB_COUNT; ++t) {
        if (self->tabFaces[t] != nullptr && self->tabFaces[t]->GetState() == 1) {
            shown = self->EffectScreen(t);
            break;
        }
    }
    ShowWidget(shown);
    if (self->toggleFaces[0] != nullptr && self->toggleFaces[0]->GetState() == 1) {
        ShowWidget(self->presetsPanel);
    }
    // An open presets panel comes before the screen beneath it when the focus is given back.
    if (self->presetsPanel->visible) {
        self->presetsPanel->RestoreFocus();
    } else {
        self->host->SetFocus(shown);
    }
}
