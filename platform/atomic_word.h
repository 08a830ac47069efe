// Whole-word accesses to plain arrays that the audio thread writes and the UI thread
// reads in place without a lock (the scope image, its ring, the level histogram).
// The arrays keep their plain element types because callers receive raw pointers.
#pragma once

template <typename T>
inline T AtomicLoad(const T& word) {
    static_assert(sizeof(T) <= 4, "one 32-bit word or less");
    T value;
    __atomic_load(&word, &value, __ATOMIC_RELAXED);
    return value;
}

template <typename T>
inline void AtomicStore(T& word, T value) {
    static_assert(sizeof(T) <= 4, "one 32-bit word or less");
    __atomic_store(&word, &value, __ATOMIC_RELAXED);
}
