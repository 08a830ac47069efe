// The hidden code game on the output-gain display: two double-clicks within two seconds
// start it, the display flashes a four-symbol code, and the player enters it by
// clicking the display's cells before the input display's countdown runs out. A
// solved code opens the credits screen. The game's state lives here; what it needs of
// the dialog (its timer, its controls, the credits screen) it asks through the site.
// For now it does nothing.
#pragma once

#include <cstdint>

#include "editor/control_faces.h"
#include "engine/engine_interface.h"

constexpr uint32_t TIMER_CODE_GAME = 1001;

class CodeGameSite {
public:
    // Kills TIMER_CODE_GAME on the dialog and sets it again with the interval.
    virtual void RestartCodeTimer(uint32_t milliseconds) = 0;
    virtual void KillCodeTimer() = 0;
    // Enables or disables the input spinner, the input display and the output spinner.
    virtual void EnableGainControls(bool enable) = 0;
    // A solved code: unless the credits screen is up already, hides the screens,
    // disables every control and opens the credits screen.
    virtual void OpenCredits() = 0;

protected:
    ~CodeGameSite() = default;
};

class CodeGame {
public:
    CodeGame(CodeGameSite* site, EngineInterface* engine, DisplayFace* inputDisplay, DisplayFace* outputDisplay);

    // Every notification of the output-gain display (code: the display's code).
    void OnOutputDisplayNotify(uint32_t code);
    // TIMER_CODE_GAME.
    void OnTimer();
    // No game is running (the displays are the gain displays).
    bool Idle() const;

    CodeGameSite* site;
    EngineInterface* engine;
    DisplayFace* inputDisplay;
    DisplayFace* outputDisplay;
};
