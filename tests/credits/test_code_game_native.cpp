// The hidden code game against a scripted clock, random source and display fakes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/credits/code_game.h"
#include "platform/editor_calls.h"
#include "platform/surface_window.h"
#include "tests/support/fake_controls.h"
#include "tests/support/recording_engine.h"

namespace {

// The dialog's side: a timer driven by the test, the gain controls' enabled state and
// the credits hand-over, each recorded.
struct FakeSite final : CodeGameSite {
    void RestartCodeTimer(uint32_t ms) override {
        interval = ms;
        restarts.push_back(ms);
    }
    void KillCodeTimer() override {
        interval = 0;
        kills++;
    }
    void EnableGainControls(bool enable) override { gainEnabled.push_back(enable); }
    void OpenCredits() override { credits++; }
    uint32_t interval = 0;  // 0: no timer
    std::vector<uint32_t> restarts;
    int kills = 0;
    std::vector<bool> gainEnabled;
    int credits = 0;
};

class CodeGameTest : public testing::Test {
protected:
    void SetUp() override {
        TheSurfaceFake().Reset();
        TheEditorCallsFake().Reset();
        TheSurfaceFake().tick = 50000;
        input.text = "35";
        output.text = "-12";
        output.point = 1;
        input.point = 1;
    }
    void At(uint32_t tick) { TheSurfaceFake().tick = tick; }
    // Two double-clicks `gap` ms apart, starting now.
    void DoubleClickPair(uint32_t gap) {
        game.OnOutputDisplayNotify(0);
        At(TheSurfaceFake().tick + gap);
        game.OnOutputDisplayNotify(0);
    }
    // Fires the timer once at its current interval.
    void Tick() {
        ASSERT_NE(site.interval, 0u) << "no timer running";
        At(TheSurfaceFake().tick + site.interval);
        game.OnTimer();
    }
    void Start(std::vector<int> code) {
        for (int c : code) {
            TheEditorCallsFake().randValues.push_back(c + 7 * 3);  // rand() % 7 gives c
        }
        DoubleClickPair(1500);
        ASSERT_FALSE(game.Idle());
    }

    FakeSite site;
    RecordingEngine engine;
    FakeDisplay input, output;
    CodeGame game{&site, &engine, &input, &output};
};

TEST_F(CodeGameTest, APairWithinTwoSecondsStartsAndEveryDoubleClickResetsTheOutputGain) {
    DoubleClickPair(2500);
    EXPECT_TRUE(game.Idle());
    EXPECT_EQ(site.restarts.size(), 0u);
    // The late second click only cleared the first: the next two form a new pair.
    DoubleClickPair(1500);
    EXPECT_FALSE(game.Idle());
    EXPECT_EQ(site.restarts, std::vector<uint32_t>{100});
    EXPECT_EQ(site.gainEnabled, std::vector<bool>{false});
    // Each of the four double-clicks reset the output gain and showed "00".
    const std::vector<EngineCall> reset(4, EngineCall{"SetFloat", 1, 0.0f, true});
    EXPECT_EQ(engine.Writes(), reset) << Describe(engine.Writes());
    EXPECT_EQ(output.text, "00");
    EXPECT_EQ(output.point, -1);
    // The seed is the tick count of the start.
    EXPECT_EQ(TheEditorCallsFake().seeds, std::vector<uint32_t>{50000 + 2500 + 1500});
}

TEST_F(CodeGameTest, TheCodeIsShownBetweenWipesThenTheDisplayGoesBlank) {
    Start({3, 0, 6, 2});
    struct Shown {
        std::string text;
        uint32_t interval;
    };
    std::vector<Shown> transcript;
    while (game.codeState != CODE_ENTRY) {
        Tick();
        transcript.push_back({output.text, site.interval});
    }
    std::vector<Shown> expected;
    const std::string symbols[4] = {"WWWW", "TTTT", "ZZZZ", "VVVV"};
    for (int s = 0; s < 4; ++s) {
        for (char c = 'A'; c <= 'F'; ++c) {
            expected.push_back({std::string(4, c), 50});
        }
        expected.push_back({symbols[s], 500});
    }
    expected.push_back({"", 1000});
    ASSERT_EQ(transcript.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(transcript[i].text, expected[i].text) << "step " << i;
        EXPECT_EQ(transcript[i].interval, expected[i].interval) << "step " << i;
    }
    EXPECT_EQ(output.clickMode, 2u);
}

TEST_F(CodeGameTest, APairDuringTheFirstWipeDoesNotRestartTheGame) {
    Start({1, 1, 1, 1});
    Tick();  // AAAA
    DoubleClickPair(300);
    // The second double-click of the starting pair saw the first one's reset.
    EXPECT_EQ(game.savedOutputText, "00");
    EXPECT_EQ(site.restarts.size(), 2u);  // the start's 100 ms and the wipe's 50 ms only
    EXPECT_EQ(engine.Writes().size(), 2u);  // only the starting pair's resets
    EXPECT_EQ(output.text, "AAAA");
}

TEST_F(CodeGameTest, CountdownShowsSinglePrecisionTenthsAndTimesOutRestoringEverything) {
    Start({0, 0, 0, 0});
    while (game.codeState != CODE_ENTRY) {
        Tick();
    }
    game.OnOutputDisplayNotify(5);  // not a cell
    EXPECT_EQ(game.codeTimeLeft, 0.0f);
    game.OnOutputDisplayNotify(2);
    EXPECT_EQ(output.text, "  T ");
    EXPECT_EQ(site.interval, 100u);
    std::vector<std::string> shown;
    int ticks = 0;
    while (!game.Idle() && ticks < 200) {
        Tick();
        shown.push_back(input.text);
        ticks++;
    }
    EXPECT_EQ(ticks, 100);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], "99");
    EXPECT_EQ(shown[1], "97");  // 9.8 in single precision is just under it
    EXPECT_EQ(shown[2], "96");
    // Everything as before the game.
    EXPECT_EQ(input.text, "35");
    EXPECT_EQ(output.text, "00");
    EXPECT_EQ(output.point, 1);
    EXPECT_EQ(input.point, 1);
    EXPECT_EQ(output.clickMode, 0u);
    EXPECT_EQ(site.gainEnabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(site.kills, 1);
    EXPECT_EQ(site.credits, 0);
}

TEST_F(CodeGameTest, NoClickWithinASecondOfTheBlankDisplayEndsTheGame) {
    Start({0, 0, 0, 0});
    while (game.codeState != CODE_ENTRY) {
        Tick();
    }
    Tick();
    EXPECT_TRUE(game.Idle());
    EXPECT_EQ(output.text, "00");
    EXPECT_EQ(input.text, "35");
}

TEST_F(CodeGameTest, TheRightCodeWipesBackAndHandsOverToTheCreditsOnce) {
    Start({2, 0, 1, 6});
    while (game.codeState != CODE_ENTRY) {
        Tick();
    }
    // A double-click on a cell notifies twice and advances it by two symbols.
    game.OnOutputDisplayNotify(2);
    game.OnOutputDisplayNotify(2);
    EXPECT_EQ(output.text, "  U ");
    game.OnOutputDisplayNotify(0);
    game.OnOutputDisplayNotify(0);
    game.OnOutputDisplayNotify(0);  // V
    game.OnOutputDisplayNotify(1);  // T
    for (int i = 0; i < 7; ++i) {
        game.OnOutputDisplayNotify(3);  // T..Z
    }
    EXPECT_EQ(output.text, "VTUZ");
    EXPECT_EQ(game.codeState, uint32_t(CODE_SOLVED));
    std::vector<std::string> wipe;
    while (!game.Idle()) {
        Tick();
        wipe.push_back(output.text);
    }
    EXPECT_EQ(wipe, (std::vector<std::string>{"FFFF", "EEEE", "DDDD", "CCCC", "BBBB", "AAAA", "00"}));
    EXPECT_EQ(site.credits, 1);
    // The gain controls stay disabled: the credits screen owns the displays now.
    EXPECT_EQ(site.gainEnabled, std::vector<bool>{false});
    EXPECT_EQ(output.clickMode, 0u);
    EXPECT_EQ(output.point, 1);
    EXPECT_EQ(site.interval, 0u);
}

}  // namespace
