// The editor dialog's decisions that need no window: the level meters' scale and hold,
// the gain spinners' step acceleration and texts, whether a mouse message drags the
// frame or goes to the canvas, the backdrop's band position, the keyboard shortcut map,
// where the frame goes at start, which screen the saved state asks for, and the fields
// that saving the state writes. The dialog calls these with its clock and its windows'
// figures; tests call them with their own.
#pragma once

#include <cstdint>
#include <string>

#include "settings/settings_block.h"
#include "ui/kv_control_model.h"
#include "ui/widget.h"

// The level at the top of the meters' scale: -30 x -0.10526316 in single precision
// (3.1578948 dB), so that 0 dBFS falls on segment 19 of 21.
extern const float METER_TOP_DB;
constexpr int32_t METER_SEGMENTS = 21;
constexpr uint32_t METER_COUNT = 4;

// The scale position (0 to 21, fractional) of a linear peak level; the floor is 0.001.
float MeterPosition(float peak);

// The meters' held segments: a peak lights its segment at once and the meter then
// falls one segment per tick.
struct MeterHolds {
    float holds[METER_COUNT] = {0, 0, 0, 0};
    // levels: input left, input right, output left, output right. frames: the frame
    // each meter shows.
    void Step(const float levels[METER_COUNT], int32_t frames[METER_COUNT]);
};

// Spinner notification codes (KNOB_*): 0 and 2 up, 1 and 3 down; 0 and 1 come from a
// drag, 2 and 3 from a key or the wheel.
constexpr float GAIN_MAX_DB = 10.0f;
constexpr float GAIN_MIN_DB = -20.0f;

// The step acceleration both gain spinners share: a fast drag (more than 4 dB within
// 2 s) doubles the step to 0.2 dB; a slow one brings it back to 0.1 dB; a key or
// wheel step always uses 0.1 dB. Tick differences are unsigned.
struct KnobAcceleration {
    uint32_t refTime = 0;
    float step = 0.1f;
    float refValue = 0.0f;

    // The new gain for one notification at value v, kept within -20 ... 10 dB.
    float Apply(uint32_t code, float v, uint32_t now);
};

// A spinner's text: the gain times ten, rounded half away from zero, "%02i" (or
// "%03i" when negative); "000" shows as "00".
std::string SpinnerGainText(float db);
// A refreshed display's text: the gain times ten truncated toward zero, same formats.
std::string ShownGainText(float db);

// The canvas's place in the dialog.
constexpr int32_t CANVAS_LEFT = 26;
constexpr int32_t CANVAS_TOP = 26;
constexpr int32_t CANVAS_RIGHT = 399;
constexpr int32_t CANVAS_BOTTOM = 320;

// A mouse message at dialog point (x, y), both read as unsigned 16-bit words, drags
// the frame when the canvas holds no capture and either the dialog holds the mouse
// capture or the point lies outside the canvas (its edges count as outside).
bool MouseDragsFrame(uint32_t x, uint32_t y, bool canvasHasCapture, bool dialogHasCapture);
// The position word of a message handed to the canvas: x - 26 and y - 26, each cut to
// 16 bits, so that a point left of or above the dialog (a negative 16-bit word) stays
// itself when the canvas reads the words as signed.
LPARAM CanvasPosition(uint32_t x, uint32_t y);

// The backdrop band's paramC for the dialog's screen position (left, top) on a screen
// of width x height: (H/3 - y) + (H/3 - (H*x)/W) with x, y the canvas's screen
// position, in 64 bits and truncating toward zero, then limited to 32 bits. False (out
// untouched) for a screen width of 0.
bool BackdropParam(int32_t dialogLeft, int32_t dialogTop, int32_t screenWidth, int32_t screenHeight,
                   int32_t* out);

// Virtual-key codes the shortcuts use.
constexpr uint32_t SHORTCUT_KEY_SPACE = KEYCODE_SPACE;
constexpr uint32_t SHORTCUT_KEY_UP = KEYCODE_UP;
constexpr uint32_t SHORTCUT_KEY_DOWN = KEYCODE_DOWN;
constexpr uint32_t SHORTCUT_KEY_F4 = 0x73;
constexpr uint32_t SHORTCUT_OEM_PLUS = 0xBB;   // '='
constexpr uint32_t SHORTCUT_OEM_MINUS = 0xBD;  // '-'
constexpr uint32_t SHORTCUT_OEM_4 = 0xDB;      // '['
constexpr uint32_t SHORTCUT_OEM_6 = 0xDD;      // ']'

enum ShortcutTarget : uint32_t {
    SHORTCUT_NONE = 0,
    SHORTCUT_TAB,             // tab reaction of `tab`
    SHORTCUT_PRESETS_TOGGLE,  // a key press or release on the toggle
    SHORTCUT_POWER_TOGGLE,
    SHORTCUT_INPUT_SPINNER,   // key down on the spinner, `repeat` times
    SHORTCUT_OUTPUT_SPINNER,
};

struct ShortcutAction {
    ShortcutTarget target = SHORTCUT_NONE;
    int32_t tab = -1;
    bool keyDown = true;       // press (OnKeyDown) or release (OnKeyUp) of controlKey
    uint32_t controlKey = 0;
    int32_t repeat = 0;
    bool consumed = false;
};

// The shortcut of one key event; nothing at all while the credits screen is up.
ShortcutAction MapShortcut(KeyEventKind kind, uint32_t modifiers, uint32_t key, bool creditsUp);

// Where the frame goes at start: a saved edge past the screen's far side is pulled
// back so the frame ends at the screen's edge, a negative one goes to 0.
int32_t ClampFrameAxis(int32_t saved, int32_t size, int32_t screen);

// Which screen the saved state brings up at start.
struct RestoreChoice {
    bool welcome = false;
    int32_t tab = -1;    // 0 equaliser, 1 room, 2 tube amplifier; -1 none
    int32_t page = -1;   // the tube amplifier's page, with tab 2
    bool presets = false;
};
RestoreChoice ChooseRestore(const SettingsBlock& block);

// What the dialog sees when it saves its state.
struct VisibleScreens {
    bool tubeAmp = false;
    bool equalizer = false;
    bool room = false;
    bool presets = false;
    int32_t tubeAmpPage = 0;
};
// The block the dialog stores: the loaded one with the frame position (unless
// minimised), the screen shown and page, the overlay flag and the target parameters.
SettingsBlock SavedBlock(const SettingsBlock& loaded, bool minimized, int32_t frameLeft, int32_t frameTop,
                         const VisibleScreens& screens, const ParamSet& targets);

// The folder of the configuration and help files, with its separator: the installer's
// folder, or the library's own when the installer's value is empty.
std::string InstallFolder(const std::string& registered, const std::string& libraryFolder);
// The folder part of a module path, with its separator; empty without one.
std::string FolderOfPath(const std::string& path);

// Moves a configuration file of an older version aside to the first free name of
// "<path>.old", "<path>.old2", ... so that its presets are kept; false when it could
// not be moved (the file then stays where it is).
bool KeepOldConfigFile(const std::string& path, std::string* backupPath);
