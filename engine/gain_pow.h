// The power function of the dynamics processor's gain computer, in plain double
// arithmetic of its own so that every build gives the same bits: the C libraries'
// pow and powf differ in their last bits (and MinGW's is slow x87 code).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <emmintrin.h>

// |x| by the sign bit in an SSE register: std::fabs on i686 goes through the x87
// stack and memory.
inline double AbsDouble(double x) {
    return _mm_cvtsd_f64(_mm_andnot_pd(_mm_set_sd(-0.0), _mm_set_sd(x)));
}
inline float AbsFloat(float x) {
    return _mm_cvtss_f32(_mm_andnot_ps(_mm_set_ss(-0.0f), _mm_set_ss(x)));
}

// base^exponent rounded to the nearest float. The inner result carries about 100
// bits (double-double), so the rounding is the correct one but for values closer to
// a rounding boundary than about 1e-18 of their size. The special cases follow C's
// pow for the positive bases the gain computer passes (base >= 1 or NaN or +inf);
// 0 and negative bases give the C results for non-integer exponents.
float GainPowCareful(float base, float exponent);

// Tables of the quick path: ln(1 + j/128), 1 / (1 + j/128) and 2^(j/32), built once
// by the careful routines.
struct GainPowTables {
    double logC[128];
    double inverseC[128];
    double exp2[32];
};
const GainPowTables& GetGainPowTables();

// The constants of the power routines. ln 2 in two parts: the first has 32 significant
// bits, so k * LN2_HI is exact for every exponent k used here.
namespace gain_pow_constants {
constexpr double LN2_HI = 6.93147180369123816490e-01;  // 0x3FE62E42FEE00000
constexpr double LN2_LO = 1.90821492927058770002e-10;  // 0x3DEA39EF35793C76
constexpr double INV_LN2 = 1.44269504088896338700e+00;
constexpr double LN2_32_HI = LN2_HI / 32.0;
constexpr double LN2_32_LO = LN2_LO / 32.0;
constexpr double SCALE = 32.0 * INV_LN2;             // 32 / ln 2
constexpr double ROUND_MAGIC = 6755399441055744.0;  // 1.5 * 2^52
}  // namespace gain_pow_constants

// The same result as GainPowCareful: for a base above 1 and a moderate exponent the
// power is first worked out in plain double with a bound on its error, and that
// rounding stands unless a point halfway between two floats lies within the bound
// (about one call in a million); everything else goes the careful way.
inline float GainPowWith(const GainPowTables& q, float base, float exponent) {
    if (!(base > 1.0f && base <= std::numeric_limits<float>::max() && AbsFloat(exponent) < 1e4f &&
          exponent != 0.0f)) {
        return GainPowCareful(base, exponent);
    }
    using namespace gain_pow_constants;
    uint32_t bits;
    std::memcpy(&bits, &base, sizeof(bits));
    const int k = static_cast<int>(bits >> 23) - 127;
    const int j = static_cast<int>((bits >> 16) & 0x7f);
    const uint32_t mBits = (bits & 0x007fffffu) | 0x3f800000u;
    float mf;
    std::memcpy(&mf, &mBits, sizeof(mf));
    // base = 2^k c (1 + u), c = 1 + j/128, 0 <= u < 1/128; m - c is exact. Every term
    // of the logarithm is non-negative, so none cancels.
    const double u = (static_cast<double>(mf) - (1.0 + j * (1.0 / 128.0))) * q.inverseC[j];
    const double u2 = u * u;
    // ln(1 + u) = u (1 - u/2 + u^2/3 - u^3/4 + u^4/5 - u^5/6 + u^6/7), error below u^8/8.
    const double p01 = 1.0 - 0.5 * u;
    const double p23 = 1.0 / 3.0 - 0.25 * u;
    const double p45 = 0.2 - (1.0 / 6.0) * u;
    const double series = u * ((p01 + u2 * p23) + (u2 * u2) * (p45 + u2 * (1.0 / 7.0)));
    const double ln = (k * LN2_HI + q.logC[j]) + (k * LN2_LO + series);
    const double y = exponent * ln;
    if (!(y > -100.0 && y < 88.0)) {
        return GainPowCareful(base, exponent);  // near or beyond the float range
    }
    // y = (32 n + i) ln2 / 32 + t, |t| <= ln2 / 64.
    const __m128d shifted = _mm_set_sd(y * SCALE + ROUND_MAGIC);
    const int n = _mm_cvtsi128_si32(_mm_castpd_si128(shifted));
    const double nd = _mm_cvtsd_f64(shifted) - ROUND_MAGIC;
    const double t = (y - nd * LN2_32_HI) - nd * LN2_32_LO;
    const double t2 = t * t;
    // e^t to t^6 / 720, error below 3e-18.
    const double e01 = 1.0 + t;
    const double e23 = 0.5 + t * (1.0 / 6.0);
    const double e45 = 1.0 / 24.0 + t * (1.0 / 120.0);
    const double e = e01 + t2 * (e23 + t2 * (e45 + t2 * (1.0 / 720.0)));
    const double scale =
        _mm_cvtsd_f64(_mm_castsi128_pd(_mm_slli_epi64(_mm_cvtsi32_si128((n >> 5) + 1023), 52)));
    const double p = e * q.exp2[n & 31] * scale;
    // The logarithm is good to a few parts in 1e16 of its size, y's absolute error
    // becomes the result's relative error, and the rest adds a few units in the last
    // place: the bound is several times the worst case.
    const double margin = p * (AbsDouble(y) * 4e-15 + 2e-15);
    const float f = static_cast<float>(p);
    if (f > 0.0f && f < std::numeric_limits<float>::max()) {
        uint32_t fb;
        std::memcpy(&fb, &f, sizeof(fb));
        const uint32_t upBits = fb + 1, downBits = fb - 1;
        float up, down;
        std::memcpy(&up, &upBits, sizeof(up));
        std::memcpy(&down, &downBits, sizeof(down));
        const double back = f;
        if (AbsDouble(p - (back + up) * 0.5) > margin && AbsDouble(p - (back + down) * 0.5) > margin) {
            return f;
        }
    }
    return GainPowCareful(base, exponent);
}

inline float GainPow(float base, float exponent) {
    return GainPowWith(GetGainPowTables(), base, exponent);
}

// out[i] = GainPowWith(q, bases[i], exponent) for i < n, two bases at a time in SSE
// double lanes with the same operations per lane. A base of exactly 1 gives 1 at once
// (the careful result), so callers can mark the entries they do not need that way.
void GainPowBlock(const GainPowTables& q, const float* bases, float exponent, float* out, uint32_t n);

// A quick lower bound of the powers of each group of four bases (the last group may be
// shorter): lows[g] <= GainPow(bases[j], exponent) for 4 g <= j < 4 g + 4, j < n,
// wherever that power is a number, so a comparison with the bound can rule out that a
// power lies below a value without working it out. Worked out in float from the base
// whose power is least, it lies within 1/800 below that power for bases from 1
// to the largest float and exponents within +-2 whose power lies between 2^-100 and
// 2^100; it is 1 (the power itself) where that base is exactly 1 or the exponent is 0,
// and -inf where it is unknown.
void GainPowLowerBlock(const float* bases, float exponent, float* lows, uint32_t n);
