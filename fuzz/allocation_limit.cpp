// An allocation limit for the coverage runs: while the loader runs, any
// single allocation through operator new of more than
// SPRITE_DEMO_ALLOCATION_LIMIT bytes fails with std::bad_alloc, as it would
// where memory has run out, so that the corpus reaches the loader's
// out-of-memory path too. Only the coverage builds, which have no sanitizer
// of their own allocations, use it.

#include "fuzz/allocation_limit.h"

#include <cstdlib>
#include <new>

bool g_allocations_limited = false;

namespace {

void* allocate(std::size_t bytes) {
    if (g_allocations_limited && bytes > SPRITE_DEMO_ALLOCATION_LIMIT) throw std::bad_alloc();
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
