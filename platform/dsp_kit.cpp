#include "platform/dsp_kit.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include <emmintrin.h>

namespace {

std::atomic<NspErrorHandler> g_handler{nullptr};

// Returns true (and reports) when the condition for an error holds.
bool Fails(bool failed, int32_t status, const char* function, int32_t line) {
    if (!failed) {
        return false;
    }
    if (NspErrorHandler handler = g_handler.load(std::memory_order_acquire)) {
        handler(status, function, "", __FILE__, line);
    }
    return true;
}

#define KIT_FAILS(cond, status) Fails((cond), (status), __func__, __LINE__)

constexpr int32_t MAX_FFT_ORDER = 16;
constexpr double PI = 3.14159265358979323846;

// Tables of one order N = 2^order: the N/2-point complex transform's bit reversal and
// twiddles, and the twiddles of the real-to-complex split step. Kept in double so the
// float results lose nothing to the tables.
struct FftTables {
    int32_t n = 0;
    std::vector<uint32_t> bitReverse;     // N/2 entries
    std::vector<double> complexTwiddles;  // e^(-2 pi i k / (N/2)), k < N/4, re/im pairs
    // The split step's twiddles e^(-2 pi i k / N), k <= N/4, real and imaginary parts
    // apart, so that its loop loads two of each at once.
    std::vector<double> splitRe, splitIm;
    // The same values laid out for the loops: the index pairs (i, j > i) that the bit
    // reversal swaps (for N/2 < 16 only); per butterfly span h (2, 4, ..., N/4) the h
    // twiddles that span uses, from 2h on, in fours: the real parts of twiddles j and
    // j + 1, then their imaginary parts (16-byte aligned, so the passes load them whole).
    std::vector<uint32_t> swaps;
    std::vector<double> spanStorage;
    const double* span = nullptr;
};

std::atomic<FftTables*> g_tables[MAX_FFT_ORDER + 1];
std::mutex g_tablesBuild;

const FftTables* GetTables(int32_t order) {
    FftTables* tables = g_tables[order].load(std::memory_order_acquire);
    if (tables != nullptr) {
        return tables;
    }
    std::lock_guard<std::mutex> guard(g_tablesBuild);
    tables = g_tables[order].load(std::memory_order_relaxed);
    if (tables != nullptr) {
        return tables;
    }
    tables = new FftTables;  // kept for the life of the process
    const int32_t n = 1 << order;
    const int32_t m = n / 2;
    tables->n = n;
    tables->bitReverse.resize(m);
    int32_t bits = 0;
    while ((1 << bits) < m) {
        ++bits;
    }
    for (int32_t i = 0; i < m; ++i) {
        uint32_t r = 0;
        for (int32_t b = 0; b < bits; ++b) {
            r |= ((static_cast<uint32_t>(i) >> b) & 1u) << (bits - 1 - b);
        }
        tables->bitReverse[i] = r;
    }
    tables->complexTwiddles.resize(2 * (m / 2 > 0 ? m / 2 : 1));
    for (int32_t k = 0; k < m / 2; ++k) {
        tables->complexTwiddles[2 * k] = std::cos(2 * PI * k / m);
        tables->complexTwiddles[2 * k + 1] = -std::sin(2 * PI * k / m);
    }
    tables->splitRe.resize(n / 4 + 1);
    tables->splitIm.resize(n / 4 + 1);
    for (int32_t k = 0; k <= n / 4; ++k) {
        tables->splitRe[k] = std::cos(2 * PI * k / n);
        tables->splitIm[k] = -std::sin(2 * PI * k / n);
    }
    for (int32_t i = 0; i < m && m < 16; ++i) {  // larger transforms reverse as they go
        if (tables->bitReverse[i] > static_cast<uint32_t>(i)) {
            tables->swaps.push_back(static_cast<uint32_t>(i));
            tables->swaps.push_back(tables->bitReverse[i]);
        }
    }
    // One spare double, so that the table can start on a 16-byte boundary.
    tables->spanStorage.assign(2 * m + 1, 0.0);
    double* span = tables->spanStorage.data();
    if (reinterpret_cast<uintptr_t>(span) % 16 != 0) {
        ++span;
    }
    for (int32_t half = 2; half < m; half <<= 1) {
        const int32_t step = m / (2 * half);
        for (int32_t j = 0; j < half; ++j) {
            double* four = span + 2 * half + 2 * (j & ~1);
            four[j & 1] = tables->complexTwiddles[2 * j * step];
            four[2 + (j & 1)] = tables->complexTwiddles[2 * j * step + 1];
        }
    }
    tables->span = span;
    g_tables[order].store(tables, std::memory_order_release);
    return tables;
}

// One butterfly of u and v (two floats each) with twiddle (wr, wi): t = v w in double,
// then u + t and u - t, each rounded to float.
inline void Butterfly(float* u, float* v, double wr, double wi) {
    const double vr = v[0] * wr - v[1] * wi;
    const double vi = v[0] * wi + v[1] * wr;
    const double ur = u[0];
    const double ui = u[1];
    u[0] = static_cast<float>(ur + vr);
    u[1] = static_cast<float>(ui + vi);
    v[0] = static_cast<float>(ur - vr);
    v[1] = static_cast<float>(ui - vi);
}

// Two floats as two doubles, and two doubles rounded to two floats.
inline __m128d LoadWide(const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
inline void StoreNarrow(float* p, __m128d v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(v)));
}

// Two butterflies in lanes, as Butterfly: u and v each two points, real and imaginary
// parts apart, w the twiddles' four doubles (real parts, then imaginary parts).
// Here with the twiddles' real parts wr and imaginary parts wi in registers.
inline void Butterflies(__m128d& ur, __m128d& ui, __m128d& vr, __m128d& vi, __m128d wr,
                        __m128d wi) {
    const __m128d tr = _mm_sub_pd(_mm_mul_pd(vr, wr), _mm_mul_pd(vi, wi));
    const __m128d ti = _mm_add_pd(_mm_mul_pd(vr, wi), _mm_mul_pd(vi, wr));
    vr = _mm_sub_pd(ur, tr);
    vi = _mm_sub_pd(ui, ti);
    ur = _mm_add_pd(ur, tr);
    ui = _mm_add_pd(ui, ti);
}
inline void Butterflies(__m128d& ur, __m128d& ui, __m128d& vr, __m128d& vi, const double* w) {
    Butterflies(ur, ui, vr, vi, _mm_load_pd(w), _mm_load_pd(w + 2));
}

// Between the passes the points are kept in pairs, 2b and 2b + 1 as re, re, im, im, so
// a pass loads each pair's real and imaginary parts straight into double lanes. The
// last pass writes the plain interleaved order again.

// Spans 1 and 2 over four points, given as u = points 0 and 2, v = points 1 and 3
// (interleaved), stored at p. Span 1's twiddle is (1, -0), so t = v w is exactly
// (vr + vi * 0, vi + vr * -0) and each of u + t, u - t is one rounding of exact operands:
// float lanes give the same bits, four values at a time. Span 2 runs in double.
template <bool Interleaved>
inline void SpansOneTwo(__m128 u, __m128 v, float* p, const double* w) {
    const __m128 zeros = _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f);
    const __m128 t = _mm_add_ps(v, _mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)), zeros));
    const __m128 s = _mm_add_ps(u, t);  // new 0 and 2
    const __m128 d = _mm_sub_ps(u, t);  // new 1 and 3
    const __m128 low = _mm_unpacklo_ps(s, d), high = _mm_unpackhi_ps(s, d);  // paired
    __m128d ur = _mm_cvtps_pd(low), ui = _mm_cvtps_pd(_mm_movehl_ps(low, low));
    __m128d vr = _mm_cvtps_pd(high), vi = _mm_cvtps_pd(_mm_movehl_ps(high, high));
    Butterflies(ur, ui, vr, vi, w);
    const __m128 sr = _mm_cvtpd_ps(ur), si = _mm_cvtpd_ps(ui);
    const __m128 dr = _mm_cvtpd_ps(vr), di = _mm_cvtpd_ps(vi);
    if (Interleaved) {
        _mm_storeu_ps(p, _mm_unpacklo_ps(sr, si));
        _mm_storeu_ps(p + 4, _mm_unpacklo_ps(dr, di));
    } else {
        _mm_storeu_ps(p, _mm_movelh_ps(sr, si));
        _mm_storeu_ps(p + 4, _mm_movelh_ps(dr, di));
    }
}

// Spans 1 and 2 over two quads a and b at once, each given and stored as for
// SpansOneTwo (not interleaved). Span 2's first butterfly of each quad has the twiddle
// (1, -0) as well, so it runs in float lanes like span 1, both quads' in one register;
// its second butterflies, the two quads' in double lanes, have the one twiddle (wr, wi).
inline void SpansOneTwoPair(__m128 ua, __m128 va, __m128 ub, __m128 vb, float* pa, float* pb,
                            __m128d wr, __m128d wi) {
    const __m128 zeros = _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f);
    const auto exact = [&](__m128 v) {  // v times (1, -0), two points
        return _mm_add_ps(v, _mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)), zeros));
    };
    const __m128 ta = exact(va), tb = exact(vb);
    const __m128 sa = _mm_add_ps(ua, ta), da = _mm_sub_ps(ua, ta);  // a's new 0, 2 and 1, 3
    const __m128 sb = _mm_add_ps(ub, tb), db = _mm_sub_ps(ub, tb);
    // Span 2, points 0 and 2 of a and b.
    const __m128 u0 = _mm_movelh_ps(sa, sb), v0 = _mm_movehl_ps(sb, sa);
    const __m128 t0 = exact(v0);
    const __m128 x0 = _mm_add_ps(u0, t0), x2 = _mm_sub_ps(u0, t0);
    // Span 2, points 1 and 3 of a and b: real parts of a and b in the lanes.
    const __m128 ones = _mm_unpacklo_ps(da, db), threes = _mm_unpackhi_ps(da, db);
    __m128d ur = _mm_cvtps_pd(ones), ui = _mm_cvtps_pd(_mm_movehl_ps(ones, ones));
    __m128d vr = _mm_cvtps_pd(threes), vi = _mm_cvtps_pd(_mm_movehl_ps(threes, threes));
    Butterflies(ur, ui, vr, vi, wr, wi);
    const __m128 x1 = _mm_unpacklo_ps(_mm_cvtpd_ps(ur), _mm_cvtpd_ps(ui));  // a's 1, b's 1
    const __m128 x3 = _mm_unpacklo_ps(_mm_cvtpd_ps(vr), _mm_cvtpd_ps(vi));
    _mm_storeu_ps(pa, _mm_unpacklo_ps(x0, x1));
    _mm_storeu_ps(pa + 4, _mm_unpacklo_ps(x2, x3));
    _mm_storeu_ps(pb, _mm_unpackhi_ps(x0, x1));
    _mm_storeu_ps(pb + 4, _mm_unpackhi_ps(x2, x3));
}

// Spans 1 and 2 over bit-reversed points (m < 16: after the swaps).
template <bool Interleaved>
void FirstSpans(float* a, int32_t m, const double* w) {
    for (int32_t g = 0; g < m; g += 4) {
        float* p = a + 2 * g;
        const __m128 x = _mm_loadu_ps(p), y = _mm_loadu_ps(p + 4);
        SpansOneTwo<Interleaved>(_mm_movelh_ps(x, y), _mm_movehl_ps(y, x), p, w);
    }
}

// The bit reversal folded into spans 1 and 2 (m >= 16), in place. With m = 2^B, the
// four points of output quad (4-point group) br(4q + e) / 4 are element e of input
// quads q, q + m/16, q + 2m/16, q + 3m/16 (q < m/16), and those output quads are
// br(q) + br(e) m/16 in B - 4 and 2 bits: so the input quads of q and of br(q) are
// each other's outputs, and the two are done together.
void ReversedFirstSpans(float* a, int32_t m, const FftTables& t) {
    // Span 2's second twiddle in both lanes.
    const __m128d wr = _mm_unpackhi_pd(_mm_load_pd(t.span + 4), _mm_load_pd(t.span + 4));
    const __m128d wi = _mm_unpackhi_pd(_mm_load_pd(t.span + 6), _mm_load_pd(t.span + 6));
    const int32_t apart = m / 2;  // floats between the quads q + c m/16
    auto spans = [&](const __m128* in, float* out) {
        // Element pairs: elements 0, 1 in the first register of a quad, 2, 3 in the second.
        SpansOneTwoPair(_mm_movelh_ps(in[0], in[2]), _mm_movelh_ps(in[4], in[6]),
                        _mm_movehl_ps(in[2], in[0]), _mm_movehl_ps(in[6], in[4]), out,
                        out + 2 * apart, wr, wi);
        SpansOneTwoPair(_mm_movelh_ps(in[1], in[3]), _mm_movelh_ps(in[5], in[7]),
                        _mm_movehl_ps(in[3], in[1]), _mm_movehl_ps(in[7], in[5]), out + apart,
                        out + 3 * apart, wr, wi);
    };
    for (int32_t q = 0; q < m / 16; ++q) {
        const int32_t partner = static_cast<int32_t>(t.bitReverse[q] >> 4);
        if (partner < q) {
            continue;
        }
        float* p = a + 8 * q;
        float* r = a + 8 * partner;
        __m128 in[8], other[8];
        for (int32_t c = 0; c < 4; ++c) {
            in[2 * c] = _mm_loadu_ps(p + c * apart);
            in[2 * c + 1] = _mm_loadu_ps(p + c * apart + 4);
        }
        if (partner == q) {
            spans(in, p);
            continue;
        }
        for (int32_t c = 0; c < 4; ++c) {
            other[2 * c] = _mm_loadu_ps(r + c * apart);
            other[2 * c + 1] = _mm_loadu_ps(r + c * apart + 4);
        }
        spans(in, r);
        spans(other, p);
    }
}

// One pass of span h >= 4 over paired points.
template <bool Interleaved>
void Pass(float* a, int32_t m, int32_t h, const double* w) {
    for (int32_t i = 0; i < m; i += 2 * h) {
        float* u = a + 2 * i;
        float* v = u + 2 * h;
        for (int32_t j = 0; j < h; j += 2) {
            __m128d ur = LoadWide(u + 2 * j), ui = LoadWide(u + 2 * j + 2);
            __m128d vr = LoadWide(v + 2 * j), vi = LoadWide(v + 2 * j + 2);
            Butterflies(ur, ui, vr, vi, w + 2 * j);
            if (Interleaved) {
                _mm_storeu_ps(u + 2 * j, _mm_unpacklo_ps(_mm_cvtpd_ps(ur), _mm_cvtpd_ps(ui)));
                _mm_storeu_ps(v + 2 * j, _mm_unpacklo_ps(_mm_cvtpd_ps(vr), _mm_cvtpd_ps(vi)));
            } else {
                StoreNarrow(u + 2 * j, ur);
                StoreNarrow(u + 2 * j + 2, ui);
                StoreNarrow(v + 2 * j, vr);
                StoreNarrow(v + 2 * j + 2, vi);
            }
        }
    }
}

// In-place complex FFT of m points stored as interleaved floats: the bit reversal, then
// radix-2 passes of span 1, 2, 4, ..., m/2. Each butterfly is rounded to float on its
// own, so the passes may run their butterflies two at a time in lanes. From 16 points
// on, the reversal happens inside spans 1 and 2; below that, as swaps before them.
void ComplexFft(float* a, int32_t m, const FftTables& t) {
    if (m >= 16) {
        ReversedFirstSpans(a, m, t);
        for (int32_t half = 4; half < m / 2; half <<= 1) {
            Pass<false>(a, m, half, t.span + 2 * half);
        }
        Pass<true>(a, m, m / 2, t.span + m);
        return;
    }
    const uint32_t* swap = t.swaps.data();
    for (size_t k = 0; k < t.swaps.size(); k += 2) {
        uint64_t x, y;
        std::memcpy(&x, a + 2 * swap[k], sizeof(x));
        std::memcpy(&y, a + 2 * swap[k + 1], sizeof(y));
        std::memcpy(a + 2 * swap[k], &y, sizeof(y));
        std::memcpy(a + 2 * swap[k + 1], &x, sizeof(x));
    }
    if (m < 4) {
        if (m == 2) {
            Butterfly(a, a + 2, t.complexTwiddles[0], t.complexTwiddles[1]);
        }
        return;
    }
    if (m == 4) {
        FirstSpans<true>(a, m, t.span + 4);
        return;
    }
    FirstSpans<false>(a, m, t.span + 4);
    Pass<true>(a, m, m / 2, t.span + m);
}

// The split step for bins k and m - k (see RealFftForward), one pair in double: Xk's
// real and imaginary parts in out[0], out[1], X(m-k)'s in out[2], out[3] (unless the
// two bins are one).
inline void SplitPair(const float* buf, int32_t k, int32_t m, double wr, double wi, float out[4]) {
    const int32_t mk = m - k;
    const double zkr = buf[2 * k], zki = buf[2 * k + 1];
    const double zmr = buf[2 * mk], zmi = buf[2 * mk + 1];
    // E = (Zk + conj(Zm)) / 2, O = -i (Zk - conj(Zm)) / 2
    const double er = 0.5 * (zkr + zmr), ei = 0.5 * (zki - zmi);
    const double or_ = 0.5 * (zki + zmi), oi = -0.5 * (zkr - zmr);
    const double tr = wr * or_ - wi * oi, ti = wr * oi + wi * or_;
    // Xk = E + W^k O; X(m-k) = conj(E - W^k O)
    out[0] = static_cast<float>(er + tr);
    out[1] = static_cast<float>(ei + ti);
    if (mk != k) {
        out[2] = static_cast<float>(er - tr);
        out[3] = static_cast<float>(-(ei - ti));
    }
}

// Forward real FFT: the samples are taken as n/2 complex values, transformed, and split
// into the spectrum of the real sequence, which is written in the packed order as it is
// worked out: bin k's real and imaginary parts go to buf[2k - 1] and buf[2k], one float
// below where the transform left Zk.
void RealFftForward(float* buf, int32_t n, const FftTables& t) {
    const int32_t m = n / 2;
    ComplexFft(buf, m, t);

    const float z0r = buf[0];
    const float z0i = buf[1];
    buf[0] = z0r + z0i;               // R0
    const float nyquist = z0r - z0i;  // R(N/2), the last float
    // Bins k, k + 1 in lanes with m - k, m - k - 1, while the four are distinct. Written
    // one float lower, bin k's pair covers only Z(k - 1), which is used already, but the
    // pair of bins m - k - 1, m - k covers Z(m - k - 2), which the next step reads: so
    // that pair is stored in the next step, after its loads.
    int32_t k = 1;
    const __m128d half = _mm_set1_pd(0.5), minusHalf = _mm_set1_pd(-0.5);
    const __m128d sign = _mm_set1_pd(-0.0);
    float spare[4];
    float* pendingAt = spare;
    __m128 pending = _mm_setzero_ps();
    for (; k + 1 < m - k - 1; k += 2) {
        const int32_t mk = m - k;
        const __m128 lo = _mm_loadu_ps(buf + 2 * k);              // Zk, Zk+1
        const __m128 hi = _mm_loadu_ps(buf + 2 * (mk - 1));       // Zm-k-1, Zm-k
        _mm_storeu_ps(pendingAt, pending);
        const __m128 ls = _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(3, 1, 2, 0));
        const __m128 hs = _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(1, 3, 0, 2));  // Zm-k first
        const __m128d zkr = _mm_cvtps_pd(ls), zki = _mm_cvtps_pd(_mm_movehl_ps(ls, ls));
        const __m128d zmr = _mm_cvtps_pd(hs), zmi = _mm_cvtps_pd(_mm_movehl_ps(hs, hs));
        const __m128d er = _mm_mul_pd(half, _mm_add_pd(zkr, zmr));
        const __m128d ei = _mm_mul_pd(half, _mm_sub_pd(zki, zmi));
        const __m128d or_ = _mm_mul_pd(half, _mm_add_pd(zki, zmi));
        const __m128d oi = _mm_mul_pd(minusHalf, _mm_sub_pd(zkr, zmr));
        const __m128d wr = _mm_loadu_pd(t.splitRe.data() + k);
        const __m128d wi = _mm_loadu_pd(t.splitIm.data() + k);
        const __m128d tr = _mm_sub_pd(_mm_mul_pd(wr, or_), _mm_mul_pd(wi, oi));
        const __m128d ti = _mm_add_pd(_mm_mul_pd(wr, oi), _mm_mul_pd(wi, or_));
        _mm_storeu_ps(buf + 2 * k - 1, _mm_unpacklo_ps(_mm_cvtpd_ps(_mm_add_pd(er, tr)),
                                                       _mm_cvtpd_ps(_mm_add_pd(ei, ti))));
        const __m128 high = _mm_unpacklo_ps(
            _mm_cvtpd_ps(_mm_sub_pd(er, tr)), _mm_cvtpd_ps(_mm_xor_pd(sign, _mm_sub_pd(ei, ti))));
        pending = _mm_shuffle_ps(high, high, _MM_SHUFFLE(1, 0, 3, 2));
        pendingAt = buf + 2 * (mk - 1) - 1;
    }
    // The last bins up to m/2 (at most two pairs), each worked out before the pending
    // pair covers its values.
    float last[2][4];
    const int32_t first = k;
    for (; k <= m / 2; ++k) {
        SplitPair(buf, k, m, t.splitRe[k], t.splitIm[k], last[k - first]);
    }
    _mm_storeu_ps(pendingAt, pending);
    for (k = first; k <= m / 2; ++k) {
        const float* x = last[k - first];
        buf[2 * k - 1] = x[0];
        buf[2 * k] = x[1];
        if (m - k != k) {
            buf[2 * (m - k) - 1] = x[2];
            buf[2 * (m - k)] = x[3];
        }
    }
    buf[n - 1] = nyquist;
}

// Hamming weights 0.54 - 0.46 cos(2 pi k / (n - 1)), built once per length and kept for
// the process, so a window costs one multiply per sample. The last length used is found
// without the lock.
struct HammingWeights {
    int32_t n;
    std::vector<double> w;
    const HammingWeights* next;
};

std::atomic<const HammingWeights*> g_lastHamming{nullptr};
const HammingWeights* g_hammingTables = nullptr;  // every length built so far
std::mutex g_hammingBuild;                        // guards g_hammingTables

const std::vector<double>& GetHammingWeights(int32_t n) {
    const HammingWeights* last = g_lastHamming.load(std::memory_order_acquire);
    if (last != nullptr && last->n == n) {
        return last->w;
    }
    std::lock_guard<std::mutex> guard(g_hammingBuild);
    const HammingWeights* found = g_hammingTables;
    while (found != nullptr && found->n != n) {
        found = found->next;
    }
    if (found == nullptr) {
        auto* table = new HammingWeights{n, std::vector<double>(n), g_hammingTables};
        for (int32_t k = 0; k < n; ++k) {
            table->w[k] = 0.54 - 0.46 * std::cos(2 * PI * k / (n - 1));
        }
        g_hammingTables = table;
        found = table;
    }
    g_lastHamming.store(found, std::memory_order_release);
    return found->w;
}

}  // namespace

NspErrorHandler nspRedirectError(NspErrorHandler handler) {
    return g_handler.exchange(handler, std::memory_order_acq_rel);
}

void nspsRealFftl(float* buf, int32_t order, int32_t flags) {
    if (KIT_FAILS(order < 1 || order > MAX_FFT_ORDER, NSP_StsBadLen)) {
        return;
    }
    const FftTables* tables = GetTables(order);
    if (flags == NSP_Init) {
        return;
    }
    if (KIT_FAILS((flags & NSP_Forw) == 0 || (flags & NSP_OutRCPack) == 0, NSP_StsBadArg) ||
        KIT_FAILS(buf == nullptr, NSP_StsNullPtr)) {
        return;
    }
    RealFftForward(buf, tables->n, *tables);
}

void nspsWinHamming(float* buf, int32_t n) {
    if (KIT_FAILS(buf == nullptr, NSP_StsNullPtr) || KIT_FAILS(n < 1, NSP_StsBadLen) || n == 1) {
        return;
    }
    const double* w = GetHammingWeights(n).data();
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 x = _mm_loadu_ps(buf + k);
        const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(x), _mm_loadu_pd(w + k)));
        const __m128 hi =
            _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), _mm_loadu_pd(w + k + 2)));
        _mm_storeu_ps(buf + k, _mm_movelh_ps(lo, hi));
    }
    for (; k < n; ++k) {
        buf[k] = static_cast<float>(buf[k] * w[k]);
    }
}

const double* HammingWeights(int32_t n) {
    return GetHammingWeights(n).data();
}

void nspsIirInitBq(int32_t type, const float* taps, int32_t numQuads, NspIirState* state) {
    if (KIT_FAILS(taps == nullptr || state == nullptr, NSP_StsNullPtr) ||
        KIT_FAILS(type != NSP_IirDefault, NSP_StsBadArg) ||
        KIT_FAILS(numQuads < 1 || numQuads > NSP_IIR_MAX_SECTIONS, NSP_StsBadLen) ||
        KIT_FAILS(state->initialised != 0, NSP_StsBadState)) {
        return;
    }
    for (int32_t s = 0; s < numQuads; ++s) {
        if (KIT_FAILS(taps[6 * s + 3] == 0.0f, NSP_StsDivByZero)) {
            return;
        }
    }
    for (int32_t s = 0; s < numQuads; ++s) {
        const float* t = taps + 6 * s;
        NspIirSection& section = state->sections[s];
        section.b0 = t[0] / t[3];
        section.b1 = t[1] / t[3];
        section.b2 = t[2] / t[3];
        section.a1 = t[4] / t[3];
        section.a2 = t[5] / t[3];
        section.mem[0] = 0.0f;
        section.mem[1] = 0.0f;
    }
    state->numQuads = numQuads;
    state->initialised = 1;
}

void nspIirFree(NspIirState* state) {
    if (KIT_FAILS(state == nullptr, NSP_StsNullPtr) ||
        KIT_FAILS(state->initialised == 0, NSP_StsBadState)) {
        return;
    }
    state->initialised = 0;
    state->numQuads = 0;
}

void nspsbIir(NspIirState* state, const float* src, float* dst, int32_t n) {
    if (KIT_FAILS(state == nullptr || src == nullptr || dst == nullptr, NSP_StsNullPtr) ||
        KIT_FAILS(n < 1, NSP_StsBadLen) || KIT_FAILS(state->initialised == 0, NSP_StsBadState)) {
        return;
    }
    // The sections are copied into locals for the call: dst may not alias the state in
    // the compiler's eyes otherwise, and it would store and reload the memory per sample.
    const int32_t quads = state->numQuads;
    NspIirSection q[NSP_IIR_MAX_SECTIONS];
    for (int32_t s = 0; s < quads; ++s) {
        q[s] = state->sections[s];
    }
    if (quads == 1) {
        NspIirSection one = q[0];
        for (int32_t i = 0; i < n; ++i) {
            const float x = src[i];
            const float y = one.b0 * x + one.mem[0];
            one.mem[0] = one.b1 * x - one.a1 * y + one.mem[1];
            one.mem[1] = one.b2 * x - one.a2 * y;
            dst[i] = y;
        }
        q[0] = one;
    } else {
        for (int32_t i = 0; i < n; ++i) {
            float x = src[i];
            for (int32_t s = 0; s < quads; ++s) {
                const float y = q[s].b0 * x + q[s].mem[0];
                q[s].mem[0] = q[s].b1 * x - q[s].a1 * y + q[s].mem[1];
                q[s].mem[1] = q[s].b2 * x - q[s].a2 * y;
                x = y;
            }
            dst[i] = x;
        }
    }
    for (int32_t s = 0; s < quads; ++s) {
        state->sections[s].mem[0] = q[s].mem[0];
        state->sections[s].mem[1] = q[s].mem[1];
    }
}

void nspsbMpy1(float value, float* buf, int32_t n) {
    if (KIT_FAILS(buf == nullptr, NSP_StsNullPtr) || KIT_FAILS(n < 1, NSP_StsBadLen)) {
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        buf[k] *= value;
    }
}

void nspcbInvThresh1(SCplx* vec, int32_t n, float thresh) {
    if (KIT_FAILS(vec == nullptr, NSP_StsNullPtr) || KIT_FAILS(n < 1, NSP_StsBadLen) ||
        KIT_FAILS(thresh == 0.0f, NSP_StsDivByZero)) {
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        const double re = vec[k].re, im = vec[k].im;
        const double mag2 = re * re + im * im;
        if (mag2 == 0.0) {
            vec[k].re = static_cast<float>(1.0 / thresh);
            vec[k].im = 0.0f;
            continue;
        }
        const double mag = std::sqrt(mag2);
        if (mag < thresh) {
            // Phase of 1 / v is that of conj(v); magnitude 1 / thresh.
            vec[k].re = static_cast<float>(re / mag / thresh);
            vec[k].im = static_cast<float>(-im / mag / thresh);
        } else {
            vec[k].re = static_cast<float>(re / mag2);
            vec[k].im = static_cast<float>(-im / mag2);
        }
    }
}

void nspcbMpy2(const SCplx* src, SCplx* dst, int32_t n) {
    if (KIT_FAILS(src == nullptr || dst == nullptr, NSP_StsNullPtr) ||
        KIT_FAILS(n < 1, NSP_StsBadLen)) {
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        const float re = dst[k].re * src[k].re - dst[k].im * src[k].im;
        const float im = dst[k].re * src[k].im + dst[k].im * src[k].re;
        dst[k].re = re;
        dst[k].im = im;
    }
}

float nspsMean(const float* buf, int32_t n) {
    if (KIT_FAILS(buf == nullptr, NSP_StsNullPtr) || KIT_FAILS(n < 1, NSP_StsBadLen)) {
        return 0.0f;
    }
    double sum = 0.0;
    for (int32_t k = 0; k < n; ++k) {
        sum += buf[k];
    }
    return static_cast<float>(sum / n);
}

void nspsbCopy(const float* src, float* dst, int32_t n) {
    if (KIT_FAILS(src == nullptr || dst == nullptr, NSP_StsNullPtr) ||
        KIT_FAILS(n < 1, NSP_StsBadLen)) {
        return;
    }
    std::memmove(dst, src, sizeof(float) * n);
}

void nspsbAdd2(const float* src, float* dst, int32_t n) {
    if (KIT_FAILS(src == nullptr || dst == nullptr, NSP_StsNullPtr) ||
        KIT_FAILS(n < 1, NSP_StsBadLen)) {
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        dst[k] += src[k];
    }
}

void nspsbNormalize(const float* src, float* dst, int32_t n, float offset, float factor) {
    if (KIT_FAILS(src == nullptr || dst == nullptr, NSP_StsNullPtr) ||
        KIT_FAILS(n < 1, NSP_StsBadLen) || KIT_FAILS(factor == 0.0f, NSP_StsDivByZero)) {
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        dst[k] = (src[k] - offset) / factor;
    }
}
