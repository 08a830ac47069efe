/*
 * Defines the three constant tables that describe the parameters and builds the default record
 * from their last column. A row's position is its only link to an index, so the tables, the index
 * enums and the arrays in ParamSet must keep the same order. The header has to come first: its
 * extern declarations give these const arrays external linkage, which C++ otherwise denies them.
 */
#include "engine/param_set.h"

// Rows follow FloatParamIndex: the four EQ frequencies fill rows 2 to 5, gains 6 to 9, Q values 10
// to 13, and the pan is row 32. A missing row would still compile and leave a zeroed one at the
// end.
const FloatParamInfo FLOAT_PARAMS[FLOAT_PARAM_COUNT] = {
    {u"Input Gain", u"dB", -20.0f, 10.0f, 0.0f},
    {u"Output Gain", u"dB", -20.0f, 10.0f, 0.0f},
    {u"Parametric EQ Band 0 Freq", u"Hz", 20.0f, 20000.0f, 20.0f},
    {u"Parametric EQ Band 1 Freq", u"Hz", 20.0f, 20000.0f, 250.0f},
    {u"Parametric EQ Band 2 Freq", u"Hz", 20.0f, 20000.0f, 1500.0f},
    {u"Parametric EQ Band 3 Freq", u"Hz", 20.0f, 20000.0f, 20000.0f},
    {u"Parametric EQ Band 0 Gain", u"dB", -30.0f, 15.0f, -30.0f},
    {u"Parametric EQ Band 1 Gain", u"dB", -30.0f, 15.0f, 0.0f},
    {u"Parametric EQ Band 2 Gain", u"dB", -30.0f, 15.0f, 0.0f},
    {u"Parametric EQ Band 3 Gain", u"dB", -30.0f, 15.0f, -13.8f},
    {u"Parametric EQ Band 0 Q", u"Q", 0.2f, 12.0f, 12.0f},
    {u"Parametric EQ Band 1 Q", u"Q", 0.2f, 12.0f, 0.3f},
    {u"Parametric EQ Band 2 Q", u"Q", 0.2f, 12.0f, 0.3f},
    {u"Parametric EQ Band 3 Q", u"Q", 0.2f, 12.0f, 0.8f},
    {u"DYNBassCompCutoff", u"X", 20.0f, 800.0f, 125.8f},
    {u"DYNBassCompGain", u"X", 0.0f, 30.0f, 11.4f},
    {u"DYNBassCompThreshold", u"X", -30.0f, 0.0f, -15.9f},
    {u"DYNBassCompRatio", u"X", 1.0f, 25.0f, 4.5f},
    {u"DYNSimpleLimiterThreshold", u"X", -80.0f, 0.0f, -1.8f},
    {u"DYNSimpleLimiterRatio", u"X", 1.0f, 25.0f, 20.0f},
    {u"DYNSimpleLimiterMargin", u"X", -5.0f, 0.0f, -2.8f},
    {u"DYNSimpleLimiterRelease", u"X", 10.0f, 500.0f, 500.0f},
    {u"DYNHighSaturationCutoff", u"X", 1000.0f, 20000.0f, 2932.0f},
    {u"DYNHighSaturationAmount", u"X", 0.0f, 15.0f, 7.1f},
    {u"DYNHighSaturationWet", u"X", 0.0f, 100.0f, 100.0f},
    {u"Reverb Room Size", u"???", 0.1f, 0.8f, 0.47f},
    {u"Reverb Damping", u"???", 0.1f, 1.0f, 0.73f},
    {u"Reverb Wet Out", u"???", 0.0f, 0.7f, 0.07f},
    // The default lies above the row's maximum; it is kept and applied as it is.
    {u"Reverb Dry Out", u"???", 0.0f, 0.7f, 0.93f},
    {u"Reverb Width", u"???", 0.0f, 3.0f, 2.19f},
    {u"Stereo Widening Amount", u"???", -1.0f, 1.0f, 0.75f},
    {u"Stereo Widening Cutoff", u"Hz", 10.0f, 20000.0f, 200.0f},
    {u"Stereo Pan", u"???", -1.0f, 1.0f, 0.0f},
};

// Rows follow SwitchParamIndex. With every default 0, no stage starts out bypassed.
const SwitchParamInfo SWITCH_PARAMS[SWITCH_PARAM_COUNT] = {
    {u"Global Bypass", u"On/Off", 0},
    {u"Parametric EQ Bypass", u"On/Off", 0},
    {u"Dynamics Bypass", u"On/Off", 0},
    {u"Freeverb Bypass", u"On/Off", 0},
    {u"Imaging Bypass", u"On/Off", 0},
    {u"Bass Compressor Bypass", u"On/Off", 0},
    {u"Tube Limiter Bypass", u"On/Off", 0},
    {u"Tube Saturator Bypass", u"On/Off", 0},
    {u"Mix to Mono", u"On/Off", 0},
    {u"Switch Left and Right Channels", u"On/Off", 0},
    {u"Invert Left Channel", u"On/Off", 0},
    {u"Invert Right Channel", u"On/Off", 0},
};

// The defaults name each ComponentId from 0 to 6 once, giving the order 2, 3, 6, 5, 4, 1, 0. The
// range limits one position by itself and does not rule out duplicates.
const OrderParamInfo ORDER_PARAMS[ORDER_PARAM_COUNT] = {
    {u"Component 1", u"(Enumeration)", 0, 6, COMPONENT_EQ},
    {u"Component 2", u"(Enumeration)", 0, 6, COMPONENT_MULTIBAND},
    {u"Component 3", u"(Enumeration)", 0, 6, COMPONENT_IMAGING},
    {u"Component 4", u"(Enumeration)", 0, 6, COMPONENT_REVERB},
    {u"Component 5", u"(Enumeration)", 0, 6, COMPONENT_LIMITER},
    {u"Component 6", u"(Enumeration)", 0, 6, COMPONENT_SCOPE},
    {u"Component 7", u"(Enumeration)", 0, 6, COMPONENT_SPECTRUM},
};

ParamSet DefaultParamSet() {
    // Starts uninitialised; the three loops together set all 132 + 12 + 28 = 172 bytes, and there
    // is no padding between the arrays.
    ParamSet p;
    for (uint32_t i = 0; i < FLOAT_PARAM_COUNT; ++i) {
        // Copied without clamping to min and max, so values[28] becomes 0.93.
        p.values[i] = FLOAT_PARAMS[i].defaultValue;
    }
    for (uint32_t i = 0; i < SWITCH_PARAM_COUNT; ++i) {
        p.switches[i] = SWITCH_PARAMS[i].defaultValue;
    }
    for (uint32_t i = 0; i < ORDER_PARAM_COUNT; ++i) {
        p.order[i] = ORDER_PARAMS[i].defaultValue;
    }
    return p;
}
