// The credits screen's snake game against the native fakes: a scripted random source,
// the fake clock that drives the host's frames, and display fakes for the borrowed
// gain displays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/credits/credits_game.h"
#include "editor/screen_kit.h"
#include "resources/resource_ids.h"
#include "settings/settings_store.h"
#include "tests/support/fake_controls.h"
#include "tests/support/screen_fixture.h"
#include "ui/animator.h"

namespace {

class CreditsTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        for (uint32_t id : {IDB_CREDITS_TITLE, IDB_CREDITS_GAME_OVER, IDB_CREDITS_WIN}) {
            TheEditorCallsFake().bitmaps.emplace(id, NativeBitmap(349, 271, 0x203040));
        }
        upper.text = "35";
        upper.point = 1;
        lower.text = "-12";
        lower.point = 1;
        store.settings.highScore = 250;
        host->ShowRoot();
    }
    CreditsGame* Open() {
        auto* game = new CreditsGame(host.get(), &store, &upper, &lower);
        game->closeCallback = [](void* context) { ++*static_cast<int*>(context); };
        game->closeContext = &closes;
        host->AddWidget(game);
        game->SetRect(13, 11, 349, 271);
        ShowWidget(game);
        host->SetFocus(game);
        return game;
    }
    bool Open(CreditsGame* game) const {
        for (Widget* w : host->root->children) {
            if (w == game) {
                return true;
            }
        }
        return false;
    }
    static std::vector<SnakePoint> Body(const CreditsGame* game) {
        return std::vector<SnakePoint>(game->body.begin(), game->body.end());
    }
    static SnakePoint Head(const CreditsGame* game) { return game->body.front(); }

    SettingsStore store;
    FakeDisplay upper, lower;
    int closes = 0;
};

TEST_F(CreditsTest, BorrowsTheDisplaysAndGivesThemBackWithTheHighScoreStoredRounded) {
    struct Case {
        float highScore;
        const char* shown;
        uint32_t stored;
    } cases[] = {{1234.4f, "1234", 1234}, {99.5f, "100", 100}, {0.0f, "0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highScore);
        CreditsGame* game = Open();
        EXPECT_EQ(upper.text, "250");
        EXPECT_EQ(upper.point, -1);
        EXPECT_EQ(lower.point, -1);
        EXPECT_EQ(host->restoreAfterFrame, 0);
        EXPECT_EQ(game->showsFocusRing, 0);
        EXPECT_EQ(game->titleImage->visible, 1);
        EXPECT_EQ(game->letterCount, 19u);  // "Korvane Editor Team"
        game->highScore = c.highScore;
        game->ShowHighScore(game->highScore);
        EXPECT_EQ(upper.text, c.shown);
        Key(27);
        EXPECT_FALSE(Open(game));
        EXPECT_EQ(store.settings.highScore, c.stored);
        EXPECT_EQ(upper.text, "35");
        EXPECT_EQ(lower.text, "-12");
        EXPECT_EQ(upper.point, 1);
        EXPECT_EQ(lower.point, 1);
        EXPECT_EQ(host->restoreAfterFrame, 1);
        EXPECT_EQ(host->focused, nullptr);
        store.settings.highScore = 250;
    }
    EXPECT_EQ(closes, 3);
    EXPECT_EQ(TheEditorCallsFake().liveBitmaps, 0);
}

TEST_F(CreditsTest, TheSnakeMovesLeftWrapsAndTurnsOnlyOnTheGrid) {
    CreditsGame* game = Open();
    Key(' ');
    ASSERT_EQ(game->state, uint32_t(CREDITS_PLAYING));
    ASSERT_EQ(game->body.size(), 21u);
    EXPECT_EQ(Head(game), (SnakePoint{315, 115}));
    EXPECT_EQ(game->body.back(), (SnakePoint{335, 115}));
    EXPECT_EQ(lower.text, "0");
    // Without a turn the head wraps from x 5 to x 339 along row 115.
    for (int i = 0; i < 310; ++i) {
        game->Step();
    }
    EXPECT_EQ(Head(game), (SnakePoint{5, 115}));
    game->Step();
    EXPECT_EQ(Head(game), (SnakePoint{339, 115}));
    game->Step();
    EXPECT_EQ(Head(game), (SnakePoint{338, 115}));
    // Up between grid points waits for the next one (x 335).
    Key(38);
    game->Step();
    game->Step();
    EXPECT_EQ(game->direction, uint32_t(DIR_LEFT));
    game->Step();  // onto 335: the turn is taken there
    EXPECT_EQ(Head(game), (SnakePoint{335, 115}));
    EXPECT_EQ(game->direction, uint32_t(DIR_UP));
    game->Step();
    EXPECT_EQ(Head(game), (SnakePoint{335, 114}));
    EXPECT_EQ(game->body.size(), 21u);
}

TEST_F(CreditsTest, TheTurnQueueHoldsTwoAndDropsTheReverse) {
    CreditsGame* game = Open();
    Key(' ');
    Key(39);  // Right while moving left: dropped when its turn comes
    Key(38);  // Up
    Key(37);  // a third: ignored
    EXPECT_EQ(game->turnQueue.size(), 2u);
    for (int i = 0; i < 5; ++i) {
        game->Step();
    }
    EXPECT_EQ(Head(game), (SnakePoint{310, 115}));
    EXPECT_EQ(game->direction, uint32_t(DIR_UP));
    EXPECT_TRUE(game->turnQueue.empty());
}

TEST_F(CreditsTest, EatingALetterScoresGrowsAndFliesItIntoTheTitle) {
    CreditsGame* game = Open();
    // The first letter lands on row 115 at x 200 (the others find no place and stay at
    // their last try, off the snake's row).
    TheEditorCallsFake().randValues = {39, 16};
    Key(' ');
    LabelWidget* first = game->letters[0];
    EXPECT_EQ(first->x, 200);
    EXPECT_EQ(first->y, 115);
    EXPECT_EQ(first->GetText(), "K");
    const size_t foodBefore = game->food.size();
    int steps = 0;
    while (game->food.size() == foodBefore && steps < 200) {
        game->Step();
        steps++;
    }
    ASSERT_EQ(game->food.size(), foodBefore - 1);
    // The head touches the letter's right edge plus one.
    EXPECT_EQ(Head(game).x, 200 + first->width);
    EXPECT_EQ(game->pendingGrowth, 10u);
    // The score sat at its floor of 0 until the letter: +100, then this step's decay.
    EXPECT_FLOAT_EQ(game->score, 100.0f - 0.05f);
    for (int i = 0; i < 10; ++i) {
        game->Step();
    }
    EXPECT_EQ(game->body.size(), 31u);
    EXPECT_EQ(game->pendingGrowth, 0u);
    // The flight ends at the title line's end, where the name will follow the role.
    Frames(25);
    EXPECT_EQ(first->y, game->title->y);
    EXPECT_EQ(first->x, game->title->x + game->title->width);
    EXPECT_GT(game->highScore, 250.0f - 1.0f);
}

TEST_F(CreditsTest, TheScoreNeverDropsBelowZero) {
    CreditsGame* game = Open();
    Key(' ');
    game->score = 0.03f;
    game->Step();
    EXPECT_EQ(game->score, 0.0f);
    EXPECT_EQ(lower.text, "0");
}

TEST_F(CreditsTest, RunningIntoItselfEndsTheGameExceptInTheFinale) {
    CreditsGame* game = Open();
    Key(' ');
    // A body whose head, moving left, runs into its own tail.
    game->body = {{100, 100}, {100, 101}, {99, 101}, {99, 100}};
    game->direction = DIR_LEFT;
    game->Step();
    EXPECT_EQ(game->state, uint32_t(CREDITS_GAME_OVER));
    EXPECT_EQ(game->gameOverImage->visible, 1);
    EXPECT_EQ(Head(game), (SnakePoint{100, 100}));
    for (LabelWidget* letter : game->letters) {
        EXPECT_EQ(letter->visible, 0);
    }
    // Enter restarts from the game-over picture.
    Key(13);
    EXPECT_EQ(game->state, uint32_t(CREDITS_PLAYING));
    EXPECT_EQ(game->gameOverImage->visible, 0);

    game->StartFinale();
    game->body = {{100, 100}, {100, 101}, {99, 101}, {99, 100}};
    game->direction = DIR_LEFT;
    game->Step();
    EXPECT_EQ(game->state, uint32_t(CREDITS_FINALE));
    EXPECT_EQ(Head(game), (SnakePoint{99, 100}));
    // Enter does nothing in the finale.
    Key(13);
    EXPECT_EQ(game->state, uint32_t(CREDITS_FINALE));
}

TEST_F(CreditsTest, LettersAvoidTheSnakeAndEachOtherAndKeepTheLastTryAfterFifty) {
    CreditsGame* game = Open();
    Key(' ');
    game->food.clear();
    // First letter: one try onto the snake's row (x 320, y 115), then a free place.
    // Second letter: a try on top of the first, then a free place. Third: 50 tries
    // that all fail (x 5 is not inside the board), keeping the fiftieth.
    std::vector<int> script = {63, 16, 10, 10, 10, 10, 30, 30};
    for (int i = 0; i < 50; ++i) {
        script.push_back(0);
        script.push_back(i);
    }
    TheEditorCallsFake().randValues.assign(script.begin(), script.end());
    game->PlaceLetters("ABC");
    ASSERT_EQ(game->food.size(), 3u);
    LabelWidget* a = game->letters[0];
    LabelWidget* b = game->letters[1];
    LabelWidget* c = game->letters[2];
    EXPECT_EQ(a->x, 55);
    EXPECT_EQ(a->y, 85);
    EXPECT_EQ(b->x, 155);
    EXPECT_EQ(b->y, 185);
    EXPECT_EQ(c->x, 5);
    EXPECT_EQ(c->y, (49 % 47 + 7) * 5);
    EXPECT_EQ(game->food.back().charIndex, 2u);
    for (uint32_t i = 3; i < game->letterCount; ++i) {
        EXPECT_EQ(game->letters[i]->visible, 0);
    }
    EXPECT_TRUE(TheEditorCallsFake().randValues.empty());
}

TEST_F(CreditsTest, QuittingDuringTheFinaleLeavesNoAnimationOnAFreedWidget) {
    for (int frames : {0, 1, 30, 60, 120}) {
        SCOPED_TRACE(frames);
        CreditsGame* game = Open();
        Key(' ');
        game->StartFinale();
        Frames(frames);
        Key(27);
        EXPECT_FALSE(Open(game));
        // The animator goes on stepping: under the address sanitizer a record left on a
        // freed widget would be caught here.
        Frames(10);
        EXPECT_TRUE(host->animator->records.empty() || host->animator->records.size() < 3);
    }
    EXPECT_EQ(closes, 5);
}

TEST_F(CreditsTest, BatchesOfTwentyStepsRunOnlyOncePerPeriod) {
    CreditsGame* game = Open();
    Key(' ');
    Frame();
    EXPECT_EQ(Head(game), (SnakePoint{295, 115}));
    Frame();  // 20 ms later: within the 100 ms period
    EXPECT_EQ(Head(game), (SnakePoint{295, 115}));
    for (int i = 0; i < 4; ++i) {
        Frame();
    }
    EXPECT_EQ(Head(game), (SnakePoint{275, 115}));
    // The snake is drawn in red over the children: the head's column in surface space.
    EXPECT_EQ(Pixel(13 + 276, 11 + 115), SNAKE_COLOUR);
}

}  // namespace
