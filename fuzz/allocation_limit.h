#pragma once

// While a LimitedAllocations lives, the coverage builds fail any single
// allocation through operator new of more than SPRITE_DEMO_ALLOCATION_LIMIT
// bytes (allocation_limit.cpp); libFuzzer's own allocations, made outside
// it, are not limited. In the fuzzing builds it does nothing.

#ifdef SPRITE_DEMO_ALLOCATION_LIMIT
extern bool g_allocations_limited;

struct LimitedAllocations {
    LimitedAllocations() { g_allocations_limited = true; }
    ~LimitedAllocations() { g_allocations_limited = false; }
};
#else
struct LimitedAllocations {
    ~LimitedAllocations() {}  // not trivial: a scope that holds one uses it
};
#endif
