#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/render/render_fixture.h"

namespace {

using render_test::Bitmap;
using render_test::Color;
using render_test::Program;
using render_test::world_at;
using test_support::hex;
using test_support::world_pixel_of;

constexpr Color kKey{0x00FF0000};
constexpr int kMargin = 4;

// The buffer pixel that view pixel v shows when the box's edge is at `box`:
// the one whose square holds the view pixel's centre.
int box_pixel(int v, double box) { return static_cast<int>(std::floor(v + 0.5 - box)); }

// What a view that showed `world` alone must show once the box with
// `sprite` is drawn at (box_x, box_y): the sprite's own colour under each of
// its pixels but the key-coloured ones, the world everywhere else, inside
// the box (its margin, its key pixels) and outside it.
// Returns whether it does.
bool expect_composed(const Bitmap& world, const Bitmap& view, const Bitmap& sprite, double box_x, double box_y) {
    EXPECT_EQ(view.width(), world.width());
    EXPECT_EQ(view.height(), world.height());
    if (view.width() != world.width() || view.height() != world.height()) return false;
    int failures = 0;
    for (int vy = 0; vy < view.height() && failures < 5; ++vy) {
        for (int vx = 0; vx < view.width() && failures < 5; ++vx) {
            const int sx = box_pixel(vx, box_x) - kMargin;
            const int sy = box_pixel(vy, box_y) - kMargin;
            const bool on_sprite = sx >= 0 && sy >= 0 && sx < sprite.width() && sy < sprite.height();
            const bool shows_sprite = on_sprite && sprite.pixel(sx, sy) != kKey;
            const Color want = shows_sprite ? sprite.pixel(sx, sy) : world.pixel(vx, vy);
            if (view.pixel(vx, vy) != want) {
                ++failures;
                ADD_FAILURE() << "view pixel (" << vx << ", " << vy << ") = box pixel (" << sx + kMargin << ", "
                              << sy + kMargin << "), "
                              << (shows_sprite ? "a sprite pixel" : on_sprite ? "a key pixel" : "world")
                              << ": expected " << hex(want) << ", got " << hex(view.pixel(vx, vy));
            }
        }
    }
    return failures == 0;
}

// The scene at the given offset and box: the view with the world alone, and
// the view and the buffer once the box is drawn.
struct Drawn {
    Bitmap world;
    Bitmap view;
    Bitmap buffer;
};

enum class Pass { Mask, Xor };

Drawn draw_scene(Program& p, float ox, float oy, float box_x, float box_y, Pass pass = Pass::Mask) {
    p.state().OffsetX = ox;
    p.state().OffsetY = oy;
    p.state().BoxX = box_x;
    p.state().BoxY = box_y;
    p.form.DrawWorld();
    Drawn d;
    d.world = p.view();
    if (pass == Pass::Mask)
        p.form.DrawVimo();
    else
        p.form.DrawVimoXor();
    d.view = p.view();
    d.buffer = p.buffer();
    return d;
}

class CompositionTest : public ::testing::Test {
protected:
    static constexpr int kMapW = 600;
    static constexpr int kMapH = 400;
    const Bitmap sprite = render_test::small_sprite();
    Program program{kMapW, kMapH, sprite};
};

TEST_F(CompositionTest, TheBoxShowsTheSpriteAndTheWorldUnderItsKeyPixelsAndMargin) {
    const Drawn d = draw_scene(program, 120, 80, 100, 60);
    expect_composed(d.world, d.view, sprite, 100, 60);
    // The buffer holds the same box, with world from (220, 140) on.
    ASSERT_EQ(d.buffer.width(), sprite.width() + 8);
    ASSERT_EQ(d.buffer.height(), sprite.height() + 8);
    for (int by = 0; by < d.buffer.height(); ++by) {
        for (int bx = 0; bx < d.buffer.width(); ++bx) {
            const int sx = bx - kMargin;
            const int sy = by - kMargin;
            const bool on_sprite = sx >= 0 && sy >= 0 && sx < sprite.width() && sy < sprite.height();
            if (on_sprite && sprite.pixel(sx, sy) != kKey) {
                EXPECT_EQ(d.buffer.pixel(bx, by), sprite.pixel(sx, sy)) << "buffer pixel (" << bx << ", " << by << ")";
            } else {
                const auto got = world_pixel_of(d.buffer.pixel(bx, by));
                EXPECT_TRUE(got.x == 220 + bx && got.y == 140 + by)
                    << "buffer pixel (" << bx << ", " << by << ") shows world (" << got.x << ", " << got.y << ")";
            }
        }
    }
}

TEST_F(CompositionTest, TheXorPassesGiveTheSameBufferAndView) {
    const struct {
        float ox, oy, box_x, box_y;
    } places[] = {{120, 80, 100, 60}, {kMapW - 107, kMapH - 66, 100, 60}, {0, 0, 0, 0}};
    for (const auto& at : places) {
        const Drawn masked = draw_scene(program, at.ox, at.oy, at.box_x, at.box_y, Pass::Mask);
        const Drawn xored = draw_scene(program, at.ox, at.oy, at.box_x, at.box_y, Pass::Xor);
        EXPECT_TRUE(xored.buffer == masked.buffer) << "buffer, box at (" << at.box_x << ", " << at.box_y << ")";
        EXPECT_TRUE(xored.view == masked.view) << "view, box at (" << at.box_x << ", " << at.box_y << ")";
        expect_composed(xored.world, xored.view, sprite, at.box_x, at.box_y);
    }
}

// The margin is as wide as a step: a box moved 4 pixels any way covers
// every pixel of the sprite it was drawn with before.
TEST_F(CompositionTest, MovingTheBoxFourPixelsLeavesNothingOfTheOldSprite) {
    const int steps[][2] = {{-4, 0}, {4, 0}, {0, -4}, {0, 4}, {-4, -4}, {4, 4}, {-4, 4}, {4, -4}};
    for (const auto& step : steps) {
        SCOPED_TRACE("step (" + std::to_string(step[0]) + ", " + std::to_string(step[1]) + ")");
        draw_scene(program, 120, 80, 100, 60);
        program.state().BoxX = 100.0f + step[0];
        program.state().BoxY = 60.0f + step[1];
        program.form.DrawVimo();
        const Bitmap moved = program.view();
        const Drawn fresh = draw_scene(program, 120, 80, 100.0f + step[0], 60.0f + step[1]);
        EXPECT_TRUE(moved == fresh.view) << "the view differs from one drawn afresh at the new place";
        expect_composed(fresh.world, moved, sprite, 100.0 + step[0], 60.0 + step[1]);
    }
}

TEST_F(CompositionTest, DrawingTheBoxAgainChangesNothing) {
    const Drawn once = draw_scene(program, 120, 80, 100, 60);
    program.form.DrawVimo();
    EXPECT_TRUE(program.view() == once.view);
    EXPECT_TRUE(program.buffer() == once.buffer);
}

// The seams pass through the sprite: under its key pixels and in the margin
// the world goes on from its last column and row to its first ones.
TEST_F(CompositionTest, ABoxOverTheSeamsShowsTheWorldContinuingUnderTheSprite) {
    const float box_x = 100;
    const float box_y = 60;
    const float ox = kMapW - box_x - 7;  // world column 0 under box column 7
    const float oy = kMapH - box_y - 6;  // world row 0 under box row 6
    const Drawn d = draw_scene(program, ox, oy, box_x, box_y);
    expect_composed(d.world, d.view, sprite, box_x, box_y);
    for (int by = 0; by < sprite.height() + 8; ++by) {
        for (int bx = 0; bx < sprite.width() + 8; ++bx) {
            const int sx = bx - kMargin;
            const int sy = by - kMargin;
            if (sx >= 0 && sy >= 0 && sx < sprite.width() && sy < sprite.height() && sprite.pixel(sx, sy) != kKey)
                continue;
            const auto got = world_pixel_of(d.view.pixel(int(box_x) + bx, int(box_y) + by));
            const int wx = render_test::floor_mod(bx - 7, kMapW);
            const int wy = render_test::floor_mod(by - 6, kMapH);
            EXPECT_TRUE(got.x == wx && got.y == wy) << "box pixel (" << bx << ", " << by << ") should show world ("
                                                    << wx << ", " << wy << "), shows (" << got.x << ", " << got.y
                                                    << ")";
        }
    }
}

// Worlds and sprites of every parity on each axis. An odd world starts with
// offsets ending in .5 and keeps that fraction as it scrolls; an odd sprite
// puts the box at a place ending in .5, and it keeps that as it moves.
struct ParityCase {
    const char* name;
    int map_w, map_h;
    int sprite_side;
};
const ParityCase kParityCases[] = {
    {"even world, even sprite", 1000, 600, 32},
    {"even world, odd sprite", 1000, 600, 33},
    {"odd world, even sprite", 1001, 601, 32},
    {"odd world, odd sprite", 1001, 601, 33},
    {"odd across and even down, odd sprite", 1001, 600, 33},
    {"even across and odd down, even sprite", 1000, 601, 32},
};

float start_offset(int map, int view) { return (map - view) / 2.0f; }

// Wherever the world is scrolled, the box shows exactly the world the view
// shows around it, as the whole view is checked against the wrap rule.
TEST(CompositionHalfPixels, TheBoxShowsExactlyTheWorldTheViewShowsAroundIt) {
    for (const ParityCase& c : kParityCases) {
        SCOPED_TRACE(c.name);
        const Bitmap sprite = render_test::patterned_sprite(c.sprite_side);
        Program p(c.map_w, c.map_h, sprite);
        const float fx = start_offset(c.map_w, 350) - std::floor(start_offset(c.map_w, 350));
        const float fy = start_offset(c.map_h, 180) - std::floor(start_offset(c.map_h, 180));
        ASSERT_EQ(p.state().OffsetX, start_offset(c.map_w, 350));
        ASSERT_EQ(p.state().OffsetY, start_offset(c.map_h, 180));
        const float box_x = p.state().BoxX;
        const float box_y = p.state().BoxY;
        ASSERT_EQ(box_x, (350 - c.sprite_side - 8) / 2.0f);
        ASSERT_EQ(box_y, (180 - c.sprite_side - 8) / 2.0f);
        const float offsets[][2] = {{p.state().OffsetX, p.state().OffsetY},
                                    {fx, fy},
                                    {std::floor(c.map_w - box_x - 10) + fx, std::floor(c.map_h - box_y - 20) + fy},
                                    {c.map_w - 1 + fx, c.map_h - 1 + fy},
                                    {777 + fx, 300 + fy}};
        for (const auto& o : offsets) {
            SCOPED_TRACE("offset (" + std::to_string(o[0]) + ", " + std::to_string(o[1]) + ")");
            const Drawn d = draw_scene(p, o[0], o[1], box_x, box_y);
            EXPECT_TRUE(d.world == render_test::wrapped_view(p.files.world, o[0], o[1], 350, 180))
                << "the view does not show the world by the wrap rule";
            expect_composed(d.world, d.view, sprite, box_x, box_y);
        }
    }
}

// The program as a person runs it: the view as the screen shows it at
// start-up and after every tick of holding each arrow in turn, checked
// whole against the world by the wrap rule with the sprite composed over it.
class HeldArrows {
public:
    HeldArrows(Program& p, const Bitmap& sprite) : p_(p), sprite_(sprite) {}

    bool expect_exact(const std::string& when) {
        const Bitmap view = p_.view();  // what is due runs first
        const SceneState& s = p_.state();
        const Bitmap want = render_test::wrapped_view(p_.files.world, s.OffsetX, s.OffsetY, 350, 180);
        SCOPED_TRACE(when + ": offset (" + std::to_string(s.OffsetX) + ", " + std::to_string(s.OffsetY) +
                     "), box at (" + std::to_string(s.BoxX) + ", " + std::to_string(s.BoxY) + ")");
        return expect_composed(want, view, sprite_, s.BoxX, s.BoxY);
    }

    // Holds arrow `index` for `ticks` ticks; stops at the first tick whose
    // view is wrong.
    void hold(int index, int ticks) {
        const platform::Rect r = p_.form.btnGo[index].outer_rect();
        p_.display.press(r.x + r.w / 2, r.y + r.h / 2);
        p_.rt.process_pending(p_.form);
        bool exact = true;
        for (int i = 1; i <= ticks && exact; ++i) {
            p_.display.advance(36);
            exact = expect_exact("arrow " + std::to_string(index) + ", tick " + std::to_string(i));
        }
        p_.display.release(r.x + r.w / 2, r.y + r.h / 2);
        p_.rt.process_pending(p_.form);
    }

private:
    Program& p_;
    const Bitmap& sprite_;
};

enum Arrow { kLeft = 0, kUp = 1, kRight = 2, kDown = 3 };
enum class Seams { AsScrolled, MovedNear };

// From start-up: right to the edge (38 ticks for a 40-pixel box) and on,
// scrolling, then down likewise; then, with the world's seams brought near
// the view's top-left corner or as the scrolling left them, left and up
// across the view and on, scrolling across the seams.
void hold_every_arrow(Program& p, const Bitmap& sprite, Seams seams) {
    HeldArrows arrows(p, sprite);
    arrows.expect_exact("start-up");
    arrows.hold(kRight, 45);
    arrows.hold(kDown, 30);
    if (seams == Seams::MovedNear) {
        SceneState& s = p.state();
        s.OffsetX -= std::floor(s.OffsetX) - 8;
        s.OffsetY -= std::floor(s.OffsetY) - 4;
        p.display.uncover();
        arrows.expect_exact("uncovered near the seams");
    }
    arrows.hold(kLeft, 85);
    arrows.hold(kUp, 40);
}

TEST(CompositionHalfPixels, AtStartUpWhileMovingAndAfterScrollingTheBoxIsExact) {
    for (const ParityCase& c : kParityCases) {
        SCOPED_TRACE(c.name);
        const Bitmap sprite = render_test::patterned_sprite(c.sprite_side);
        Program p(c.map_w, c.map_h, sprite);
        hold_every_arrow(p, sprite, Seams::MovedNear);
        EXPECT_GT(p.state().OffsetX, c.map_w - 40) << "the world did not wrap across its left seam";
        EXPECT_GT(p.state().OffsetY, c.map_h - 40) << "the world did not wrap across its top seam";
    }
}

// Worlds smaller than the box are tiled into the view and the box, at the
// normal tick rate (bench/ times it), and every tick shows them exactly.
TEST(CompositionTinyWorlds, TinyWorldsMoveAndScrollExactly) {
    const struct {
        int w, h, sprite_side;
    } worlds[] = {{1, 1, 33}, {2, 2, 32}, {2, 2, 33}, {3, 3, 32}, {3, 3, 33}, {7, 5, 33}};
    for (const auto& w : worlds) {
        SCOPED_TRACE("world " + std::to_string(w.w) + " x " + std::to_string(w.h) + ", sprite " +
                     std::to_string(w.sprite_side));
        const Bitmap sprite = render_test::patterned_sprite(w.sprite_side);
        Program p(w.w, w.h, sprite);
        hold_every_arrow(p, sprite, Seams::AsScrolled);
    }
}

}  // namespace
