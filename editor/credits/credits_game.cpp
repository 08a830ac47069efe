/*
 * Runs a snake game from inside its own drawing: each Draw moves the snake by at most one batch of
 * steps, and Step handles movement, eating, turning and score. The last letter eaten starts a
 * chain of animation callbacks, OnNameComplete, OnTitleSmeared and OnTitleRevealed, which swaps
 * the title line and lays out the next name, or ends in StartFinale. The state field decides
 * whether the snake moves and which keys count. The constructor borrows the two displays and a
 * host setting, and the destructor gives them back and stores the high score.
 */
#include "editor/credits/credits_game.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/screen_kit.h"
#include "platform/editor_calls.h"
#include "resources/resource_ids.h"
#include "ui/animator.h"
#include "ui/raster.h"

// The roles of the work that went into the plug-in, each credited to its team.
const CreditEntry CREDITS[CREDIT_COUNT] = {
    {"Audio Engine: ", "Korvane DSP Team"},
    {"Player Component: ", "Korvane Host Team"},
    {"Editor: ", "Korvane Editor Team"},
    {"Widget Toolkit: ", "Korvane UI Team"},
    {"Skin Art: ", "Korvane Art Team"},
    {"Help Pages: ", "Korvane Docs Team"},
    {"Tests: ", "Korvane QA Team"},
};

namespace {

constexpr uint32_t KEY_ESCAPE = 27;
constexpr uint32_t KEY_Q = 81;
constexpr uint32_t KEY_SPACE = 32;
constexpr uint32_t KEY_ENTER = 13;
constexpr uint32_t KEY_LEFT = 37, KEY_UP_ARROW = 38, KEY_RIGHT = 39, KEY_DOWN_ARROW = 40;
// A batch of 20 steps normally passes four grid points, so two waiting turns can both take effect
// within one frame. That makes a quick double turn possible even though the screen shows only its
// result.
constexpr uint32_t TURN_QUEUE_LENGTH = 2;

// Counts blanks, which PlaceLetters skips, so the label pool is never too small: the longest name
// has 19 characters and needs 17 labels.
uint32_t LongestName() {
    size_t longest = 0;
    for (const CreditEntry& entry : CREDITS) {
        longest = std::max(longest, std::strlen(entry.name));
    }
    return uint32_t(longest);
}

void ShowRounded(DisplayFace* display, float value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", int(value + 0.5f));
    display->SetText(text);
}

bool Vertical(uint32_t direction) { return direction == DIR_UP || direction == DIR_DOWN; }

LabelWidget* MakeLabel(Widget* parent) {
    auto* label = new LabelWidget(parent->host, 0, 0);
    label->SetFont(parent->host->defaultFont);
    label->colour = 0xFFFFFF;
    label->OnColourChanged();
    label->SetCharSpacing(2);
    parent->AddChild(label);
    return label;
}

ImageWidget* MakeImage(Widget* parent, HBITMAP bitmap) {
    auto* image = new ImageWidget(parent->host, 0);
    image->SetBitmap(bitmap);
    image->SetRect(0, 0, image->width, image->height);
    parent->AddChild(image);
    return image;
}

}  // namespace

CreditsGame::CreditsGame(WidgetHost* host, SettingsStore* store, DisplayFace* upperDisplay,
                         DisplayFace* lowerDisplay)
    : Widget(host, 0), upperDisplay(upperDisplay), lowerDisplay(lowerDisplay), store(store) {
    highScore = float(store->settings.highScore);

    // Read the displays before the lines below switch off their points and write the high score,
    // since the destructor puts these values back.
    savedUpperText = upperDisplay->GetText();
    savedLowerText = lowerDisplay->GetText();
    savedUpperPoint = upperDisplay->GetPointPosition();
    savedLowerPoint = lowerDisplay->GetPointPosition();
    upperDisplay->SetPointPosition(-1);
    lowerDisplay->SetPointPosition(-1);
    ShowHighScore(highScore);

    showsFocusRing = 0;
    animatesFocusRing = 0;
    host->restoreAfterFrame = 0;

    trailFade = new EffectWidget(host, 0);
    trailFade->effectFlags = EFFECT_FILL;
    trailFade->SetRect(0, 0, 349, 271);
    trailFade->colour = 0;
    trailFade->OnColourChanged();
    trailFade->SetTransparency(230);
    ShowWidget(trailFade);
    AddChild(trailFade);

    rule = new BoxWidget(host, 0);
    rule->style = BOX_OUTLINE;
    rule->SetRect(5, 30, 336, 2);
    rule->colour = 0x464646;
    rule->OnColourChanged();
    ShowWidget(rule);
    AddChild(rule);

    title = MakeLabel(this);

    titleSmear = new EffectWidget(host, 0);
    titleSmear->effectFlags = EFFECT_BLUR;
    titleSmear->value = 0;
    AddChild(titleSmear);

    // The pool is made once and its labels serve every entry in turn; letterCount stays the upper
    // limit for all loops over it.
    letterCount = LongestName();
    for (uint32_t i = 0; i < letterCount; ++i) {
        letters.push_back(MakeLabel(this));
    }

    titleBitmap = EditorLoadBitmap(IDB_CREDITS_TITLE);
    gameOverBitmap = EditorLoadBitmap(IDB_CREDITS_GAME_OVER);
    winBitmap = EditorLoadBitmap(IDB_CREDITS_WIN);
    titleImage = MakeImage(this, titleBitmap);
    ShowWidget(titleImage);
    gameOverImage = MakeImage(this, gameOverBitmap);
    winImage = MakeImage(this, winBitmap);

    swirl = new EffectWidget(host, 0);
    swirl->effectFlags = EFFECT_ROTATE;
    swirl->SetRect(5, 35, 335, 235);
    swirl->paramA = 222;
    swirl->paramB = 152;
    swirl->cosine = std::cos(1.7);
    swirl->sine = std::sin(1.7);
    swirl->paramC = 1;
    swirl->colour = 0;
    swirl->OnColourChanged();
    swirl->SetTransparency(240);
    AddChild(swirl);

    EditorSrand(EditorTime());
}

// Writes to the store and both displays, so they must outlive this screen, also when it goes down
// with its host. The settings block is copied whole so that only the high score changes in it. The
// cleared letter vector holds plain pointers; clearing it deletes no label.
CreditsGame::~CreditsGame() {
    letters.clear();
    EditorDeleteBitmap(titleBitmap);
    EditorDeleteBitmap(gameOverBitmap);
    EditorDeleteBitmap(winBitmap);
    host->restoreAfterFrame = 1;
    SettingsBlock block = store->settings;
    block.highScore = uint32_t(highScore + 0.5f);
    store->SetSettings(block);
    upperDisplay->SetPointPosition(savedUpperPoint);
    lowerDisplay->SetPointPosition(savedLowerPoint);
    upperDisplay->SetText(savedUpperText.c_str());
    lowerDisplay->SetText(savedLowerText.c_str());
    body.clear();
    turnQueue.clear();
    food.clear();
}

bool CreditsGame::OnMouse(HWND, MouseEventKind kind, uint32_t, int32_t, int32_t) {
    if (kind == MOUSE_DOWN) {
        host->SetFocus(this);
    }
    return true;
}

bool CreditsGame::OnKey(HWND, KeyEventKind kind, uint32_t, uint32_t key) {
    if (kind != KEY_DOWN) {
        return false;
    }
    if (key == KEY_ESCAPE || key == KEY_Q) {
        Close();  // the screen is gone now
        return true;
    }
    if ((state == CREDITS_TITLE || state == CREDITS_GAME_OVER) && (key == KEY_SPACE || key == KEY_ENTER)) {
        StartGame();
        return true;
    }
    uint32_t turn;
    switch (key) {
    case KEY_LEFT:
        turn = DIR_LEFT;
        break;
    case KEY_UP_ARROW:
        turn = DIR_UP;
        break;
    case KEY_RIGHT:
        turn = DIR_RIGHT;
        break;
    case KEY_DOWN_ARROW:
        turn = DIR_DOWN;
        break;
    default:
        return false;
    }
    // With two turns waiting, further arrows are dropped, yet the key still counts as handled.
    if (turnQueue.size() < TURN_QUEUE_LENGTH) {
        turnQueue.push_back(turn);
    }
    return true;
}

void CreditsGame::Close() {
    // Every child's animations go first: the finale's picture and swirl records, the
    // letters' flights and the smear would otherwise step freed widgets.
    Animator* animator = host->animator;
    if (animator != nullptr) {
        for (Widget* child : children) {
            animator->CancelFor(child);
        }
    }
    // The host must forget this widget before it is deleted: focus, tab order and the focus to
    // restore could all still point here. The focus is dropped ahead of the callback because the
    // callback gives it to another screen, which a later reset would undo.
    host->SetFocus(nullptr);
    host->tabOrder.remove(this);
    if (host->focusToRestore == this) {
        host->focusToRestore = nullptr;
    }
    if (closeCallback != nullptr) {
        closeCallback(closeContext);
    }
    if (parent != nullptr) {
        parent->DeleteChild(this);
    } else {
        delete this;
    }
}

// Stops the letter flights and the title smear, whose callbacks lead from one entry to the next.
// If they ran on after a game over, the chain would place new letters behind the picture.
void CreditsGame::CancelAnimations() {
    Animator* animator = host->animator;
    if (animator == nullptr) {
        return;
    }
    for (LabelWidget* letter : letters) {
        animator->CancelFor(letter);
    }
    animator->CancelFor(titleSmear);
}

void CreditsGame::HideLetters(uint32_t from) {
    for (uint32_t i = from; i < letterCount; ++i) {
        HideWidget(letters[i]);
    }
}

void CreditsGame::PlaceTitle(const std::string& text) {
    const CreditEntry& entry = CREDITS[entryIndex];
    const int32_t w = title->TextWidth(std::string(entry.role) + entry.name);
    title->SetText(text);
    title->SetRect(174 - w / 2, 10, title->width, title->height);
}

void CreditsGame::StartGame() {
    HideWidget(titleImage);
    HideWidget(gameOverImage);
    HideWidget(titleSmear);
    direction = DIR_LEFT;
    entryIndex = 0;
    PlaceTitle(CREDITS[entryIndex].role);
    ShowWidget(title);
    body.clear();
    // The front of the list is the head, so the leftmost point goes in first to match DIR_LEFT.
    // Neighbours differ by one pixel, as DrawSnake requires, and (315, 115) is a grid point where
    // a turn can be taken at once.
    for (int32_t x = 315; x <= 335; ++x) {
        body.push_back({x, 115});
    }
    food.clear();
    PlaceLetters(CREDITS[entryIndex].name);
    batchPeriod = 100;
    score = 0.0f;
    lowerDisplay->SetText("0");
    state = CREDITS_PLAYING;
}

// Gives each character that is not a blank a label at a random spot. Here n counts labels and j
// counts characters, so the two drift apart after the first blank. If 50 tries find no free spot,
// the letter stays at the last one tried.
void CreditsGame::PlaceLetters(const char* name) {
    food.clear();
    uint32_t n = 0;
    for (uint32_t j = 0; name[j] != 0 && n < letterCount; ++j) {
        if (name[j] == ' ') {
            continue;
        }
        LabelWidget* letter = letters[n];
        letter->SetText(std::string(1, name[j]));
        for (int attempt = 0; attempt < 50; ++attempt) {
            // x runs from 5 to 335 and y from 35 to 265 in steps of 5, in line with the grid the
            // snake turns on. The outermost values can be drawn but fail the strict edge test in
            // CanPlaceLetter.
            const int32_t x = (EditorRand() % 67 + 1) * 5;
            const int32_t y = (EditorRand() % 47 + 7) * 5;
            // A flight still running on this label would go on moving it after it has been placed.
            if (host->animator != nullptr) {
                host->animator->CancelFor(letter);
            }
            letter->SetRect(x, y, letter->width, letter->height);
            if (CanPlaceLetter(n)) {
                break;
            }
        }
        // Keeps the position with blanks counted, because Step measures the name up to this
        // character to find where the letter lands.
        food.push_back({letter, j});
        ShowWidget(letter);
        n++;
    }
    HideLetters(n);
}

// Tests the label's present rectangle, so the caller sets the position first. It must lie strictly
// inside the board and touch neither the snake nor the letters placed so far.
bool CreditsGame::CanPlaceLetter(uint32_t index) {
    const LabelWidget* l = letters[index];
    const int32_t x = l->x, y = l->y, w = l->width, h = l->height;
    if (!(x > BOARD_LEFT && x + w < BOARD_RIGHT && y > BOARD_TOP && y + h < BOARD_BOTTOM)) {
        return false;
    }
    for (auto p = body.begin(); p != body.end(); ++p) {
        auto n = std::next(p);
        if (n == body.end()) {
            break;
        }
        // Each pair of neighbours counts as a bar as thick as the drawn snake. A pair split by the
        // board edge, such as x 5 and x 339, becomes a bar across the whole row, so letters are
        // refused there until the body has passed.
        if (p->x == n->x) {
            const int32_t d = std::abs(p->y - n->y), top = std::min(p->y, n->y);
            if (x + w >= p->x - 2 && p->x + 3 >= x && y + h >= top && top + d >= y) {
                return false;
            }
        } else {
            const int32_t d = std::abs(p->x - n->x), left = std::min(p->x, n->x);
            if (x + w >= left && left + d >= x && y + h >= p->y - 2 && p->y + 3 >= y) {
                return false;
            }
        }
    }
    // Only lower indexes are compared; the later labels still hold positions from an earlier
    // entry.
    for (uint32_t j = 0; j < index; ++j) {
        const LabelWidget* o = letters[j];
        if (x + w >= o->x && o->x + o->width >= x && y + h >= o->y && o->y + o->height >= y) {
            return false;
        }
    }
    return true;
}

bool CreditsGame::BodyContains(int32_t x, int32_t y) const {
    for (const SnakePoint& p : body) {
        if (p.x == x && p.y == y) {
            return true;
        }
    }
    return false;
}

void CreditsGame::ShowScore(float value) { ShowRounded(lowerDisplay, value); }

void CreditsGame::ShowHighScore(float value) { ShowRounded(upperDisplay, value); }

void CreditsGame::GameOver() {
    CancelAnimations();
    HideLetters(0);
    ShowWidget(gameOverImage);
    state = CREDITS_GAME_OVER;
}

void CreditsGame::Step() {
    const SnakePoint head = body.front();
    SnakePoint next = head;
    switch (direction) {
    case DIR_UP:
        next.y = head.y <= BOARD_TOP ? BOARD_BOTTOM : head.y - 1;
        break;
    case DIR_DOWN:
        next.y = head.y >= BOARD_BOTTOM ? BOARD_TOP : head.y + 1;
        break;
    case DIR_LEFT:
        next.x = head.x <= BOARD_LEFT ? BOARD_RIGHT : head.x - 1;
        break;
    default:
        next.x = head.x >= BOARD_RIGHT ? BOARD_LEFT : head.x + 1;
        break;
    }
    // Tested before the tail is dropped, so moving onto the point the tail is about to leave also
    // ends the game. The head has not been added yet and cannot match itself.
    if (state != CREDITS_FINALE && BodyContains(next.x, next.y)) {
        GameOver();
        return;
    }
    // Growth means keeping the tail for a step. A letter adds 10 further down, so the body gets
    // longer by one pixel in each of the next ten steps.
    if (pendingGrowth > 0) {
        pendingGrowth--;
    } else {
        body.pop_back();
    }
    body.push_front(next);

    // In the finale entryIndex equals CREDIT_COUNT, one past the table, so the index is held at
    // the last entry to keep the reference valid.
    const CreditEntry& entry = CREDITS[entryIndex < CREDIT_COUNT ? entryIndex : CREDIT_COUNT - 1];
    for (auto it = food.begin(); it != food.end();) {
        LabelWidget* letter = it->letter;
        if (!(next.x + 1 >= letter->x && letter->x + letter->width >= next.x && next.y + 1 >= letter->y &&
              letter->y + letter->height >= next.y)) {
            ++it;
            continue;
        }
        // The letter's place in the title line once the name follows the role.
        auto* target = new Widget(host, 0);
        target->SetRect(title->x + title->width + title->TextWidth(std::string(entry.name, it->charIndex)),
                        title->y, letter->width, letter->height);
        it = food.erase(it);
        // The letter has already left the food list, so an empty list means it was the last one.
        // Only that flight carries the callback, which makes the title change once per name.
        host->animator->Add(ANIM_POSITION, letter, target, nullptr, 20, false,
                            food.empty() ? &CreditsGame::OnNameComplete : nullptr, this);
        pendingGrowth += 10;
        score += 100.0f;
        ShowScore(score);
        if (score > highScore) {
            highScore = score;
            ShowHighScore(highScore);
        }
    }

    // Turns happen only on grid points, which keeps parallel stretches five pixels apart, the
    // thickness of the drawn body. A head that wraps from 5 to 339 leaves a remainder of 4 and can
    // next turn at 335. Queued turns along the current axis are thrown away, so the snake cannot
    // reverse into itself.
    if ((next.x - BOARD_LEFT) % 5 == 0 && (next.y - BOARD_TOP) % 5 == 0) {
        while (!turnQueue.empty()) {
            const uint32_t turn = turnQueue.front();
            turnQueue.pop_front();
            if (Vertical(turn) != Vertical(direction)) {
                direction = turn;
                return;
            }
        }
    }
    if (state == CREDITS_PLAYING) {
        // Each step costs 0.05, one point per batch of 20, and the score stops at zero. The high
        // score rises only when a letter is eaten, so this loss never lowers it.
        score = score - 0.05f > 0.0f ? score - 0.05f : 0.0f;
        ShowScore(score);
    }
}

// Replaces the landed letters with one label holding the whole line, then raises the blur from 0
// to 40 over it. The food list is empty until OnTitleRevealed, but the snake keeps moving and can
// still die.
void CreditsGame::OnNameComplete(void* context) {
    auto* self = static_cast<CreditsGame*>(context);
    self->HideLetters(0);
    const CreditEntry& entry = CREDITS[self->entryIndex];
    self->title->SetText(std::string(entry.role) + entry.name);
    self->title->SetRect(self->title->x, self->title->y, self->title->width, self->title->height);
    LabelWidget* t = self->title;
    self->titleSmear->SetRect(t->x - 2, t->y - 2, t->width + 4, t->height + 4);
    self->titleSmear->value = 0;
    ShowWidget(self->titleSmear);
    auto* target = new EffectWidget(self->host, 0);
    target->value = 40;
    self->host->animator->Add(ANIM_TRANSITION, self->titleSmear, target, nullptr, 35, true,
                              &CreditsGame::OnTitleSmeared, self);
}

// Changes the title while the blur is at its strongest, then runs the blur back to 0 over the new
// role. The smear gets a new rectangle because the role alone has a different width. After the
// last entry the finale starts instead.
void CreditsGame::OnTitleSmeared(void* context) {
    auto* self = static_cast<CreditsGame*>(context);
    self->entryIndex++;
    if (self->entryIndex >= CREDIT_COUNT) {
        self->StartFinale();
        return;
    }
    self->PlaceTitle(CREDITS[self->entryIndex].role);
    LabelWidget* t = self->title;
    self->titleSmear->SetRect(t->x - 2, t->y - 2, t->width + 4, t->height + 4);
    auto* target = new EffectWidget(self->host, 0);
    target->value = 0;
    self->host->animator->Add(ANIM_TRANSITION, self->titleSmear, target, nullptr, 35, false,
                              &CreditsGame::OnTitleRevealedCallback, self);
}

void CreditsGame::OnTitleRevealedCallback(void* context) { static_cast<CreditsGame*>(context)->OnTitleRevealed(); }

void CreditsGame::OnTitleRevealed() {
    HideWidget(titleSmear);
    PlaceLetters(CREDITS[entryIndex].name);
    // Shorter waits make the snake faster. Starting at 100 ms, six reveals bring the seventh entry
    // to 52 ms; the test keeps the unsigned value from wrapping below zero.
    batchPeriod = batchPeriod > 8 ? batchPeriod - 8 : 0;
}

void CreditsGame::StartFinale() {
    // The longer body reaches past the board's right edge at first; it is on the board
    // again after a few batches.
    body.clear();
    for (int32_t x = 315; x <= 375; ++x) {
        body.push_back({x, 115});
    }
    HideLetters(0);
    ShowWidget(winImage);
    trailFade->SetTransparency(253);
    auto* effectTarget = new EffectWidget(host, 0);
    effectTarget->SetRect(5, 35, 335, 235);
    auto* imageTarget = new ImageWidget(host, 0);
    imageTarget->SetRect(0, 0, 0, 0);
    host->animator->Add(ANIM_POSITION, winImage, imageTarget, nullptr, 50, true, nullptr, nullptr);
    host->animator->Add(ANIM_HIDE, winImage, imageTarget, nullptr, 1, false, nullptr, nullptr);
    host->animator->Add(ANIM_POSITION, swirl, effectTarget, imageTarget, 100, true, nullptr, nullptr);
    // From here Step skips the hit test and the score loss, while Draw goes on moving the snake.
    state = CREDITS_FINALE;
}

// Paints the children first and the snake over them. On the title and game-over pictures it stops
// after the children.
void CreditsGame::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                       int32_t clipBottom) {
    Widget::Draw(bits, format, stride, clipRight, clipBottom);
    if (state != CREDITS_PLAYING && state != CREDITS_FINALE) {
        return;
    }
    const uint32_t now = EditorTickCount();
    // The unsigned difference stays right when the tick counter wraps. However late a frame comes,
    // it runs one batch, so slow painting slows the snake down and does not make it jump.
    if (now - lastBatchTick >= batchPeriod) {
        lastBatchTick = now;
        for (int i = 0; i < 20; ++i) {
            Step();
            if (state != CREDITS_PLAYING && state != CREDITS_FINALE) {
                // The children were painted before this step ended the game. Painting them again
                // brings the game-over picture into the same frame.
                Widget::Draw(bits, format, stride, clipRight, clipBottom);
                return;
            }
        }
    }
    DrawSnake(bits, format, stride, clipRight, clipBottom);
}

void CreditsGame::DrawSnake(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                            int32_t clipBottom) {
    uint32_t colour = SNAKE_COLOUR;
    if (state == CREDITS_FINALE) {
        const uint32_t blue = uint32_t(EditorRand() % 255);
        const uint32_t green = uint32_t(EditorRand() % 255);
        const uint32_t red = uint32_t(EditorRand() % 255);
        colour = (red << 16) | (green << 8) | blue;
    }
    LineParams line = SolidLineParams(bits, format, stride, colour, effectiveTransparency, clipRight, clipBottom);
    for (auto p = body.begin(); p != body.end(); ++p) {
        auto n = std::next(p);
        if (n == body.end()) {
            break;
        }
        const int32_t px = p->x + absoluteX, py = p->y + absoluteY;
        const int32_t nx = n->x + absoluteX, ny = n->y + absoluteY;
        // Neighbours more than a pixel apart lie on opposite edges after a wrap; joining them
        // would draw a line across the board. The offsets -2 to 2 give the body its thickness of
        // five pixels.
        if (px != nx && std::abs(px - nx) == 1) {
            for (int32_t k = -2; k <= 2; ++k) {
                line.x0 = px;
                line.y0 = py + k;
                line.x1 = nx;
                line.y1 = py + k;
                DrawLine(&line);
            }
        } else if (px == nx && std::abs(py - ny) == 1) {
            for (int32_t k = -2; k <= 2; ++k) {
                line.x0 = px + k;
                line.y0 = py;
                line.x1 = px + k;
                line.y1 = ny;
                DrawLine(&line);
            }
        }
    }
}
