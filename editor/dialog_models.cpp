/*
 * Turns levels, gains, mouse points, key events and saved settings into the numbers, texts and
 * choices the dialog acts on. Two objects carry state from call to call: MeterHolds keeps each
 * meter's last position, and KnobAcceleration keeps its step and a reference point in time and
 * gain. The rest work from their arguments alone, except KeepOldConfigFile, which probes and
 * renames files on disk. ChooseRestore reads back the screen numbers SavedBlock writes, so the two
 * must change together.
 */
#include "editor/dialog_models.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

const float METER_TOP_DB = -30.0f * -0.10526316f;

float MeterPosition(float peak) {
    const float p = peak < 0.001f ? 0.001f : peak;  // NaN fails the test too and gets the floor below
    const float db = 20.0f * std::log10(p);
    // Maps -30 dB to 0 and the top to 21: a peak of 0.5 is about -6 dB, and 24 / 33.16 * 21 gives
    // about 15.2. The floor of 0.001 is -60 dB, which lands below 0 and is cut there.
    float s = (db + 30.0f) / (METER_TOP_DB + 30.0f) * float(METER_SEGMENTS);
    // Written as a negated test so that NaN ends at 0 as well.
    if (!(s > 0.0f)) {
        s = 0.0f;
    } else if (s > float(METER_SEGMENTS)) {
        s = float(METER_SEGMENTS);
    }
    return s;
}

// The fall is counted per call, not per elapsed time, so the caller's timer sets its speed. A hold
// of 15.2 followed by silence goes to 14.2, shown as frames 15 and 14.
void MeterHolds::Step(const float levels[METER_COUNT], int32_t frames[METER_COUNT]) {
    for (uint32_t i = 0; i < METER_COUNT; ++i) {
        const float s = MeterPosition(levels[i]);
        if (s > holds[i]) {
            holds[i] = s;
        } else {
            holds[i] = holds[i] - 1.0f < 0.0f ? 0.0f : holds[i] - 1.0f;
        }
        // Holds stay within 0 to 21, so adding a half and truncating rounds to the nearest frame.
        frames[i] = int32_t(holds[i] + 0.5f);
    }
}

float KnobAcceleration::Apply(uint32_t code, float v, uint32_t now) {
    if (code == uint32_t(KNOB_STEP_UP) || code == uint32_t(KNOB_STEP_DOWN)) {
        // A key or wheel step leaves the reference point alone.
        step = 0.1f;
    } else if (step == 0.2f) {
        // While fast, the speed is judged again once more than 800 ms have passed: under 4 dB of
        // travel since the reference ends the fast step. The reference moves on either way. The
        // unsigned difference stays right when the tick count wraps.
        if (now - refTime > 800) {
            if (std::fabs(v - refValue) < 4.0f) {
                step = 0.1f;
            }
            refValue = v;
            refTime = now;
        }
    } else if (now - refTime < 2000) {
        if (std::fabs(v - refValue) > 4.0f) {
            step = 0.2f;
            refValue = v;
            refTime = now;
        }
    } else {
        // Two seconds went by without enough travel, so a new measuring window starts here.
        refValue = v;
        refTime = now;
    }
    v = (code == uint32_t(KNOB_DRAG_UP) || code == uint32_t(KNOB_STEP_UP)) ? v + step : v - step;
    if (v >= GAIN_MAX_DB) {
        v = GAIN_MAX_DB;
    } else if (v <= GAIN_MIN_DB) {
        v = GAIN_MIN_DB;
    }
    return v;
}

namespace {

std::string GainText(int32_t tenths) {
    char text[16];
    // The width counts the minus sign: 5 gives "05", -5 gives "-05" and 125 gives "125".
    std::snprintf(text, sizeof text, tenths < 0 ? "%03i" : "%02i", int(tenths));
    return std::strcmp(text, "000") == 0 ? std::string("00") : std::string(text);
}

}  // namespace

std::string SpinnerGainText(float db) {
    // The cast truncates, so the half is added away from zero first: 0.29 dB shows "03" here but
    // "02" in ShownGainText.
    return GainText(db >= 0.0f ? int32_t(db * 10.0f + 0.5f) : int32_t(db * 10.0f - 0.5f));
}

std::string ShownGainText(float db) { return GainText(int32_t(db * 10.0f)); }

bool MouseDragsFrame(uint32_t x, uint32_t y, bool canvasHasCapture, bool dialogHasCapture) {
    // Tested first, so a drag begun on the canvas stays with it even when the pointer leaves.
    if (canvasHasCapture) {
        return false;
    }
    // A negative coordinate read as an unsigned word is huge, -5 being 65531, and so counts as
    // past the right or bottom edge.
    const bool outside = x <= uint32_t(CANVAS_LEFT) || x >= uint32_t(CANVAS_RIGHT) || y <= uint32_t(CANVAS_TOP) ||
                         y >= uint32_t(CANVAS_BOTTOM);
    return dialogHasCapture || outside;
}

LPARAM CanvasPosition(uint32_t x, uint32_t y) {
    // Without the mask, a negative x would spill into the half that holds y.
    const uint32_t cx = (x - uint32_t(CANVAS_LEFT)) & 0xFFFFu;
    const uint32_t cy = (y - uint32_t(CANVAS_TOP)) & 0xFFFFu;
    return LPARAM(cx | (cy << 16));
}

bool BackdropParam(int32_t dialogLeft, int32_t dialogTop, int32_t screenWidth, int32_t screenHeight,
                   int32_t* out) {
    if (screenWidth == 0) {
        return false;
    }
    const int64_t x = int64_t(dialogLeft) + CANVAS_LEFT;
    const int64_t y = int64_t(dialogTop) + CANVAS_TOP;
    const int64_t h3 = int64_t(screenHeight) / 3;
    // For a dialog at 0, 0 on a 1920 x 1080 screen, x and y are 26 and a third is 360: 334 + (360
    // - 14) = 680.
    const int64_t c = (h3 - y) + (h3 - (int64_t(screenHeight) * x) / screenWidth);
    if (c > std::numeric_limits<int32_t>::max()) {
        *out = std::numeric_limits<int32_t>::max();
    } else if (c < std::numeric_limits<int32_t>::min()) {
        *out = std::numeric_limits<int32_t>::min();
    } else {
        *out = int32_t(c);
    }
    return true;
}

ShortcutAction MapShortcut(KeyEventKind kind, uint32_t modifiers, uint32_t key, bool creditsUp) {
    ShortcutAction a;
    if (creditsUp) {
        return a;
    }
    // Releases are mapped whatever the modifiers, so the toggle still gets its release when Ctrl
    // is let go before the letter.
    if (kind == KEY_UP) {
        if (key == 'P' || key == 'B') {
            a.target = key == 'P' ? SHORTCUT_PRESETS_TOGGLE : SHORTCUT_POWER_TOGGLE;
            a.keyDown = false;
            a.controlKey = SHORTCUT_KEY_SPACE;
            a.repeat = 1;
        }
        return a;
    }
    if (kind != KEY_DOWN || (modifiers & MODIFIER_CTRL) == 0) {
        return a;
    }
    const int32_t times = (modifiers & MODIFIER_SHIFT) != 0 ? 10 : 1;
    switch (key) {
    case '1':
    case '2':
    case '3':
        a.target = SHORTCUT_TAB;
        a.tab = int32_t(key - '1');
        a.consumed = true;
        break;
    case 'P':
    case 'B':
        a.target = key == 'P' ? SHORTCUT_PRESETS_TOGGLE : SHORTCUT_POWER_TOGGLE;
        a.controlKey = SHORTCUT_KEY_SPACE;
        a.repeat = 1;
        break;
    case SHORTCUT_OEM_MINUS:
    case SHORTCUT_OEM_PLUS:
        a.target = SHORTCUT_INPUT_SPINNER;
        a.controlKey = key == SHORTCUT_OEM_PLUS ? SHORTCUT_KEY_UP : SHORTCUT_KEY_DOWN;
        a.repeat = times;
        break;
    case SHORTCUT_OEM_4:
    case SHORTCUT_OEM_6:
        a.target = SHORTCUT_OUTPUT_SPINNER;
        a.controlKey = key == SHORTCUT_OEM_6 ? SHORTCUT_KEY_UP : SHORTCUT_KEY_DOWN;
        a.repeat = times;
        break;
    default:
        break;
    }
    return a;
}

int32_t ClampFrameAxis(int32_t saved, int32_t size, int32_t screen) {
    // The sum is 64-bit because a saved edge near the integer limit would overflow. A saved 1700
    // with size 425 on a 1920 screen becomes 1495.
    if (int64_t(saved) + size >= screen) {
        return int32_t(int64_t(screen) - size);
    }
    return saved < 0 ? 0 : saved;
}

// The welcome screen takes precedence and leaves the tab at -1, as does an unknown screen number.
// The presets flag is independent of both.
RestoreChoice ChooseRestore(const SettingsBlock& block) {
    RestoreChoice c;
    if (block.showWelcome != 0) {
        c.welcome = true;
    } else if (block.screen == 0 || block.screen == 1 || block.screen == 2) {
        c.tab = block.screen;
        if (block.screen == 2) {
            c.page = block.page;
        }
    }
    c.presets = block.presetsShown != 0;
    return c;
}

SettingsBlock SavedBlock(const SettingsBlock& loaded, bool minimized, int32_t frameLeft, int32_t frameTop,
                         const VisibleScreens& screens, const ParamSet& targets) {
    SettingsBlock b;
    // Starting from the loaded block keeps every field not set below, including the screen and
    // page when none of the three screens is visible.
    std::memcpy(&b, &loaded, sizeof b);
    if (!minimized) {
        b.windowLeft = frameLeft;
        b.windowTop = frameTop;
    }
    if (screens.tubeAmp) {
        b.screen = 2;
        b.page = screens.tubeAmpPage;
    } else if (screens.equalizer) {
        b.screen = 0;
        b.page = 0;
    } else if (screens.room) {
        b.screen = 1;
        b.page = 0;
    }
    b.presetsShown = screens.presets ? 1 : 0;
    std::memcpy(&b.params, &targets, sizeof b.params);
    return b;
}

std::string FolderOfPath(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string InstallFolder(const std::string& registered, const std::string& libraryFolder) {
    // Must precede back(), which is undefined on an empty string. The library folder is returned
    // as given, so it needs its separator already, as FolderOfPath leaves it.
    if (registered.empty()) {
        return libraryFolder;
    }
    const char last = registered.back();
    return last == '\\' || last == '/' ? registered : registered + "\\";
}

bool KeepOldConfigFile(const std::string& path, std::string* backupPath) {
    for (int n = 1; n < 100; ++n) {
        const std::string candidate = path + (n == 1 ? std::string(".old") : ".old" + std::to_string(n));
        // A name counts as taken when it can be opened for reading. After ".old" the search runs
        // from ".old2" to ".old99", then gives up.
        std::FILE* probe = std::fopen(candidate.c_str(), "rb");
        if (probe != nullptr) {
            std::fclose(probe);
            continue;
        }
        // A failed rename ends the search at once, and backupPath is written only on success.
        if (std::rename(path.c_str(), candidate.c_str()) != 0) {
            return false;
        }
        if (backupPath != nullptr) {
            *backupPath = candidate;
        }
        return true;
    }
    return false;
}
