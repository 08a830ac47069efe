// The parameter model: one flat record of everything the user can set about the sound,
// and the constant tables that describe each index. The record's bytes are also the
// form in which the configuration file stores settings and presets.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t FLOAT_PARAM_COUNT = 33;
constexpr uint32_t SWITCH_PARAM_COUNT = 12;
constexpr uint32_t ORDER_PARAM_COUNT = 7;

struct ParamSet {
    float values[FLOAT_PARAM_COUNT];
    uint8_t switches[SWITCH_PARAM_COUNT];  // 0 off, anything else on
    int32_t order[ORDER_PARAM_COUNT];      // a ComponentId per position
};

static_assert(sizeof(ParamSet) == 172, "ParamSet is 172 bytes");
static_assert(offsetof(ParamSet, values) == 0, "values at 0");
static_assert(offsetof(ParamSet, switches) == 132, "switches at 132");
static_assert(offsetof(ParamSet, order) == 144, "order at 144");

// The stage ids an order entry holds.
enum ComponentId : int32_t {
    COMPONENT_SPECTRUM = 0,
    COMPONENT_SCOPE = 1,
    COMPONENT_EQ = 2,
    COMPONENT_MULTIBAND = 3,
    COMPONENT_LIMITER = 4,
    COMPONENT_REVERB = 5,
    COMPONENT_IMAGING = 6,
};

// Float indexes the engine routes by name.
enum FloatParamIndex : uint32_t {
    PARAM_INPUT_GAIN = 0,
    PARAM_OUTPUT_GAIN = 1,
    PARAM_EQ_FREQ_0 = 2,   // bands 0..3 at 2..5
    PARAM_EQ_GAIN_0 = 6,   // 6..9
    PARAM_EQ_Q_0 = 10,     // 10..13
    PARAM_BASS_CUTOFF = 14,
    PARAM_BASS_GAIN = 15,
    PARAM_BASS_THRESHOLD = 16,
    PARAM_BASS_RATIO = 17,
    PARAM_LIMITER_THRESHOLD = 18,
    PARAM_LIMITER_RATIO = 19,
    PARAM_LIMITER_MARGIN = 20,
    PARAM_LIMITER_RELEASE = 21,
    PARAM_SATURATION_CUTOFF = 22,
    PARAM_SATURATION_AMOUNT = 23,
    PARAM_SATURATION_WET = 24,
    PARAM_REVERB_ROOM_SIZE = 25,
    PARAM_REVERB_DAMPING = 26,
    PARAM_REVERB_WET = 27,
    PARAM_REVERB_DRY = 28,
    PARAM_REVERB_WIDTH = 29,
    PARAM_WIDENING_AMOUNT = 30,
    PARAM_WIDENING_CUTOFF = 31,
    PARAM_PAN = 32,
};

enum SwitchParamIndex : uint32_t {
    SWITCH_GLOBAL_BYPASS = 0,
    SWITCH_EQ_BYPASS = 1,
    SWITCH_DYNAMICS_BYPASS = 2,
    SWITCH_REVERB_BYPASS = 3,
    SWITCH_IMAGING_BYPASS = 4,
    SWITCH_BASS_COMPRESSOR_BYPASS = 5,
    SWITCH_LIMITER_BYPASS = 6,
    SWITCH_SATURATOR_BYPASS = 7,
    SWITCH_MIX_TO_MONO = 8,
    SWITCH_SWAP_CHANNELS = 9,
    SWITCH_INVERT_LEFT = 10,
    SWITCH_INVERT_RIGHT = 11,
};

constexpr int PARAM_TEXT_LENGTH = 32;  // 31 UTF-16 code units and a terminating zero

struct FloatParamInfo {
    char16_t name[PARAM_TEXT_LENGTH];
    char16_t unit[PARAM_TEXT_LENGTH];
    float min;
    float max;
    float defaultValue;
};

struct SwitchParamInfo {
    char16_t name[PARAM_TEXT_LENGTH];
    char16_t unit[PARAM_TEXT_LENGTH];
    uint8_t defaultValue;
};

struct OrderParamInfo {
    char16_t name[PARAM_TEXT_LENGTH];
    char16_t unit[PARAM_TEXT_LENGTH];
    int32_t min;
    int32_t max;
    int32_t defaultValue;
};

extern const FloatParamInfo FLOAT_PARAMS[FLOAT_PARAM_COUNT];
extern const SwitchParamInfo SWITCH_PARAMS[SWITCH_PARAM_COUNT];
extern const OrderParamInfo ORDER_PARAMS[ORDER_PARAM_COUNT];

// The default column of every row, in row order.
ParamSet DefaultParamSet();
