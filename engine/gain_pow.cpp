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

using namespace gain_pow_constants;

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

}  // namespace

const GainPowTables& GetGainPowTables() {
    // Built once from the careful routines, so they hold the same values in every build.
    static const GainPowTables tables = [] {
        GainPowTables t{};
        double ln2, ln2Lo;
        LogDd(2.0, ln2, ln2Lo);
        for (int j = 0; j < 128; ++j) {
            const double c = 1.0 + j / 128.0;
            // 1/c rounded up to a float: c r has at most 32 bits, so the test is exact.
            float r = static_cast<float>(1.0 / c);
            if (static_cast<double>(r) * c < 1.0) {
                r = std::nextafter(r, 2.0f);
            }
            // -log2 r = -ln r / ln 2, divided in double-double.
            double hi, lo;
            LogDd(r, hi, lo);
            const double q1 = hi / ln2;
            double p, pe;
            TwoProduct(q1, ln2, p, pe);
            const double rest = (((hi - p) - pe) + lo - q1 * ln2Lo) / ln2;
            t.log[j].inverse = r;
            t.log[j].log2 = -(q1 + rest);
        }
        for (int j = 0; j < 64; ++j) {
            double yh, ye;
            TwoProduct(ln2, j / 64.0, yh, ye);
            ye += ln2Lo * (j / 64.0);
            double eh, el;
            int n;
            ExpDd(yh, ye, eh, el, n);
            t.exp2[j] = (eh + el) * PowerOfTwo(n);
        }
        return t;
    }();
    return tables;
}

float GainPowCareful(float base, float exponent) {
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
    // Small whole exponents exactly: their powers can lie exactly halfway between two
    // floats, where only the exact value rounds the right way (to even).
    if (exponent == 2.0f || exponent == 3.0f || exponent == 4.0f) {
        const double b = base;
        const double square = b * b;  // exact: 48 bits at most
        if (exponent == 2.0f) {
            return static_cast<float>(square);
        }
        double hi, lo;
        TwoProduct(square, exponent == 3.0f ? b : square, hi, lo);
        if (!(std::fabs(hi) < 1e300) || std::fabs(hi) < 1e-290) {
            return static_cast<float>(hi);  // far outside the float range either way
        }
        return RoundToFloat(hi, lo);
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

namespace {

// Two lanes of GainPowWith's quick path, operation for operation: `bases` are in the low
// two floats of b. y = exponent log2(base) in each lane.
inline __m128d QuickLogPair(const GainPowTables& q, __m128 b, uint32_t bits0, uint32_t bits1, __m128d exponent) {
    using namespace gain_pow_constants;
    const __m128i bits = _mm_castps_si128(b);
    // The table entries by the bases' bits from memory: quicker than from the register.
    const __m128d entry0 = _mm_load_pd(&q.log[(bits0 >> 16) & 0x7f].inverse);
    const __m128d entry1 = _mm_load_pd(&q.log[(bits1 >> 16) & 0x7f].inverse);
    const __m128d kd = _mm_cvtepi32_pd(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127)));
    const __m128d m = _mm_cvtps_pd(_mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007fffff)), _mm_set1_epi32(0x3f800000))));
    const __m128d u = _mm_sub_pd(_mm_mul_pd(m, _mm_unpacklo_pd(entry0, entry1)), _mm_set1_pd(1.0));
    const __m128d u2 = _mm_mul_pd(u, u);
    const __m128d u3 = _mm_mul_pd(u2, u);
    const __m128d u4 = _mm_mul_pd(u2, u2);
    const __m128d low = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(LOG_1), u), _mm_mul_pd(_mm_set1_pd(LOG_2), u2)),
                                   _mm_mul_pd(_mm_set1_pd(LOG_3), u3));
    const __m128d high = _mm_add_pd(_mm_add_pd(_mm_set1_pd(LOG_4), _mm_mul_pd(_mm_set1_pd(LOG_5), u)),
                                    _mm_mul_pd(_mm_set1_pd(LOG_6), u2));
    const __m128d l = _mm_add_pd(_mm_add_pd(kd, _mm_unpackhi_pd(entry0, entry1)),
                                 _mm_add_pd(low, _mm_mul_pd(u4, high)));
    return _mm_mul_pd(exponent, l);
}

// The rest of the quick path for two lanes: the powers rounded to float in the low two
// floats of `result`, and a bit per lane in the return value that says the lane's
// result stands.
inline int QuickExpPair(const GainPowTables& q, __m128 b, __m128d y, __m128i margin, __m128i negativeMargin,
                        __m128& result) {
    using namespace gain_pow_constants;
    const __m128d shifted = _mm_add_pd(y, _mm_set1_pd(ROUND_64));
    const __m128i ni = _mm_castpd_si128(shifted);
    const __m128d t = _mm_sub_pd(y, _mm_sub_pd(shifted, _mm_set1_pd(ROUND_64)));
    const __m128d t2 = _mm_mul_pd(t, t);
    const __m128d t3 = _mm_mul_pd(t2, t);
    const __m128d e = _mm_add_pd(
        _mm_add_pd(_mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_set1_pd(EXP_1), t)), _mm_mul_pd(_mm_set1_pd(EXP_2), t2)),
        _mm_mul_pd(t3, _mm_add_pd(_mm_set1_pd(EXP_3), _mm_mul_pd(_mm_set1_pd(EXP_4), t))));
    // 2^(n >> 6) from the low word of each lane; the shift drops the high word.
    const __m128d scale =
        _mm_castsi128_pd(_mm_slli_epi64(_mm_add_epi32(_mm_srai_epi32(ni, 6), _mm_set1_epi32(1023)), 52));
    const __m128d exp2 = _mm_loadh_pd(_mm_load_sd(&q.exp2[_mm_cvtsi128_si32(ni) & 63]),
                                      &q.exp2[_mm_cvtsi128_si32(_mm_srli_si128(ni, 8)) & 63]);
    const __m128d p = _mm_mul_pd(e, _mm_mul_pd(exp2, scale));
    // p's low 29 fraction bits in eighths, less the halfway point, in the high word of
    // each lane, against the margin in every word.
    const __m128i fromHalf = _mm_xor_si128(_mm_slli_epi64(_mm_castpd_si128(p), 35), _mm_set1_epi32(INT32_MIN));
    const __m128i far = _mm_or_si128(_mm_cmpgt_epi32(fromHalf, margin), _mm_cmpgt_epi32(negativeMargin, fromHalf));
    // The base at least 1 and finite, and y in range.
    const __m128d inRange = _mm_cmplt_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), y), _mm_set1_pd(QUICK_Y_LIMIT));
    const int valid = _mm_movemask_ps(
        _mm_and_ps(_mm_cmpge_ps(b, _mm_set1_ps(1.0f)), _mm_cmple_ps(b, _mm_set1_ps(std::numeric_limits<float>::max()))));
    result = _mm_cvtpd_ps(p);
    return _mm_movemask_pd(_mm_and_pd(_mm_castsi128_pd(far), inRange)) & valid;
}

// The lanes of a pair whose quick result does not stand, the careful way; out of line,
// so that the quick loop keeps its registers.
__attribute__((noinline)) void FinishPair(const float* bases, float exponent, float* out, __m128 result,
                                          int decided, uint32_t lanes) {
    alignas(16) float quick[4];
    _mm_store_ps(quick, result);
    for (uint32_t lane = 0; lane < lanes; ++lane) {
        out[lane] = (decided >> lane) & 1 ? quick[lane] : GainPowCareful(bases[lane], exponent);
    }
}

}  // namespace

void GainPowBlock(const GainPowTables& q, const float* bases, float exponent, float* out, uint32_t n) {
    if (!(AbsFloat(exponent) < 1e4f && exponent != 0.0f)) {
        for (uint32_t i = 0; i < n; ++i) {
            out[i] = GainPowCareful(bases[i], exponent);
        }
        return;
    }
    const __m128d e = _mm_set1_pd(static_cast<double>(exponent));
    const int32_t margin = GainPowMargin(exponent);
    const __m128i margins = _mm_set1_epi32(margin);
    const __m128i negativeMargins = _mm_set1_epi32(-margin);
    uint32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128 b = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(bases + i));
        uint32_t bits0, bits1;
        std::memcpy(&bits0, bases + i, sizeof(bits0));
        std::memcpy(&bits1, bases + i + 1, sizeof(bits1));
        __m128 result;
        const int decided = QuickExpPair(q, b, QuickLogPair(q, b, bits0, bits1, e), margins, negativeMargins, result);
        if (decided == 3) {
            _mm_storel_pi(reinterpret_cast<__m64*>(out + i), result);
        } else {
            FinishPair(bases + i, exponent, out + i, result, decided, 2);
        }
    }
    if (i < n) {
        // The last base alone in the low lane; the other lane's result is not used.
        const __m128 b = _mm_load_ss(bases + i);
        uint32_t bits0;
        std::memcpy(&bits0, bases + i, sizeof(bits0));
        __m128 result;
        const int decided = QuickExpPair(q, b, QuickLogPair(q, b, bits0, 0, e), margins, negativeMargins, result);
        if ((decided & 1) != 0) {
            _mm_store_ss(out + i, result);
        } else {
            FinishPair(bases + i, exponent, out + i, result, decided, 1);
        }
    }
}

namespace {

// The quick bound's series. log2 b = k + 2 / ln 2 atanh(s), s = (m - 1) / (m + 1), with
// b = 2^k m and 1/sqrt 2 <= m < sqrt 2, so |s| < 0.1716: the terms to s^3 / 3 leave
// less than 9e-5. 2^f = e^(f ln 2) to the fourth power for |f| <= 1/2 leaves less than
// 6e-5 of the value.
constexpr float TWO_OVER_LN2 = static_cast<float>(2.0 / 0.69314718055994530942);
constexpr double LN2_D = 0.69314718055994530942;
// The bound lies 1/1024 below the estimate. The errors above (the logarithm's times
// ln 2 and an exponent of at most 2), the float roundings of the logarithm (half a unit
// of 128 times that exponent) and of the rest, and the power's own rounding come to
// less than 3e-4 of the value.
constexpr double LOWER_SCALE = 1.0 - 1.0 / 1024.0;
constexpr float EXP2_0 = static_cast<float>(LOWER_SCALE);
constexpr float EXP2_1 = static_cast<float>(LOWER_SCALE * LN2_D);
constexpr float EXP2_2 = static_cast<float>(LOWER_SCALE * LN2_D * LN2_D / 2.0);
constexpr float EXP2_3 = static_cast<float>(LOWER_SCALE * LN2_D * LN2_D * LN2_D / 6.0);
constexpr float EXP2_4 = static_cast<float>(LOWER_SCALE * LN2_D * LN2_D * LN2_D * LN2_D / 24.0);
constexpr float BOUND_EXPONENT_LIMIT = 2.0f;
constexpr float BOUND_LOG_LIMIT = 100.0f;
constexpr uint32_t BOUND_PIECE = 64;

}  // namespace

void GainPowLowerBlock(const float* bases, float exponent, float* lows, uint32_t n) {
    const float inf = std::numeric_limits<float>::infinity();
    const uint32_t groups = (n + 3) / 4;
    if (exponent == 0.0f) {
        for (uint32_t g = 0; g < groups; ++g) {
            lows[g] = 1.0f;  // every power is exactly 1
        }
        return;
    }
    if (!(AbsFloat(exponent) <= BOUND_EXPONENT_LIMIT)) {
        for (uint32_t g = 0; g < groups; ++g) {
            bool ones = true;
            for (uint32_t i = 4 * g; i < n && i < 4 * g + 4; ++i) {
                ones = ones && bases[i] == 1.0f;
            }
            lows[g] = ones ? 1.0f : -inf;
        }
        return;
    }
    const __m128 ones = _mm_set1_ps(1.0f);
    const __m128 e = _mm_set1_ps(exponent);
    const __m128 unknown = _mm_set1_ps(-inf);
    const __m128 highest = _mm_set1_ps(std::numeric_limits<float>::max());
    const __m128 signMask = _mm_set1_ps(-0.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const bool falling = exponent < 0.0f;
    // The power falls as the base rises for a negative exponent and rises with it for a
    // positive one, so the largest or the smallest base of a group has its least power.
    // Four groups' bases at a time: a group that runs past n repeats the last base.
    alignas(16) float padded[16];
    auto loadLeast = [&](uint32_t i) {
        const float* in = bases + i;
        if (i + 16 > n) {
            for (uint32_t j = 0; j < 16; ++j) {
                padded[j] = bases[i + j < n ? i + j : n - 1];
            }
            in = padded;
        }
        __m128 r0 = _mm_loadu_ps(in), r1 = _mm_loadu_ps(in + 4), r2 = _mm_loadu_ps(in + 8),
               r3 = _mm_loadu_ps(in + 12);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        // max and min can drop a NaN and with it the base it was compared with: a group
        // with a NaN base gets a NaN (all bits set), so its bound is unknown.
        const __m128 nans = _mm_or_ps(_mm_cmpunord_ps(r0, r1), _mm_cmpunord_ps(r2, r3));
        return _mm_or_ps(nans, falling ? _mm_max_ps(_mm_max_ps(r0, r1), _mm_max_ps(r2, r3))
                                       : _mm_min_ps(_mm_min_ps(r0, r1), _mm_min_ps(r2, r3)));
    };
    // The logarithm and the power as two loops over up to BOUND_PIECE groups, so that
    // each loop's chain of dependent steps is short.
    alignas(16) float ys[BOUND_PIECE];
    alignas(16) float tail[4];
    for (uint32_t first = 0; first < groups; first += BOUND_PIECE) {
        const uint32_t count = groups - first < BOUND_PIECE ? groups - first : BOUND_PIECE;
        alignas(16) float least[BOUND_PIECE];
        for (uint32_t g = 0; g < count; g += 4) {
            const __m128 b = loadLeast(4 * (first + g));
            _mm_store_ps(least + g, b);
            const __m128i bits = _mm_castps_si128(b);
            const __m128 m1 = _mm_castsi128_ps(
                _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007fffff)), _mm_set1_epi32(0x3f800000)));
            // m at or above sqrt 2 halves (exactly) and k gains 1.
            const __m128 high = _mm_cmpge_ps(m1, _mm_set1_ps(1.41421356f));
            const __m128 m = _mm_or_ps(_mm_and_ps(high, _mm_mul_ps(m1, half)), _mm_andnot_ps(high, m1));
            const __m128 k = _mm_add_ps(
                _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127))),
                _mm_and_ps(high, ones));
            const __m128 s = _mm_div_ps(_mm_sub_ps(m, ones), _mm_add_ps(m, ones));
            const __m128 r = _mm_add_ps(_mm_set1_ps(TWO_OVER_LN2),
                                        _mm_mul_ps(_mm_mul_ps(s, s), _mm_set1_ps(TWO_OVER_LN2 / 3.0f)));
            _mm_store_ps(ys + g, _mm_mul_ps(e, _mm_add_ps(k, _mm_mul_ps(r, s))));
        }
        for (uint32_t g = 0; g < count; g += 4) {
            const __m128 b = _mm_load_ps(least + g);
            const __m128 y = _mm_load_ps(ys + g);
            // y = whole + f; |f| <= 1/2 in the usual rounding, and lanes where another
            // mode leaves more stay unknown.
            const __m128i whole = _mm_cvtps_epi32(y);
            const __m128 f = _mm_sub_ps(y, _mm_cvtepi32_ps(whole));
            const __m128 f2 = _mm_mul_ps(f, f);
            const __m128 p01 = _mm_add_ps(_mm_set1_ps(EXP2_0), _mm_mul_ps(f, _mm_set1_ps(EXP2_1)));
            const __m128 p23 = _mm_add_ps(_mm_set1_ps(EXP2_2), _mm_mul_ps(f, _mm_set1_ps(EXP2_3)));
            const __m128 p = _mm_add_ps(p01, _mm_mul_ps(f2, _mm_add_ps(p23, _mm_mul_ps(f2, _mm_set1_ps(EXP2_4)))));
            const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(whole, _mm_set1_epi32(127)), 23));
            const __m128 low = _mm_mul_ps(p, scale);
            // Known only for a finite base above 1 and a power well inside the float
            // range; a base of exactly 1 gives 1.
            const __m128 known =
                _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(b, ones), _mm_cmple_ps(b, highest)),
                           _mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(signMask, y), _mm_set1_ps(BOUND_LOG_LIMIT)),
                                      _mm_cmple_ps(_mm_andnot_ps(signMask, f), half)));
            const __m128 exact = _mm_cmpeq_ps(b, ones);
            const __m128 value = _mm_or_ps(_mm_and_ps(known, low), _mm_andnot_ps(known, unknown));
            const __m128 result = _mm_or_ps(_mm_and_ps(exact, ones), _mm_andnot_ps(exact, value));
            if (g + 4 <= count) {
                _mm_storeu_ps(lows + first + g, result);
            } else {
                _mm_store_ps(tail, result);
                for (uint32_t j = 0; g + j < count; ++j) {
                    lows[first + g + j] = tail[j];
                }
            }
        }
    }
}
