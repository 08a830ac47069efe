// The editor dialog's controller without its windows: the settings store, the canvas
// with every screen on it, the reactions to the native controls (reached through
// their faces), the private messages' handling, the meters, the gain spinners, the
// keyboard shortcuts, saving and restoring the editor's state and the code game's
// site. The Windows dialog derives from it and supplies the few window operations
// through the hooks below; native tests derive from it with fakes.
#pragma once

#include <cstdint>
#include <string>

#include "editor/control_faces.h"
#include "editor/credits/code_game.h"
#include "editor/dialog_models.h"
#include "engine/engine_interface.h"
#include "settings/settings_store.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

class EffectWidget;
class ImageWidget;
class StatusOverlay;
class PresetsPanel;
class RoomScreen;
class CreditsGame;
class EqualizerScreen;
class TubeAmpScreen;
class WelcomeScreen;

constexpr uint32_t TIMER_METERS = 1000;
constexpr uint32_t METER_PERIOD_MS = 50;
constexpr uint32_t TAB_COUNT = 3;

// Where each screen lies on the canvas.
struct ScreenRect {
    int32_t x, y, width, height;
};
constexpr ScreenRect STATUS_OVERLAY_RECT = {0, 0, 373, 294};
constexpr ScreenRect ROOM_SCREEN_RECT = {13, 11, 373, 294};
constexpr ScreenRect EQUALIZER_SCREEN_RECT = {13, 11, 349, 271};
constexpr ScreenRect TUBE_AMP_SCREEN_RECT = {13, 11, 349, 271};
constexpr ScreenRect WELCOME_SCREEN_RECT = {13, 13, 373, 294};
constexpr ScreenRect PRESETS_PANEL_RECT = {0, 0, 373, 294};
constexpr ScreenRect CREDITS_RECT = {13, 11, 349, 271};

class DialogCore : public CodeGameSite {
public:
    explicit DialogCore(EngineInterface* engine);
    virtual ~DialogCore();
    DialogCore(const DialogCore&) = delete;
    DialogCore& operator=(const DialogCore&) = delete;

    // The canvas's four corner images and its backdrop band, which lie in the host's
    // clean layer rather than in the widget tree; false when a corner's bitmaps are
    // missing or cannot be copied.
    bool CreateDecorations();
    // Draws the backdrop (at its place for the dialog's screen position, when that
    // could be read) and then the corners into the clean layer.
    void LayoutCanvas(bool haveOrigin, int32_t dialogLeft, int32_t dialogTop, int32_t screenWidth,
                      int32_t screenHeight);
    void DeleteDecorations();

    // Makes the code game and the six screens on the host, in their stacking order;
    // the status overlay is shown, the others stay hidden. The faces must be set.
    void CreateScreens();
    // Deletes the host with every screen on it, and the code game.
    void DeleteCanvas();
    bool HasScreens() const { return presetsPanel != nullptr; }

    // Control reactions.
    void SelectTab(uint32_t tab);
    void OnPresetsToggle(uint32_t state);
    void OnPowerToggle(uint32_t state);
    void ResetInputGain();
    void OnOutputDisplay(uint32_t code);
    // A gain spinner's notification: knob 0 input, 1 output.
    void StepGain(uint32_t knob, uint32_t code, uint32_t now);
    void ShowGainValues(const ParamSet& params);
    static void OnWelcomeContinue(void* context);
    void WelcomeContinue();
    // One effect screen shown, or (remembering its focus when it is visible and the
    // presets panel is not) hidden; the tab reaction does the same inline.
    void ShowEqualizerScreen(bool show);
    void ShowRoomScreen(bool show);
    void ShowTubeAmpScreen(bool show);

    // The private messages.
    void Refresh();
    void OnParamsChanged();
    void OnFormatChanged();
    void OnDisplaysIdle();
    void SelectPresetByName(const std::string& name);

    // TIMER_METERS: takes the engine's peaks; frames receives what each meter shows.
    void UpdateMeters(int32_t frames[METER_COUNT]);

    // Saving writes nothing until the saved state was restored, so that a failed
    // initialisation leaves the user's settings as they were loaded.
    void SaveState(bool minimized, int32_t frameLeft, int32_t frameTop);
    // The screens, the overlay, the focus and the parameters of the saved block.
    void RestoreScreens();
    bool StateRestored() const { return stateRestored; }

    // The host's key hook (context: the dialog).
    static bool OnShortcutKey(void* context, KeyEventKind kind, uint32_t modifiers, uint32_t key);

    // The code game's timer and site.
    void OnCodeGameTimer();
    void RestartCodeTimer(uint32_t milliseconds) override { SetCodeTimer(milliseconds); }
    void KillCodeTimer() override { StopCodeTimer(); }
    void EnableGainControls(bool enable) override { SetGainControlsEnabled(enable); }
    void OpenCredits() override;
    static void OnCreditsClosed(void* context);

    // The store comes first, so that it goes last: its destruction writes the file.
    SettingsStore store;
    EngineInterface* engine;
    WidgetHost* host = nullptr;
    StatusOverlay* statusOverlay = nullptr;
    PresetsPanel* presetsPanel = nullptr;
    RoomScreen* roomScreen = nullptr;
    CreditsGame* creditsGame = nullptr;
    EqualizerScreen* equalizerScreen = nullptr;
    TubeAmpScreen* tubeAmpScreen = nullptr;
    WelcomeScreen* welcomeScreen = nullptr;
    CodeGame* codeGame = nullptr;
    EffectWidget* backdrop = nullptr;
    ImageWidget* corners[4] = {nullptr, nullptr, nullptr, nullptr};
    HBITMAP cornerColours[4] = {nullptr, nullptr, nullptr, nullptr};
    HBITMAP cornerAlphas[4] = {nullptr, nullptr, nullptr, nullptr};

    // The native controls as the core sees them.
    ToggleFace* tabFaces[TAB_COUNT] = {nullptr, nullptr, nullptr};
    ToggleFace* toggleFaces[2] = {nullptr, nullptr};  // presets, power
    DisplayFace* displayFaces[2] = {nullptr, nullptr};  // input, output

    KnobAcceleration knob;
    MeterHolds meterHolds;
    bool stateRestored = false;

protected:
    // Window operations of the platform; natively they do nothing unless a test
    // overrides them.
    // Enables or disables the tab buttons, toggles, spinners, displays, logo link and
    // tab caption areas.
    virtual void SetControlsEnabled(bool enable) {}
    // The input spinner, the input display and the output spinner.
    virtual void SetGainControlsEnabled(bool enable) {}
    virtual void SetCodeTimer(uint32_t milliseconds) {}
    virtual void StopCodeTimer() {}
    // A key press or release on a native control, for the shortcuts.
    virtual void PressControlKey(ShortcutTarget target, bool down, uint32_t key) {}
    // Whether the control is enabled; a disabled spinner takes no shortcut.
    virtual bool ControlEnabled(ShortcutTarget target) { return true; }

    Widget* EffectScreen(uint32_t tab) const;
    void ShowOrHideScreen(uint32_t tab, bool show);
};
