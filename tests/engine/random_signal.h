// Uniform noise in -amplitude..amplitude from a fixed seed, for the engine tests.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

template <typename T = float>
std::vector<T> RandomSignal(size_t n, unsigned seed, T amplitude = T(0.9)) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<T> dist(-amplitude, amplitude);
    std::vector<T> x(n);
    for (T& v : x) {
        v = dist(rng);
    }
    return x;
}
