// Growing a group of float arrays that are sized for the longest block so far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// Each array of the group is replaced by one of n floats (their content is not kept)
// unless capacity already covers n. A failed allocation leaves capacity 0, so the next
// call tries again; the arrays may then be partly missing and must not be used.
template <size_t COUNT>
bool GrowArrays(float** (&arrays)[COUNT], uint32_t n, uint32_t& capacity) {
    if (n <= capacity) {
        return true;
    }
    for (float** a : arrays) {
        delete[] *a;
        *a = nullptr;
    }
    capacity = 0;
    for (float** a : arrays) {
        *a = new (std::nothrow) float[n];
        if (*a == nullptr) {
            return false;
        }
    }
    capacity = n;
    return true;
}
