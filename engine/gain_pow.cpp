#include "engine/gain_pow.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// ---- double-double helpers (no fused multiply-add: exact products by splitting) ----

inline void TwoSum(double a, double b, double& s, double& e) {
    s = a + b;
    const double bb = s - a;
    e = (a - (s - bb)) + (b - bb);
}

inline void Split(double a, double& hi, double& lo) {
    const double t = 134217729.0 * a;  // 2^27 + 1
    hi = t - (t - a);
    lo = a - hi;
}

inline void TwoProduct(double a, double b, double& p, double& e) {
    p = a * b;
    double ah, al, bh, bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// Series coefficients, computed once by the compiler: 2 / n for odd n (the atanh
// series of ln) and 1 / j! (the exponential's).
struct SeriesTables {
    double twoOver[26];
    double inverseFactorial[17];
};
constexpr SeriesTables MakeSeriesTables() {
    SeriesTables t{};
    for (int n = 1; n < 26; ++n) {
        t.twoOver[n] = 2.0 / n;
    }
    double factorial = 1.0;
    t.inverseFactorial[0] = 1.0;
    for (int j = 1; j < 17; ++j) {
        factorial *= j;  // exact up to 18!
        t.inverseFactorial[j] = 1.0 / factorial;
    }
    return t;
}
constexpr SeriesTables SERIES = MakeSeriesTables();

// ln 2 in three parts: the first has 32 significant bits, so k * LN2_HI is exact for
// every exponent k used here.
constexpr double LN2_HI = 6.93147180369123816490e-01;  // 0x3FE62E42FEE00000
constexpr double LN2_LO = 1.90821492927058770002e-10;  // 0x3DEA39EF35793C76
constexpr double INV_LN2 = 1.44269504088896338700e+00;

// ln x as hi + lo for a positive finite double x that is a float's value.
void LogDd(double x, double& hi, double& lo) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    // Every float, subnormal ones included, is a normal double.
    int k = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    double m;
    std::memcpy(&m, &bits, sizeof(m));  // 1 <= m < 2, at most 24 significant bits
    if (m > 1.4142135623730951) {
        m *= 0.5;
        ++k;
    }
    // ln m = 2 atanh(s), s = (m - 1) / (m + 1); both exact for m of 24 bits.
    const double f = m - 1.0;
    const double d = m + 1.0;
    const double sh = f / d;
    double p, pe;
    TwoProduct(sh, d, p, pe);
    const double sl = ((f - p) - pe) / d;
    const double s2 = sh * sh;
    // 2 s^3 / 3 + 2 s^5 / 5 + ... as s * r, |s| <= 0.1716.
    double r = SERIES.twoOver[25];
    for (int n = 23; n >= 3; n -= 2) {
        r = r * s2 + SERIES.twoOver[n];
    }
    r *= s2;
    const double kd = static_cast<double>(k);
    double a, ae;
    TwoSum(kd * LN2_HI, 2.0 * sh, a, ae);
    ae += kd * LN2_LO + 2.0 * sl + sh * r;
    TwoSum(a, ae, hi, lo);
}

// e^(hi + lo) as a pair scaled by 2^n: returns the double-double of e^r and n.
void ExpDd(double hi, double lo, double& eh, double& el, int& n) {
    const double nd = std::floor(hi * INV_LN2 + 0.5);
    n = static_cast<int>(nd);
    // hi - n ln2 in two parts: n * LN2_HI is exact, and so is the difference.
    const double t = hi - nd * LN2_HI;
    double rh, rl;
    TwoSum(t, -(nd * LN2_LO), rh, rl);
    rl += lo;
    double r0, r1;
    TwoSum(rh, rl, r0, r1);
    // e^r = 1 + r + r^2 / 2 + r^3 q(r), |r| <= 0.35.
    double q = SERIES.inverseFactorial[16];
    for (int k = 15; k >= 3; --k) {
        q = q * r0 + SERIES.inverseFactorial[k];
    }
    const double cube = r0 * r0 * r0;
    double sq, sqe;
    TwoProduct(r0, r0, sq, sqe);
    sqe += 2.0 * r0 * r1;
    double s, se;
    TwoSum(1.0, r0, s, se);
    se += r1;
    double s2, se2;
    TwoSum(s, 0.5 * sq, s2, se2);
    se += se2 + 0.5 * sqe + cube * q;
    TwoSum(s2, se, eh, el);
}

inline double PowerOfTwo(int n) {
    const uint64_t bits = static_cast<uint64_t>(n + 1023) << 52;
    double v;
    std::memcpy(&v, &bits, sizeof(v));
    return v;
}

// hi + lo rounded to the nearest float (ties to even): hi alone rounds the same way
// unless hi lies exactly halfway between two floats, where lo decides.
float RoundToFloat(double hi, double lo) {
    const float f = static_cast<float>(hi);
    if (lo == 0.0 || !(std::fabs(hi) < 3.4e38)) {
        return f;
    }
    const double back = f;
    if (back == hi) {
        return f;
    }
    const float g = std::nextafter(f, hi > back ? std::numeric_limits<float>::infinity()
                                                : -std::numeric_limits<float>::infinity());
    const double other = g;
    if (hi - back != other - hi) {
        return f;  // not a tie: hi's own rounding is the nearest
    }
    // A tie for hi: the exact value lies on lo's side of it.
    const bool otherAbove = other > back;
    return (lo > 0.0) == otherAbove ? g : f;
}

// Tables of the quick path, built once from the careful routines above, so that they
// hold the same values in every build: ln(1 + j / 128) and 1 / (1 + j / 128) for the
// logarithm, 2^(j / 32) for the exponential.
struct QuickTables {
    double logC[128];
    double inverseC[128];
    double exp2[32];
};

const QuickTables& Quick() {
    static const QuickTables tables = [] {
        QuickTables t{};
        for (int j = 0; j < 128; ++j) {
            const double c = 1.0 + j / 128.0;
            double hi, lo;
            LogDd(c, hi, lo);
            t.logC[j] = hi + lo;
            t.inverseC[j] = 1.0 / c;
        }
        for (int j = 0; j < 32; ++j) {
            double hi, lo;
            LogDd(2.0, hi, lo);  // ln 2
            double yh, ye;
            TwoProduct(hi, j / 32.0, yh, ye);
            ye += lo * (j / 32.0);
            double eh, el;
            int n;
            ExpDd(yh, ye, eh, el, n);
            t.exp2[j] = (eh + el) * PowerOfTwo(n);
        }
        return t;
    }();
    return tables;
}

constexpr double LN2_32_HI = LN2_HI / 32.0;  // exact: a power-of-two scale
constexpr double LN2_32_LO = LN2_LO / 32.0;
constexpr double ROUND_MAGIC = 6755399441055744.0;  // 1.5 * 2^52: adds round to integers

// The power in plain double for a base of at least 1 and a moderate exponent, and a
// bound on its relative error; most results are rounded from this alone. With base
// >= 1 every term of the logarithm is non-negative, so none cancels.
double PowQuick(double base, double exponent, double& relativeError) {
    const QuickTables& q = Quick();
    uint64_t bits;
    std::memcpy(&bits, &base, sizeof(bits));
    const int k = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    const int j = static_cast<int>((bits >> 45) & 0x7f);
    const uint64_t mBits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    double m;
    std::memcpy(&m, &mBits, sizeof(m));
    // m = c (1 + u), 0 <= u < 1/128; m - c is exact.
    const double u = (m - (1.0 + j / 128.0)) * q.inverseC[j];
    const double u2 = u * u;
    // ln(1 + u) = u (1 - u/2 + u^2/3 - u^3/4 + u^4/5 - u^5/6 + u^6/7), error below u^8/8.
    const double p01 = 1.0 - 0.5 * u;
    const double p23 = 1.0 / 3.0 - 0.25 * u;
    const double p45 = 0.2 - (1.0 / 6.0) * u;
    const double series = u * ((p01 + u2 * p23) + (u2 * u2) * (p45 + u2 * (1.0 / 7.0)));
    const double ln = (k * LN2_HI + q.logC[j]) + (k * LN2_LO + series);
    const double y = exponent * ln;
    if (!(y > -100.0 && y < 88.0)) {
        relativeError = 1.0;  // near or beyond the float range: the careful path decides
        return 1.0;
    }
    // y = (32 n + i) ln2 / 32 + t, |t| <= ln2 / 64.
    const double shifted = y * (32.0 * INV_LN2) + ROUND_MAGIC;
    uint64_t nBits;
    std::memcpy(&nBits, &shifted, sizeof(nBits));
    const int n = static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(nBits)));
    const double nd = shifted - ROUND_MAGIC;
    const double t = (y - nd * LN2_32_HI) - nd * LN2_32_LO;
    const double t2 = t * t;
    // e^t = 1 + t + t^2/2 + t^3/6 + t^4/24 + t^5/120 + t^6/720, error below 3e-18.
    const double e01 = 1.0 + t;
    const double e23 = 0.5 + t * (1.0 / 6.0);
    const double e45 = 1.0 / 24.0 + t * (1.0 / 120.0);
    const double e = e01 + t2 * (e23 + t2 * (e45 + t2 * (1.0 / 720.0)));
    // The logarithm is good to a few parts in 1e16 of its size, y's absolute error
    // becomes the result's relative error, and the rest adds a few units in the last
    // place. The bound is several times the worst case.
    relativeError = std::fabs(y) * 4e-15 + 2e-15;
    return e * q.exp2[n & 31] * PowerOfTwo(n >> 5);
}

}  // namespace

float GainPow(float base, float exponent) {
    const float inf = std::numeric_limits<float>::infinity();
    if (exponent == 0.0f || base == 1.0f) {
        return 1.0f;
    }
    if (std::isnan(base) || std::isnan(exponent)) {
        return base + exponent;
    }
    if (base < 0.0f) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (base == 0.0f) {
        return exponent > 0.0f ? 0.0f : inf;
    }
    if (std::isinf(base)) {
        return exponent > 0.0f ? inf : 0.0f;
    }
    if (std::isinf(exponent)) {
        return (base > 1.0f) == (exponent > 0.0f) ? inf : 0.0f;
    }
    if (base > 1.0f && std::fabs(exponent) < 1e4f) {
        double error;
        const double p = PowQuick(base, exponent, error);
        const float f = static_cast<float>(p);
        if (f > 0.0f && f < std::numeric_limits<float>::max()) {
            // Rounded correctly unless a point halfway to a neighbour lies within the
            // error bound of p.
            uint32_t fb;
            std::memcpy(&fb, &f, sizeof(fb));
            const uint32_t upBits = fb + 1, downBits = fb - 1;
            float up, down;
            std::memcpy(&up, &upBits, sizeof(up));
            std::memcpy(&down, &downBits, sizeof(down));
            const double back = f;
            const double margin = p * error;
            if (std::fabs(p - (back + up) * 0.5) > margin &&
                std::fabs(p - (back + down) * 0.5) > margin) {
                return f;
            }
        }
    }
    double lh, ll;
    LogDd(base, lh, ll);
    double yh, yl;
    TwoProduct(static_cast<double>(exponent), lh, yh, yl);
    yl += static_cast<double>(exponent) * ll;
    if (yh > 100.0) {
        return inf;  // above e^88.8, beyond the largest float
    }
    if (yh < -120.0) {
        return 0.0f;  // below half the smallest float
    }
    double eh, el;
    int n;
    ExpDd(yh, yl, eh, el, n);
    const double scale = PowerOfTwo(n);
    return RoundToFloat(eh * scale, el * scale);
}

double ApproxLog2(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    const int k = static_cast<int>((bits >> 23) & 0xff) - 127;
    const uint32_t mantissa = (bits & 0x007fffffu) | 0x3f800000u;
    float m;
    std::memcpy(&m, &mantissa, sizeof(m));
    const double t = static_cast<double>(m) - 1.0;
    const double p =
        t * (1.4418798958320402 +
             t * (-0.7088652179675985 +
                  t * (0.4152455610665572 + t * (-0.19351652538765898 + t * 0.04526829291750429))));
    return k + p;
}

bool GainPowSurelyAbove(float base, float exponent, float bound) {
    // Normal, finite, positive operands only.
    if (!(base >= std::numeric_limits<float>::min() && base <= std::numeric_limits<float>::max()) ||
        !(bound >= std::numeric_limits<float>::min() && bound <= std::numeric_limits<float>::max()) ||
        !(std::fabs(exponent) <= 1e6f)) {
        return false;
    }
    const double e = exponent;
    // log2 of the power lies at or above e * L(base) - |e| err; log2 bound at or below
    // L(bound) + err. The extra 1e-9 covers the rounding of these double sums.
    const double low = e * ApproxLog2(base) - std::fabs(e) * GAIN_LOG2_ERROR;
    const double high = ApproxLog2(bound) + GAIN_LOG2_ERROR;
    return low > high + 1e-9 * (1.0 + std::fabs(low) + std::fabs(high));
}
