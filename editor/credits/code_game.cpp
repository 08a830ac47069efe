#include "editor/credits/code_game.h"

CodeGame::CodeGame(CodeGameSite* site, EngineInterface* engine, DisplayFace* inputDisplay,
                   DisplayFace* outputDisplay)
    : site(site), engine(engine), inputDisplay(inputDisplay), outputDisplay(outputDisplay) {}

void CodeGame::OnOutputDisplayNotify(uint32_t) {
    // The display's own reset, until the game is built.
    engine->SetFloat(1, 0.0f, true);
    outputDisplay->SetText("00");
}

void CodeGame::OnTimer() {}

bool CodeGame::Idle() const { return true; }
