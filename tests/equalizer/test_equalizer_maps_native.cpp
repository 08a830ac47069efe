// The equaliser graph's coordinate maps against their closed forms, the nodes' places
// for the default bands, and the saturation of every conversion for values a damaged
// preset can carry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/equalizer/equalizer_fixture.h"

namespace {

using EqualizerMaps = EqualizerFixture;

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

TEST_F(EqualizerMaps, FrequencyAndColumnFollowTheLogAxis) {
    const struct {
        float hz;
        int32_t column;
    } cases[] = {{20.0f, 0}, {250.0f, 125}, {1000.0f, 194}, {1500.0f, 214}, {20000.0f, 343}};
    for (const auto& c : cases) {
        EXPECT_EQ(screen->ColumnOfFrequency(c.hz), c.column) << c.hz;
        EXPECT_EQ(ColumnClosedForm(c.hz), c.column) << c.hz;
    }
    // Every column against the closed form, and back.
    for (int32_t column = 0; column <= GRAPH_COLUMNS; ++column) {
        const double hz = screen->FrequencyOfColumn(column);
        EXPECT_NEAR(hz / FrequencyClosedForm(column), 1.0, 1e-5) << column;
        EXPECT_EQ(screen->ColumnOfFrequency(float(hz)), column);
    }
    // Below the axis the column is negative and rounds toward zero after adding 0.5.
    EXPECT_EQ(screen->ColumnOfFrequency(10.0f), -33);
}

TEST_F(EqualizerMaps, GainAndRowFollowTheLinearAxis) {
    const struct {
        float db;
        int32_t y;
    } cases[] = {{-30.0f, 241}, {-13.8f, 167}, {0.0f, 104}, {15.0f, 35}};
    for (const auto& c : cases) {
        EXPECT_EQ(EQ_GRAPH_BOTTOM - EqualizerScreen::RowOfGain(c.db), c.y) << c.db;
        EXPECT_EQ(EQ_GRAPH_BOTTOM - RowClosedForm(c.db), c.y) << c.db;
    }
    for (int32_t y = EQ_GRAPH_TOP; y <= EQ_GRAPH_BOTTOM; ++y) {
        EXPECT_NEAR(EqualizerScreen::GainOfY(y), (241 - y) * 45.0 / 206.0 - 30.0, 1e-5) << y;
        EXPECT_EQ(EQ_GRAPH_BOTTOM - EqualizerScreen::RowOfGain(EqualizerScreen::GainOfY(y)), y);
    }
}

TEST_F(EqualizerMaps, HandleDistanceAndQMapBothWays) {
    const struct {
        float q;
        int32_t distance;
    } cases[] = {{12.0f, 20}, {0.8f, 34}, {0.3f, 51}, {0.2f, 60}};
    for (const auto& c : cases) {
        EXPECT_EQ(EqualizerScreen::DistanceOfQ(c.q), c.distance) << c.q;
    }
    EXPECT_NEAR(EqualizerScreen::QOfDistance(20), 12.0, 1e-5);
    EXPECT_NEAR(EqualizerScreen::QOfDistance(60), 0.2, 1e-6);
    EXPECT_NEAR(EqualizerScreen::QOfDistance(21), 6.11, 0.005);
    EXPECT_NEAR(EqualizerScreen::QOfDistance(30), 1.09, 0.005);
    EXPECT_NEAR(EqualizerScreen::QOfDistance(40), 0.527, 0.0005);
    for (int32_t d = 20; d <= 60; ++d) {
        EXPECT_EQ(EqualizerScreen::DistanceOfQ(EqualizerScreen::QOfDistance(d)), d);
    }
    // Linear in the width in octaves, (2 / ln 2) asinh(1 / 2Q).
    auto octaves = [](double q) { return 2.0 / std::log(2.0) * std::asinh(1.0 / (2.0 * q)); };
    const double perPixel = (octaves(0.2) - octaves(12.0)) / 40.0;
    EXPECT_NEAR(octaves(EqualizerScreen::QOfDistance(45)) - octaves(EqualizerScreen::QOfDistance(44)), perPixel, 1e-6);
    // Not clamped: a Q outside 0.2 ... 12 lies outside 20 ... 60.
    EXPECT_LT(EqualizerScreen::DistanceOfQ(30.0f), 20);
    EXPECT_GT(EqualizerScreen::DistanceOfQ(0.1f), 60);
}

TEST_F(EqualizerMaps, DefaultBandsSitAtTheirNodes) {
    const int32_t centres[4][2] = {{3, 241}, {128, 104}, {217, 104}, {346, 167}};
    for (int32_t b = 0; b < 4; ++b) {
        const ImageWidget* node = screen->bandNodes[b];
        EXPECT_EQ(CentreXOf(node), centres[b][0]) << b;
        EXPECT_EQ(CentreYOf(node), centres[b][1]) << b;
        EXPECT_EQ(node->width, 9);
        EXPECT_EQ(node->height, 18);
        EXPECT_EQ(node->x, centres[b][0] - 4);
        EXPECT_EQ(node->y, centres[b][1] - 9);
    }
}

TEST_F(EqualizerMaps, DamagedValuesSaturateInsteadOfOverflowing) {
    // NaN frequency: the left edge; NaN gain: the bottom; infinities and zero saturate.
    EXPECT_EQ(screen->ColumnOfFrequency(NaN), 0);
    EXPECT_EQ(EqualizerScreen::RowOfGain(NaN), 0);
    EXPECT_EQ(EqualizerScreen::DistanceOfQ(NaN), 20);
    const int32_t far = screen->ColumnOfFrequency(INF);
    EXPECT_GT(far, 100000);
    EXPECT_LT(far, 1 << 24);
    EXPECT_LT(screen->ColumnOfFrequency(0.0f), -100000);
    EXPECT_EQ(screen->ColumnOfFrequency(-5.0f), 0);  // the logarithm is NaN
    EXPECT_GT(EqualizerScreen::RowOfGain(1e30f), 100000);
    EXPECT_LT(EqualizerScreen::RowOfGain(-INF), -100000);
    EXPECT_GT(EqualizerScreen::DistanceOfQ(0.0f), 100000);

    // A preset full of them: the screen places, computes and draws without a hang, the
    // curves stay on the graph and the readouts show numbers.
    for (int32_t b = 0; b < 4; ++b) {
        SetBand(b, b % 2 ? NaN : INF, b < 2 ? -INF : NaN, b == 3 ? 0.0f : NaN);
    }
    RefreshFromEngine();
    screen->SelectBand(0);
    screen->SelectBand(3);
    for (int32_t c = 0; c < GRAPH_COLUMNS; ++c) {
        EXPECT_GE(screen->totalCurveY[c], 35);
        EXPECT_LE(screen->totalCurveY[c], 241);
        EXPECT_GE(screen->selectedCurveY[c], 35);
        EXPECT_LE(screen->selectedCurveY[c], 241);
    }
    Frames(12);
    WheelBy(120);
    screen->HandleKey(KEY_DOWN, 0, KEYCODE_PAGE_UP);
    Frames(12);
    EXPECT_FALSE(screen->frequencyReadout->GetText().empty());
}

}  // namespace
