#include "engine/crossover.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

#include "engine/packed_sections.h"

namespace {

constexpr uint32_t LOWPASS = FILTER_BUTTERWORTH | FILTER_LOWPASS;
constexpr uint32_t BANDPASS = FILTER_BUTTERWORTH | FILTER_BANDPASS;
constexpr uint32_t HIGHPASS = FILTER_BUTTERWORTH | FILTER_HIGHPASS;

constexpr double PI = 3.141592653589793;

// The band-pass's feedback, from the same design as the designer's (second-order
// Butterworth prototype, pre-warped corners, band-pass transform, bilinear map), kept in
// double up to the coefficients. Its four poles crowd z = 1 at low cutoffs and high
// rates, where the expanded polynomial rounded to float no longer describes them: at
// 192 kHz the default cutoffs put one pole at |z| = 1.003 and the band runs away. The
// block's float feedback is not used; its gain is.
void DesignBandPassFeedback(double alpha1, double alpha2, double feedback[4]) {
    using Complex = std::complex<double>;
    const double w1 = 2.0 * std::tan(PI * alpha1);
    const double w2 = 2.0 * std::tan(PI * alpha2);
    const double w0 = std::sqrt(w1 * w2);
    const double bw = w2 - w1;
    // The prototype's poles e^(j 3 pi / 4) and e^(j 5 pi / 4).
    const Complex prototype[2] = {std::polar(1.0, 0.75 * PI), std::polar(1.0, 1.25 * PI)};
    Complex poles[4];
    for (int i = 0; i < 2; ++i) {
        const Complex h = 0.5 * prototype[i] * bw;
        const Complex ratio = w0 / h;
        const Complex t = std::sqrt(1.0 - ratio * ratio);
        poles[i] = h * (1.0 + t);
        poles[2 + i] = h * (1.0 - t);
    }
    // Multiply out (z - p) over the z-plane poles, lowest power first.
    Complex c[5] = {1.0, 0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 4; ++k) {
        const Complex p = (2.0 + poles[k]) / (2.0 - poles[k]);
        for (int i = k + 1; i >= 1; --i) {
            c[i] = c[i - 1] - p * c[i];
        }
        c[0] = -p * c[0];
    }
    for (int i = 0; i < 4; ++i) {
        feedback[i] = -c[i].real();
    }
}

float DbToGain(float db) { return static_cast<float>(std::pow(10.0, db * 0.05)); }

}  // namespace

Crossover::Crossover() {
    std::memset(&lowPass_, 0, sizeof(lowPass_));
    std::memset(&bandPass_, 0, sizeof(bandPass_));
    std::memset(&highPass_, 0, sizeof(highPass_));
    SetLowCutoff(lowCutoff_);
    SetHighCutoff(highCutoff_);
}

void Crossover::SetLowCutoff(float hz) {
    lowCutoff_ = hz;
    Design();
}

void Crossover::SetHighCutoff(float hz) {
    highCutoff_ = hz;
    Design();
}

void Crossover::SetSampleRate(uint32_t rate) {
    if (rate != sampleRate_) {
        sampleRate_ = rate;
        Design();
    }
}

void Crossover::SetLowGain(float db) { lowGain_ = DbToGain(db); }
void Crossover::SetHighGain(float db) { highGain_ = DbToGain(db); }

void Crossover::ClearState() { std::memset(memory_, 0, sizeof(memory_)); }

Crossover::Mode Crossover::CurrentMode() const {
    const double half = sampleRate_ * 0.5;
    if (half > highCutoff_) {
        return Mode::ThreeBands;
    }
    return half > lowCutoff_ ? Mode::TwoBands : Mode::OneBand;
}

void Crossover::Design() {
    const float alpha1 = static_cast<float>(static_cast<double>(lowCutoff_) / sampleRate_);
    const float alpha2 = static_cast<float>(static_cast<double>(highCutoff_) / sampleRate_);
    // A block that is not designed stays zeroed, which silences its band.
    std::memset(&lowPass_, 0, sizeof(lowPass_));
    std::memset(&bandPass_, 0, sizeof(bandPass_));
    std::memset(&highPass_, 0, sizeof(highPass_));
    std::memset(bandFeedback_, 0, sizeof(bandFeedback_));
    switch (CurrentMode()) {
    case Mode::ThreeBands:
        DesignFilter(LOWPASS, &lowPass_, alpha1, alpha1, 2);
        DesignFilter(BANDPASS, &bandPass_, alpha1, alpha2, 2);
        DesignBandPassFeedback(alpha1, alpha2, bandFeedback_);
        DesignFilter(HIGHPASS, &highPass_, alpha2, alpha2, 2);
        break;
    case Mode::TwoBands:
        DesignFilter(LOWPASS, &lowPass_, alpha1, alpha1, 2);
        DesignFilter(HIGHPASS, &highPass_, alpha1, alpha1, 2);
        break;
    case Mode::OneBand:
        break;
    }
    ClearState();
}

namespace {

// Lanes 0 and 1 repeated in 2 and 3, so the idle lanes hold nothing new.
inline __m128 Both(__m128 v) { return _mm_movelh_ps(v, v); }

// Running largest |x| of the rounded outputs, lane by lane. NaN is passed over, as fmax
// does; the caller folds the lanes into the stored peak.
inline __m128 RaisePeak(__m128 peak, __m128 v) {
    const __m128 magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    return _mm_max_ps(magnitude, peak);
}

// The stored peak raised by the largest of a block's four peak lanes, with fmax's
// rules: a block of nothing but NaN (or of no samples) leaves it, and a stored NaN gives
// way. The lanes hold no NaN and no negative value, so the order of the maxima is free.
inline float FoldPeak(float stored, __m128 blockPeak) {
    const __m128 half = _mm_max_ps(blockPeak, _mm_movehl_ps(blockPeak, blockPeak));
    const __m128 other = _mm_shuffle_ps(half, half, _MM_SHUFFLE(1, 1, 1, 1));
    const float largest = _mm_cvtss_f32(_mm_max_ss(half, other));
    if (largest == -std::numeric_limits<float>::infinity()) {
        return stored;
    }
    return std::fmax(stored, largest);
}

// Four pairs rounded and stored as four frames, both channels' magnitudes raised into
// peak.
inline __m128 StoreFourWithPeak(__m128d v0, __m128d v1, __m128d v2, __m128d v3, float* left,
                                float* right, __m128 peak) {
    __m128 r;
    const __m128 l = StoreFour(v0, v1, v2, v3, left, right, &r);
    return RaisePeak(RaisePeak(peak, l), r);
}

// An output scaled by its band's gain, or as it is where every gain is 1.
template <bool Unity>
inline __m128d Scaled(__m128d gain, __m128d v) {
    return Unity ? v : _mm_mul_pd(gain, v);
}

// Two bands: the low-pass and the high-pass squared sections over a block, both on the
// same input; x1 and x2 are x[n-1] and x[n-2] at the start. The outputs, scaled by their
// gains, go to first/second and their running peaks to the two peak registers.
template <bool Unity>
void RunTwoBands(PackedSection& lowState, PackedSection& highState, __m128d x1, __m128d x2,
                 __m128d lowGain, __m128d highGain, const float* inL, const float* inR,
                 float* firstL, float* firstR, float* secondL, float* secondR, uint32_t n,
                 __m128* firstPeakOut, __m128* secondPeakOut) {
    PackedSection low = lowState;
    PackedSection high = highState;
    __m128 firstPeak = *firstPeakOut;
    __m128 secondPeak = *secondPeakOut;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128d x[4];
        LoadFour(inL + i, inR + i, x);
        const __m128d l0 = Scaled<Unity>(lowGain, low.Step(x[0], x1, x2));
        const __m128d h0 = Scaled<Unity>(highGain, high.Step(x[0], x1, x2));
        const __m128d l1 = Scaled<Unity>(lowGain, low.Step(x[1], x[0], x1));
        const __m128d h1 = Scaled<Unity>(highGain, high.Step(x[1], x[0], x1));
        const __m128d l2 = Scaled<Unity>(lowGain, low.Step(x[2], x[1], x[0]));
        const __m128d h2 = Scaled<Unity>(highGain, high.Step(x[2], x[1], x[0]));
        const __m128d l3 = Scaled<Unity>(lowGain, low.Step(x[3], x[2], x[1]));
        const __m128d h3 = Scaled<Unity>(highGain, high.Step(x[3], x[2], x[1]));
        x1 = x[3];
        x2 = x[2];
        firstPeak = StoreFourWithPeak(l0, l1, l2, l3, firstL + i, firstR + i, firstPeak);
        secondPeak = StoreFourWithPeak(h0, h1, h2, h3, secondL + i, secondR + i, secondPeak);
    }
    for (; i < n; ++i) {
        const __m128d x = LoadPair(inL + i, inR + i);
        const __m128d l = Scaled<Unity>(lowGain, low.Step(x, x1, x2));
        const __m128d h = Scaled<Unity>(highGain, high.Step(x, x1, x2));
        x2 = x1;
        x1 = x;
        firstPeak = RaisePeak(firstPeak, Both(StoreRounded(l, firstL + i, firstR + i)));
        secondPeak = RaisePeak(secondPeak, Both(StoreRounded(h, secondL + i, secondR + i)));
    }
    lowState = low;
    highState = high;
    *firstPeakOut = firstPeak;
    *secondPeakOut = secondPeak;
}

// The band-pass's two fourth-order sections for both channels, as the per-channel
// form's: the first filters the input x, the second inverseGainSquared times the first's
// output. Histories newest first: x, the first's outputs y, the second's inputs u and
// outputs z.
struct PackedBand {
    __m128d x[4], y[4], u[4], z[4];

    static __m128d Section(__m128d x0, const __m128d* x, const __m128d* y, const __m128d* fb) {
        const __m128d two = _mm_set1_pd(2.0);
        __m128d out = _mm_add_pd(_mm_sub_pd(x0, _mm_mul_pd(two, x[1])), x[3]);
        out = _mm_add_pd(out, _mm_mul_pd(fb[3], y[0]));
        out = _mm_add_pd(out, _mm_mul_pd(fb[2], y[1]));
        out = _mm_add_pd(out, _mm_mul_pd(fb[1], y[2]));
        return _mm_add_pd(out, _mm_mul_pd(fb[0], y[3]));
    }

    static void Push(__m128d* history, __m128d v) {
        history[3] = history[2];
        history[2] = history[1];
        history[1] = history[0];
        history[0] = v;
    }

    __m128d Step(__m128d x0, __m128d igs, const __m128d* fb) {
        const __m128d first = Section(x0, x, y, fb);
        const __m128d in = _mm_mul_pd(igs, first);
        const __m128d out = Section(in, u, z, fb);
        Push(x, x0);
        Push(y, first);
        Push(u, in);
        Push(z, out);
        return out;
    }
};

// Bit 0 set when the four left floats are the same bits as the four before them, bit 1
// the same for the right.
inline int RepeatedChannels(__m128 l, __m128 r, __m128 lastL, __m128 lastR) {
    const __m128i sameL = _mm_cmpeq_epi32(_mm_castps_si128(l), _mm_castps_si128(lastL));
    const __m128i sameR = _mm_cmpeq_epi32(_mm_castps_si128(r), _mm_castps_si128(lastR));
    const int bits = _mm_movemask_epi8(_mm_packs_epi32(sameL, sameR));
    return ((bits & 0xff) == 0xff ? 1 : 0) | ((bits >> 8) == 0xff ? 2 : 0);
}

// What a three-band block carries from frame to frame, and what stays fixed.
struct ThreeBandState {
    PackedSection low, high;
    PackedBand band;
    __m128 lowPeak, highPeak;
};
struct ThreeBandSetup {
    __m128d lowGain, highGain, igs, fb[4];
    const float* inL;
    const float* inR;
    float* out[6];  // low, mid and high, each left then right
};

// The filter memory as Crossover::STATE_PAIRS double pairs, in a fixed order: the low and
// the high section's, then the band-pass's histories.
inline void SaveState(const ThreeBandState& s, double (*out)[2]) {
    const __m128d pairs[Crossover::STATE_PAIRS] = {
        s.low.firstOut0,   s.low.firstOut1,   s.low.secondIn0,  s.low.secondIn1,
        s.low.secondOut0,  s.low.secondOut1,  s.high.firstOut0, s.high.firstOut1,
        s.high.secondIn0,  s.high.secondIn1,  s.high.secondOut0, s.high.secondOut1,
        s.band.x[0], s.band.x[1], s.band.x[2], s.band.x[3], s.band.y[0], s.band.y[1],
        s.band.y[2], s.band.y[3], s.band.u[0], s.band.u[1], s.band.u[2], s.band.u[3],
        s.band.z[0], s.band.z[1], s.band.z[2], s.band.z[3]};
    for (uint32_t k = 0; k < Crossover::STATE_PAIRS; ++k) {
        _mm_store_pd(out[k], pairs[k]);
    }
}

inline void LoadState(const double (*in)[2], ThreeBandState& s) {
    s.low.firstOut0 = _mm_load_pd(in[0]);
    s.low.firstOut1 = _mm_load_pd(in[1]);
    s.low.secondIn0 = _mm_load_pd(in[2]);
    s.low.secondIn1 = _mm_load_pd(in[3]);
    s.low.secondOut0 = _mm_load_pd(in[4]);
    s.low.secondOut1 = _mm_load_pd(in[5]);
    s.high.firstOut0 = _mm_load_pd(in[6]);
    s.high.firstOut1 = _mm_load_pd(in[7]);
    s.high.secondIn0 = _mm_load_pd(in[8]);
    s.high.secondIn1 = _mm_load_pd(in[9]);
    s.high.secondOut0 = _mm_load_pd(in[10]);
    s.high.secondOut1 = _mm_load_pd(in[11]);
    for (int k = 0; k < 4; ++k) {
        s.band.x[k] = _mm_load_pd(in[12 + k]);
        s.band.y[k] = _mm_load_pd(in[16 + k]);
        s.band.u[k] = _mm_load_pd(in[20 + k]);
        s.band.z[k] = _mm_load_pd(in[24 + k]);
    }
}

// Bit 0 set when the left lanes of a few of the newest values are the same bits in both
// memories, bit 1 for the right: a quick test that a full comparison needs to pass.
inline int SameNewest(const ThreeBandState& s, const double (*saved)[2]) {
    auto same = [&](__m128d now, int pair) {
        return _mm_cmpeq_epi32(_mm_castpd_si128(now), _mm_castpd_si128(_mm_load_pd(saved[pair])));
    };
    const __m128i sections = _mm_and_si128(same(s.low.secondOut0, 4), same(s.high.secondOut0, 10));
    const __m128i band = _mm_and_si128(same(s.band.y[0], 16), same(s.band.z[0], 24));
    const __m128i all = _mm_and_si128(sections, band);
    const int bits = _mm_movemask_epi8(all);
    return ((bits & 0xff) == 0xff ? 1 : 0) | ((bits >> 8) == 0xff ? 2 : 0);
}

// One channel's lane of two saved memories: compared bit for bit, or copied.
inline bool SameLane(const double (*a)[2], const double (*b)[2], int lane) {
    for (uint32_t k = 0; k < Crossover::STATE_PAIRS; ++k) {
        if (std::memcmp(&a[k][lane], &b[k][lane], sizeof(double)) != 0) {
            return false;
        }
    }
    return true;
}
inline void CopyLane(const double (*from)[2], double (*to)[2], int lane) {
    for (uint32_t k = 0; k < Crossover::STATE_PAIRS; ++k) {
        to[k][lane] = from[k][lane];
    }
}

// The filters over four frames x: the band outputs, scaled by their gains. On the
// sections themselves, so that a caller can keep them in plain locals.
template <bool Unity>
__attribute__((always_inline)) inline void StepFour(PackedSection& low, PackedSection& high,
                                                    PackedBand& band, __m128d lowGain,
                                                    __m128d highGain, __m128d igs,
                                                    const __m128d* fb, const __m128d* x,
                                                    __m128d* l, __m128d* m, __m128d* h) {
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        l[j] = Scaled<Unity>(lowGain, low.Step(x[j], band.x[0], band.x[1]));
        h[j] = Scaled<Unity>(highGain, high.Step(x[j], band.x[0], band.x[1]));
        m[j] = band.Step(x[j], igs, fb);
    }
}

template <bool Unity>
__attribute__((always_inline)) inline void StepFour(ThreeBandState& s, const ThreeBandSetup& k,
                                                    const __m128d* x, __m128d* l, __m128d* m,
                                                    __m128d* h) {
    StepFour<Unity>(s.low, s.high, s.band, k.lowGain, k.highGain, k.igs, k.fb, x, l, m, h);
}

// The four frames at i stored, the peaks raised.
template <bool Unity>
__attribute__((always_inline)) inline void GroupOfFour(ThreeBandState& s, const ThreeBandSetup& k,
                                                       const __m128d* x, uint32_t i) {
    __m128d l[4], m[4], h[4];
    StepFour<Unity>(s, k, x, l, m, h);
    s.lowPeak = StoreFourWithPeak(l[0], l[1], l[2], l[3], k.out[0] + i, k.out[1] + i, s.lowPeak);
    __m128 r;
    StoreFour(m[0], m[1], m[2], m[3], k.out[2] + i, k.out[3] + i, &r);
    s.highPeak = StoreFourWithPeak(h[0], h[1], h[2], h[3], k.out[4] + i, k.out[5] + i, s.highPeak);
}

// Groups of four frames from i on, up to the first whose left or right input repeats
// the four frames before it (the block's first group is never taken for one). Returns
// where it stopped, that group not run.
template <bool Unity>
uint32_t RunChangingGroups(ThreeBandState& state, const ThreeBandSetup& setup, uint32_t i,
                           uint32_t n) {
    // Plain local copies, which no store to the outputs can be taken to change: the
    // compiler keeps them in registers as it did before the cycle search existed.
    PackedSection low = state.low;
    PackedSection high = state.high;
    PackedBand band = state.band;
    __m128 lowPeak = state.lowPeak;
    __m128 highPeak = state.highPeak;
    const __m128d fb[4] = {setup.fb[0], setup.fb[1], setup.fb[2], setup.fb[3]};
    const __m128d lowGain = setup.lowGain, highGain = setup.highGain, igs = setup.igs;
    const float* const inL = setup.inL;
    const float* const inR = setup.inR;
    float* const lowL = setup.out[0];
    float* const lowR = setup.out[1];
    float* const midL = setup.out[2];
    float* const midR = setup.out[3];
    float* const highL = setup.out[4];
    float* const highR = setup.out[5];
    for (; i + 4 <= n; i += 4) {
        const __m128 l4 = _mm_loadu_ps(inL + i);
        const __m128 r4 = _mm_loadu_ps(inR + i);
        if (i != 0 &&
            RepeatedChannels(l4, r4, _mm_loadu_ps(inL + i - 4), _mm_loadu_ps(inR + i - 4)) != 0) {
            break;
        }
        __m128d x[4];
        WidenFour(l4, r4, x);
        __m128d l[4], m[4], h[4];
        StepFour<Unity>(low, high, band, lowGain, highGain, igs, fb, x, l, m, h);
        lowPeak = StoreFourWithPeak(l[0], l[1], l[2], l[3], lowL + i, lowR + i, lowPeak);
        __m128 r;
        StoreFour(m[0], m[1], m[2], m[3], midL + i, midR + i, &r);
        highPeak = StoreFourWithPeak(h[0], h[1], h[2], h[3], highL + i, highR + i, highPeak);
    }
    state.low = low;
    state.high = high;
    state.band = band;
    state.lowPeak = lowPeak;
    state.highPeak = highPeak;
    return i;
}

// A channel whose filters may be in a cycle: whether its input has repeated in every
// group since the reference boundary (steady), and while held, the cycle's length in
// groups, the group of the cycle reached and the four input frames it repeats.
struct ChannelCycle {
    bool steady;
    uint32_t length;
    uint32_t phase;
    __m128 input;
};

// The search for cycles from a reference boundary: the frame it lies at and the number
// of the next boundary, counted from the reference.
struct CycleSearch {
    ChannelCycle cycles[2];
    uint32_t start;
    uint32_t next;
};

// Sets a held channel's lane of the memory to what the filters reach after `phase`
// groups of its repeated input from the reference memory, and ends the hold.
template <bool Unity>
ThreeBandState ReleaseChannel(ThreeBandState s, const ThreeBandSetup& k,
                              const double (*reference)[2], ChannelCycle& cycle, int lane) {
    ThreeBandState run = s;
    LoadState(reference, run);
    __m128d x[4];
    WidenFour(cycle.input, cycle.input, x);
    for (uint32_t g = 0; g < cycle.phase; ++g) {
        __m128d l[4], m[4], h[4];
        StepFour<Unity>(run, k, x, l, m, h);
    }
    alignas(16) double reached[Crossover::STATE_PAIRS][2];
    alignas(16) double now[Crossover::STATE_PAIRS][2];
    SaveState(run, reached);
    SaveState(s, now);
    CopyLane(reached, now, lane);
    LoadState(now, s);
    cycle.length = 0;
    return s;
}

// Why RunSearchedGroups stopped.
enum class SearchStop { End, InputChanged, Candidate, LastBoundary };

// Groups from i (never the block's first) on under a cycle search: held channels' lanes
// run on zeros (zero memory and input: no slow values) with their outputs copied from
// their cycles, the other channels' filters run as usual, and each boundary is compared
// with the reference on a few values. Stops before a group where a held channel's input
// changes or no channel is left steady or held (InputChanged), and after a group whose
// boundary may match the reference for the channels in *candidates (Candidate) or is the
// last the search records (LastBoundary).
template <bool Unity, bool AnyHeld>
SearchStop RunSearchedGroups(ThreeBandState& state, const ThreeBandSetup& setup, uint32_t& iInOut,
                             uint32_t n, CycleSearch& search, const double (*reference)[2],
                             int* candidates) {
    const ThreeBandSetup k = setup;
    ThreeBandState s = state;
    uint32_t i = iInOut;
    // Compiled apart with and without a channel held, so that the plain search runs as
    // lean as the changing groups' loop.
    const int held = !AnyHeld ? 0
                              : (search.cycles[0].length != 0 ? 1 : 0) |
                                    (search.cycles[1].length != 0 ? 2 : 0);
    int steady = (search.cycles[0].steady ? 1 : 0) | (search.cycles[1].steady ? 2 : 0);
    const int32_t keep0 = (held & 1) != 0 ? 0 : -1, keep1 = (held & 2) != 0 ? 0 : -1;
    const __m128d live = _mm_castsi128_pd(_mm_setr_epi32(keep0, keep0, keep1, keep1));
    uint32_t next = search.next;
    uint32_t phase[2] = {search.cycles[0].phase, search.cycles[1].phase};
    const uint32_t length[2] = {search.cycles[0].length, search.cycles[1].length};
    SearchStop stop = SearchStop::End;
    for (; i + 4 <= n; i += 4) {
        const __m128 l4 = _mm_loadu_ps(k.inL + i);
        const __m128 r4 = _mm_loadu_ps(k.inR + i);
        const int repeated =
            RepeatedChannels(l4, r4, _mm_loadu_ps(k.inL + i - 4), _mm_loadu_ps(k.inR + i - 4));
        if ((repeated & held) != held || ((steady & repeated) | held) == 0) {
            stop = SearchStop::InputChanged;
            break;
        }
        steady &= repeated;
        __m128d x[4];
        WidenFour(l4, r4, x);
        if (!AnyHeld) {
            GroupOfFour<Unity>(s, k, x, i);
        } else {
            for (int j = 0; j < 4; ++j) {
                x[j] = _mm_and_pd(x[j], live);
            }
            __m128d l[4], m[4], h[4];
            StepFour<Unity>(s, k, x, l, m, h);
            __m128 unused;
            StoreFour(l[0], l[1], l[2], l[3], k.out[0] + i, k.out[1] + i, &unused);
            StoreFour(m[0], m[1], m[2], m[3], k.out[2] + i, k.out[3] + i, &unused);
            StoreFour(h[0], h[1], h[2], h[3], k.out[4] + i, k.out[5] + i, &unused);
            for (int c = 0; c < 2; ++c) {
                if (length[c] != 0) {
                    const uint32_t from = search.start + 4 * phase[c];
                    for (int band = 0; band < 3; ++band) {
                        float* out = k.out[2 * band + c];
                        _mm_storeu_ps(out + i, _mm_loadu_ps(out + from));
                    }
                    phase[c] = phase[c] + 1 == length[c] ? 0 : phase[c] + 1;
                }
            }
            // The peaks from the outputs as stored, as GroupOfFour raises them.
            s.lowPeak = RaisePeak(RaisePeak(s.lowPeak, _mm_loadu_ps(k.out[0] + i)),
                                  _mm_loadu_ps(k.out[1] + i));
            s.highPeak = RaisePeak(RaisePeak(s.highPeak, _mm_loadu_ps(k.out[4] + i)),
                                   _mm_loadu_ps(k.out[5] + i));
        }
        if (steady != 0) {
            const int maybe = SameNewest(s, reference) & steady;
            if (maybe != 0 || next == Crossover::CYCLE_GROUPS) {
                *candidates = maybe;
                stop = maybe != 0 ? SearchStop::Candidate : SearchStop::LastBoundary;
                i += 4;
                break;
            }
            ++next;
        }
    }
    state = s;
    iInOut = i;
    search.next = next;
    search.cycles[0].steady = (steady & 1) != 0;
    search.cycles[1].steady = (steady & 2) != 0;
    search.cycles[0].phase = phase[0];
    search.cycles[1].phase = phase[1];
    return stop;
}

// Groups from i on with the channels in Held (bit 0 left, bit 1 right) held and no
// channel searched, up to the first group where a held channel's input changes: the
// groups RunSearchedGroups would run then, in plain locals as the changing groups' loop
// keeps them. A held channel's outputs are its cycle's, put in before the stores, and its
// lane runs on zero input (no slow values); with both held no filter runs at all, since
// a held lane's memory is never used (the end of the hold sets it from the reference).
// Returns where it stopped.
template <bool Unity, int Held>
__attribute__((noinline)) uint32_t RunHeldGroups(ThreeBandState& state,
                                                 const ThreeBandSetup& setup, uint32_t i,
                                                 uint32_t n, CycleSearch& search) {
    PackedSection low = state.low;
    PackedSection high = state.high;
    PackedBand band = state.band;
    __m128 lowPeak = state.lowPeak;
    __m128 highPeak = state.highPeak;
    const __m128d fb[4] = {setup.fb[0], setup.fb[1], setup.fb[2], setup.fb[3]};
    const __m128d lowGain = setup.lowGain, highGain = setup.highGain, igs = setup.igs;
    const float* const inL = setup.inL;
    const float* const inR = setup.inR;
    float* const lowL = setup.out[0];
    float* const lowR = setup.out[1];
    float* const midL = setup.out[2];
    float* const midR = setup.out[3];
    float* const highL = setup.out[4];
    float* const highR = setup.out[5];
    constexpr int c = Held == 2 ? 1 : 0;  // the held channel, or the first of two
    // The cycle's groups as offsets from the reference boundary's frame.
    const uint32_t start = search.start;
    const uint32_t end0 = 4 * search.cycles[c].length;
    const uint32_t end1 = 4 * search.cycles[1].length;
    uint32_t at0 = 4 * search.cycles[c].phase;
    uint32_t at1 = 4 * search.cycles[1].phase;
    for (; i + 4 <= n; i += 4) {
        const __m128 l4 = _mm_loadu_ps(inL + i);
        const __m128 r4 = _mm_loadu_ps(inR + i);
        if ((RepeatedChannels(l4, r4, _mm_loadu_ps(inL + i - 4), _mm_loadu_ps(inR + i - 4)) &
             Held) != Held) {
            break;
        }
        __m128 vl[3], vr[3];  // low, mid and high, left and right
        if (Held == 3) {
            const uint32_t fromL = start + at0, fromR = start + at1;
            vl[0] = _mm_loadu_ps(lowL + fromL);
            vl[1] = _mm_loadu_ps(midL + fromL);
            vl[2] = _mm_loadu_ps(highL + fromL);
            vr[0] = _mm_loadu_ps(lowR + fromR);
            vr[1] = _mm_loadu_ps(midR + fromR);
            vr[2] = _mm_loadu_ps(highR + fromR);
            at0 = at0 + 4 == end0 ? 0 : at0 + 4;
            at1 = at1 + 4 == end1 ? 0 : at1 + 4;
        } else {
            __m128d x[4];
            WidenFour(Held == 1 ? _mm_setzero_ps() : l4, Held == 2 ? _mm_setzero_ps() : r4, x);
            __m128d l[4], m[4], h[4];
            StepFour<Unity>(low, high, band, lowGain, highGain, igs, fb, x, l, m, h);
            RoundFour(l[0], l[1], l[2], l[3], &vl[0], &vr[0]);
            RoundFour(m[0], m[1], m[2], m[3], &vl[1], &vr[1]);
            RoundFour(h[0], h[1], h[2], h[3], &vl[2], &vr[2]);
            const uint32_t from = start + at0;
            __m128* held = Held == 1 ? vl : vr;
            held[0] = _mm_loadu_ps((Held == 1 ? lowL : lowR) + from);
            held[1] = _mm_loadu_ps((Held == 1 ? midL : midR) + from);
            held[2] = _mm_loadu_ps((Held == 1 ? highL : highR) + from);
            at0 = at0 + 4 == end0 ? 0 : at0 + 4;
        }
        _mm_storeu_ps(lowL + i, vl[0]);
        _mm_storeu_ps(lowR + i, vr[0]);
        _mm_storeu_ps(midL + i, vl[1]);
        _mm_storeu_ps(midR + i, vr[1]);
        _mm_storeu_ps(highL + i, vl[2]);
        _mm_storeu_ps(highR + i, vr[2]);
        lowPeak = RaisePeak(RaisePeak(lowPeak, vl[0]), vr[0]);
        highPeak = RaisePeak(RaisePeak(highPeak, vl[2]), vr[2]);
    }
    state.low = low;
    state.high = high;
    state.band = band;
    state.lowPeak = lowPeak;
    state.highPeak = highPeak;
    search.cycles[c].phase = at0 / 4;
    if (Held == 3) {
        search.cycles[1].phase = at1 / 4;
    }
    return i;
}

// Groups from i on while some channel's input repeats: a channel whose whole memory at a
// boundary is back, bit for bit, to the reference boundary's after `length` groups of the
// same input is held, its outputs copied from the reference's groups, `length` groups a
// round, until its input changes or the groups end, when its memory is set to the
// cycle's at the point reached. Returns where it stopped: on a group that repeats
// nothing with no channel held or searched, or at the last group.
template <bool Unity>
uint32_t RunRepeatingGroups(ThreeBandState& state, const ThreeBandSetup& k, uint32_t i, uint32_t n,
                            double (*reference)[2]) {
    CycleSearch search;
    auto restart = [&](uint32_t at) {
        SaveState(state, reference);
        search.start = at;
        search.next = 1;
        search.cycles[0].steady = search.cycles[0].length == 0;
        search.cycles[1].steady = search.cycles[1].length == 0;
    };
    search.cycles[0] = {false, 0, 0, _mm_setzero_ps()};
    search.cycles[1] = {false, 0, 0, _mm_setzero_ps()};
    restart(i);
    while (i + 4 <= n) {
        int candidates = 0;
        const int held =
            (search.cycles[0].length != 0 ? 1 : 0) | (search.cycles[1].length != 0 ? 2 : 0);
        SearchStop stop;
        if (held != 0 && !search.cycles[0].steady && !search.cycles[1].steady) {
            // Nothing left to search: only the held channels' inputs are watched.
            i = held == 1   ? RunHeldGroups<Unity, 1>(state, k, i, n, search)
                : held == 2 ? RunHeldGroups<Unity, 2>(state, k, i, n, search)
                            : RunHeldGroups<Unity, 3>(state, k, i, n, search);
            stop = i + 4 <= n ? SearchStop::InputChanged : SearchStop::End;
        } else if (held != 0) {
            stop = RunSearchedGroups<Unity, true>(state, k, i, n, search, reference, &candidates);
        } else {
            stop = RunSearchedGroups<Unity, false>(state, k, i, n, search, reference, &candidates);
        }
        if (stop == SearchStop::End) {
            break;
        }
        if (stop == SearchStop::InputChanged) {
            const int repeated =
                RepeatedChannels(_mm_loadu_ps(k.inL + i), _mm_loadu_ps(k.inR + i),
                                 _mm_loadu_ps(k.inL + i - 4), _mm_loadu_ps(k.inR + i - 4));
            for (int c = 0; c < 2; ++c) {
                if ((repeated >> c & 1) == 0) {
                    search.cycles[c].steady = false;
                    if (search.cycles[c].length != 0) {
                        state = ReleaseChannel<Unity>(state, k, reference, search.cycles[c], c);
                    }
                }
            }
            if (search.cycles[0].length == 0 && search.cycles[1].length == 0) {
                return i;  // the changing groups' loop takes it from here
            }
            continue;
        }
        if (stop == SearchStop::Candidate) {
            alignas(16) double now[Crossover::STATE_PAIRS][2];
            SaveState(state, now);
            bool cleared = false;
            for (int c = 0; c < 2; ++c) {
                if ((candidates >> c & 1) != 0 && SameLane(now, reference, c)) {
                    const float* in = c == 0 ? k.inL : k.inR;
                    search.cycles[c] = {false, search.next, 0, _mm_loadu_ps(in + i - 4)};
                    for (uint32_t p = 0; p < Crossover::STATE_PAIRS; ++p) {
                        now[p][c] = 0.0;
                    }
                    cleared = true;
                }
            }
            if (cleared) {
                LoadState(now, state);
            }
        }
        if (search.next < Crossover::CYCLE_GROUPS) {
            ++search.next;
        } else if (search.cycles[0].length == 0 && search.cycles[1].length == 0) {
            restart(i);  // no cycle this short: the search starts again from here
        } else {
            search.cycles[0].steady = search.cycles[1].steady = false;
        }
    }
    for (int c = 0; c < 2; ++c) {
        if (search.cycles[c].length != 0) {
            state = ReleaseChannel<Unity>(state, k, reference, search.cycles[c], c);
        }
    }
    return i;
}

// Three bands over a block, frame by frame. The sections' recurrences do not depend on
// each other, so run interleaved their latencies overlap (as separate passes they would
// add up); four frames at a time share the loads, conversions and stores.
//
// Silence after a burst can leave a channel's filters circling through the same few
// tiny (subnormal) values for as long as the input stays silent, and every packed step
// with one of them in a lane is many times slower. A step depends only on the memory and
// the input, so where a channel's input repeats group after group and its whole memory
// at a group boundary is, bit for bit, what it was `length` boundaries before, its next
// groups are the same as those, for as long as the input repeats: their outputs are
// copied instead of worked out (RunRepeatingGroups). On a changing signal this costs a
// comparison of each group's input with the one before.
template <bool Unity>
void RunThreeBands(ThreeBandState& s, const ThreeBandSetup& k, uint32_t n,
                   double (*reference)[2]) {
    uint32_t i = 0;
    while (i + 4 <= n) {
        i = RunChangingGroups<Unity>(s, k, i, n);
        if (i + 4 <= n) {
            i = RunRepeatingGroups<Unity>(s, k, i, n, reference);
        }
    }
    for (; i < n; ++i) {
        const __m128d x = LoadPair(k.inL + i, k.inR + i);
        const __m128d l = Scaled<Unity>(k.lowGain, s.low.Step(x, s.band.x[0], s.band.x[1]));
        const __m128d h = Scaled<Unity>(k.highGain, s.high.Step(x, s.band.x[0], s.band.x[1]));
        StoreRounded(s.band.Step(x, k.igs, k.fb), k.out[2] + i, k.out[3] + i);
        s.lowPeak = RaisePeak(s.lowPeak, Both(StoreRounded(l, k.out[0] + i, k.out[1] + i)));
        s.highPeak = RaisePeak(s.highPeak, Both(StoreRounded(h, k.out[4] + i, k.out[5] + i)));
    }
}

// The input history x[n-1] .. x[n-4] after a block of n, from the one before it.
void AdvanceInput(__m128d* history, const float* inL, const float* inR, uint32_t n) {
    for (uint32_t i = n > 4 ? n - 4 : 0; i < n; ++i) {
        PackedBand::Push(history, LoadPair(inL + i, inR + i));
    }
}

}  // namespace

void Crossover::Process(const float* inL, const float* inR, float* lowL, float* lowR,
                        float* midL, float* midR, float* highL, float* highR, float peaks[2],
                        uint32_t n, bool lowUnity, bool highUnity) {
    const float lowGain = lowUnity ? 1.0f : lowGain_;
    const float highGain = highUnity ? 1.0f : highGain_;
    const Mode mode = CurrentMode();
    if (mode == Mode::TwoBands) {
        peaks[1] = 0.0f;
    }
    const __m128 none = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    __m128 lowPeak = none;
    __m128 highPeak = none;

    if (mode == Mode::OneBand) {
        // Everything in the low band, scaled in single precision.
        const __m128 g = _mm_set1_ps(lowGain);
        for (uint32_t i = 0; i < n; ++i) {
            const __m128 x = _mm_unpacklo_ps(_mm_load_ss(inL + i), _mm_load_ss(inR + i));
            const __m128 l = _mm_mul_ps(g, x);
            _mm_store_ss(lowL + i, l);
            _mm_store_ss(lowR + i, _mm_shuffle_ps(l, l, _MM_SHUFFLE(1, 1, 1, 1)));
            midL[i] = midR[i] = 0.0f;
            highL[i] = highR[i] = 0.0f;
            lowPeak = RaisePeak(lowPeak, Both(l));
        }
        peaks[0] = FoldPeak(peaks[0], lowPeak);
        return;
    }

    // Both channels' memory in double pairs for the block.
    ChannelMemory& a = memory_[0];
    ChannelMemory& b = memory_[1];
    PackedSection low = Pack(a.low, b.low, lowPass_, 2.0);
    PackedSection high = Pack(a.high, b.high, highPass_, -2.0);
    PackedBand band;
    __m128d fb[4];
    for (int k = 0; k < 4; ++k) {
        band.x[k] = PairOf(a.input[k], b.input[k]);
        band.u[k] = PairOf(a.bandSecondIn[k], b.bandSecondIn[k]);
        band.y[k] = PairOf(a.bandFirstOut[k], b.bandFirstOut[k]);
        band.z[k] = PairOf(a.bandSecondOut[k], b.bandSecondOut[k]);
        fb[k] = _mm_set1_pd(bandFeedback_[k]);
    }
    const __m128d lg = _mm_set1_pd(lowGain);
    const __m128d hg = _mm_set1_pd(highGain);
    // A gain of exactly 1 is left out: the filters' outputs are never signalling NaNs,
    // so multiplying by 1 would give the same bits.
    const bool unity = lowGain == 1.0f && highGain == 1.0f;

    if (mode == Mode::ThreeBands) {
        ThreeBandState state = {low, high, band, lowPeak, highPeak};
        const ThreeBandSetup setup = {lg, hg, _mm_set1_pd(bandPass_.inverseGainSquared),
                                      {fb[0], fb[1], fb[2], fb[3]}, inL, inR,
                                      {lowL, lowR, midL, midR, highL, highR}};
        if (unity) {
            RunThreeBands<true>(state, setup, n, cycleReference_);
        } else {
            RunThreeBands<false>(state, setup, n, cycleReference_);
        }
        low = state.low;
        high = state.high;
        band = state.band;
        lowPeak = state.lowPeak;
        highPeak = state.highPeak;
        peaks[1] = FoldPeak(peaks[1], highPeak);
    } else {
        // Two bands: the low band and, as the mid band, the high-pass at the low cutoff.
        if (unity) {
            RunTwoBands<true>(low, high, band.x[0], band.x[1], lg, hg, inL, inR, lowL, lowR, midL,
                              midR, n, &lowPeak, &highPeak);
        } else {
            RunTwoBands<false>(low, high, band.x[0], band.x[1], lg, hg, inL, inR, lowL, lowR,
                               midL, midR, n, &lowPeak, &highPeak);
        }
        AdvanceInput(band.x, inL, inR, n);
        for (uint32_t i = 0; i < n; ++i) {
            highL[i] = highR[i] = 0.0f;
        }
    }
    peaks[0] = FoldPeak(peaks[0], lowPeak);

    Unpack(low, a.low, b.low);
    Unpack(high, a.high, b.high);
    for (int k = 0; k < 4; ++k) {
        StorePair(band.x[k], a.input[k], b.input[k]);
        StorePair(band.u[k], a.bandSecondIn[k], b.bandSecondIn[k]);
        StorePair(band.y[k], a.bandFirstOut[k], b.bandFirstOut[k]);
        StorePair(band.z[k], a.bandSecondOut[k], b.bandSecondOut[k]);
    }
}
