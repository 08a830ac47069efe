// Vector conversions between integer sample formats and floats on the 16-bit scale
// (full scale 32768, not 1.0), float scaling, and strided copies. Strides count
// elements of the array they step through (3-byte samples for 24-bit arrays); 1 means
// contiguous. Integer-from-float members round in the current rounding mode, treat
// |x| > 32767 or not-a-number as a clip to the largest magnitude of the sign, and
// return how many samples they clipped.
#pragma once

#include <cstdint>

void ConvertInt16ToFloat(float* dst, const int16_t* src, uint32_t n);
void ConvertInt16ToFloatStrided(float* dst, const int16_t* src, uint32_t n, uint32_t dstStride,
                                uint32_t srcStride);
uint32_t ConvertFloatToInt16(int16_t* dst, const float* src, uint32_t n);
uint32_t ConvertFloatToInt16Strided(int16_t* dst, const float* src, uint32_t n,
                                    uint32_t dstStride, uint32_t srcStride);
void ScaleFloatPow2(float* dst, const float* src, uint32_t n, int32_t k);
void ScaleFloatPow2Strided(float* dst, const float* src, uint32_t n, int32_t k,
                           uint32_t dstStride, uint32_t srcStride);
void ScaleFloat(float* dst, const float* src, uint32_t n, float gain);
void ScaleFloatStrided(float* dst, const float* src, uint32_t n, float gain, uint32_t dstStride,
                       uint32_t srcStride);
void Copy32Strided(uint32_t* dst, const uint32_t* src, uint32_t n, uint32_t dstStride,
                   uint32_t srcStride);
void ConvertInt24ToFloat(float* dst, const uint8_t* src, uint32_t n);
void ConvertInt24ToFloatStrided(float* dst, const uint8_t* src, uint32_t n, uint32_t dstStride,
                                uint32_t srcStride);
uint32_t ConvertFloatToInt24(uint8_t* dst, const float* src, uint32_t n);
uint32_t ConvertFloatToInt24Strided(uint8_t* dst, const float* src, uint32_t n,
                                    uint32_t dstStride, uint32_t srcStride);
void ConvertInt32ToFloat(float* dst, const int32_t* src, uint32_t n);
void ConvertInt32ToFloatStrided(float* dst, const int32_t* src, uint32_t n, uint32_t dstStride,
                                uint32_t srcStride);
uint32_t ConvertFloatToInt32(int32_t* dst, const float* src, uint32_t n);
uint32_t ConvertFloatToInt32Strided(int32_t* dst, const float* src, uint32_t n,
                                    uint32_t dstStride, uint32_t srcStride);
void Copy16Strided(int16_t* dst, const int16_t* src, uint32_t n, uint32_t dstStride,
                   uint32_t srcStride);
void ConvertUint8ToInt16(int16_t* dst, const uint8_t* src, uint32_t n);
void ConvertUint8ToFloat(float* dst, const uint8_t* src, uint32_t n);
void ConvertInt16ToUint8(uint8_t* dst, const int16_t* src, uint32_t n);
void ConvertUint8ToInt16Strided(int16_t* dst, const uint8_t* src, uint32_t n, uint32_t dstStride,
                                uint32_t srcStride);
void ConvertUint8ToFloatStrided(float* dst, const uint8_t* src, uint32_t n, uint32_t dstStride,
                                uint32_t srcStride);
void ConvertInt16ToUint8Strided(uint8_t* dst, const int16_t* src, uint32_t n, uint32_t dstStride,
                                uint32_t srcStride);
