#pragma once

// Counts every allocation of the benchmark program, so that a benchmark can
// report allocations per operation besides its time, and the bytes they hold:
// set gPeakBytes to gLiveBytes before an operation, and the most it held
// above that is gPeakBytes less what was live before. Include in exactly one
// file of a benchmark program: it replaces the global operator new.
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>

inline std::size_t gAllocations = 0;
inline std::size_t gLiveBytes = 0;
inline std::size_t gPeakBytes = 0;

// Out of line, so that the compiler does not pair an inlined free() with new.
__attribute__((noinline)) void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) {
        gLiveBytes += malloc_usable_size(p);
        if (gLiveBytes > gPeakBytes) gPeakBytes = gLiveBytes;
        return p;
    }
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    if (p) gLiveBytes -= malloc_usable_size(p);
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    if (p) gLiveBytes -= malloc_usable_size(p);
    std::free(p);
}
