#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/filter_designer.h"
#include "tests/support/dsp_reference.h"

namespace {

using dsp_reference::Complex;
using dsp_reference::DesignResponse;
using dsp_reference::PI;

constexpr uint32_t BUTTER_LP = FILTER_BUTTERWORTH | FILTER_LOWPASS;
constexpr uint32_t BUTTER_HP = FILTER_BUTTERWORTH | FILTER_HIGHPASS;
constexpr uint32_t BUTTER_BP = FILTER_BUTTERWORTH | FILTER_BANDPASS;

FilterDesign Blank() {
    FilterDesign d;
    std::memset(&d, 0, sizeof(d));
    return d;
}

FilterDesign Design(uint32_t options, double alpha1, double alpha2, int order) {
    FilterDesign d = Blank();
    EXPECT_TRUE(DesignFilter(options, &d, static_cast<float>(alpha1), static_cast<float>(alpha2), order))
        << std::hex << options << std::dec << " order " << order;
    return d;
}

double Magnitude(const FilterDesign& d, double f) {
    return std::abs(DesignResponse(d, dsp_reference::AtFrequency(f)));
}

// The designer's state is process-wide: every test leaves the optional settings at 0.
class FilterDesigner : public ::testing::Test {
protected:
    void TearDown() override {
        SetChebyshevRippleDb(0);
        SetResonatorQ(0);
        SetExtraZeroAlpha(0);
    }
};

TEST_F(FilterDesigner, WorkedExampleAndAlpha2IgnoredOutsideBands) {
    for (float alpha2 : {0.1f, 0.3f, 0.0f}) {
        const FilterDesign lp = Design(BUTTER_LP, 0.1, alpha2, 2);
        ASSERT_EQ(lp.numZeros, 2);
        ASSERT_EQ(lp.numPoles, 2);
        EXPECT_FLOAT_EQ(lp.numerator[0], 1.0f);
        EXPECT_FLOAT_EQ(lp.numerator[1], 2.0f);
        EXPECT_FLOAT_EQ(lp.numerator[2], 1.0f);
        EXPECT_FLOAT_EQ(lp.feedback[0], -0.4128015981f);
        EXPECT_FLOAT_EQ(lp.feedback[1], 1.1429805025f);
        EXPECT_FLOAT_EQ(lp.gain, 14.82463775f);
        EXPECT_FLOAT_EQ(lp.gainSquared, 14.82463775f * 14.82463775f);
        EXPECT_FLOAT_EQ(lp.inverseGainSquared, 1.0f / (14.82463775f * 14.82463775f));

        const FilterDesign hp = Design(BUTTER_HP, 0.1, alpha2, 2);
        EXPECT_FLOAT_EQ(hp.numerator[0], 1.0f);
        EXPECT_FLOAT_EQ(hp.numerator[1], -2.0f);
        EXPECT_FLOAT_EQ(hp.numerator[2], 1.0f);
        EXPECT_FLOAT_EQ(hp.feedback[0], -0.4128015981f);
        EXPECT_FLOAT_EQ(hp.feedback[1], 1.1429805025f);
        EXPECT_FLOAT_EQ(hp.gain, 1.56507865f);
    }
}

// Second-order Butterworth by the bilinear transform, K = tan(pi alpha):
// H(z) = K^2 (1 + 2 z^-1 + z^-2) / (1 + sqrt2 K + K^2) / (1 + a1 z^-1 + a2 z^-2) and the
// high-pass with numerator 1 - 2 z^-1 + z^-2 and gain 1 / (1 + sqrt2 K + K^2).
TEST_F(FilterDesigner, SecondOrderButterworthMatchesClosedForm) {
    for (double alpha : {0.0005, 0.003, 0.02, 0.1, 0.25, 0.4, 0.49}) {
        const double k = std::tan(PI * static_cast<float>(alpha));
        const double norm = 1 / (1 + std::sqrt(2.0) * k + k * k);
        const double a1 = 2 * (k * k - 1) * norm;
        const double a2 = (1 - std::sqrt(2.0) * k + k * k) * norm;
        const FilterDesign lp = Design(BUTTER_LP, alpha, alpha, 2);
        const FilterDesign hp = Design(BUTTER_HP, alpha, alpha, 2);
        for (const FilterDesign* d : {&lp, &hp}) {
            // Float coefficients: relative error of a few ulps.
            EXPECT_NEAR(d->feedback[1], -a1, 4e-7 * std::fabs(a1) + 1e-7) << alpha;
            EXPECT_NEAR(d->feedback[0], -a2, 4e-7 * std::fabs(a2) + 1e-7) << alpha;
        }
        EXPECT_NEAR(lp.gain, 1 / (k * k * norm), 1e-6 / (k * k * norm)) << alpha;
        EXPECT_NEAR(hp.gain, 1 / norm, 1e-6 / norm) << alpha;
        EXPECT_NEAR(lp.inverseGainSquared, std::pow(k * k * norm, 2), 1e-6 * std::pow(k * k * norm, 2));
    }
}

// Butterworth band-pass from the second-order prototype: analogue
// (s bw)^2 / ((s^2 + w0^2)^2 + sqrt2 bw s (s^2 + w0^2) + (s bw)^2), w = 2 tan(pi alpha),
// taken to the z-plane by s = 2 (z - 1) / (z + 1).
TEST_F(FilterDesigner, BandPassNumeratorFeedbackAndCentreGain) {
    const double cases[][2] = {{0.00285, 0.0665}, {0.01, 0.05}, {0.1, 0.3}, {0.02, 0.4}};
    for (const auto& c : cases) {
        const double alpha1 = static_cast<float>(c[0]), alpha2 = static_cast<float>(c[1]);
        const FilterDesign bp = Design(BUTTER_BP, alpha1, alpha2, 2);
        ASSERT_EQ(bp.numZeros, 4);
        ASSERT_EQ(bp.numPoles, 4);
        const float numerator[5] = {1, 0, -2, 0, 1};
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(bp.numerator[i], numerator[i], 1e-6) << i;
        }
        const double w1 = 2 * std::tan(PI * alpha1), w2 = 2 * std::tan(PI * alpha2);
        const double w0sq = w1 * w2, bw = w2 - w1;
        auto analogueDenominator = [&](Complex s) {
            const Complex q = s * s + w0sq;
            return q * q + std::sqrt(2.0) * bw * s * q + bw * bw * s * s;
        };
        auto analogue = [&](double f) {
            const Complex z = dsp_reference::AtFrequency(f);
            const Complex s = 2.0 * (z - 1.0) / (z + 1.0);
            return bw * bw * s * s / analogueDenominator(s);
        };
        // The block is normalised to unity at the arithmetic centre, not the geometric one.
        const double gainAtCentre = std::abs(analogue(0.5 * (alpha1 + alpha2)));
        // The whole response at a spread of frequencies pins down the feedback. Float
        // feedback of poles close to z = 1 errs by about 1e-8 / alpha1^2 near the band.
        const double tolerance = std::max(2e-4, 1e-8 / (alpha1 * alpha1));
        for (double f : {0.001, alpha1, std::sqrt(alpha1 * alpha2), alpha2, 0.45}) {
            const Complex expected = analogue(f) / gainAtCentre;
            const Complex got = DesignResponse(bp, dsp_reference::AtFrequency(f));
            EXPECT_NEAR(std::abs(got - expected), 0.0, tolerance) << f;
        }
        EXPECT_NEAR(Magnitude(bp, 0.5 * (alpha1 + alpha2)), 1.0, 2e-4);
    }
}

// Analogue magnitudes of the prototypes at normalised frequency x (corner 1 rad/s).
double ButterworthMagnitude(double x, int order) { return 1 / std::sqrt(1 + std::pow(x, 2 * order)); }

// |T_n(x)|, the Chebyshev polynomial's magnitude (the response needs only its square).
double ChebyshevT(int n, double x) {
    x = std::fabs(x);
    return x <= 1 ? std::fabs(std::cos(n * std::acos(x))) : std::cosh(n * std::acosh(x));
}

double ChebyshevMagnitude(double x, int order, double rippleDb) {
    const double eps2 = std::pow(10.0, -0.1 * rippleDb) - 1;
    return 1 / std::sqrt(1 + eps2 * std::pow(ChebyshevT(order, x), 2));
}

// Maps a digital frequency to the low-pass prototype's normalised frequency for each
// transform (bilinear with pre-warping, so the analogue shape is met exactly).
double PrototypeFrequency(uint32_t type, double f, double alpha1, double alpha2) {
    const double omega = 2 * std::tan(PI * f);
    const double w1 = 2 * std::tan(PI * alpha1), w2 = 2 * std::tan(PI * alpha2);
    switch (type) {
    case FILTER_LOWPASS: return omega / w1;
    case FILTER_HIGHPASS: return w1 / omega;
    case FILTER_BANDPASS: return (omega * omega - w1 * w2) / (omega * (w2 - w1));
    default: return omega * (w2 - w1) / (w1 * w2 - omega * omega);  // band-stop
    }
}

TEST_F(FilterDesigner, ButterworthAndChebyshevMagnitudesOverTransformsAndOrders) {
    struct Case {
        uint32_t kind;
        double ripple;
        uint32_t type;
        double alpha1, alpha2;
    };
    const Case cases[] = {
        {FILTER_BUTTERWORTH, 0, FILTER_LOWPASS, 0.05, 0},
        {FILTER_BUTTERWORTH, 0, FILTER_HIGHPASS, 0.2, 0},
        {FILTER_BUTTERWORTH, 0, FILTER_BANDPASS, 0.1, 0.2},
        {FILTER_BUTTERWORTH, 0, FILTER_BANDSTOP, 0.1, 0.2},
        {FILTER_CHEBYSHEV, -1.0, FILTER_LOWPASS, 0.1, 0},
        {FILTER_CHEBYSHEV, -0.5, FILTER_HIGHPASS, 0.15, 0},
        {FILTER_CHEBYSHEV, -2.0, FILTER_BANDPASS, 0.12, 0.25},
        {FILTER_CHEBYSHEV, -1.0, FILTER_BANDSTOP, 0.1, 0.3},
    };
    for (const Case& c : cases) {
        SetChebyshevRippleDb(c.ripple);
        const bool band = c.type == FILTER_BANDPASS || c.type == FILTER_BANDSTOP;
        for (int order = 1; order <= (band ? 4 : 6); ++order) {
            const double a1 = static_cast<float>(c.alpha1);
            const double a2 = band ? static_cast<double>(static_cast<float>(c.alpha2)) : a1;
            const FilterDesign d = Design(c.kind | c.type, a1, a2, order);
            ASSERT_EQ(d.numPoles, band ? 2 * order : order);
            ASSERT_EQ(d.numZeros, d.numPoles);
            auto shapeAt = [&](double x) {
                return c.kind == FILTER_CHEBYSHEV ? ChebyshevMagnitude(x, order, c.ripple)
                                                  : ButterworthMagnitude(x, order);
            };
            auto shape = [&](double f) { return shapeAt(PrototypeFrequency(c.type, f, a1, a2)); };
            // The block is normalised at DC (low-pass, band-stop), at half the rate
            // (high-pass), where the prototype sees frequency 0, or at the arithmetic
            // centre (band-pass).
            const double norm = c.type == FILTER_BANDPASS ? shape(0.5 * (a1 + a2)) : shapeAt(0.0);
            for (double f = 0.01; f < 0.5; f += 0.0123) {
                // Float coefficients of a polynomial up to order 8: about 1e-3 at most.
                EXPECT_NEAR(Magnitude(d, f), shape(f) / norm, 1.5e-3)
                    << "kind " << c.kind << " type " << c.type << " order " << order << " f " << f;
            }
        }
    }
}

TEST_F(FilterDesigner, ChebyshevWithoutRippleIsButterworth) {
    for (uint32_t type : {FILTER_LOWPASS, FILTER_HIGHPASS, FILTER_BANDPASS, FILTER_BANDSTOP}) {
        for (int order : {1, 2, 5}) {
            const FilterDesign b = Design(FILTER_BUTTERWORTH | type, 0.07, 0.21, order);
            const FilterDesign c = Design(FILTER_CHEBYSHEV | type, 0.07, 0.21, order);
            EXPECT_EQ(std::memcmp(&b, &c, sizeof(b)), 0) << type << " " << order;
        }
    }
}

// Bessel reference: the reverse Bessel polynomial theta_n(s) with coefficients
// (2n - k)! / (2^(n - k) k! (n - k)!), frequency-scaled so that |H(j)| = 1/sqrt2; the
// digital response is the analogue one at s = j tan(pi f) / tan(pi alpha).
Complex BesselPrototype(int n, Complex s) {
    auto theta = [n](Complex x) {
        Complex sum = 0.0;
        for (int k = n; k >= 0; --k) {
            const double a = std::tgamma(2 * n - k + 1) /
                             (std::pow(2.0, n - k) * std::tgamma(k + 1) * std::tgamma(n - k + 1));
            sum = sum * x + a;
        }
        return sum;
    };
    // Bisection for the scale w that puts the 3 dB point at 1 rad/s.
    const double h0 = std::abs(theta(0.0));
    double lo = 0.1, hi = 10.0;
    for (int i = 0; i < 200; ++i) {
        const double w = 0.5 * (lo + hi);
        (std::abs(h0 / theta(Complex(0, 1) * w)) > 1 / std::sqrt(2.0) ? lo : hi) = w;
    }
    const double w = 0.5 * (lo + hi);
    return h0 / theta(s * w);
}

TEST_F(FilterDesigner, BesselOrdersOneToTenMatchTheBesselPolynomial) {
    const double alpha = static_cast<float>(0.1);
    for (int order = 1; order <= 10; ++order) {
        const FilterDesign d = Design(FILTER_BESSEL | FILTER_LOWPASS, alpha, alpha, order);
        ASSERT_EQ(d.numPoles, order);
        EXPECT_NEAR(Magnitude(d, alpha), 1 / std::sqrt(2.0), 2e-4) << order;
        for (double f : {0.01, 0.05, 0.1, 0.2, 0.3, 0.45}) {
            const Complex s(0, std::tan(PI * f) / std::tan(PI * alpha));
            const Complex expected = BesselPrototype(order, s);
            const Complex got = DesignResponse(d, dsp_reference::AtFrequency(f));
            // The table's 12 digits and float coefficients: 1e-3 absolute covers order 10.
            EXPECT_NEAR(std::abs(got - expected), 0.0, 1e-3) << "order " << order << " f " << f;
        }
    }
}

TEST_F(FilterDesigner, MatchedZMapsPolesByTheExponential) {
    // First order: pole e^(-2 pi alpha), no zeros, unity gain at DC.
    const double alpha = static_cast<float>(0.05);
    const FilterDesign one = Design(FILTER_BUTTERWORTH | FILTER_LOWPASS | FILTER_MATCHED_Z, alpha, alpha, 1);
    ASSERT_EQ(one.numPoles, 1);
    ASSERT_EQ(one.numZeros, 0);
    const double p = std::exp(-2 * PI * alpha);
    EXPECT_NEAR(one.feedback[0], p, 1e-7);
    EXPECT_NEAR(one.gain, 1 / (1 - p), 1e-5 / (1 - p));
    // Second order: poles e^(w e^(+-j 3pi/4)), w = 2 pi alpha, no pre-warping.
    const FilterDesign two = Design(FILTER_BUTTERWORTH | FILTER_LOWPASS | FILTER_MATCHED_Z, alpha, alpha, 2);
    ASSERT_EQ(two.numZeros, 0);
    const double w = 2 * PI * alpha / std::sqrt(2.0);
    EXPECT_NEAR(two.feedback[1], 2 * std::exp(-w) * std::cos(w), 1e-6);
    EXPECT_NEAR(two.feedback[0], -std::exp(-2 * w), 1e-6);
    EXPECT_NEAR(Magnitude(two, 0.0), 1.0, 1e-5);
}

TEST_F(FilterDesigner, ResonatorVariants) {
    const double alpha = static_cast<float>(0.1), q = 5.0;
    SetResonatorQ(q);
    const double theta = 2 * PI * alpha;
    const double r = std::exp(-theta / (2 * q));
    const Complex at = dsp_reference::AtFrequency(alpha);

    // Band-pass: zeros at +-1, poles of radius r, zero phase and unity gain at theta.
    const FilterDesign bp = Design(FILTER_RESONATOR | FILTER_BANDPASS, alpha, alpha, 0);
    ASSERT_EQ(bp.numPoles, 2);
    ASSERT_EQ(bp.numZeros, 2);
    EXPECT_NEAR(bp.numerator[0], -1.0, 1e-7);
    EXPECT_NEAR(bp.numerator[1], 0.0, 1e-7);
    EXPECT_NEAR(bp.feedback[0], -r * r, 1e-6);
    const Complex h = DesignResponse(bp, at);
    EXPECT_NEAR(std::abs(h), 1.0, 1e-5);
    EXPECT_NEAR(std::arg(h), 0.0, 1e-5);

    // Band-stop: a null at theta, unity at DC.
    const FilterDesign bs = Design(FILTER_RESONATOR | FILTER_BANDSTOP, alpha, alpha, 0);
    EXPECT_NEAR(std::abs(DesignResponse(bs, at)), 0.0, 1e-5);
    EXPECT_NEAR(Magnitude(bs, 0.0), 1.0, 1e-6);
    EXPECT_NEAR(bs.feedback[0], -r * r, 1e-6);

    // All-pass: zeros reflect the poles, so the magnitude is flat; the gain field keeps
    // what the block held.
    FilterDesign ap = Blank();
    ap.gain = 1.0f / static_cast<float>(r * r);
    ASSERT_TRUE(DesignFilter(FILTER_RESONATOR | FILTER_ALLPASS, &ap, static_cast<float>(alpha), 0.0f, 0));
    EXPECT_FLOAT_EQ(ap.gain, 1.0f / static_cast<float>(r * r));
    for (double f : {0.0, 0.05, 0.1, 0.3, 0.5}) {
        EXPECT_NEAR(Magnitude(ap, f), 1.0, 1e-5) << f;
    }
}

TEST_F(FilterDesigner, ProportionalIntegralSection) {
    // A pole at s = 0 becomes an integrator pole at z = 1; the zero at -w becomes
    // (2 - w) / (2 + w); no type bit keeps the block's gain.
    const double alpha = static_cast<float>(0.01);
    const double w = 2 * std::tan(PI * alpha);
    FilterDesign d = Blank();
    d.gain = 1.0f;
    ASSERT_TRUE(DesignFilter(FILTER_PROPORTIONAL_INTEGRAL, &d, static_cast<float>(alpha), 0.0f, 0));
    ASSERT_EQ(d.numPoles, 1);
    ASSERT_EQ(d.numZeros, 1);
    EXPECT_FLOAT_EQ(d.feedback[0], 1.0f);
    EXPECT_FLOAT_EQ(d.numerator[1], 1.0f);
    EXPECT_NEAR(d.numerator[0], -(2 - w) / (2 + w), 1e-7);
    EXPECT_EQ(d.gain, 1.0f);
}

TEST_F(FilterDesigner, ExtraZeroPairAddsANullAndPolesAtZero) {
    SetExtraZeroAlpha(0.3);
    const double alpha = static_cast<float>(0.1);
    // Matched-z low-pass has no zeros of its own: the pair brings two poles at 0.
    const FilterDesign mz = Design(FILTER_BUTTERWORTH | FILTER_LOWPASS | FILTER_MATCHED_Z | FILTER_EXTRA_ZERO,
                                   alpha, alpha, 1);
    EXPECT_EQ(mz.numZeros, 2);
    EXPECT_EQ(mz.numPoles, 2);
    EXPECT_FLOAT_EQ(mz.feedback[0], 0.0f);  // the added pole at 0
    EXPECT_NEAR(Magnitude(mz, 0.3), 0.0, 1e-6);
    EXPECT_NEAR(Magnitude(mz, 0.0), 1.0, 1e-6);
    // Bilinear: four zeros, four poles.
    const FilterDesign bl = Design(BUTTER_LP | FILTER_EXTRA_ZERO, alpha, alpha, 2);
    EXPECT_EQ(bl.numZeros, 4);
    EXPECT_EQ(bl.numPoles, 4);
    EXPECT_NEAR(Magnitude(bl, 0.3), 0.0, 1e-5);
}

TEST_F(FilterDesigner, PoleMaskPicksCandidatesAndIsResetByTheNextDesign) {
    // Order 3 Butterworth offers e^(j 2pi/3), -1, e^(j 4pi/3) in turn; mask 0b010 keeps
    // only the real pole, which is the first-order design.
    SetPoleMask(0x2);
    const FilterDesign masked = Design(BUTTER_LP | FILTER_POLE_MASK, 0.1, 0.1, 3);
    const FilterDesign first = Design(BUTTER_LP, 0.1, 0.1, 1);
    ASSERT_EQ(masked.numPoles, 1);
    EXPECT_FLOAT_EQ(masked.feedback[0], first.feedback[0]);
    EXPECT_FLOAT_EQ(masked.gain, first.gain);
    // The design without the flag reset the mask to all ones: all three poles again.
    EXPECT_EQ(Design(BUTTER_LP | FILTER_POLE_MASK, 0.1, 0.1, 3).numPoles, 3);
}

TEST_F(FilterDesigner, RefusedRequestsLeaveTheBlockUntouched) {
    struct Case {
        uint32_t options;
        int order;
        const char* why;
    };
    const Case cases[] = {
        {FILTER_BESSEL | FILTER_LOWPASS, 11, "Bessel past its table"},
        {FILTER_BESSEL | FILTER_LOWPASS, 0, "order 0"},
        {BUTTER_LP, 0, "order 0"},
        {BUTTER_LP, -3, "negative order"},
        {BUTTER_LP, 33, "more poles than the mask holds"},
        {FILTER_BUTTERWORTH, 2, "no type bit"},
        {FILTER_BUTTERWORTH | FILTER_LOWPASS | FILTER_HIGHPASS, 2, "two type bits"},
        {FILTER_LOWPASS, 2, "no prototype"},
        {FILTER_BESSEL | FILTER_BUTTERWORTH | FILTER_LOWPASS, 2, "two prototypes"},
        {FILTER_RESONATOR | FILTER_LOWPASS, 2, "resonator without a variant"},
        {FILTER_RESONATOR | FILTER_ALLPASS, 2, "all-pass with poles at 0 (Q 0)"},
    };
    for (const Case& c : cases) {
        FilterDesign d;
        std::memset(&d, 0x5A, sizeof(d));
        FilterDesign before;
        std::memcpy(&before, &d, sizeof(d));
        EXPECT_FALSE(DesignFilter(c.options, &d, 0.1f, 0.2f, c.order)) << c.why;
        EXPECT_EQ(std::memcmp(&d, &before, sizeof(d)), 0) << c.why;
    }
    EXPECT_FALSE(DesignFilter(BUTTER_LP, nullptr, 0.1f, 0.1f, 2));
    // The largest orders still fit.
    EXPECT_EQ(Design(BUTTER_BP, 0.1, 0.2, 32).numPoles, 64);
    EXPECT_EQ(Design(FILTER_BESSEL | FILTER_HIGHPASS, 0.1, 0.1, 10).numZeros, 10);
}

}  // namespace
