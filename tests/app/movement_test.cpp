// The arrow buttons and the movement tick, driven through mouse events and
// the timer on the in-memory display.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tests/app/app_harness.h"

namespace {

using test_support::HeadlessProgram;
using test_support::coordinate_world;
using test_support::test_sprite;

constexpr int kLeft = 0, kUp = 1, kRight = 2, kDown = 3;

struct Program : HeadlessProgram {
    explicit Program(int world_w = 1024, int world_h = 768, int sprite = 32)
        : HeadlessProgram(coordinate_world(world_w, world_h), test_sprite(sprite, sprite)) {
        start();
    }
    const SceneState& s() const { return form->state(); }
    SceneState& set() { return form->state_for_test(); }
    // Holds an arrow for `ticks` ticks, then releases it.
    void hold(int arrow, int ticks) {
        press(form->btnGo[arrow]);
        for (int i = 0; i < ticks; ++i) tick();
        release(form->btnGo[arrow]);
    }
};

TEST(Arrows, EachArrowSetsItsDirectionAndStartsTheTimer) {
    struct Case {
        int arrow;
        std::int16_t step_x, step_y;
    };
    const Case cases[] = {{kLeft, -1, 0}, {kUp, 0, -1}, {kRight, 1, 0}, {kDown, 0, 1}};
    for (const Case& c : cases) {
        Program p;
        p.press(p.form->btnGo[c.arrow]);
        EXPECT_EQ(p.s().StepX, c.step_x) << "arrow " << c.arrow;
        EXPECT_EQ(p.s().StepY, c.step_y) << "arrow " << c.arrow;
        EXPECT_TRUE(p.form->timeMover.Enabled());
        EXPECT_EQ(p.s().BoxX, 155) << "no step is taken before the first tick";
        p.release(p.form->btnGo[c.arrow]);
        EXPECT_FALSE(p.form->timeMover.Enabled());
        EXPECT_EQ(p.s().StepX, c.step_x) << "a release leaves the steps";
    }
}

TEST(Arrows, EveryTickMovesTheBoxFourPixels) {
    Program p;
    p.hold(kRight, 3);
    EXPECT_EQ(p.s().BoxX, 155 + 12);
    p.hold(kDown, 2);
    EXPECT_EQ(p.s().BoxY, 70 + 8);
    p.hold(kLeft, 1);
    EXPECT_EQ(p.s().BoxX, 155 + 8);
    p.hold(kUp, 5);
    EXPECT_EQ(p.s().BoxY, 70 + 8 - 20);
    EXPECT_EQ(p.s().OffsetX, 337) << "no scroll while the box fits";
    EXPECT_EQ(p.s().OffsetY, 294);
}

TEST(Arrows, TheBoxStopsAtTheLastPlaceThatFitsThenTheWorldScrolls) {
    struct Case {
        int arrow;
        int ticks_to_edge;
        float last_x, last_y;
        float offset_x, offset_y;  // after one more tick
    };
    // A 40 x 40 box from (155, 70) in a 350 x 180 view.
    const Case cases[] = {
        {kRight, 38, 307, 70, 337 + 4, 294},
        {kLeft, 38, 3, 70, 337 - 4, 294},
        {kUp, 17, 155, 2, 337, 294 - 4},
        {kDown, 17, 155, 138, 337, 294 + 4},
    };
    for (const Case& c : cases) {
        Program p;
        p.hold(c.arrow, c.ticks_to_edge);
        EXPECT_EQ(p.s().BoxX, c.last_x) << "arrow " << c.arrow;
        EXPECT_EQ(p.s().BoxY, c.last_y) << "arrow " << c.arrow;
        EXPECT_EQ(p.s().OffsetX, 337) << "no scroll yet, arrow " << c.arrow;
        EXPECT_EQ(p.s().OffsetY, 294) << "no scroll yet, arrow " << c.arrow;
        p.hold(c.arrow, 1);
        EXPECT_EQ(p.s().BoxX, c.last_x) << "the box stays, arrow " << c.arrow;
        EXPECT_EQ(p.s().BoxY, c.last_y) << "the box stays, arrow " << c.arrow;
        EXPECT_EQ(p.s().OffsetX, c.offset_x) << "arrow " << c.arrow;
        EXPECT_EQ(p.s().OffsetY, c.offset_y) << "arrow " << c.arrow;
    }
}

TEST(Arrows, AFlushBoxFitsAndTheNextStepScrolls) {
    Program p;
    p.set().BoxX = 310;  // 310 + 40 = 350: flush with the right edge
    p.hold(kLeft, 0);
    p.set().StepX = 1;
    p.set().StepY = 0;
    p.form->timeMover_Timer();
    EXPECT_EQ(p.s().BoxX, 310);
    EXPECT_EQ(p.s().OffsetX, 341);
}

TEST(Arrows, TheScrollOffsetWrapsAtTheWorldsEdges) {
    struct Case {
        int world_w;
        std::int16_t step;
        float from;
        std::vector<float> then;
    };
    const Case cases[] = {
        {1024, -1, 4, {0, 1020, 1016}},
        {1024, +1, 1020, {1024, 4, 8}},
        {250, +1, 248, {2}},
        {1001, -1, 1.5f, {998.5f, 994.5f}},
    };
    for (const Case& c : cases) {
        Program p(c.world_w, 768);
        p.set().BoxX = c.step < 0 ? 3 : 307;  // at the edge: every step scrolls
        p.set().OffsetX = c.from;
        p.set().StepX = c.step;
        p.set().StepY = 0;
        for (float expected : c.then) {
            p.form->timeMover_Timer();
            EXPECT_EQ(p.s().OffsetX, expected) << "world " << c.world_w << " from " << c.from;
            EXPECT_GE(p.s().OffsetX, 0);
            EXPECT_LE(p.s().OffsetX, p.s().MapWidth);
        }
    }
}

TEST(Arrows, ScrollingUpWrapsTheVerticalOffset) {
    Program p;
    p.set().BoxY = 2;
    p.set().OffsetY = 0;
    p.set().StepX = 0;
    p.set().StepY = -1;
    p.form->timeMover_Timer();
    EXPECT_EQ(p.s().OffsetY, 768 - 4);
    EXPECT_EQ(p.s().BoxY, 2);
}

TEST(Arrows, ABoxLargerThanTheViewScrollsOnEveryTick) {
    // A 400-pixel sprite: the 408-pixel box cannot fit the 350-pixel view, so
    // its x starts negative and every tick scrolls left, even going down.
    HeadlessProgram p(coordinate_world(1024, 768), test_sprite(400, 20));
    p.start();
    EXPECT_EQ(p.form->state().BoxX, -29);
    const float start = p.form->state().OffsetX;
    p.press(p.form->btnGo[kDown]);
    p.tick();
    p.tick();
    EXPECT_EQ(p.form->state().OffsetX, start - 8);
    EXPECT_EQ(p.form->state().BoxY, 76 + 8);
}

TEST(Arrows, OtherMouseButtonsChangeNothing) {
    Program p;
    p.press(p.form->btnGo[kRight], platform::kRightButton);
    EXPECT_FALSE(p.form->timeMover.Enabled());
    EXPECT_EQ(p.s().StepX, 0);
    p.tick();
    p.release(p.form->btnGo[kRight], platform::kRightButton);
    EXPECT_EQ(p.s().BoxX, 155);

    // While the left button holds an arrow, the right one neither stops nor
    // redirects it.
    p.press(p.form->btnGo[kRight]);
    p.press(p.form->btnGo[kLeft], platform::kRightButton);
    p.release(p.form->btnGo[kLeft], platform::kRightButton);
    EXPECT_TRUE(p.form->timeMover.Enabled());
    p.tick();
    EXPECT_EQ(p.s().BoxX, 159);
    p.release(p.form->btnGo[kRight]);
    EXPECT_FALSE(p.form->timeMover.Enabled());
}

TEST(Arrows, APressAndReleaseWithinOneIntervalMoveNothing) {
    Program p;
    p.press(p.form->btnGo[kUp]);
    p.display.advance(20);
    p.pump();
    p.release(p.form->btnGo[kUp]);
    p.display.advance(100);
    p.pump();
    EXPECT_EQ(p.s().BoxY, 70);
    EXPECT_EQ(p.s().OffsetY, 294);
}

TEST(Arrows, AReleaseOffTheButtonStillStopsTheSprite) {
    Program p;
    p.press(p.form->btnGo[kRight]);
    p.tick();
    p.display.move_pointer(370, 5);
    p.display.release(370, 5);  // far from every button
    p.pump();
    EXPECT_FALSE(p.form->timeMover.Enabled());
    p.tick();
    EXPECT_EQ(p.s().BoxX, 159);
}

TEST(Arrows, AMovingTickRepaintsOnlyTheBox) {
    Program p;
    p.press(p.form->btnGo[kRight]);
    p.display.take_presented_pixels();
    p.tick();
    // The box in the view and the work buffer beside the pad: 40 x 40 each.
    EXPECT_EQ(p.display.take_presented_pixels(), 2 * 40 * 40);
    const auto view = p.form->picGameWindow.client_rect();
    const platform::Color at = p.display.screen().pixel(view.x + 100, view.y + 20);
    EXPECT_EQ(test_support::world_pixel_of(at).x, 337 + 100) << "the world elsewhere is untouched";
}

// Worlds of 1 x 1 to 5 x 5 pixels, scrolled every tick in changing
// directions: after each scroll both offsets lie within 0 to the map's size
// and differ from the ones before by the step, up to whole map sizes (a tiny
// world repeats itself, so the view is the same). From 4 pixels up the wrap
// adds or takes the map size once, exactly as for any larger world.
TEST(Arrows, TinyWorldsKeepTheirOffsetsInRangeThroughManyTicks) {
    std::uint32_t seed = 20;
    const auto next_random = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // The wrap as described: the map size added or taken at most once.
    const auto described = [](float before, int step, float map) {
        float offset = before + 4.0f * step;
        if (offset < 0) offset = map + offset;
        if (offset > map) offset = offset - map;
        return offset;
    };
    for (int w = 1; w <= 5; ++w) {
        for (int h = 1; h <= 5; ++h) {
            for (const float start : {0.0f, 0.5f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << "world " << w << " x " << h << ", start " << start);
                Program p(w, h);
                const float map_w = p.s().MapWidth, map_h = p.s().MapHeight;
                p.set().OffsetX = start * map_w;
                p.set().OffsetY = start * map_h;
                for (int tick = 0; tick < 2000; ++tick) {
                    if (tick % 7 == 0) {
                        const std::int16_t steps[] = {-1, 1};
                        p.set().StepX = steps[next_random() >> 31];
                        p.set().StepY = steps[next_random() >> 31];
                    }
                    // At the edge the step goes: every tick scrolls both axes.
                    p.set().BoxX = p.s().StepX < 0 ? 3 : 307;
                    p.set().BoxY = p.s().StepY < 0 ? 2 : 138;
                    const float before_x = p.s().OffsetX, before_y = p.s().OffsetY;
                    p.form->timeMover_Timer();
                    const float x = p.s().OffsetX, y = p.s().OffsetY;
                    ASSERT_GE(x, 0) << "tick " << tick;
                    ASSERT_LE(x, map_w) << "tick " << tick;
                    ASSERT_GE(y, 0) << "tick " << tick;
                    ASSERT_LE(y, map_h) << "tick " << tick;
                    const double moved_x = double(x) - before_x - 4.0 * p.s().StepX;
                    const double moved_y = double(y) - before_y - 4.0 * p.s().StepY;
                    ASSERT_EQ(std::remainder(moved_x, map_w), 0) << "tick " << tick;
                    ASSERT_EQ(std::remainder(moved_y, map_h), 0) << "tick " << tick;
                    if (w >= 4) {
                        ASSERT_EQ(x, described(before_x, p.s().StepX, map_w)) << "tick " << tick;
                    }
                    if (h >= 4) {
                        ASSERT_EQ(y, described(before_y, p.s().StepY, map_h)) << "tick " << tick;
                    }
                }
            }
        }
    }
}

// A world under 4 pixels starts with offsets below 0 (the view shows its
// middle); the first scroll on an axis brings that axis into range.
TEST(Arrows, ATinyWorldsFirstScrollBringsItsStartOffsetIntoRange) {
    for (int size = 1; size <= 3; ++size) {
        Program p(size, size);
        ASSERT_LT(p.s().OffsetX, 0) << "start-up centres the view on the world";
        for (const int arrow : {kLeft, kRight, kUp, kDown}) {
            Program q(size, size);
            q.set().BoxX = arrow == kLeft ? 3 : 307;
            q.set().BoxY = arrow == kUp ? 2 : 138;
            q.hold(arrow, 1);
            const bool across = arrow == kLeft || arrow == kRight;
            const float offset = across ? q.s().OffsetX : q.s().OffsetY;
            EXPECT_GE(offset, 0) << "world " << size << ", arrow " << arrow;
            EXPECT_LE(offset, float(size)) << "world " << size << ", arrow " << arrow;
        }
    }
}

}  // namespace
