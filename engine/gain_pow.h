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

// Tables of the quick path, built once by the careful routines. Entry j of `log`
// belongs to c = 1 + j/128: `inverse` is 1/c rounded up to a float (so that c times it
// is at least 1) and `log2` is -log2 of that float, rounded to double. `exp2` holds
// 2^(j/64) rounded to double.
struct GainPowTables {
    struct LogEntry {
        double inverse;
        double log2;
    };
    alignas(16) LogEntry log[128];
    alignas(16) double exp2[64];
};
const GainPowTables& GetGainPowTables();

// The constants of the power routines. ln 2 in two parts: the first has 32 significant
// bits, so k * LN2_HI is exact for every exponent k used here.
namespace gain_pow_constants {
constexpr double LN2_HI = 6.93147180369123816490e-01;  // 0x3FE62E42FEE00000
constexpr double LN2_LO = 1.90821492927058770002e-10;  // 0x3DEA39EF35793C76
constexpr double INV_LN2 = 1.44269504088896338700e+00;
// The quick path's series, each coefficient the double nearest its exact value:
// log2(1 + u) = sum of (-1)^(i+1) u^i / (i ln 2), and 2^t = sum of (t ln 2)^i / i!.
constexpr double LOG_1 = 0x1.71547652b82fep+0;
constexpr double LOG_2 = -0x1.71547652b82fep-1;
constexpr double LOG_3 = 0x1.ec709dc3a03fdp-2;
constexpr double LOG_4 = -0x1.71547652b82fep-2;
constexpr double LOG_5 = 0x1.2776c50ef9bfep-2;
constexpr double LOG_6 = -0x1.ec709dc3a03fdp-3;
constexpr double EXP_1 = 0x1.62e42fefa39efp-1;
constexpr double EXP_2 = 0x1.ebfbdff82c58fp-3;
constexpr double EXP_3 = 0x1.c6b08d704a0c0p-5;
constexpr double EXP_4 = 0x1.3b2ab6fba4e77p-7;
// Adding 1.5 * 2^46 rounds a double of magnitude below 2^45 to a whole number of 64ths,
// and leaves that number in the low word of the sum's bits.
constexpr double ROUND_64 = 105553116266496.0;
// The quick result is kept only where it lies more than MARGIN_PER_EXPONENT |exponent|
// + MARGIN_BASE eighths of a unit in the last place of its double from a point halfway
// between two floats, and where |y| < QUICK_Y_LIMIT (y = exponent log2 base);
// GainPowWith's comment proves the error smaller.
constexpr double MARGIN_PER_EXPONENT = 8.0 * 8.0;
constexpr double MARGIN_BASE = 8.0 * 1024.0;
constexpr double QUICK_Y_LIMIT = 32.0;
}  // namespace gain_pow_constants

// The same result as GainPowCareful: for a base from 1 up and a moderate exponent the
// power is first worked out in plain double with a proven bound on its error, and that
// rounding stands unless a point halfway between two floats lies within the bound
// (a few calls in a million); everything else goes the careful way.
//
// The bound, in units of 2^-53 (u53), with y = exponent log2(base) as computed and
// |y| < 32: base = 2^k m, 1 <= m < 2, c = 1 + j/128 <= m < c + 1/128 (j the top 7 bits
// of the fraction), r = `inverse` of entry j, c r >= 1 and r < (1 + 2^-23) / c.
// - u = m r - 1 is exact: m r has at most 24 + 24 bits, and 1 <= m r < 2. So
//   0 <= u < U = (1 + 2^-7)(1 + 2^-23) - 1 < 2^-7 (1 + 2^-15), and
//   L = log2 base = k + (-log2 r) + log2(1 + u), all three terms non-negative.
// - The series to u^6 leaves at most U^7 / (7 ln 2) < 3.67e-16 (alternating, falling
//   terms). Each of its terms passes at most 9 roundings (coefficient included), and
//   their sizes sum to less than 1.004 U / ln 2: 1.2e-17 more. `log2` is within 2 u53
//   of its value, and the two additions round within u53 of their sums, all at most L.
//   So L comes out within 3.8e-16 + 4.45e-16 L.
// - y, one more rounding, lies within |exponent| 3.8e-16 + 5.57e-16 |y| of
//   exponent L, so within |exponent| 3.8e-16 + 1.79e-14.
// - y - N/64 = t is exact (both round to the same 64th, Sterbenz), |t| <= 1/128, so
//   x = t ln 2 has |x| <= 0.0054153. The series of 2^t = e^x to x^4 leaves at most
//   |x|^5 e^|x| / 120 < 3.93e-14 of e^x; each of its terms passes at most 7
//   roundings and their sizes sum to e^|x| < 1.011 e^x: 8e-16 more.
// - `exp2` adds 2 u53, the product one rounding, the power of two none (it scales
//   `exp2` exactly, as every result here is a normal double).
// So the double p lies within R = |exponent| 2.64e-16 + 5.3e-14 of the exact power
// (ln 2 times y's error, plus the rest, plus their products), that is within
// 2^53 R < 2.4 |exponent| + 478 units in its last place. The margin, 8 |exponent| +
// 1024 units, is more than twice that: a quick result's exact power lies at least 540
// units (some 6e-14 of it) from every halfway point, far beyond the 1e-18 within
// which the careful routine itself may be unsure, so the two agree. Results from
// |y| = 32 on (beyond 2^32 or below 2^-32) and every base that is not a number from 1
// up go the careful way.
//
// Halfway points: p is a normal double whose low 29 fraction bits are the part below a
// float's precision, halfway at 2^28. The exact power lies on p's side of every
// halfway point when those bits differ from 2^28 by more than the margin (the halfway
// points of the neighbouring binades lie 2^28 units or more away), so both round to
// the same float. A base of exactly 1 comes out as u = 0, y = 0 and p = 1 exactly, far
// from any halfway point: the quick path's result is the careful one, 1.
inline int32_t GainPowMargin(float exponent) {
    using namespace gain_pow_constants;
    return _mm_cvttsd_si32(_mm_set_sd(static_cast<double>(AbsFloat(exponent)) * MARGIN_PER_EXPONENT + MARGIN_BASE));
}

inline float GainPowWith(const GainPowTables& q, float base, float exponent) {
    if (!(base >= 1.0f && base <= std::numeric_limits<float>::max() && AbsFloat(exponent) < 1e4f &&
          exponent != 0.0f)) {
        return GainPowCareful(base, exponent);
    }
    using namespace gain_pow_constants;
    uint32_t bits;
    std::memcpy(&bits, &base, sizeof(bits));
    const int k = static_cast<int>(bits >> 23) - 127;
    const GainPowTables::LogEntry& entry = q.log[(bits >> 16) & 0x7f];
    const uint32_t mBits = (bits & 0x007fffffu) | 0x3f800000u;
    float mf;
    std::memcpy(&mf, &mBits, sizeof(mf));
    const double u = static_cast<double>(mf) * entry.inverse - 1.0;
    const double u2 = u * u;
    const double u3 = u2 * u;
    const double u4 = u2 * u2;
    const double low = (LOG_1 * u + LOG_2 * u2) + LOG_3 * u3;
    const double high = (LOG_4 + LOG_5 * u) + LOG_6 * u2;
    const double y = static_cast<double>(exponent) * ((static_cast<double>(k) + entry.log2) + (low + u4 * high));
    if (!(AbsDouble(y) < QUICK_Y_LIMIT)) {
        return GainPowCareful(base, exponent);
    }
    const __m128d shifted = _mm_set_sd(y + ROUND_64);
    const int n = _mm_cvtsi128_si32(_mm_castpd_si128(shifted));
    const double t = y - (_mm_cvtsd_f64(shifted) - ROUND_64);
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double e = ((1.0 + EXP_1 * t) + EXP_2 * t2) + t3 * (EXP_3 + EXP_4 * t);
    const double scale =
        _mm_cvtsd_f64(_mm_castsi128_pd(_mm_slli_epi64(_mm_cvtsi32_si128((n >> 6) + 1023), 52)));
    // 2^(n/64) first: the power of two scales exactly, and the series' chain waits for
    // one product only.
    const double p = e * (q.exp2[n & 63] * scale);
    const int32_t margin = GainPowMargin(exponent);
    // The low 29 bits of p's fraction in eighths, less the halfway point (flipping the
    // top bit takes 2^31 away).
    uint64_t pBits;
    std::memcpy(&pBits, &p, sizeof(pBits));
    const int32_t fromHalf = static_cast<int32_t>((static_cast<uint32_t>(pBits) << 3) ^ 0x80000000u);
    if (fromHalf > margin || fromHalf < -margin) {
        return static_cast<float>(p);
    }
    return GainPowCareful(base, exponent);
}

inline float GainPow(float base, float exponent) {
    return GainPowWith(GetGainPowTables(), base, exponent);
}

// out[i] = GainPowWith(q, bases[i], exponent) for i < n, two bases at a time in SSE
// double lanes with the same operations per lane. A base of exactly 1 gives exactly 1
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
