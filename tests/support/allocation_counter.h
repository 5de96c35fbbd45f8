// Counts heap allocations through a replaced global operator new. The replacement is defined here,
// so include this header in exactly one source file of a test or benchmark executable. Under
// AddressSanitizer, which brings its own allocator, nothing is replaced and the count stays 0.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace th::alloc {
inline size_t count = 0;
}

#ifndef __SANITIZE_ADDRESS__
// g++ 12 takes the malloc/free inside replaced new/delete for a mismatch once inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++th::alloc::count;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
#endif
