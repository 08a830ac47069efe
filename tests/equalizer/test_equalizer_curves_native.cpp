// The equaliser's response curves: the flat case, the defaults against known reference rows
// and a double-precision reference of the peaking sections, the columns above half the
// rate, clamping at the graph's edges, and how both curves are drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "tests/equalizer/equalizer_fixture.h"

namespace {

using EqualizerCurves = EqualizerFixture;

// The standard peaking section in double precision (identity above half the rate), and
// its level in dB at frequency hz.
double PeakingLevelDb(double rate, double f0, double db, double q, double hz) {
    if (f0 > rate * 0.5) {
        return 0.0;
    }
    const double a = std::pow(10.0, db / 40.0);
    const double w0 = 2.0 * M_PI * f0 / rate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> n = (1.0 + alpha * a) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha * a) * z2;
    const std::complex<double> d = (1.0 + alpha / a) - 2.0 * std::cos(w0) * z1 + (1.0 - alpha / a) * z2;
    return 20.0 * std::log10(std::abs(n / d));
}

// The y of the summed response of the engine's bands at a column, from the closed forms.
int32_t ReferenceRow(const RecordingEngine& engine, double rate, int32_t column) {
    const double hz = FrequencyClosedForm(column);
    double level = 0.0;
    for (int32_t b = 0; b < 4; ++b) {
        level += PeakingLevelDb(rate, engine.params.values[PARAM_EQ_FREQ_0 + b],
                                engine.params.values[PARAM_EQ_GAIN_0 + b], engine.params.values[PARAM_EQ_Q_0 + b],
                                hz);
    }
    const int32_t y = 241 - GraphRound((level + 30.0) / 45.0 * 206.0);
    return std::max(35, std::min(241, y));
}

TEST_F(EqualizerCurves, FlatBandsLieOnTheZeroDecibelRow) {
    for (int32_t b = 0; b < 4; ++b) {
        engine.params.values[PARAM_EQ_GAIN_0 + b] = 0.0f;
    }
    RefreshFromEngine();
    screen->SelectBand(2);
    screen->ComputeCurves();
    for (int32_t c = 0; c < GRAPH_COLUMNS; ++c) {
        EXPECT_EQ(screen->totalCurveY[c], 104) << c;
        EXPECT_EQ(screen->selectedCurveY[c], 104) << c;
    }
}

TEST_F(EqualizerCurves, DefaultsMatchTheReferenceRows) {
    // Columns 10 and above hold exactly in single precision.
    for (int32_t c = 100; c <= 200; ++c) {
        EXPECT_EQ(screen->totalCurveY[c], 104) << c;
    }
    EXPECT_EQ(screen->totalCurveY[330], 114);
    EXPECT_EQ(screen->totalCurveY[342], 160);
    for (int32_t c = 10; c < GRAPH_COLUMNS; ++c) {
        EXPECT_NEAR(screen->totalCurveY[c], ReferenceRow(engine, 44100.0, c), 1) << c;
    }
    // The narrow dip of band 0 at 20 Hz (Q 12) lies at y 199 in column 1 and 140 in column
    // 5 in double precision; the single-precision coefficients of the engine put it a few
    // rows off there (the section's poles lie within 0.003 of z = 1, where float
    // coefficients lose most of their digits), so these two are checked loosely.
    EXPECT_EQ(ReferenceRow(engine, 44100.0, 1), 199);
    EXPECT_EQ(ReferenceRow(engine, 44100.0, 5), 140);
    EXPECT_NEAR(screen->totalCurveY[1], 199, 10);
    EXPECT_NEAR(screen->totalCurveY[5], 140, 3);
    // No band selected: the selected curve is the flat row.
    for (int32_t c = 0; c < GRAPH_COLUMNS; ++c) {
        EXPECT_EQ(screen->selectedCurveY[c], 104) << c;
    }
    // A selected band's own curve is its level alone.
    screen->SelectBand(3);
    screen->ComputeCurves();
    for (int32_t c = 10; c < GRAPH_COLUMNS; ++c) {
        const double level = PeakingLevelDb(44100.0, 20000.0, -13.8, 0.8, FrequencyClosedForm(c));
        EXPECT_NEAR(screen->selectedCurveY[c], 241 - GraphRound((level + 30.0) / 45.0 * 206.0), 1) << c;
    }
}

TEST_F(EqualizerCurves, ColumnsAboveHalfTheRateStayFlatUnderTheShade) {
    // A loud wide band at 3 kHz: evaluated above half the rate, the columns there would
    // mirror it (20 kHz lies where 2050 Hz does) and rise far above 0 dB.
    SetBand(2, 3000.0f, 15.0f, 0.3f);
    engine.sampleRate = 22050;
    screen->SetSampleRate(22050);
    EXPECT_EQ(screen->nyquistColumn, 313);
    for (int32_t c = 313; c < GRAPH_COLUMNS; ++c) {
        EXPECT_EQ(screen->totalCurveY[c], 104) << c;
    }
    EXPECT_LT(screen->totalCurveY[screen->ColumnOfFrequency(3000.0f)], 50);
    for (int32_t c = 10; c < 313; ++c) {
        EXPECT_NEAR(screen->totalCurveY[c], ReferenceRow(engine, 22050.0, c), 1) << c;
    }
    // The shade greys columns 313 ... 342, that is x 316 ... 345.
    const BoxWidget* shade = screen->nyquistShade;
    EXPECT_EQ(shade->x, 316);
    EXPECT_EQ(shade->y, 35);
    EXPECT_EQ(shade->width, 30);
    EXPECT_EQ(shade->height, 206);
    Frame();
    const uint32_t grey = BlendRgb(0, 0x646464, 200);
    EXPECT_EQ(ScreenPixel(316, 200), grey);
    EXPECT_EQ(ScreenPixel(345, 200), grey);
    EXPECT_EQ(ScreenPixel(315, 200), 0u);
    EXPECT_EQ(ScreenPixel(346, 200), 0u);
    // At 44.1 and 48 kHz the shade has no width; at 32 kHz it starts at column 332.
    const struct {
        uint32_t rate;
        int32_t column;
    } rates[] = {{44100, 343}, {48000, 343}, {32000, 332}, {22050, 313}};
    for (const auto& r : rates) {
        screen->SetSampleRate(r.rate);
        EXPECT_EQ(screen->nyquistColumn, r.column) << r.rate;
        EXPECT_EQ(shade->width, 343 - r.column);
    }
}

TEST_F(EqualizerCurves, ExtremeLevelsClampToTheGraphsEdges) {
    for (int32_t b = 0; b < 4; ++b) {
        SetBand(b, 1000.0f, 15.0f, 0.3f);
    }
    RefreshFromEngine();
    EXPECT_EQ(screen->totalCurveY[194], 35);
    for (int32_t b = 0; b < 4; ++b) {
        SetBand(b, 1000.0f, -30.0f, 0.3f);
    }
    RefreshFromEngine();
    EXPECT_EQ(screen->totalCurveY[194], 241);
    for (int32_t c = 0; c < GRAPH_COLUMNS; ++c) {
        EXPECT_GE(screen->totalCurveY[c], 35);
        EXPECT_LE(screen->totalCurveY[c], 241);
    }
}

TEST_F(EqualizerCurves, ADamagedBandAddsNothingAndLeavesTheOthersCurve) {
    // Band 0 from a damaged preset (gain not a number), band 2 a real +12 dB boost.
    SetBand(0, 20.0f, std::numeric_limits<float>::quiet_NaN(), 12.0f);
    SetBand(2, 1500.0f, 12.0f, 0.3f);
    RefreshFromEngine();
    SetBand(0, 20.0f, 0.0f, 12.0f);  // the reference without band 0
    for (int32_t c = 10; c < GRAPH_COLUMNS; ++c) {
        EXPECT_NEAR(screen->totalCurveY[c], ReferenceRow(engine, 44100.0, c), 1) << c;
    }
    EXPECT_LT(screen->totalCurveY[214], 60);
}

TEST_F(EqualizerCurves, SampleRateZeroIsIgnoredAndTinyRatesStayOnTheGraph) {
    const int32_t before = screen->totalCurveY[342];
    engine.ClearCalls();
    screen->SetSampleRate(0);
    EXPECT_EQ(screen->sampleRate, 44100u);
    EXPECT_EQ(screen->nyquistColumn, 343);
    EXPECT_EQ(screen->binColumn[93], 194);
    EXPECT_EQ(screen->totalCurveY[342], before);
    EXPECT_TRUE(engine.calls.empty());
    // Half of 30 Hz lies left of the graph: nothing is evaluated and nothing is drawn
    // outside it.
    screen->SetSampleRate(30);
    EXPECT_EQ(screen->nyquistColumn, 0);
    EXPECT_EQ(screen->nyquistShade->x, 3);
    EXPECT_EQ(screen->nyquistShade->width, 343);
    for (int32_t c = 0; c < GRAPH_COLUMNS; ++c) {
        EXPECT_EQ(screen->totalCurveY[c], 104);
        EXPECT_EQ(screen->columnBinCount[c], 0);
    }
    Frame();
}

TEST_F(EqualizerCurves, ZeroLineAboveTheFlatCurveAndBothCurvesDrawn) {
    // Flat bands, with the outer nodes moved off the curve's ends.
    SetBand(0, 100.0f, 0.0f, 12.0f);
    SetBand(1, 250.0f, 0.0f, 0.3f);
    SetBand(2, 1500.0f, 0.0f, 0.3f);
    SetBand(3, 5000.0f, 0.0f, 0.8f);
    RefreshFromEngine();
    Frame();
    // The 0 dB line at y 103 from x 4 to 346, the flat red curve on row 104 with its
    // anti-aliased edges on rows 103 and 105 at level 113, drawn over the line. Each
    // segment draws both of its end points, so every inner column is blended twice.
    auto twice = [](uint32_t under, uint32_t colour, uint32_t t) {
        return BlendRgb(BlendRgb(under, colour, t), colour, t);
    };
    for (int32_t x : {10, 60, 300}) {
        EXPECT_EQ(ScreenPixel(x, 104), TOTAL_CURVE_COLOUR) << x;
        EXPECT_EQ(ScreenPixel(x, 103), twice(0x545454, TOTAL_CURVE_COLOUR, 113)) << x;
        EXPECT_EQ(ScreenPixel(x, 105), twice(0, TOTAL_CURVE_COLOUR, 113)) << x;
        EXPECT_EQ(ScreenPixel(x, 102), 0u) << x;
    }
    // The curve runs from x 3 to x 345; its two ends belong to one segment each.
    EXPECT_EQ(ScreenPixel(3, 105), BlendRgb(0, TOTAL_CURVE_COLOUR, 113));
    EXPECT_EQ(ScreenPixel(345, 105), BlendRgb(0, TOTAL_CURVE_COLOUR, 113));
    EXPECT_EQ(ScreenPixel(2, 104), 0u);
    EXPECT_EQ(ScreenPixel(346, 104), 0u);
    EXPECT_EQ(screen->zeroDbLine->y, 103);

    // Stored rows are what a frame draws: the selected curve in dark red at level 140
    // under the total curve, only while a band is selected.
    auto setRows = [&]() {
        for (int32_t c = 0; c < GRAPH_COLUMNS; ++c) {
            screen->selectedCurveY[c] = 150;
            screen->totalCurveY[c] = 200;
        }
    };
    setRows();
    Frame();
    EXPECT_EQ(ScreenPixel(60, 150), 0u);
    EXPECT_EQ(ScreenPixel(60, 200), TOTAL_CURVE_COLOUR);
    ClickAt(128, 104);
    setRows();
    Frame();
    EXPECT_EQ(ScreenPixel(60, 150), twice(0, SELECTED_CURVE_COLOUR, 140));
    EXPECT_EQ(ScreenPixel(60, 200), TOTAL_CURVE_COLOUR);
    // The total curve follows the screen's transparency; the selected one does not.
    screen->SetTransparency(100);
    Frame();
    EXPECT_EQ(ScreenPixel(60, 150), twice(0, SELECTED_CURVE_COLOUR, 140));
    EXPECT_EQ(ScreenPixel(60, 200), twice(0, TOTAL_CURVE_COLOUR, 100));
}

}  // namespace
