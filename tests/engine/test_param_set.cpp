/*
 * Pins down the default parameter set and the tables that describe it. One test compares each
 * default by index, one copies the struct to raw bytes and checks offsets and byte order, and one
 * spot-checks names, units and ranges in the float, switch and order tables. The tests share no
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/param_set.h"

namespace {

// Copies into a string so that EXPECT_EQ compares the characters; two bare char16_t pointers would
// compare by address.
std::u16string Text(const char16_t* s) { return std::u16string(s); }

TEST(ParamSet, DefaultSetMatchesTheTables) {
    const ParamSet p = DefaultParamSet();
    // Entries are matched by position, and the language fills missing trailing ones with 0, so a
    // new parameter needs its default added here at its own index.
    const float expected[FLOAT_PARAM_COUNT] = {
        0, 0, 20, 250, 1500, 20000, -30, 0, 0, -13.8f, 12, 0.3f, 0.3f, 0.8f, 125.8f, 11.4f, -15.9f,
        4.5f, -1.8f, 20, -2.8f, 500, 2932, 7.1f, 100, 0.47f, 0.73f, 0.07f, 0.93f, 2.19f, 0.75f, 200, 0};
    for (uint32_t i = 0; i < FLOAT_PARAM_COUNT; ++i) {
        EXPECT_EQ(p.values[i], expected[i]) << "float " << i;
    }
    for (uint32_t i = 0; i < SWITCH_PARAM_COUNT; ++i) {
        EXPECT_EQ(p.switches[i], 0) << "switch " << i;
    }
    const int32_t order[ORDER_PARAM_COUNT] = {2, 3, 6, 5, 4, 1, 0};
    for (uint32_t i = 0; i < ORDER_PARAM_COUNT; ++i) {
        EXPECT_EQ(p.order[i], order[i]) << "order " << i;
    }
}

TEST(ParamSet, ByteLayoutIsLittleEndianFieldsBackToBack) {
    const ParamSet p = DefaultParamSet();
    uint8_t bytes[sizeof(ParamSet)];
    // Copying the object's bytes exposes its real layout: values[3] starts at 3 * 4 = 12, and its
    // most significant byte, 0x43, comes last at 15.
    std::memcpy(bytes, &p, sizeof bytes);
    // values[3] = 250.0f = 0x437A0000
    EXPECT_EQ(bytes[12], 0x00);
    EXPECT_EQ(bytes[13], 0x00);
    EXPECT_EQ(bytes[14], 0x7A);
    EXPECT_EQ(bytes[15], 0x43);
    // values[6] = -30.0f = 0xC1F00000
    EXPECT_EQ(bytes[24 + 3], 0xC1);
    EXPECT_EQ(bytes[24 + 2], 0xF0);
    // switches at 132..143, all zero
    for (int i = 132; i < 144; ++i) {
        EXPECT_EQ(bytes[i], 0) << i;
    }
    // order[0] = 2 at 144, order[6] = 0 at 168
    const uint8_t order0[4] = {2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes + 144, order0, 4), 0);
    const uint8_t order2[4] = {6, 0, 0, 0};
    // order[2] sits at 144 + 2 * 4 = 152, which shows that order entries are four bytes wide with
    // no gaps.
    EXPECT_EQ(std::memcmp(bytes + 152, order2, 4), 0);
}

TEST(ParamSet, TableTexts) {
    EXPECT_EQ(Text(FLOAT_PARAMS[0].name), u"Input Gain");
    EXPECT_EQ(Text(FLOAT_PARAMS[2].name), u"Parametric EQ Band 0 Freq");
    EXPECT_EQ(Text(FLOAT_PARAMS[13].name), u"Parametric EQ Band 3 Q");
    EXPECT_EQ(Text(FLOAT_PARAMS[18].name), u"DYNSimpleLimiterThreshold");
    EXPECT_EQ(Text(FLOAT_PARAMS[18].unit), u"X");
    EXPECT_EQ(Text(FLOAT_PARAMS[25].unit), u"???");
    EXPECT_EQ(Text(FLOAT_PARAMS[31].unit), u"Hz");
    EXPECT_EQ(Text(FLOAT_PARAMS[32].name), u"Stereo Pan");
    EXPECT_EQ(Text(SWITCH_PARAMS[0].name), u"Global Bypass");
    EXPECT_EQ(Text(SWITCH_PARAMS[9].name), u"Switch Left and Right Channels");
    EXPECT_EQ(Text(SWITCH_PARAMS[11].unit), u"On/Off");
    EXPECT_EQ(Text(ORDER_PARAMS[6].name), u"Component 7");
    EXPECT_EQ(Text(ORDER_PARAMS[6].unit), u"(Enumeration)");
    EXPECT_EQ(ORDER_PARAMS[3].min, 0);
    EXPECT_EQ(ORDER_PARAMS[3].max, 6);
    // The dry level's default lies above its own maximum and is kept as it is.
    EXPECT_GT(FLOAT_PARAMS[PARAM_REVERB_DRY].defaultValue, FLOAT_PARAMS[PARAM_REVERB_DRY].max);
    // Every text fits 31 code units and a terminator.
    for (const auto& row : FLOAT_PARAMS) {
        // size() leaves out the terminator, so 31 is the longest length that passes.
        EXPECT_LT(Text(row.name).size(), 32u);
    }
}

}  // namespace
