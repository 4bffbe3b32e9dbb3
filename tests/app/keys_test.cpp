// The arrow keys and Escape, on the in-memory display: a key holds its arrow
// button down as the left mouse button does, and Escape closes the window.

#include <gtest/gtest.h>

#include <functional>

#include "tests/app/app_harness.h"

namespace {

using test_support::HeadlessProgram;
using test_support::coordinate_world;
using test_support::test_sprite;

struct Program : HeadlessProgram {
    Program() : HeadlessProgram(coordinate_world(1024, 768), test_sprite(32, 32)) { start(); }
    const SceneState& s() const { return form->state(); }
    void key_down(int key) {
        display.key_down(key);
        pump();
    }
    void key_up(int key) {
        display.key_up(key);
        pump();
    }
    // Whether the screen shows the button's pressed edge: the top-left pixel
    // is the dark shadow pressed and white raised.
    bool looks_pressed(int arrow) const {
        const platform::Rect r = form->btnGo[arrow].outer_rect();
        return display.screen().pixel(r.x, r.y) == platform::kButtonDarkShadow;
    }
};

struct ArrowKey {
    const char* name;
    int key;
    int arrow;
    float box_x, box_y;  // after two ticks from (155, 70)
};

const ArrowKey kArrowKeys[] = {
    {"Left", platform::kKeyLeft, 0, 147, 70},
    {"Up", platform::kKeyUp, 1, 155, 62},
    {"Right", platform::kKeyRight, 2, 163, 70},
    {"Down", platform::kKeyDown, 3, 155, 78},
};

TEST(Keys, AnArrowKeyHoldsItsArrowButtonDown) {
    for (const ArrowKey& k : kArrowKeys) {
        SCOPED_TRACE(k.name);
        Program p;
        p.key_down(k.key);
        EXPECT_TRUE(p.form->btnGo[k.arrow].pressed());
        EXPECT_TRUE(p.looks_pressed(k.arrow)) << "the screen shows the pressed button";
        EXPECT_TRUE(p.form->timeMover.Enabled());
        EXPECT_EQ(p.s().BoxX, 155) << "no step before the first tick";
        p.tick();
        p.tick();
        EXPECT_EQ(p.s().BoxX, k.box_x);
        EXPECT_EQ(p.s().BoxY, k.box_y);
        p.key_up(k.key);
        EXPECT_FALSE(p.form->btnGo[k.arrow].pressed());
        EXPECT_FALSE(p.looks_pressed(k.arrow));
        EXPECT_FALSE(p.form->timeMover.Enabled());
        p.tick();
        EXPECT_EQ(p.s().BoxX, k.box_x) << "released, nothing moves";
        EXPECT_EQ(p.s().BoxY, k.box_y);
    }
}

// The left button and the key on the same arrow hold it once: the box
// moves 4 pixels a tick, and it stops only when both have let go, in
// either order.
TEST(Keys, TheMouseAndTheKeyOnOneArrowHoldItOnce) {
    struct Order {
        const char* name;
        bool key_first;   // presses first
        bool key_last;    // lets go last
    };
    const Order orders[] = {{"key, mouse, mouse up, key up", true, true},
                            {"key, mouse, key up, mouse up", true, false},
                            {"mouse, key, key up, mouse up", false, false},
                            {"mouse, key, mouse up, key up", false, true}};
    for (const Order& o : orders) {
        SCOPED_TRACE(o.name);
        Program p;
        const std::function<void()> key_press = [&] { p.key_down(platform::kKeyRight); };
        const std::function<void()> mouse_press = [&] { p.press(p.form->btnGo[2]); };
        const std::function<void()> key_release = [&] { p.key_up(platform::kKeyRight); };
        const std::function<void()> mouse_release = [&] { p.release(p.form->btnGo[2]); };
        (o.key_first ? key_press : mouse_press)();
        p.tick();
        (o.key_first ? mouse_press : key_press)();
        p.tick();
        EXPECT_EQ(p.s().BoxX, 155 + 8) << "4 pixels a tick, held by one or both";
        (o.key_last ? mouse_release : key_release)();
        EXPECT_TRUE(p.form->timeMover.Enabled()) << "the other still holds it";
        EXPECT_TRUE(p.looks_pressed(2));
        p.tick();
        EXPECT_EQ(p.s().BoxX, 155 + 12);
        (o.key_last ? key_release : mouse_release)();
        EXPECT_FALSE(p.form->timeMover.Enabled());
        EXPECT_FALSE(p.looks_pressed(2));
        p.tick();
        EXPECT_EQ(p.s().BoxX, 155 + 12);
    }
}

// A key reported down again while it is held (as auto-repeat would be)
// neither restarts the tick's interval nor takes a step.
TEST(Keys, AKeyDownWhileHeldChangesNothing) {
    Program p;
    p.key_down(platform::kKeyRight);
    p.display.advance(20);
    p.key_down(platform::kKeyRight);
    p.display.advance(16);
    p.pump();
    EXPECT_EQ(p.s().BoxX, 155 + 4) << "the tick came 36 ms after the first press";
    p.key_up(platform::kKeyRight);
    EXPECT_FALSE(p.form->timeMover.Enabled()) << "one release ends the hold";
}

// A second arrow key takes over the direction, as a press on a second arrow
// would; letting go of either arrow stops the movement, as a release of the
// left button on any arrow does.
TEST(Keys, ASecondArrowKeyTurnsAndAnyReleaseStops) {
    Program p;
    p.key_down(platform::kKeyRight);
    p.tick();
    p.key_down(platform::kKeyDown);
    p.tick();
    EXPECT_EQ(p.s().BoxX, 159);
    EXPECT_EQ(p.s().BoxY, 74);
    p.key_up(platform::kKeyDown);
    EXPECT_FALSE(p.form->timeMover.Enabled());
    EXPECT_TRUE(p.form->btnGo[2].pressed()) << "Right is still held down";
    p.key_up(platform::kKeyRight);
    EXPECT_FALSE(p.form->btnGo[2].pressed());
}

TEST(Keys, EscapeClosesTheWindowAndNoHandlerRunsAfter) {
    Program p;
    p.key_down(platform::kKeyRight);
    p.display.key_down(platform::kKeyEscape);
    p.display.advance(36);
    p.display.press(p.centre_of(p.form->btnGo[0]).x, p.centre_of(p.form->btnGo[0]).y);
    p.pump();
    EXPECT_TRUE(p.runtime.closed());
    EXPECT_EQ(p.s().BoxX, 155) << "the due tick did not run";
    EXPECT_EQ(p.s().StepX, 1) << "the press after Escape went nowhere";
}

}  // namespace
