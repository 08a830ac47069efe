// The signal-processing kit: the few vector and filter operations the engine, the
// sample adapters and the equaliser display use. Errors (null pointers, counts below
// 1, a state in the wrong initialisation state, a zero factor) are reported to the
// installed handler and leave the output untouched.
#pragma once

#include <cstdint>

// Flags of nspsRealFftl.
enum : int32_t {
    NSP_Forw = 1,     // forward transform, unscaled
    NSP_Init = 4,     // build the tables for this order only
    NSP_OutRCPack = 256,  // packed output: R0, R1, I1, ..., R(N/2-1), I(N/2-1), R(N/2)
};

// Status codes handed to the error handler.
enum : int32_t {
    NSP_StsOk = 0,
    NSP_StsBadArg = -5,
    NSP_StsNullPtr = -8,
    NSP_StsBadLen = -9,
    NSP_StsBadState = -10,
    NSP_StsDivByZero = -11,
};

// Error handler: (status, function name, context, source file, line) -> int32.
typedef int32_t (*NspErrorHandler)(int32_t status, const char* function, const char* context,
                                   const char* file, int32_t line);

// Installs handler for every later kit error; returns the previous one. A null handler
// drops errors silently.
NspErrorHandler nspRedirectError(NspErrorHandler handler);

struct SCplx {
    float re;
    float im;
};

// Biquad cascade state. Each section keeps its six taps (normalised so a0 = 1) and two
// memory values (transposed direct form II) that the caller may read and write.
// It has fixed storage, so initialising it never allocates and cannot fail for
// lack of memory.
constexpr int32_t NSP_IIR_MAX_SECTIONS = 8;

struct NspIirSection {
    float b0, b1, b2, a1, a2;
    float mem[2];
};

struct NspIirState {
    int32_t initialised = 0;
    int32_t numQuads = 0;
    NspIirSection sections[NSP_IIR_MAX_SECTIONS] = {};
};

enum : int32_t { NSP_IirDefault = 1 };

// Real FFT of 2^order floats in place (orders 1 to 16). Tables are built by the first
// call for an order (or by a call with NSP_Init alone) and kept for the process.
void nspsRealFftl(float* buf, int32_t order, int32_t flags);

// buf[k] *= 0.54 - 0.46 cos(2 pi k / (n - 1)).
void nspsWinHamming(float* buf, int32_t n);
// The n >= 2 weights nspsWinHamming multiplies by, in double: buf[k] becomes
// static_cast<float>(buf[k] * weights[k]). Built by the first call for a length (of
// either function) and kept for the process.
const double* HammingWeights(int32_t n);

// Biquad cascade from six floats per section b0, b1, b2, a0, a1, a2:
// a0 y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]. Memory zeroed.
// An initialised state is refused.
void nspsIirInitBq(int32_t type, const float* taps, int32_t numQuads, NspIirState* state);
void nspIirFree(NspIirState* state);
// n floats through the cascade. Callers pass distinct src and dst; this kit also
// takes src == dst (each sample is read before its result is written).
void nspsbIir(NspIirState* state, const float* src, float* dst, int32_t n);

void nspsbMpy1(float value, float* buf, int32_t n);
// vec[k] = 1 / vec[k]; where |vec[k]| < thresh the result has magnitude 1 / thresh and
// the phase of 1 / vec[k]; zero gives 1 / thresh.
void nspcbInvThresh1(SCplx* vec, int32_t n, float thresh);
// dst[k] *= src[k] (complex).
void nspcbMpy2(const SCplx* src, SCplx* dst, int32_t n);

float nspsMean(const float* buf, int32_t n);
void nspsbCopy(const float* src, float* dst, int32_t n);
void nspsbAdd2(const float* src, float* dst, int32_t n);
// dst = (src - offset) / factor.
void nspsbNormalize(const float* src, float* dst, int32_t n, float offset, float factor);
