#pragma once

// Counts every allocation of the benchmark program, so that a benchmark can
// report allocations per operation besides its time. Include in exactly one
// file of a benchmark program: it replaces the global operator new.
#include <cstddef>
#include <cstdlib>
#include <new>

inline std::size_t gAllocations = 0;

// Out of line, so that the compiler does not pair an inlined free() with new.
__attribute__((noinline)) void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
