// The code game and the credits screen in the real editor under Wine: started by two
// double-clicks on the output-gain display, it takes the gain controls away and gives
// them back when the time runs out; solved, it opens the credits screen over the canvas.
#include <cstring>
#include <string>

#include "editor/credits/code_game.h"
#include "editor/credits/credits_game.h"
#include "tests/support/editor_fixture_win32.h"

namespace {

// Dialog points of the gain controls.
constexpr int INPUT_DISPLAY_X = 485, INPUT_DISPLAY_Y = 360;
constexpr int OUTPUT_DISPLAY_X = 485, OUTPUT_DISPLAY_Y = 426;
constexpr int INPUT_KNOB_X = 421, INPUT_KNOB_Y = 362;
constexpr int OUTPUT_KNOB_X = 421, OUTPUT_KNOB_Y = 427;
// The output display's four cells, 19 pixels each from its left edge at 447.
int CellX(int cell) { return 447 + 19 * cell + 9; }

class CodeGameEditorTest : public EditorFixture {
protected:
    bool GainControlsEnabled() const {
        return IsWindowEnabled(WindowAt(INPUT_DISPLAY_X, INPUT_DISPLAY_Y)) &&
               IsWindowEnabled(WindowAt(INPUT_KNOB_X, INPUT_KNOB_Y)) &&
               IsWindowEnabled(WindowAt(OUTPUT_KNOB_X, OUTPUT_KNOB_Y));
    }
    std::string DisplayText(int display) {
        char text[16] = {};
        Editor()->gainDisplays[display].GetText(text, sizeof text);
        return text;
    }
    void StartGame() {
        DoubleClickAt(OUTPUT_DISPLAY_X, OUTPUT_DISPLAY_Y);
        PumpFor(300);
        DoubleClickAt(OUTPUT_DISPLAY_X, OUTPUT_DISPLAY_Y);
        Pump();
    }
};

TEST_F(CodeGameEditorTest, ADoubleClickPairTakesTheGainControlsAndATimeOutGivesThemBack) {
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    ASSERT_TRUE(GainControlsEnabled());
    const std::string inputText = DisplayText(0);
    StartGame();
    ASSERT_FALSE(Editor()->codeGame->Idle());
    EXPECT_FALSE(GainControlsEnabled());
    EXPECT_TRUE(IsWindowEnabled(WindowAt(OUTPUT_DISPLAY_X, OUTPUT_DISPLAY_Y)));
    // Flashing the code takes about 3.3 s; with no cell clicked the entry ends a
    // second after the display went blank.
    ASSERT_TRUE(PumpUntil([&] { return Editor()->codeGame->Idle(); }, 10000));
    EXPECT_TRUE(GainControlsEnabled());
    EXPECT_EQ(DisplayText(0), inputText);
    EXPECT_EQ(DisplayText(1), "00");
    EXPECT_EQ(Editor()->gainDisplays[1].clickMode, 0u);
    EXPECT_EQ(Editor()->creditsGame, nullptr);
}

TEST_F(CodeGameEditorTest, TheSolvedCodeOpensTheCreditsWithTheHighScoreAndEscGivesEverythingBack) {
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    Editor()->store.settings.highScore = 4321;
    StartGame();
    CodeGame* game = Editor()->codeGame;
    ASSERT_TRUE(PumpUntil([&] { return game->codeState == CODE_ENTRY; }, 10000));
    // Each click on a cell shows its next symbol, starting with the first.
    for (int cell = 0; cell < 4; ++cell) {
        for (int k = 0; k <= game->codeTarget[cell]; ++k) {
            ClickAt(CellX(cell), OUTPUT_DISPLAY_Y);
        }
    }
    ASSERT_EQ(game->codeState, uint32_t(CODE_SOLVED));
    ASSERT_TRUE(PumpUntil([&] { return Editor()->creditsGame != nullptr; }, 3000));
    CreditsGame* credits = Editor()->creditsGame;
    // Another test process's window may have taken the focus meanwhile.
    RegainFocus();
    EXPECT_EQ(Editor()->host->focused, credits);
    EXPECT_EQ(DisplayText(0), "4321");
    EXPECT_FALSE(IsWindowEnabled(WindowAt(OUTPUT_DISPLAY_X, OUTPUT_DISPLAY_Y)));
    EXPECT_FALSE(GainControlsEnabled());
    PumpFor(200);
    ASSERT_TRUE(Screenshot("credits-title"));
    RegainFocus();
    Key(VK_RETURN);
    PumpFor(600);
    EXPECT_EQ(credits->state, uint32_t(CREDITS_PLAYING));
    ASSERT_TRUE(Screenshot("credits-playing"));
    RegainFocus();
    Key(VK_ESCAPE);
    Pump();
    EXPECT_EQ(Editor()->creditsGame, nullptr);
    EXPECT_TRUE(GainControlsEnabled());
    EXPECT_TRUE(IsWindowEnabled(WindowAt(OUTPUT_DISPLAY_X, OUTPUT_DISPLAY_Y)));
    EXPECT_EQ(DisplayText(1), "00");
    EXPECT_EQ(Editor()->store.settings.highScore, 4321u);
}

}  // namespace
