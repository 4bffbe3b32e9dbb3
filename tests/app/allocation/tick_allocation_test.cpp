// What a tick allocates: nothing. The program's ticks are counted on the
// in-memory display, with every operator new of this test program counted.
// The count is this program's own: a binary of its own, so that the
// replaced operator new touches no other test.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/app/app_harness.h"

namespace {

std::atomic<long long> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// GCC, seeing this delete's free() inlined where a new expression's memory
// is released, takes it for a mismatch; the new above is malloc() itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using test_support::HeadlessProgram;

constexpr int kLeft = 0, kRight = 2;

struct Program : HeadlessProgram {
    Program() : HeadlessProgram(test_support::coordinate_world(1024, 768), test_support::test_sprite(32, 32)) {
        start();
    }
    const SceneState& s() const { return form->state(); }
    // The allocations made by `ticks` ticks with no event between them.
    long long allocations_over(int ticks) {
        const long long before = allocations.load();
        for (int i = 0; i < ticks; ++i) tick();
        return allocations.load() - before;
    }
};

TEST(TickAllocation, TheCounterSeesAnAllocation) {
    const long long before = allocations.load();
    std::vector<int> v(3);
    EXPECT_EQ(allocations.load() - before, 1) << "the replaced operator new is not the one in use";
}

// The box goes to and fro inside the view: the left and right arrows in
// turn, each held for 30 ticks (the box starts 155 pixels from either edge,
// and 30 ticks are 120 pixels). Presses and releases are left out of the
// count; only ticks are counted, after one round to warm up.
TEST(TickAllocation, MovingTicksAllocateNothing) {
    Program p;
    long long counted = 0;
    int ticks = 0;
    for (int round = 0; round < 6; ++round) {
        const int arrow = round % 2 ? kLeft : kRight;
        p.press(p.form->btnGo[arrow]);
        const long long n = p.allocations_over(30);
        if (round > 0) counted += n, ticks += 30;
        p.release(p.form->btnGo[arrow]);
        ASSERT_EQ(p.s().OffsetX, 337) << "the world scrolled: the box was meant to stay inside the view";
    }
    EXPECT_EQ(counted, 0) << "allocations over " << ticks << " moving ticks";
}

// The right arrow held past the view's edge: after 40 ticks the box is at the
// edge and every tick scrolls the world, across its seam too.
TEST(TickAllocation, ScrollingTicksAllocateNothing) {
    Program p;
    p.press(p.form->btnGo[kRight]);
    p.allocations_over(60);
    const float offset = p.s().OffsetX;
    const long long n = p.allocations_over(1000);
    EXPECT_NE(p.s().OffsetX, offset) << "the world did not scroll";
    EXPECT_EQ(n, 0) << "allocations over 1000 scrolling ticks";
}

}  // namespace
