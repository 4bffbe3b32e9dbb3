// The arrow keys and Escape, on the in-memory display: a key holds its arrow
// button down as the left mouse button does, and Escape closes the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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

// Presses and releases of the arrows by the left button, the keyboard and a
// game controller (device 1), mixed: the sprite moves while anything holds
// an arrow, the way of the latest press still held, and an arrow looks
// pressed exactly while something holds it.
enum class By { Mouse, Key, Pad };
struct Step {
    bool down;
    By by;
    int arrow;        // 0 left, 1 up, 2 right, 3 down
    char moving;      // afterwards: 'L', 'U', 'R', 'D', or '-' stopped
    const char* looks;  // afterwards: the arrows that look pressed
};
constexpr int L = 0, U = 1, R = 2, D = 3;
constexpr Step press(By by, int arrow, char moving, const char* looks) { return {true, by, arrow, moving, looks}; }
constexpr Step let_go(By by, int arrow, char moving, const char* looks) { return {false, by, arrow, moving, looks}; }

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

const Sequence kSequences[] = {
    {"the mouse alone",
     {press(By::Mouse, R, 'R', "R"), let_go(By::Mouse, R, '-', ""), press(By::Mouse, U, 'U', "U"),
      let_go(By::Mouse, U, '-', "")}},
    {"two keys, the latest released: back to the other",
     {press(By::Key, R, 'R', "R"), press(By::Key, U, 'U', "RU"), let_go(By::Key, U, 'R', "R"),
      let_go(By::Key, R, '-', "")}},
    {"two keys, the earlier released: the latest goes on",
     {press(By::Key, R, 'R', "R"), press(By::Key, U, 'U', "RU"), let_go(By::Key, R, 'U', "U"),
      let_go(By::Key, U, '-', "")}},
    {"three keys, released from the middle",
     {press(By::Key, L, 'L', "L"), press(By::Key, U, 'U', "LU"), press(By::Key, D, 'D', "LUD"),
      let_go(By::Key, U, 'D', "LD"), let_go(By::Key, D, 'L', "L"), let_go(By::Key, L, '-', "")}},
    {"(a) right and up held, a left press on right turns right",
     {press(By::Key, R, 'R', "R"), press(By::Key, U, 'U', "RU"), press(By::Mouse, R, 'R', "RU"),
      let_go(By::Mouse, R, 'U', "RU"), let_go(By::Key, U, 'R', "R"), let_go(By::Key, R, '-', "")}},
    {"(b) right held, up tapped, a left press on right moves right",
     {press(By::Key, R, 'R', "R"), press(By::Key, U, 'U', "RU"), let_go(By::Key, U, 'R', "R"),
      press(By::Mouse, R, 'R', "R"), let_go(By::Key, R, 'R', "R"), let_go(By::Mouse, R, '-', "")}},
    {"(c) the mouse holds right, up tapped, then the right key",
     {press(By::Mouse, R, 'R', "R"), press(By::Key, U, 'U', "RU"), let_go(By::Key, U, 'R', "R"),
      press(By::Key, R, 'R', "R"), let_go(By::Mouse, R, 'R', "R"), let_go(By::Key, R, '-', "")}},
    {"the mouse on one arrow, a key on another, the mouse let go first",
     {press(By::Mouse, D, 'D', "D"), press(By::Key, L, 'L', "DL"), let_go(By::Mouse, D, 'L', "L"),
      let_go(By::Key, L, '-', "")}},
    {"the keyboard and a controller on one arrow, each let go",
     {press(By::Key, R, 'R', "R"), press(By::Pad, R, 'R', "R"), let_go(By::Key, R, 'R', "R"),
      let_go(By::Pad, R, '-', "")}},
    {"a controller press of a held key's arrow makes it the latest",
     {press(By::Key, R, 'R', "R"), press(By::Key, U, 'U', "RU"), press(By::Pad, R, 'R', "RU"),
      let_go(By::Pad, R, 'U', "RU"), let_go(By::Key, U, 'R', "R"), let_go(By::Key, R, '-', "")}},
    {"a release of what holds nothing changes nothing",
     {press(By::Key, U, 'U', "U"), let_go(By::Pad, U, 'U', "U"), let_go(By::Key, D, 'U', "U"),
      let_go(By::Key, U, '-', "")}},
};

std::string looks_of(const Program& p) {
    std::string looks;
    for (int arrow : {L, U, R, D}) {
        EXPECT_EQ(p.looks_pressed(arrow), p.form->btnGo[arrow].pressed()) << "the screen shows the button's state";
        if (p.looks_pressed(arrow)) looks += "LURD"[arrow];
    }
    std::sort(looks.begin(), looks.end());
    return looks;
}

char moving_of(const Program& p) {
    if (!p.form->timeMover.Enabled()) return '-';
    const SceneState& s = p.s();
    for (int arrow : {L, U, R, D}) {
        const int dx[] = {-1, 0, 1, 0}, dy[] = {0, -1, 0, 1};
        if (s.StepX == dx[arrow] && s.StepY == dy[arrow]) return "LURD"[arrow];
    }
    return '?';
}

TEST(Keys, TheLatestPressStillHeldDecidesAndEveryHeldArrowLooksPressed) {
    const int keys[] = {platform::kKeyLeft, platform::kKeyUp, platform::kKeyRight, platform::kKeyDown};
    for (const Sequence& sequence : kSequences) {
        SCOPED_TRACE(sequence.name);
        Program p;
        int n = 0;
        for (const Step& step : sequence.steps) {
            SCOPED_TRACE("step " + std::to_string(++n));
            switch (step.by) {
                case By::Mouse:
                    if (step.down) p.press(p.form->btnGo[step.arrow]);
                    else p.release(p.form->btnGo[step.arrow]);
                    break;
                case By::Key:
                case By::Pad: {
                    const int device = step.by == By::Pad ? 1 : 0;
                    if (step.down) p.display.key_down(keys[step.arrow], 0, device);
                    else p.display.key_up(keys[step.arrow], 0, device);
                    p.pump();
                    break;
                }
            }
            EXPECT_EQ(moving_of(p), step.moving);
            std::string looks = step.looks;
            std::sort(looks.begin(), looks.end());
            EXPECT_EQ(looks_of(p), looks);
        }
    }
}

// What the sprite does, tick by tick, when up is tapped while right is held:
// it turns up and then goes on to the right, 4 pixels a tick throughout.
TEST(Keys, ATappedSecondArrowTurnsAndTheHeldOneGoesOn) {
    Program p;
    p.key_down(platform::kKeyRight);
    p.tick();
    p.key_down(platform::kKeyUp);
    p.tick();
    p.key_up(platform::kKeyUp);
    p.tick();
    EXPECT_EQ(p.s().BoxX, 155 + 8);
    EXPECT_EQ(p.s().BoxY, 70 - 4);
    p.key_up(platform::kKeyRight);
    p.tick();
    EXPECT_EQ(p.s().BoxX, 155 + 8) << "released, nothing moves";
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
