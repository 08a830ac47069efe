// The crossover's and the widener's filter sections for both channels at once: lane 0
// of each double pair is the left channel, lane 1 the right, and every operation is the
// one the per-channel form does, in the same order, so the results are the same bits.
#pragma once

#include <emmintrin.h>

#include "engine/filter_designer.h"

// One SquaredSection for both channels at once: lane 0 left, lane 1 right, with the
// same operations in the same order as SquaredSection::Step.
struct PackedSection {
    __m128d firstOut0, firstOut1, secondIn0, secondIn1, secondOut0, secondOut1;
    __m128d fb0, fb1, igs, c;

    __m128d Step(__m128d x0, __m128d x1, __m128d x2) {
        const __m128d in = _mm_mul_pd(igs, firstOut0);
        const __m128d out = _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_add_pd(in, _mm_mul_pd(c, secondIn0)), secondIn1),
                       _mm_mul_pd(fb1, secondOut0)),
            _mm_mul_pd(fb0, secondOut1));
        secondIn1 = secondIn0;
        secondIn0 = in;
        secondOut1 = secondOut0;
        secondOut0 = out;
        const __m128d first = _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_add_pd(x0, _mm_mul_pd(c, x1)), x2), _mm_mul_pd(fb1, firstOut0)),
            _mm_mul_pd(fb0, firstOut1));
        firstOut1 = firstOut0;
        firstOut0 = first;
        return out;
    }
};

inline PackedSection Pack(const SquaredSection& l, const SquaredSection& r, const FilterDesign& d,
                   double c) {
    PackedSection p;
    p.firstOut0 = _mm_setr_pd(l.firstOut[0], r.firstOut[0]);
    p.firstOut1 = _mm_setr_pd(l.firstOut[1], r.firstOut[1]);
    p.secondIn0 = _mm_setr_pd(l.secondIn[0], r.secondIn[0]);
    p.secondIn1 = _mm_setr_pd(l.secondIn[1], r.secondIn[1]);
    p.secondOut0 = _mm_setr_pd(l.secondOut[0], r.secondOut[0]);
    p.secondOut1 = _mm_setr_pd(l.secondOut[1], r.secondOut[1]);
    p.fb0 = _mm_set1_pd(d.feedback[0]);
    p.fb1 = _mm_set1_pd(d.feedback[1]);
    p.igs = _mm_set1_pd(d.inverseGainSquared);
    p.c = _mm_set1_pd(c);
    return p;
}

inline void Unpack(const PackedSection& p, SquaredSection& l, SquaredSection& r) {
    const __m128d* from[6] = {&p.firstOut0, &p.firstOut1, &p.secondIn0,
                              &p.secondIn1, &p.secondOut0, &p.secondOut1};
    double* toL[6] = {&l.firstOut[0], &l.firstOut[1], &l.secondIn[0],
                      &l.secondIn[1], &l.secondOut[0], &l.secondOut[1]};
    double* toR[6] = {&r.firstOut[0], &r.firstOut[1], &r.secondIn[0],
                      &r.secondIn[1], &r.secondOut[0], &r.secondOut[1]};
    for (int k = 0; k < 6; ++k) {
        double v[2];
        _mm_storeu_pd(v, *from[k]);
        *toL[k] = v[0];
        *toR[k] = v[1];
    }
}


// Left and right floats as a double pair.
inline __m128d LoadPair(const float* left, const float* right) {
    return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right)));
}

inline __m128d PairOf(double left, double right) { return _mm_setr_pd(left, right); }

inline void StorePair(__m128d v, double& left, double& right) {
    double t[2];
    _mm_storeu_pd(t, v);
    left = t[0];
    right = t[1];
}

// A double pair rounded to floats and stored to left and right.
inline __m128 StoreRounded(__m128d v, float* left, float* right) {
    const __m128 f = _mm_cvtpd_ps(v);
    _mm_store_ss(left, f);
    _mm_store_ss(right, _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1)));
    return f;
}

// Four frames of left and right floats as four double pairs, frame 0 first.
inline void WidenFour(__m128 l, __m128 r, __m128d x[4]) {
    const __m128 front = _mm_unpacklo_ps(l, r);  // l0 r0 l1 r1
    const __m128 back = _mm_unpackhi_ps(l, r);   // l2 r2 l3 r3
    x[0] = _mm_cvtps_pd(front);
    x[1] = _mm_cvtps_pd(_mm_movehl_ps(front, front));
    x[2] = _mm_cvtps_pd(back);
    x[3] = _mm_cvtps_pd(_mm_movehl_ps(back, back));
}

// The same, loaded from four left and four right floats in memory.
inline void LoadFour(const float* left, const float* right, __m128d x[4]) {
    WidenFour(_mm_loadu_ps(left), _mm_loadu_ps(right), x);
}

// Four double pairs rounded to floats, each value as StoreRounded rounds it: the four
// left floats into *l, the four right ones into *r.
inline void RoundFour(__m128d v0, __m128d v1, __m128d v2, __m128d v3, __m128* l, __m128* r) {
    const __m128 front = _mm_movelh_ps(_mm_cvtpd_ps(v0), _mm_cvtpd_ps(v1));  // l0 r0 l1 r1
    const __m128 back = _mm_movelh_ps(_mm_cvtpd_ps(v2), _mm_cvtpd_ps(v3));   // l2 r2 l3 r3
    *l = _mm_shuffle_ps(front, back, _MM_SHUFFLE(2, 0, 2, 0));
    *r = _mm_shuffle_ps(front, back, _MM_SHUFFLE(3, 1, 3, 1));
}

// The same, stored as four left and four right floats. Returns the left floats;
// *rightOut the right ones.
inline __m128 StoreFour(__m128d v0, __m128d v1, __m128d v2, __m128d v3, float* left,
                        float* right, __m128* rightOut) {
    __m128 l, r;
    RoundFour(v0, v1, v2, v3, &l, &r);
    _mm_storeu_ps(left, l);
    _mm_storeu_ps(right, r);
    *rightOut = r;
    return l;
}
