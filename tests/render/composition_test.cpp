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

constexpr Color kKey = 0x00FF0000;
constexpr int kMargin = 4;

// The buffer pixel that view pixel v shows when the box's edge is at `box`:
// the one whose square holds the view pixel's centre.
int box_pixel(int v, double box) { return static_cast<int>(std::floor(v + 0.5 - box)); }

// What a view that showed `world` alone must show once the box with
// `sprite` is drawn at (box_x, box_y): the sprite's own colour under each of
// its pixels but the key-coloured ones, the world everywhere else, inside
// the box (its margin, its key pixels) and outside it.
void expect_composed(const Bitmap& world, const Bitmap& view, const Bitmap& sprite, double box_x, double box_y) {
    ASSERT_EQ(view.width(), world.width());
    ASSERT_EQ(view.height(), world.height());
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

// With an odd world the offsets end in .5, and with an odd sprite the box's
// place does too. Where one of the two is whole, the box's world pixels are
// exactly the ones the view shows around it.
TEST(CompositionHalfPixels, TheBoxShowsExactlyTheWorldTheViewShowsAroundIt) {
    const struct {
        const char* name;
        int sprite_side;
        float box_x, box_y;  // as start-up places the box
    } cases[] = {
        {"odd world, even sprite", 32, 155, 70},
        {"odd world, odd sprite", 33, 154.5f, 69.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap sprite = render_test::patterned_sprite(c.sprite_side);
        Program p(1001, 601, sprite);
        ASSERT_EQ(p.state().OffsetX, 325.5f);
        ASSERT_EQ(p.state().OffsetY, 210.5f);
        ASSERT_EQ(p.state().BoxX, c.box_x);
        ASSERT_EQ(p.state().BoxY, c.box_y);
        const float offsets[][2] = {{325.5f, 210.5f}, {0.5f, 0.5f}, {std::floor(1001 - c.box_x - 10) + 0.5f, std::floor(601 - c.box_y - 20) + 0.5f},
                                    {1000.5f, 600.5f}, {777.5f, 300.5f}};
        for (const auto& o : offsets) {
            SCOPED_TRACE("offset (" + std::to_string(o[0]) + ", " + std::to_string(o[1]) + ")");
            const Drawn d = draw_scene(p, o[0], o[1], c.box_x, c.box_y);
            expect_composed(d.world, d.view, sprite, c.box_x, c.box_y);
        }
    }
}

}  // namespace
