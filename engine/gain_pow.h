// The power function of the dynamics processor's gain computer, in plain double
// arithmetic of its own so that every build gives the same bits: the C libraries'
// pow and powf differ in their last bits (and MinGW's is slow x87 code).
#pragma once

#include <cstdint>

// base^exponent rounded to the nearest float. The inner result carries about 100
// bits (double-double), so the rounding is the correct one but for values closer to
// a rounding boundary than about 1e-18 of their size. The special cases follow C's
// pow for the positive bases the gain computer passes (base >= 1 or NaN or +inf);
// 0 and negative bases give the C results for non-integer exponents.
float GainPow(float base, float exponent);

// True only when base^exponent lies above bound for certain (it then rounds to a float
// at or above bound): a cheap bound on log2 decides, and false means "not known". For
// a finite base above 0, a finite exponent and a bound above 0; false otherwise.
bool GainPowSurelyAbove(float base, float exponent, float bound);

// log2 of a positive normal float from its exponent bits and a polynomial of its
// mantissa, within GAIN_LOG2_ERROR of the true value.
double ApproxLog2(float x);
constexpr double GAIN_LOG2_ERROR = 1e-4;
