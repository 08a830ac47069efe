// The hidden code game on the output-gain display: two double-clicks within two seconds
// start it, the display flashes a four-symbol code one symbol at a time between letter
// wipes and goes blank, and the player enters the code by clicking the display's four
// cells before the input display's ten-second countdown runs out. A solved code opens
// the credits screen. The game's state lives here; what it needs of the dialog (its
// timer, its gain controls, the credits screen) it asks through the site.
#pragma once

#include <cstdint>
#include <string>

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

// The game's states.
enum CodeGameState : uint32_t {
    CODE_FIRST_WIPE = 0,  // idle while no game runs; the wipe before the first symbol while one does
    CODE_BLANK = 8,       // the last symbol is shown; the entry opens at the next tick
    CODE_ENTRY = 9,
    CODE_SOLVED = 10,
};

constexpr uint32_t CODE_PAIR_MS = 2000;    // the two starting double-clicks must be closer than this
constexpr uint32_t CODE_SYMBOLS = 7;       // symbols 'T' to 'Z'
constexpr char CODE_FIRST_SYMBOL = 'T';

class CodeGame {
public:
    CodeGame(CodeGameSite* site, EngineInterface* engine, DisplayFace* inputDisplay, DisplayFace* outputDisplay);

    // Every notification of the output-gain display: while no game runs, a double-click
    // counts toward a start and resets the output gain as the display's own reset does;
    // during the entry it is a cell click; otherwise nothing.
    void OnOutputDisplayNotify(uint32_t code);
    // TIMER_CODE_GAME.
    void OnTimer();
    // No game is running: the displays are the gain displays.
    bool Idle() const { return !running; }

    CodeGameSite* site;
    EngineInterface* engine;
    DisplayFace* inputDisplay;
    DisplayFace* outputDisplay;

    uint32_t codeFirstClick = 0;  // tick of the first starting double-click; 0 = none
    uint32_t codeState = 0;
    int32_t codeCounter = 0;      // the letter of the current wipe
    uint32_t codeFlashIndex = 0;  // symbols flashed so far
    int32_t codeTarget[4] = {};   // the code, symbol numbers 0 to 6
    int32_t codeEntered[4] = {};  // per cell, the symbol the next click shows
    float codeTimeLeft = 0.0f;    // seconds; 0 until the first cell click
    char codeText[5] = {};        // the entry as the output display shows it
    std::string savedInputText, savedOutputText;
    int32_t savedInputPoint = 0, savedOutputPoint = 0;
    bool running = false;

private:
    void Start();
    void ClickCell(uint32_t cell);
    // Both displays' decimal points and texts as they were when the game started.
    void RestoreDisplays();
    void ShowFour(char c);
};
