/*
 * Each design passes through one shared working state, g, which the helpers read and overwrite
 * instead of passing values along. A request is checked first. Then s-plane roots are placed,
 * scaled to the warped corners and mapped to the z-plane, while a resonator puts its roots in the
 * z-plane directly. The roots are multiplied out into polynomials, whose real coefficients and
 * reference gain are copied to the caller's block at the end. The setters fill fields of the same
 * state, so they must run before the design that needs them.
 */
#include "engine/filter_designer.h"

#include <cmath>
#include <complex>

namespace {

using Complex = std::complex<double>;

constexpr double PI = 3.141592653589793;
const double TWO_PI = PI + PI;

// All-pass is left out, so a prototype design cannot be asked for with that bit alone.
constexpr uint32_t TYPE_BITS = FILTER_LOWPASS | FILTER_HIGHPASS | FILTER_BANDPASS | FILTER_BANDSTOP;

// s-plane poles of the Bessel prototypes of orders 1 to 10, normalised to 3 dB of
// attenuation at 1 rad/s. Order n starts at index n * n / 4: for odd n one real pole
// first, then one entry per conjugate pair (the member above the real axis).
const Complex BESSEL_POLES[30] = {
    {-1.0, 0.0},
    {-1.10160133059, 0.636009824757},
    {-1.32267579991, 0.0}, {-1.04740916101, 0.999264436281},
    {-1.37006783055, 0.410249717494}, {-0.99520876435, 1.25710573945},
    {-1.50231627145, 0.0}, {-1.38087732586, 0.717909587627}, {-0.957676548563, 1.47112432073},
    {-1.57149040362, 0.320896374221}, {-1.3818580976, 0.971471890712},
    {-0.930656522947, 1.66186326894},
    {-1.68436817927, 0.0}, {-1.61203876622, 0.589244506931}, {-1.3789032168, 1.1915667778},
    {-0.909867780623, 1.83645135304},
    {-1.7574084004, 0.272867575103}, {-1.63693941813, 0.822795625139},
    {-1.37384121764, 1.38835657588}, {-0.892869718847, 1.99832584364},
    {-1.85660050123, 0.0}, {-1.80717053496, 0.512383730575}, {-1.65239648458, 1.03138956698},
    {-1.36758830979, 1.56773371224}, {-0.878399276161, 2.14980052431},
    {-1.92761969145, 0.241623471082}, {-1.84219624443, 0.727257597722},
    {-1.6618102414, 1.22110021857}, {-1.36069227838, 1.73350574267},
    {-0.865756901707, 2.29260483098},
};

// AddPole and AddZero refuse when full, but the transforms write the arrays and counts directly.
// They rely on the order limit: 32 prototype poles become at most 64 in a band transform, well
// under FILTER_MAX_PZ.
struct PoleZeroSet {
    Complex poles[FILTER_MAX_PZ];
    Complex zeros[FILTER_MAX_PZ];
    int32_t numPoles = 0;
    int32_t numZeros = 0;

    bool AddPole(Complex p) {
        if (numPoles >= FILTER_MAX_PZ) {
            return false;
        }
        poles[numPoles++] = p;
        return true;
    }
    bool AddZero(Complex z) {
        if (numZeros >= FILTER_MAX_PZ) {
            return false;
        }
        zeros[numZeros++] = z;
        return true;
    }
};

// The designer's working state: one instance for the process, overwritten by each design.
struct DesignerState {
    int32_t order = 0;
    uint32_t options = 0;
    // Corner frequencies as fractions of the sample rate. The warped pair is what the s-plane
    // transform uses; the plain pair still sets the resonator angle and the band-pass gain
    // frequency.
    double alpha1 = 0, alpha2 = 0;
    double warpedAlpha1 = 0, warpedAlpha2 = 0;
    double chebyshevRippleDb = 0;
    double resonatorQ = 0;
    double extraZeroAlpha = 0;
    uint32_t poleMask = 0;
    PoleZeroSet splane, zplane;
    Complex dcGain, centreGain, halfRateGain;
    // Polynomials in ascending powers of z; n roots need n + 1 coefficients, hence the extra
    // entry.
    Complex top[FILTER_MAX_PZ + 1], bottom[FILTER_MAX_PZ + 1];
    double numerator[FILTER_MAX_PZ + 1], feedback[FILTER_MAX_PZ + 1];
};

DesignerState g;

// The root with a non-negative real part; the imaginary part follows the sign of Im x.
Complex Sqrt(Complex x) {
    const double r = std::hypot(x.real(), x.imag());
    const double a = (r + x.real()) / 2;
    const double b = (r - x.real()) / 2;
    // Rounding in r could leave a or b a hair below zero, and the square root would then be NaN,
    // so both are clamped. For x = -3 - 4i, r is 5, a is 1 and b is 4, which gives 1 - 2i after
    // the sign step.
    Complex root(a < 0 ? 0.0 : std::sqrt(a), b < 0 ? 0.0 : std::sqrt(b));
    if (x.imag() < 0) {
        root.imag(-root.imag());
    }
    return root;
}

Complex Exp(Complex x) {
    const double m = std::exp(x.real());
    return {m * std::cos(x.imag()), m * std::sin(x.imag())};
}

// std::norm is the squared magnitude, so this is 1 / conj(z): the same angle with the radius
// inverted, 0.5 becoming 2.
Complex Reflect(Complex z) { return z / std::norm(z); }

bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Checks a request before any state changes, so that a refusal leaves everything as it was.
bool Acceptable(uint32_t options, int32_t order) {
    // A resonator or proportional-integral request returns before the order is looked at, because
    // neither path uses it.
    if (options & FILTER_RESONATOR) {
        return (options & (FILTER_BANDPASS | FILTER_BANDSTOP | FILTER_ALLPASS)) != 0;
    }
    if (options & FILTER_PROPORTIONAL_INTEGRAL) {
        return true;
    }
    const bool bessel = (options & FILTER_BESSEL) != 0;
    const bool butterworth = (options & (FILTER_BUTTERWORTH | FILTER_CHEBYSHEV)) != 0;
    // Equality refuses both "neither" and "both". Butterworth and Chebyshev count as one family
    // because Chebyshev poles are made from the Butterworth circle. Two type bits, such as 0x20 |
    // 0x40, fail the power-of-two test.
    if (bessel == butterworth || !IsPowerOfTwo(options & TYPE_BITS)) {
        return false;
    }
    const int32_t maxOrder = bessel ? FILTER_BESSEL_MAX_ORDER : FILTER_MAX_PROTOTYPE_ORDER;
    return order >= 1 && order <= maxOrder;
}

// A candidate in the left half-plane is kept while the mask's low bit is 1; each such
// candidate shifts the mask. Candidates on or right of the axis are dropped.
void OfferPole(Complex p) {
    if (p.real() < 0) {
        if (g.poleMask & 1u) {
            g.splane.AddPole(p);
        }
        g.poleMask >>= 1;
    }
}

void PlacePrototypePoles() {
    g.splane.numPoles = 0;
    g.splane.numZeros = 0;  // the prototype has no zeros, whatever the last design left
    const int32_t n = g.order;
    if (g.options & FILTER_BESSEL) {
        int32_t p = n * n / 4;
        if (n & 1) {
            OfferPole(BESSEL_POLES[p++]);
        }
        // Each table entry yields two candidates, so a conjugate pair takes two neighbouring mask
        // bits; clearing just one of them leaves a complex pole without its partner.
        for (int32_t i = 0; i < n / 2; ++i, ++p) {
            OfferPole(BESSEL_POLES[p]);
            OfferPole(std::conj(BESSEL_POLES[p]));
        }
        return;
    }
    // Walks 2n evenly spaced points on the unit circle and lets OfferPole drop the right half. For
    // n = 2 the angles are 45, 135, 225 and 315 degrees, and 135 and 225 remain. The half-step for
    // even n keeps points off the imaginary axis.
    for (int32_t i = 0; i < 2 * n; ++i) {
        const double theta = (n & 1) ? i * PI / n : (i + 0.5) * PI / n;
        OfferPole(Exp(Complex(0.0, theta)));
    }
    // Squeezes the circle into an ellipse. A ripple of -1 dB with n = 2 gives eps = 0.509 and y =
    // 0.714, so -0.707 ± 0.707i becomes about -0.549 ± 0.895i. With a ripple of 0 or more the
    // Butterworth poles stay as they are.
    if ((g.options & FILTER_CHEBYSHEV) && g.chebyshevRippleDb < 0) {
        const double rip = std::pow(10.0, -0.1 * g.chebyshevRippleDb);
        const double eps = std::sqrt(rip - 1);
        const double y = std::asinh(1 / eps) / n;
        if (y > 0) {
            for (int32_t i = 0; i < g.splane.numPoles; ++i) {
                Complex& p = g.splane.poles[i];
                p = Complex(p.real() * std::sinh(y), p.imag() * std::cosh(y));
            }
        }
    }
}

void Prewarp() {
    if (g.options & (FILTER_NO_PREWARP | FILTER_MATCHED_Z)) {
        g.warpedAlpha1 = g.alpha1;
        g.warpedAlpha2 = g.alpha2;
    } else {
        // Cancels the frequency bending of the bilinear mapping. For alpha 0.25 this gives 0.3183,
        // so the s-plane corner is 2i, and (2 + 2i) / (2 - 2i) = i lies at exactly a quarter of
        // the sample rate. Matched-z does not bend frequencies that way and takes alpha unchanged.
        g.warpedAlpha1 = std::tan(PI * g.alpha1) / PI;
        g.warpedAlpha2 = std::tan(PI * g.alpha2) / PI;
    }
}

void TransformPrototype() {
    PoleZeroSet& s = g.splane;
    const double w1 = TWO_PI * g.warpedAlpha1;
    const double w2 = TWO_PI * g.warpedAlpha2;
    const int32_t n = s.numPoles;
    switch (g.options & TYPE_BITS) {
    case FILTER_LOWPASS:
        for (int32_t i = 0; i < n; ++i) {
            s.poles[i] *= w1;
        }
        s.numZeros = 0;
        break;
    case FILTER_HIGHPASS:
        for (int32_t i = 0; i < n; ++i) {
            // Inverting each pole swaps low and high frequencies; the n zeros at s = 0 block DC.
            s.poles[i] = w1 / s.poles[i];
            s.zeros[i] = 0.0;
        }
        s.numZeros = n;
        break;
    case FILTER_BANDPASS:
    case FILTER_BANDSTOP: {
        const bool stop = (g.options & FILTER_BANDSTOP) != 0;
        const double w0 = std::sqrt(w1 * w2);
        const double bw = w2 - w1;
        // Each prototype pole p splits into the two roots of s² - 2hs + w0² = 0. For a band-pass
        // with p = -1, w1 = 1 and w2 = 4, h is -1.5 and w0 is 2, giving -1.5 ± 1.32i. Slot i is
        // read before it is overwritten, and the second root goes to n + i, so working in place
        // loses nothing.
        for (int32_t i = 0; i < n; ++i) {
            const Complex h = stop ? 0.5 * bw / s.poles[i] : 0.5 * s.poles[i] * bw;
            const Complex ratio = w0 / h;
            const Complex t = Sqrt(1.0 - ratio * ratio);
            s.poles[i] = h * (1.0 + t);
            s.poles[n + i] = h * (1.0 - t);
        }
        for (int32_t i = 0; i < n; ++i) {
            s.zeros[i] = stop ? Complex(0.0, w0) : Complex(0.0);
            if (stop) {
                s.zeros[n + i] = Complex(0.0, -w0);
            }
        }
        s.numPoles = 2 * n;
        // A band-pass lists only its n zeros at s = 0; the other n lie at infinity and are added
        // by ToZPlane as zeros at -1.
        s.numZeros = stop ? 2 * n : n;
        break;
    }
    default:
        break;
    }
}

void ToZPlane() {
    const PoleZeroSet& s = g.splane;
    PoleZeroSet& z = g.zplane;
    z.numPoles = s.numPoles;
    z.numZeros = s.numZeros;
    const bool matched = (g.options & FILTER_MATCHED_Z) != 0;
    for (int32_t i = 0; i < s.numPoles; ++i) {
        z.poles[i] = matched ? Exp(s.poles[i]) : (2.0 + s.poles[i]) / (2.0 - s.poles[i]);
    }
    for (int32_t i = 0; i < s.numZeros; ++i) {
        z.zeros[i] = matched ? Exp(s.zeros[i]) : (2.0 + s.zeros[i]) / (2.0 - s.zeros[i]);
    }
    if (!matched) {
        // The bilinear mapping sends s = infinity to z = -1, so zeros missing from the s-plane set
        // are made up there. Matched-z adds none.
        while (z.numZeros < z.numPoles) {
            z.AddZero(-1.0);
        }
    }
}

Complex ResponseOfRoots(const PoleZeroSet& z, Complex at) {
    Complex top = 1.0, bottom = 1.0;
    for (int32_t i = 0; i < z.numZeros; ++i) {
        top *= at - z.zeros[i];
    }
    for (int32_t i = 0; i < z.numPoles; ++i) {
        bottom *= at - z.poles[i];
    }
    return top / bottom;
}

// A second-order resonator placed directly in the z-plane: the pole angle is searched so
// that the response at the design frequency has zero phase.
void DesignResonator(uint32_t variant) {
    PoleZeroSet& z = g.zplane;
    z.numZeros = 2;
    z.zeros[0] = 1.0;
    z.zeros[1] = -1.0;
    z.numPoles = 2;
    const double theta = TWO_PI * g.alpha1;
    // The pole radius sets the bandwidth: a higher Q brings r closer to 1 and narrows the peak.
    const double r = std::exp(-theta / (2 * g.resonatorQ));
    const Complex at = Exp(Complex(0.0, theta));
    double lo = 0.0, hi = PI, thm = theta;
    // Bisects the pole angle between 0 and pi, with the zeros held at 1 and -1 for each variant.
    // The zeros of the band-stop and all-pass forms replace these only afterwards, since the phase
    // test depends on them.
    for (int step = 0; step < 50; ++step) {
        z.poles[0] = r * Exp(Complex(0.0, thm));
        z.poles[1] = std::conj(z.poles[0]);
        const Complex gain = ResponseOfRoots(z, at);
        const double phi = gain.imag() / gain.real();
        if (phi > 0) {
            hi = thm;
        } else {
            lo = thm;
        }
        if (std::fabs(phi) < 1e-10) {
            break;
        }
        thm = 0.5 * (lo + hi);
    }
    if (variant == FILTER_BANDSTOP) {
        z.zeros[0] = at;
        z.zeros[1] = std::conj(at);
    } else if (variant == FILTER_ALLPASS) {
        // Zeros at the mirror images of the poles make the magnitude response the same at every
        // frequency.
        z.zeros[0] = Reflect(z.poles[0]);
        z.zeros[1] = Reflect(z.poles[1]);
    }
}

void AddExtraZero() {
    PoleZeroSet& z = g.zplane;
    if (z.numZeros + 2 > FILTER_MAX_PZ) {
        return;
    }
    const Complex w = Exp(Complex(0.0, TWO_PI * g.extraZeroAlpha));
    z.AddZero(w);
    z.AddZero(std::conj(w));
    // Poles at z = 0 leave the magnitude on the unit circle alone but keep the pole count up with
    // the zeros, so that the recurrence has the same delay as the transfer function.
    while (z.numPoles < z.numZeros) {
        z.AddPole(0.0);
    }
}

// Multiplies out the product of (x - root) into coefficients in ascending powers.
void Expand(const Complex* roots, int32_t n, Complex* coeffs) {
    coeffs[0] = 1.0;
    for (int32_t i = 1; i <= n; ++i) {
        coeffs[i] = 0.0;
    }
    for (int32_t k = 0; k < n; ++k) {
        // Runs downwards so that coeffs[i - 1] still holds the value from before this root. Roots
        // 1 and -1 go from {1, 0, 0} to {-1, 1, 0} and then {-1, 0, 1}, which is x² - 1.
        for (int32_t i = k + 1; i >= 1; --i) {
            coeffs[i] = coeffs[i - 1] - roots[k] * coeffs[i];
        }
        coeffs[0] = -roots[k] * coeffs[0];
    }
}

Complex Horner(const Complex* coeffs, int32_t n, Complex at) {
    Complex sum = coeffs[n];
    for (int32_t i = n - 1; i >= 0; --i) {
        sum = sum * at + coeffs[i];
    }
    return sum;
}

// Reads the expanded polynomials, so both Expand calls must come first.
Complex Response(Complex at) {
    return Horner(g.top, g.zplane.numZeros, at) / Horner(g.bottom, g.zplane.numPoles, at);
}

void ExpandToCoefficients() {
    const PoleZeroSet& z = g.zplane;
    Expand(z.zeros, z.numZeros, g.top);
    Expand(z.poles, z.numPoles, g.bottom);
    g.dcGain = Response(1.0);
    g.centreGain = Response(Exp(Complex(0.0, TWO_PI * (g.alpha1 + g.alpha2) / 2)));
    g.halfRateGain = Response(-1.0);
    const double lead = g.bottom[z.numPoles].real();
    for (int32_t i = 0; i <= z.numZeros; ++i) {
        // Only real parts are kept; for roots in conjugate pairs the imaginary parts are just
        // rounding residue.
        g.numerator[i] = g.top[i].real() / lead;
    }
    for (int32_t i = 0; i < z.numPoles; ++i) {
        // The sign flips because these terms move to the input side of the recurrence: a single
        // pole at 0.5 expands to {-0.5, 1} and gives feedback 0.5 on y[n-1].
        g.feedback[i] = -g.bottom[i].real() / lead;
    }
}

// Writes the design into out unless it is one the block cannot hold or one whose
// coefficients are not finite numbers.
bool WriteDesign(FilterDesign* out) {
    const int32_t np = g.zplane.numPoles;
    const int32_t nz = g.zplane.numZeros;
    if (np > FILTER_MAX_ORDER_COUNT || nz > FILTER_MAX_ORDER_COUNT) {
        return false;
    }
    // A design whose options hold no type bit, or more than one bit of the switch's mask, keeps
    // the gain already in out. That value is then checked and squared like a computed one.
    double gain = out->gain;
    switch (g.options & (TYPE_BITS | FILTER_ALLPASS)) {
    case FILTER_LOWPASS:
    case FILTER_BANDSTOP: gain = std::abs(g.dcGain); break;
    case FILTER_HIGHPASS: gain = std::abs(g.halfRateGain); break;
    case FILTER_BANDPASS: gain = std::abs(g.centreGain); break;
    default: break;
    }
    bool finite = std::isfinite(gain);
    for (int32_t i = 0; i <= nz; ++i) {
        finite = finite && std::isfinite(g.numerator[i]);
    }
    for (int32_t i = 0; i < np; ++i) {
        finite = finite && std::isfinite(g.feedback[i]);
    }
    if (!finite) {
        return false;
    }
    out->gain = static_cast<float>(gain);
    out->gainSquared = static_cast<float>(gain * gain);
    out->inverseGainSquared = static_cast<float>(1.0 / (gain * gain));
    for (int32_t i = 0; i <= nz; ++i) {
        out->numerator[i] = static_cast<float>(g.numerator[i]);
    }
    for (int32_t i = 0; i < np; ++i) {
        out->feedback[i] = static_cast<float>(g.feedback[i]);
    }
    out->numPoles = np;
    out->numZeros = nz;
    return true;
}

}  // namespace

bool DesignFilter(uint32_t options, FilterDesign* out, float alpha1, float alpha2, int32_t order) {
    if (out == nullptr || !Acceptable(options, order)) {
        return false;
    }
    g.order = order;
    g.options = options;
    g.alpha1 = alpha1;
    g.alpha2 = alpha2;
    // With FILTER_POLE_MASK the mask from SetPoleMask is used, and OfferPole shifts it away as it
    // goes, so it has to be set again before each masked design.
    if (!(options & FILTER_POLE_MASK)) {
        g.poleMask = ~0u;
    }
    if (!(options & (FILTER_BANDPASS | FILTER_BANDSTOP))) {
        g.alpha2 = g.alpha1;
    }

    if (options & FILTER_RESONATOR) {
        // Each call rebuilds the z-plane set, so when several variants are requested the last one
        // in this list is the one that stands.
        for (uint32_t variant : {FILTER_BANDPASS, FILTER_BANDSTOP, FILTER_ALLPASS}) {
            if (options & variant) {
                DesignResonator(variant);
            }
        }
    } else if (options & FILTER_PROPORTIONAL_INTEGRAL) {
        Prewarp();
        g.splane.numPoles = 1;
        // The pole at s = 0 maps to z = 1, an integrator. The zero sits at the warped corner:
        // alpha 0.25 puts it at s = -2, which maps to z = 0.
        g.splane.poles[0] = 0.0;
        g.splane.numZeros = 1;
        g.splane.zeros[0] = -TWO_PI * g.warpedAlpha1;
        ToZPlane();
    } else {
        PlacePrototypePoles();
        Prewarp();
        TransformPrototype();
        ToZPlane();
    }
    if (options & FILTER_EXTRA_ZERO) {
        AddExtraZero();
    }
    // Runs after the extra zero is added, so the reference gain includes its effect.
    ExpandToCoefficients();
    return WriteDesign(out);
}

// These values are stored unchecked and persist from one design to the next.
void SetChebyshevRippleDb(double ripple) { g.chebyshevRippleDb = ripple; }
void SetResonatorQ(double q) { g.resonatorQ = q; }
void SetExtraZeroAlpha(double alpha) { g.extraZeroAlpha = alpha; }
void SetPoleMask(uint32_t mask) { g.poleMask = mask; }
