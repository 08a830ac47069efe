// The hidden credits screen: a snake game on the canvas whose food are the letters of
// the credit entries. The snake eats one entry's name letter by letter; each finished
// entry flies into the title line, melts and gives way to the next role. Running into
// itself shows the game-over picture; after the last entry comes the finale, in which
// the snake flashes and can no longer die. While the screen exists it borrows the
// dialog's gain displays (high score above, score below) and keeps the previous frame
// under each new one, so that a darkening fill leaves fading trails.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "editor/control_faces.h"
#include "settings/settings_store.h"
#include "ui/box_widget.h"
#include "ui/effect_widget.h"
#include "ui/image_widget.h"
#include "ui/label_widget.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

typedef void (*CloseCallback)(void* context);

enum CreditsState : uint32_t {
    CREDITS_TITLE = 0,
    CREDITS_PLAYING = 1,
    CREDITS_GAME_OVER = 2,
    CREDITS_FINALE = 3,
};

enum SnakeDirection : uint32_t {
    DIR_UP = 0,
    DIR_DOWN = 1,
    DIR_LEFT = 2,
    DIR_RIGHT = 3,
};

struct CreditEntry {
    char role[64];  // ends in a colon and a blank
    char name[64];
};
constexpr uint32_t CREDIT_COUNT = 7;
extern const CreditEntry CREDITS[CREDIT_COUNT];

// The board the head moves on, in the screen's own pixels.
constexpr int32_t BOARD_LEFT = 5, BOARD_RIGHT = 339, BOARD_TOP = 35, BOARD_BOTTOM = 269;
constexpr uint32_t SNAKE_COLOUR = 0xFF0000;

struct SnakePoint {
    int32_t x, y;
    bool operator==(const SnakePoint& o) const { return x == o.x && y == o.y; }
};

struct FoodLetter {
    LabelWidget* letter;
    uint32_t charIndex;  // the character's position in the entry's name, blanks counted
};

// The game's grid: columns and rows of 5 pixels from (5, 35).
inline int32_t ColumnToX(int32_t c) { return 5 * c + 5; }
inline int32_t RowToY(int32_t r) { return 5 * r + 35; }
inline int32_t XToColumn(int32_t x) { return (x - 5) / 5; }
inline int32_t YToRow(int32_t y) { return (y - 35) / 5; }
inline bool RectsTouch(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2, int32_t w2,
                       int32_t h2) {
    return !(x1 + w1 < x2 || x2 + w2 < x1 || y1 + h1 < y2 || y2 + h2 < y1);
}

class CreditsGame : public Widget {
public:
    // upperDisplay: the input-gain display (the high score); lowerDisplay: the
    // output-gain display (the score).
    CreditsGame(WidgetHost* host, SettingsStore* store, DisplayFace* upperDisplay, DisplayFace* lowerDisplay);
    ~CreditsGame() override;

    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;
    bool OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) override;
    bool OnKey(HWND window, KeyEventKind kind, uint32_t modifiers, uint32_t key) override;

    void StartGame();
    // One pixel of movement and its consequences.
    void Step();
    void PlaceLetters(const char* name);
    bool CanPlaceLetter(uint32_t index);
    void StartFinale();
    void CancelAnimations();
    void GameOver();
    // Quits: the owner's callback, then the screen deletes itself. Nothing may touch the
    // object after this returns.
    void Close();
    bool BodyContains(int32_t x, int32_t y) const;
    void ShowScore(float value);
    void ShowHighScore(float value);
    void OnTitleRevealed();

    static void OnNameComplete(void* context);
    static void OnTitleSmeared(void* context);
    static void OnTitleRevealedCallback(void* context);

    CloseCallback closeCallback = nullptr;
    void* closeContext = nullptr;
    HBITMAP titleBitmap = nullptr, gameOverBitmap = nullptr, winBitmap = nullptr;
    EffectWidget* trailFade = nullptr;
    EffectWidget* swirl = nullptr;
    BoxWidget* rule = nullptr;
    LabelWidget* title = nullptr;
    EffectWidget* titleSmear = nullptr;
    std::vector<LabelWidget*> letters;
    ImageWidget* titleImage = nullptr;
    ImageWidget* gameOverImage = nullptr;
    ImageWidget* winImage = nullptr;
    uint32_t state = CREDITS_TITLE;
    uint32_t letterCount = 0;
    uint32_t entryIndex = 0;
    uint32_t pendingGrowth = 0;
    uint32_t direction = DIR_LEFT;
    std::list<SnakePoint> body;
    std::list<uint32_t> turnQueue;
    std::list<FoodLetter> food;
    uint32_t lastBatchTick = 0;
    uint32_t batchPeriod = 100;
    float score = 0.0f;
    float highScore = 0.0f;
    std::string savedUpperText, savedLowerText;
    int32_t savedUpperPoint = 0, savedLowerPoint = 0;
    DisplayFace* upperDisplay;
    DisplayFace* lowerDisplay;
    SettingsStore* store;

private:
    void PlaceTitle(const std::string& text);
    void HideLetters(uint32_t from);
    void DrawSnake(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight, int32_t clipBottom);
};
