// The dialog's pure decisions, checked against closed forms and the cases the editor
// must get right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "editor/dialog_models.h"

namespace {

// The meter's scale in double precision, independent of the code's single precision.
int ReferenceFrame(double peak) {
    // The floor keeps log10 away from zero. It changes no frame, because 0.001 is -60 dB and the
    // scale already ends at -30 dB.
    const double p = peak < 0.001 ? 0.001 : peak;
    // This is 60/19, about 3.158 dB. The span of 33.158 dB over 21 steps makes one frame 30/19 dB,
    // which puts 0 dB exactly on frame 19.
    const double top = -30.0 * (-2.0 / 19.0);
    double s = (20.0 * std::log10(p) + 30.0) / (top + 30.0) * 21.0;
    // Clamping comes before rounding so that adding 0.5 and truncating rounds to nearest: s can no
    // longer be negative. A peak of 1.5 is 3.52 dB, which gives 21.23 and is cut to 21.
    s = s < 0 ? 0 : (s > 21 ? 21 : s);
    return int(s + 0.5);
}

}  // namespace

TEST(DialogModels, MeterTopIsThreePointOneFiveSevenDb) {
    EXPECT_FLOAT_EQ(METER_TOP_DB, 3.1578948f);
}

TEST(DialogModels, MeterFramesFollowTheDecibelScale) {
    struct Case {
        float peak;
        int frame;
    } cases[] = {{1.0f, 19}, {1.5f, 21}, {0.0005f, 0}, {0.0f, 0}, {0.001f, 0}, {0.2f, 10}, {100.0f, 21}};
    for (const Case& c : cases) {
        // Step holds the last frame and lets it fall by one, so cases sharing a holder would
        // disturb one another: after 1.5 lit frame 21, the quiet 0.0005 would read 20 instead of
        // 0.
        MeterHolds holds;
        const float levels[4] = {c.peak, c.peak, c.peak, c.peak};
        int32_t frames[4];
        holds.Step(levels, frames);
        EXPECT_EQ(frames[0], c.frame) << c.peak;
        // The literal frame and the formula are both checked, so a mistake in the reference itself
        // shows too. For 0.2 the level is -13.98 dB, s is 10.15 and the frame is 10.
        EXPECT_EQ(frames[0], ReferenceFrame(c.peak)) << c.peak;
    }
    // A sweep agrees with the double-precision formula everywhere away from a half step.
    for (double db = -70; db <= 6; db += 0.37) {
        const double peak = std::pow(10.0, db / 20.0);
        const double top = -30.0 * (-2.0 / 19.0);
        const double s = (db + 30.0) / (top + 30.0) * 21.0;
        // Near a half step the single-precision code may round to the other neighbour than the
        // double-precision reference, and neither answer is wrong.
        if (std::fabs(s - std::floor(s) - 0.5) < 1e-3) {
            continue;
        }
        MeterHolds holds;
        const float levels[4] = {float(peak), 0, 0, 0};
        int32_t frames[4];
        holds.Step(levels, frames);
        EXPECT_EQ(frames[0], ReferenceFrame(peak)) << db;
    }
}

TEST(DialogModels, MeterHoldFallsOneFramePerTickAndEachMeterIsItsOwn) {
    MeterHolds holds;
    const float peak[4] = {1.0f, 0.0f, 1.5f, 0.0f};
    int32_t frames[4];
    holds.Step(peak, frames);
    EXPECT_EQ(frames[0], 19);
    EXPECT_EQ(frames[1], 0);
    EXPECT_EQ(frames[2], 21);
    const float silence[4] = {0, 0, 0, 0};
    // The loop runs past the 21 ticks the highest hold needs, so ticks 22 to 25 check that a hold
    // stays at 0 and does not go negative.
    for (int tick = 1; tick <= 25; ++tick) {
        holds.Step(silence, frames);
        EXPECT_EQ(frames[2], std::max(0, 21 - tick)) << tick;
        EXPECT_EQ(frames[1], 0);
    }
    EXPECT_EQ(frames[0], 0);
    // A new peak above the falling hold lights its frame at once.
    MeterHolds rising;
    rising.Step(silence, frames);
    const float loud[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    rising.Step(loud, frames);
    EXPECT_EQ(frames[3], 19);
}

TEST(DialogModels, SpinnerTexts) {
    struct Case {
        float db;
        const char* spinner;
        const char* shown;
    } cases[] = {
        {0.0f, "00", "00"},     {-0.1f, "-01", "-01"},  {10.0f, "100", "100"}, {-0.04f, "00", "00"},
        {-3.45f, "-35", "-34"}, {0.06f, "01", "00"},    {-20.0f, "-200", "-200"}, {5.5f, "55", "55"},
        {0.96f, "10", "09"},
    };
    // Both texts are tenths of a dB without the point, padded to two digits. The spinner's text
    // rounds to the nearest tenth while the shown text drops the rest: 0.96 gives "10" and "09",
    // -3.45 gives "-35" and "-34". A value that comes out as zero carries no minus sign, as -0.04
    // shows.
    for (const Case& c : cases) {
        EXPECT_EQ(SpinnerGainText(c.db), c.spinner) << c.db;
        EXPECT_EQ(ShownGainText(c.db), c.shown) << c.db;
    }
}

TEST(DialogModels, SpinnerStepsClampAndUseTheCurrentStep) {
    KnobAcceleration k;
    // The gain range is -20 to +10 dB. A step of 0.1 from 9.95 would reach 10.05 and is cut to 10;
    // the step down from -19.95 is cut to -20 in the same way.
    EXPECT_FLOAT_EQ(k.Apply(KNOB_DRAG_UP, 9.95f, 5000), 10.0f);
    EXPECT_FLOAT_EQ(k.Apply(KNOB_STEP_UP, 10.0f, 5000), 10.0f);
    EXPECT_FLOAT_EQ(k.Apply(KNOB_STEP_DOWN, -19.95f, 5000), -20.0f);
    EXPECT_FLOAT_EQ(k.Apply(KNOB_STEP_DOWN, 0.0f, 5000), -0.1f);
    KnobAcceleration fresh;
    // 0.06 less 0.1 is -0.04, which must read "00" and not "-00".
    EXPECT_EQ(SpinnerGainText(fresh.Apply(KNOB_DRAG_DOWN, 0.06f, 5000)), "00");
}

TEST(DialogModels, FastDragDoublesTheStepAndASlowOneRestoresIt) {
    KnobAcceleration k;
    const uint32_t t0 = 10000;
    // The first drag after a long pause takes the reference.
    float v = k.Apply(KNOB_DRAG_UP, 0.0f, t0);
    EXPECT_FLOAT_EQ(v, 0.1f);
    EXPECT_EQ(k.refTime, t0);
    // More than 4 dB within 2 s: the step doubles.
    v = k.Apply(KNOB_DRAG_UP, 4.5f, t0 + 1500);
    // The doubled step already applies in the call that detects the fast drag, hence 4.5 + 0.2 =
    // 4.7 below.
    EXPECT_FLOAT_EQ(k.step, 0.2f);
    EXPECT_FLOAT_EQ(v, 4.7f);
    EXPECT_EQ(k.refTime, t0 + 1500);
    // Within 800 ms of the new reference nothing changes.
    k.Apply(KNOB_DRAG_UP, 4.7f, t0 + 2000);
    // Only 500 ms have passed since the reference at t0 + 1500, so the step must neither double
    // again nor fall back.
    EXPECT_FLOAT_EQ(k.step, 0.2f);
    EXPECT_EQ(k.refTime, t0 + 1500);
    // More than 800 ms later with less than 4 dB moved: back to 0.1.
    v = k.Apply(KNOB_DRAG_UP, 5.0f, t0 + 2400);
    // Now 900 ms have passed since the reference and the value went only from 4.5 to 5.0. The
    // restored step is used at once, giving 5.1.
    EXPECT_FLOAT_EQ(k.step, 0.1f);
    EXPECT_FLOAT_EQ(v, 5.1f);
    // Moving more than 4 dB only after 2 s takes a new reference, keeping 0.1.
    k.Apply(KNOB_DRAG_UP, 9.5f, t0 + 4500);
    // The call comes at least 2100 ms after the reference, even if the slow drag at t0 + 2400
    // renewed it, so the large move is too late to count as fast.
    EXPECT_FLOAT_EQ(k.step, 0.1f);
    EXPECT_EQ(k.refTime, t0 + 4500);
    // A key or wheel step resets to 0.1 whatever the drag did.
    k.step = 0.2f;
    // The step was set to 0.2 by hand just before; it already stood at 0.1, and without that a
    // missing reset would go unnoticed.
    EXPECT_FLOAT_EQ(k.Apply(KNOB_STEP_UP, 1.0f, t0 + 4600), 1.1f);
    EXPECT_FLOAT_EQ(k.step, 0.1f);
}

TEST(DialogModels, AccelerationSurvivesTheTickCountWrap) {
    KnobAcceleration k;
    k.refTime = 0xFFFFFF00u;  // 256 ms before the wrap
    k.refValue = 0.0f;
    k.Apply(KNOB_DRAG_UP, 5.0f, 0x00000100u);  // 512 ms later, across the wrap
    // The elapsed time must be taken in unsigned 32-bit arithmetic: 0x100 - 0xFFFFFF00 wraps to
    // 0x200, or 512 ms. That is within 2 s, and 5 dB is more than 4, so the step doubles.
    EXPECT_FLOAT_EQ(k.step, 0.2f);
}

TEST(DialogModels, MouseGoesToTheFrameOrTheCanvas) {
    struct Case {
        uint32_t x, y;
        bool canvasCapture, dialogCapture, drags;
    } cases[] = {
        {26, 100, false, false, true},  {27, 100, false, false, false}, {398, 100, false, false, false},
        {399, 100, false, false, true}, {100, 26, false, false, true},  {100, 27, false, false, false},
        {100, 319, false, false, false}, {100, 320, false, false, true}, {100, 100, false, true, true},
        {5, 5, true, true, false},      {65500, 100, false, false, true},
    };
    for (const Case& c : cases) {
        // Without a capture the canvas owns x from 27 to 398 and y from 27 to 319, and a press
        // outside drags the frame. A dialog capture keeps dragging even over the canvas, but a
        // canvas capture wins over both. 65500 is a negative coordinate seen as an unsigned word,
        // and it counts as outside.
        EXPECT_EQ(MouseDragsFrame(c.x, c.y, c.canvasCapture, c.dialogCapture), c.drags) << c.x << ", " << c.y;
    }
}

TEST(DialogModels, CanvasPositionRepacksBothWordsSigned) {
    struct Case {
        uint32_t x, y;
        int16_t cx, cy;
    } cases[] = {{27, 100, 1, 74}, {26, 26, 0, 0}, {398, 319, 372, 293},
                 // A captured drag left of and above the dialog: the words are negative.
                 {uint16_t(-10), uint16_t(-3), -36, -29}, {10, 500, -16, 474}};
    for (const Case& c : cases) {
        // The canvas origin is 26, 26 in the dialog, and the words must be read as signed before
        // subtracting: 65526 is -10, which becomes -36.
        const LPARAM p = CanvasPosition(c.x, c.y);
        // A negative x must not spill into the y word. For -36 and -29 the packed value is
        // 0xFFE3FFDC.
        EXPECT_EQ(int16_t(uint32_t(p) & 0xFFFF), c.cx);
        EXPECT_EQ(int16_t((uint32_t(p) >> 16) & 0xFFFF), c.cy);
        EXPECT_EQ(uint32_t(p) >> 16 >> 16, 0u) << "nothing beyond the two words";
    }
}

TEST(DialogModels, BackdropParameter) {
    int32_t c = 12345;
    // (H/3 - y) + (H/3 - H*x/W) with x, y the canvas's screen position.
    ASSERT_TRUE(BackdropParam(100, 100, 1024, 768, &c));
    // The canvas lies 26 pixels inside the dialog, so 100 becomes 126. 768 * 126 / 1024 is 94
    // after truncation, and the result is 130 + 162 = 292.
    EXPECT_EQ(c, (256 - 126) + (256 - 768 * 126 / 1024));
    ASSERT_TRUE(BackdropParam(-400, 2000, 1280, 800, &c));
    // -400 + 26 is -374, and 800 * -374 / 1280 is -233.75. Truncated to -233 the result is -1261;
    // rounding down to -234 would give -1260.
    EXPECT_EQ(c, (266 - 2026) + (266 - (800 * -374) / 1280));  // truncation toward zero
    // A product past 32 bits still gives the right figure.
    ASSERT_TRUE(BackdropParam(60000, 0, 70000, 70000, &c));
    // 70000 * 60026 is 4,201,820,000, more than a signed 32-bit integer holds, so the product
    // needs 64 bits. The result is 23307 - 36693 = -13386.
    EXPECT_EQ(int64_t(c), (int64_t(23333) - 26) + (int64_t(23333) - int64_t(70000) * 60026 / 70000));
    c = 777;
    // A zero width cannot be divided by: the call reports failure and leaves the output as it was,
    // which the 777 makes visible.
    EXPECT_FALSE(BackdropParam(100, 100, 0, 768, &c));
    EXPECT_EQ(c, 777);
    ASSERT_TRUE(BackdropParam(std::numeric_limits<int32_t>::min() + 10, 0, 1, std::numeric_limits<int32_t>::max(),
                              &c));
    // With a width of 1 nothing scales the product down, so the sum is about 4.6e18. It still fits
    // 64 bits and is limited to the largest 32-bit value instead of wrapping.
    EXPECT_EQ(c, std::numeric_limits<int32_t>::max());
}

TEST(DialogModels, ShortcutMap) {
    struct Case {
        KeyEventKind kind;
        uint32_t modifiers;
        uint32_t key;
        ShortcutTarget target;
        int32_t tab;
        bool down;
        uint32_t controlKey;
        int32_t repeat;
        bool consumed;
    } cases[] = {
        {KEY_DOWN, MODIFIER_CTRL, '1', SHORTCUT_TAB, 0, true, 0, 0, true},
        {KEY_DOWN, MODIFIER_CTRL, '2', SHORTCUT_TAB, 1, true, 0, 0, true},
        {KEY_DOWN, MODIFIER_CTRL | MODIFIER_SHIFT, '3', SHORTCUT_TAB, 2, true, 0, 0, true},
        {KEY_DOWN, 0, '1', SHORTCUT_NONE, -1, true, 0, 0, false},
        {KEY_DOWN, MODIFIER_CTRL, '4', SHORTCUT_NONE, -1, true, 0, 0, false},
        {KEY_DOWN, MODIFIER_CTRL, 'P', SHORTCUT_PRESETS_TOGGLE, -1, true, KEYCODE_SPACE, 1, false},
        {KEY_DOWN, MODIFIER_CTRL, 'B', SHORTCUT_POWER_TOGGLE, -1, true, KEYCODE_SPACE, 1, false},
        {KEY_UP, 0, 'P', SHORTCUT_PRESETS_TOGGLE, -1, false, KEYCODE_SPACE, 1, false},
        {KEY_UP, MODIFIER_CTRL, 'B', SHORTCUT_POWER_TOGGLE, -1, false, KEYCODE_SPACE, 1, false},
        {KEY_UP, MODIFIER_CTRL, '1', SHORTCUT_NONE, -1, true, 0, 0, false},
        {KEY_DOWN, MODIFIER_CTRL, 0xBB, SHORTCUT_INPUT_SPINNER, -1, true, KEYCODE_UP, 1, false},
        {KEY_DOWN, MODIFIER_CTRL, 0xBD, SHORTCUT_INPUT_SPINNER, -1, true, KEYCODE_DOWN, 1, false},
        {KEY_DOWN, MODIFIER_CTRL | MODIFIER_SHIFT, 0xBB, SHORTCUT_INPUT_SPINNER, -1, true, KEYCODE_UP, 10, false},
        {KEY_DOWN, MODIFIER_CTRL, 0xDB, SHORTCUT_OUTPUT_SPINNER, -1, true, KEYCODE_DOWN, 1, false},
        {KEY_DOWN, MODIFIER_CTRL | MODIFIER_SHIFT, 0xDD, SHORTCUT_OUTPUT_SPINNER, -1, true, KEYCODE_UP, 10, false},
        {KEY_CHAR, MODIFIER_CTRL, '1', SHORTCUT_NONE, -1, true, 0, 0, false},
        {KEY_DOWN, MODIFIER_SHIFT, 0xDD, SHORTCUT_NONE, -1, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Three rules are easy to miss in the table. Releasing P maps to its toggle even without
        // Ctrl, so letting go of Ctrl first still releases the button. Shift raises the spinner
        // repeat from 1 to 10. Only the tab shortcuts are consumed.
        const ShortcutAction a = MapShortcut(c.kind, c.modifiers, c.key, false);
        EXPECT_EQ(a.target, c.target) << c.key;
        EXPECT_EQ(a.consumed, c.consumed) << c.key;
        // Which fields matter depends on the target: a tab action is judged by its index, the
        // others by the key they pass to a control. For SHORTCUT_NONE the remaining columns are
        // mere fillers and are not compared.
        if (c.target == SHORTCUT_TAB) {
            EXPECT_EQ(a.tab, c.tab);
        } else if (c.target != SHORTCUT_NONE) {
            EXPECT_EQ(a.keyDown, c.down) << c.key;
            EXPECT_EQ(a.controlKey, c.controlKey) << c.key;
            EXPECT_EQ(a.repeat, c.repeat) << c.key;
        }
        // Nothing at all while the credits screen is up.
        const ShortcutAction off = MapShortcut(c.kind, c.modifiers, c.key, true);
        EXPECT_EQ(off.target, SHORTCUT_NONE);
        EXPECT_FALSE(off.consumed);
    }
}

TEST(DialogModels, FramePositionIsPulledOntoTheScreen) {
    struct Case {
        int32_t saved, size, screen, placed;
    } cases[] = {{700, 556, 1024, 468}, {500, 487, 768, 281}, {-50, 556, 1024, 0}, {10, 487, 768, 10},
                 {468, 556, 1024, 468}, {469, 556, 1024, 468}, {0, 556, 1024, 0},
                 {std::numeric_limits<int32_t>::max(), 556, 1024, 468}};
    for (const Case& c : cases) {
        // The last allowed position is screen less size: 1024 - 556 = 468 and 768 - 487 = 281. So
        // 468 stays, 469 is pulled back by one, and negative positions become 0. The largest
        // integer is there because computing saved + size would overflow.
        EXPECT_EQ(ClampFrameAxis(c.saved, c.size, c.screen), c.placed) << c.saved;
    }
}

TEST(DialogModels, RestoreChoice) {
    struct Case {
        uint8_t welcome;
        int32_t screen, page;
        uint8_t presets;
        bool showsWelcome;
        int32_t tab, tubePage;
    } cases[] = {
        {1, 2, 1, 0, true, -1, -1}, {0, 0, 2, 0, false, 0, -1}, {0, 1, 2, 1, false, 1, -1},
        {0, 2, 1, 0, false, 2, 1},  {0, 5, 0, 0, false, -1, -1}, {0, -1, 0, 1, false, -1, -1},
    };
    for (const Case& c : cases) {
        SettingsBlock b = DefaultSettingsBlock();
        b.showWelcome = c.welcome;
        b.screen = c.screen;
        b.page = c.page;
        b.presetsShown = c.presets;
        // The welcome flag overrides the saved screen, leaving tab and page at -1. Otherwise
        // screens 0 to 2 become the tab, and the page is restored only with screen 2. An unknown
        // screen such as 5 or -1 selects no tab and does not bring up the welcome screen either.
        // The presets flag is independent of all this.
        const RestoreChoice r = ChooseRestore(b);
        EXPECT_EQ(r.welcome, c.showsWelcome) << c.screen;
        EXPECT_EQ(r.tab, c.tab) << c.screen;
        EXPECT_EQ(r.page, c.tubePage) << c.screen;
        EXPECT_EQ(r.presets, c.presets != 0);
    }
}

TEST(DialogModels, SavedBlockFields) {
    SettingsBlock loaded = DefaultSettingsBlock();
    loaded.windowLeft = 11;
    loaded.windowTop = 22;
    loaded.highScore = 987;
    loaded.screen = 1;
    loaded.page = 2;
    loaded.presetsShown = 1;
    loaded.showWelcome = 1;
    loaded.presetsPanelFlag = 0;
    // The targets are made to differ from the parameters in the loaded block, so a save that kept
    // the loaded ones would fail the comparison at the end.
    ParamSet targets = DefaultParamSet();
    targets.values[0] = -3.5f;
    targets.switches[0] = 1;

    struct Case {
        bool minimized;
        VisibleScreens screens;
        int32_t left, top, screen, page;
        uint8_t presets;
    } cases[] = {
        {false, {true, false, false, false, 2}, 300, 200, 2, 2, 0},
        {false, {false, true, false, true, 0}, 300, 200, 0, 0, 1},
        {false, {false, false, true, false, 0}, 300, 200, 1, 0, 0},
        // The welcome screen up: screen and page of the loaded block stay.
        {false, {false, false, false, false, 0}, 300, 200, 1, 2, 0},
        // Minimised: the position of the loaded block stays.
        {true, {false, true, false, false, 0}, 11, 22, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The first three flags of the screens stand for saved screens 2, 0 and 1, in that order.
        // With one of them up, the page comes from the screens record; with none, screen 1 and
        // page 2 of the loaded block survive. The presets flag is taken from the screens even
        // then, so the loaded 1 becomes 0.
        const SettingsBlock b = SavedBlock(loaded, c.minimized, 300, 200, c.screens, targets);
        EXPECT_EQ(b.windowLeft, c.left);
        EXPECT_EQ(b.windowTop, c.top);
        EXPECT_EQ(b.screen, c.screen);
        EXPECT_EQ(b.page, c.page);
        EXPECT_EQ(b.presetsShown, c.presets);
        // Fields the dialog does not own at saving time must pass through from the loaded block,
        // or saving would wipe them.
        EXPECT_EQ(b.highScore, 987u);
        EXPECT_EQ(b.showWelcome, 1);
        EXPECT_EQ(b.presetsPanelFlag, 0);
        EXPECT_EQ(std::memcmp(&b.params, &targets, sizeof targets), 0);
    }
}

TEST(DialogModels, InstallFolderFallsBackToTheLibrarysOwn) {
    // The result ends in exactly one backslash, added only when missing, so callers can append a
    // file name directly.
    EXPECT_EQ(InstallFolder("C:\\Program Files\\Mirel", "D:\\lib\\"), "C:\\Program Files\\Mirel\\");
    EXPECT_EQ(InstallFolder("C:\\Mirel\\", "D:\\lib\\"), "C:\\Mirel\\");
    EXPECT_EQ(InstallFolder("", "D:\\lib\\"), "D:\\lib\\");
    EXPECT_EQ(FolderOfPath("D:\\lib\\KvMirelFx.wac"), "D:\\lib\\");
    // A path without a separator has no folder part, and the answer is empty rather than the file
    // name.
    EXPECT_EQ(FolderOfPath("KvMirelFx.wac"), "");
}

TEST(DialogModels, OldConfigFileIsMovedAsideNeverOverwritingABackup) {
    char dir[] = "/tmp/kv-old-config-XXXXXX";
    // mkdtemp replaces the X characters in place, which is why the template is a writable array
    // and not a pointer to a literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/KvMirel.cfg";
    auto write = [](const std::string& p, const char* text) {
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fputs(text, f);
        std::fclose(f);
    };
    auto read = [](const std::string& p) {
        char buffer[64] = {};
        FILE* f = std::fopen(p.c_str(), "rb");
        if (f == nullptr) {
            // The marker tells a missing file apart from one that exists but is empty.
            return std::string("<none>");
        }
        const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
        std::fclose(f);
        return std::string(buffer, n);
    };
    write(path, "first");
    std::string backup;
    ASSERT_TRUE(KeepOldConfigFile(path, &backup));
    EXPECT_EQ(backup, path + ".old");
    EXPECT_EQ(read(path + ".old"), "first");
    EXPECT_EQ(read(path), "<none>");
    write(path, "second");
    // The first backup already occupies ".old", so the next free name is ".old2" and the older
    // content must survive.
    ASSERT_TRUE(KeepOldConfigFile(path, &backup));
    EXPECT_EQ(backup, path + ".old2");
    EXPECT_EQ(read(path + ".old"), "first");
    EXPECT_EQ(read(path + ".old2"), "second");
    // The previous call moved the file away, so there is nothing left at the path.
    EXPECT_FALSE(KeepOldConfigFile(path, &backup)) << "no file to move";
    // rmdir removes only an empty folder, so the backups have to go first.
    std::remove((path + ".old").c_str());
    std::remove((path + ".old2").c_str());
    rmdir(dir);
}
