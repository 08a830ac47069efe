/*
 * Runs a memory game as a state machine in codeState, driven by the dialog's timer and by clicks
 * on the output display. Start saves both displays and picks a random code; OnTimer shows it and
 * opens the entry, and ClickCell compares the entry with it. Both endings, solved and timed out,
 * stop the timer, set the click mode back to 0, clear running and restore the displays.
 */
#include "editor/credits/code_game.h"

#include <cstdio>

#include "platform/editor_calls.h"

CodeGame::CodeGame(CodeGameSite* site, EngineInterface* engine, DisplayFace* inputDisplay,
                   DisplayFace* outputDisplay)
    : site(site), engine(engine), inputDisplay(inputDisplay), outputDisplay(outputDisplay) {}

void CodeGame::OnOutputDisplayNotify(uint32_t code) {
    if (!running) {
        if (codeFirstClick == 0) {
            codeFirstClick = EditorTickCount();
        } else {
            // The second double-click uses up the pair whether or not it was quick enough. Clicks
            // at 5000 and 6500 start the game; at 5000 and 7500 they only clear the mark, and a
            // third click opens a new pair.
            if (EditorTickCount() - codeFirstClick < CODE_PAIR_MS) {
                Start();
            }
            codeFirstClick = 0;
        }
        // The display's own reset, every time.
        engine->SetFloat(PARAM_OUTPUT_GAIN, 0.0f, true);
        outputDisplay->SetText("00");
        return;
    }
    if (codeState == CODE_ENTRY && code < 4) {
        ClickCell(code);
    }
}

void CodeGame::Start() {
    savedInputText = inputDisplay->GetText();
    savedOutputText = outputDisplay->GetText();
    savedInputPoint = inputDisplay->GetPointPosition();
    savedOutputPoint = outputDisplay->GetPointPosition();
    codeState = CODE_FIRST_WIPE;
    codeCounter = 0;
    codeFlashIndex = 0;
    outputDisplay->SetPointPosition(-1);
    codeTimeLeft = 0.0f;
    site->EnableGainControls(false);
    EditorSrand(EditorTickCount());
    for (int i = 0; i < 4; ++i) {
        codeText[i] = ' ';
        codeTarget[i] = EditorRand() % int(CODE_SYMBOLS);
        codeEntered[i] = 0;
    }
    codeText[4] = 0;
    running = true;
    site->RestartCodeTimer(100);
}

void CodeGame::ClickCell(uint32_t cell) {
    // Zero time means no cell has been clicked yet. The first click has to come within the 1000 ms
    // set in CODE_BLANK, because an entry tick at zero time ends the game.
    if (codeTimeLeft == 0.0f) {
        codeTimeLeft = 10.0f;
        site->RestartCodeTimer(100);
    }
    codeText[cell] = char(CODE_FIRST_SYMBOL + codeEntered[cell]);
    codeEntered[cell] = (codeEntered[cell] + 1) % int(CODE_SYMBOLS);
    outputDisplay->SetText(codeText);
    // The shown text is compared, so an unclicked cell cannot match: a blank minus 'T' is -52,
    // outside the targets 0 to 6.
    for (int i = 0; i < 4; ++i) {
        if (codeText[i] - CODE_FIRST_SYMBOL != codeTarget[i]) {
            return;
        }
    }
    codeCounter = 6;
    codeState = CODE_SOLVED;
    site->RestartCodeTimer(100);
}

void CodeGame::ShowFour(char c) {
    const char text[5] = {c, c, c, c, 0};
    outputDisplay->SetText(text);
}

void CodeGame::RestoreDisplays() {
    inputDisplay->SetPointPosition(savedInputPoint);
    outputDisplay->SetPointPosition(savedOutputPoint);
    inputDisplay->SetText(savedInputText.c_str());
    outputDisplay->SetText(savedOutputText.c_str());
}

void CodeGame::OnTimer() {
    if (!running) {
        return;
    }
    switch (codeState) {
    case 0:
    case 2:
    case 4:
    case 6:
        // Six ticks run from AAAA to FFFF; the last clears the counter for the next wipe and moves
        // to the odd state, which shows one symbol.
        ShowFour(char('A' + codeCounter));
        if (codeCounter == 0) {
            site->RestartCodeTimer(50);
            codeCounter = 1;
        } else if (codeCounter == 5) {
            codeCounter = 0;
            codeState++;
        } else {
            codeCounter++;
        }
        break;
    case 1:
    case 3:
    case 5:
    case 7:
        site->RestartCodeTimer(500);
        ShowFour(char(CODE_FIRST_SYMBOL + codeTarget[codeFlashIndex]));
        codeFlashIndex++;
        codeState++;
        break;
    case CODE_BLANK:
        site->RestartCodeTimer(1000);
        outputDisplay->SetClickMode(2);
        outputDisplay->SetText("");
        codeState = CODE_ENTRY;
        break;
    case CODE_ENTRY: {
        // Single precision, as the display shows it: 9.9 reads 99, 9.8 reads 97.
        codeTimeLeft = codeTimeLeft - 0.1f;
        char text[16];
        std::snprintf(text, sizeof(text), "%i", int(codeTimeLeft * 10.0f));
        inputDisplay->SetText(text);
        if (codeTimeLeft <= 0.0f) {
            site->KillCodeTimer();
            RestoreDisplays();
            outputDisplay->SetClickMode(0);
            codeState = 0;
            running = false;
            site->EnableGainControls(true);
        }
        break;
    }
    case CODE_SOLVED:
        codeCounter--;
        if (codeCounter >= 0) {
            ShowFour(char('A' + codeCounter));
            break;
        }
        site->KillCodeTimer();
        outputDisplay->SetClickMode(0);
        codeState = 0;
        running = false;
        // The displays must be back before OpenCredits: the credits screen saves their texts when
        // it is built and would otherwise save the game's leftovers.
        RestoreDisplays();
        site->OpenCredits();
        break;
    default:
        break;
    }
}
