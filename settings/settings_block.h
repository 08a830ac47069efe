// What the editor remembers about itself from one run to the next, followed by the
// whole parameter set. Its bytes are the same in memory and in the configuration file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/param_set.h"

struct SettingsBlock {
    int32_t windowLeft;      // screen pixels
    int32_t windowTop;
    uint32_t highScore;      // of the credits game
    int32_t screen;          // 0 equaliser, 1 room, 2 tube amplifier
    int32_t page;            // tube amplifier: 0 bass compression, 1 limiter, 2 saturation
    uint8_t presetsShown;    // the presets overlay is open
    uint8_t showWelcome;     // show the welcome screen at start
    uint8_t presetsPanelFlag;
    uint8_t reserved;        // always 0
    ParamSet params;
};

static_assert(sizeof(SettingsBlock) == 196, "SettingsBlock is 196 bytes");
static_assert(offsetof(SettingsBlock, presetsShown) == 20, "flags at 20");
static_assert(offsetof(SettingsBlock, params) == 24, "parameters at 24");

inline SettingsBlock DefaultSettingsBlock() {
    SettingsBlock b = {};
    b.windowLeft = 20;
    b.windowTop = 20;
    b.showWelcome = 1;
    b.presetsPanelFlag = 1;
    b.params = DefaultParamSet();
    return b;
}
