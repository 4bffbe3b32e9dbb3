/*
 * Checks that SaveBack copies the patch of world lying under the box into the image of picSave,
 * also where the box hangs over the right or bottom seam or is larger than the world. Each test
 * sets the scroll offset, calls SaveBack through capture() and reads the image back. The
 * coordinate world gives away a pixel's position by its colour, so world_pixel_of turns a captured
 * pixel into the world coordinates it came from, which are compared with written-out probes and
 * with the wrap rule in world_at.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/render/render_fixture.h"

namespace {

using render_test::Bitmap;
using render_test::Program;
using render_test::world_at;
using test_support::world_pixel_of;

// The buffer after SaveBack(x, y) from the given scroll offset.
Bitmap capture(Program& p, float ox, float oy, float x, float y) {
    p.state().OffsetX = ox;
    p.state().OffsetY = oy;
    // buffer() reads the persistent image, so drawing has to land there and not just on the
    // screen.
    p.form.picSave.AutoRedraw(true);
    p.form.SaveBack(x, y);
    return p.buffer();
}

// Every buffer pixel (bx, by) shows world pixel (wx + bx, wy + by), wrapped.
void expect_buffer_shows_world(Program& p, const Bitmap& buf, double wx, double wy) {
    const int map_w = static_cast<int>(p.state().MapWidth);
    const int map_h = static_cast<int>(p.state().MapHeight);
    // Without the size checks an empty buffer would pass, as the loops would have no pixel to
    // compare.
    ASSERT_EQ(buf.width(), p.state().BoxWidth);
    ASSERT_EQ(buf.height(), p.state().BoxHeight);
    for (int by = 0; by < buf.height(); ++by) {
        for (int bx = 0; bx < buf.width(); ++bx) {
            const auto got = world_pixel_of(buf.pixel(bx, by));
            // With wx = 596 in a 600-wide world, bx = 3 gives 599 and bx = 4 gives 600, which
            // wraps to 0.
            const int ex = world_at(wx, bx, map_w);
            const int ey = world_at(wy, by, map_h);
            if (got.x != ex || got.y != ey) {
                ADD_FAILURE() << "buffer pixel (" << bx << ", " << by << ") should show world (" << ex << ", " << ey
                              << "), shows (" << got.x << ", " << got.y << ")";
                return;
            }
        }
    }
}

class BackgroundCaptureTest : public ::testing::Test {
protected:
    static constexpr int kMapW = 600;
    static constexpr int kMapH = 400;
    // The 6 x 5 sprite makes a 14 x 13 box.
    static constexpr int kBoxW = 14;
    // A 4-pixel margin surrounds the sprite: 6 + 8 = 14 and 5 + 8 = 13.
    static constexpr int kBoxH = 13;
    Program program{kMapW, kMapH, render_test::small_sprite()};
};

TEST_F(BackgroundCaptureTest, TheBufferIsOneBox) {
    EXPECT_EQ(program.state().BoxWidth, kBoxW);
    EXPECT_EQ(program.state().BoxHeight, kBoxH);
    const Bitmap buf = capture(program, 0, 0, 0, 0);
    EXPECT_EQ(buf.width(), kBoxW);
    EXPECT_EQ(buf.height(), kBoxH);
}

TEST_F(BackgroundCaptureTest, CapturesTheWorldUnderTheBoxAcrossTheSeams) {
    // Expected coordinates are written out here without world_at, so the probes do not depend on
    // that formula.
    struct Probe {
        int bx, by, wx, wy;
    };
    struct Case {
        const char* name;
        float ox, oy, x, y;
        std::vector<Probe> probes;
    };
    // For both seams x = 96 and y = 93, so the box starts at world (596, 393): columns 0 to 3 show
    // 596 to 599 and column 4 shows 0, rows 0 to 6 show 393 to 399 and row 7 shows 0.
    const Case cases[] = {
        {"inside the world", 120, 80, 30, 20, {{0, 0, 150, 100}}},
        {"reaching the right edge exactly",
         500, 0, kMapW - 500 - kBoxW, 100,
         {{kBoxW - 1, 0, kMapW - 1, 100}}},
        {"10 pixels over the right seam",
         500, 0, kMapW - 500 - kBoxW + 10, 100,
         {{kBoxW - 10, 0, 0, 100}, {kBoxW - 1, 0, 9, 100}, {kBoxW - 11, 0, kMapW - 1, 100}}},
        {"6 pixels over the bottom seam",
         0, 300, 50, kMapH - 300 - kBoxH + 6,
         {{0, kBoxH - 6, 50, 0}, {0, kBoxH - 7, 50, kMapH - 1}}},
        {"over both seams",
         500, 300, kMapW - 500 - kBoxW + 10, kMapH - 300 - kBoxH + 6,
         {{kBoxW - 10, kBoxH - 6, 0, 0}, {kBoxW - 1, kBoxH - 1, 9, 5}, {kBoxW - 11, kBoxH - 7, kMapW - 1, kMapH - 1}}},
        {"OffsetX = MapWidth, x = 0", kMapW, 50, 0, 0, {{0, 0, 0, 50}, {kBoxW - 1, 0, kBoxW - 1, 50}}},
        {"OffsetY = MapHeight, y = 0", 50, kMapH, 0, 0, {{0, 0, 50, 0}, {0, kBoxH - 1, 50, kBoxH - 1}}},
    };
    // One program serves all cases, so a part of the box that a capture left out would still show
    // the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap buf = capture(program, c.ox, c.oy, c.x, c.y);
        ASSERT_EQ(buf.width(), kBoxW);
        ASSERT_EQ(buf.height(), kBoxH);
        for (const Probe& p : c.probes) {
            const auto got = world_pixel_of(buf.pixel(p.bx, p.by));
            EXPECT_TRUE(got.x == p.wx && got.y == p.wy)
                << "buffer pixel (" << p.bx << ", " << p.by << ") should show world (" << p.wx << ", " << p.wy
                << "), shows (" << got.x << ", " << got.y << ")";
        }
        expect_buffer_shows_world(program, buf, double(c.ox) + c.x, double(c.oy) + c.y);
    }
}

TEST_F(BackgroundCaptureTest, AFailingCopyRaisesNothingAndDrawsNothing) {
    // Taken while the world picture is loaded, so clearing the buffer later would show as a
    // difference.
    const Bitmap before = capture(program, 500, 300, 96, 92);
    program.form.picBack.Picture(platform::LoadPicture());
    // At x = 0 the box crosses only the bottom seam (300 + 92 + 13 = 405); at x = 96 it crosses
    // the right one too (500 + 96 + 14 = 610).
    for (const float x : {0.0f, 96.0f}) {
        EXPECT_NO_THROW(capture(program, 500, 300, x, 92));
        EXPECT_TRUE(program.buffer() == before) << "x = " << x;
    }
}

// A world smaller than the box is tiled into it, from any place.
TEST(BackgroundCaptureSmallWorld, AWorldSmallerThanTheBoxIsTiled) {
    Program p(7, 5, render_test::small_sprite());
    // The first row reads the start-up state, so the array must be built before the first capture
    // overwrites the offsets.
    const float places[][4] = {
        {p.state().OffsetX, p.state().OffsetY, p.state().BoxX, p.state().BoxY},  // as start-up leaves it
        {0, 0, 0, 0},
        {3, 4, 2, 1},
        {7, 5, 0, 0},
        {-1, -2, 0, 0},
        {0, 0, 20.5f, 9.5f},
    };
    for (const auto& at : places) {
        SCOPED_TRACE("offset (" + std::to_string(at[0]) + ", " + std::to_string(at[1]) + "), box at (" +
                     std::to_string(at[2]) + ", " + std::to_string(at[3]) + ")");
        // In the expected start, ceil(v - 0.5) rounds halves down: 9.5 gives 9, where std::round
        // would give 10 and shift every expected row by one.
        const Bitmap buf = capture(p, at[0], at[1], at[2], at[3]);
        // From under the whole view pixel where the box lands: 20 for 20.5.
        expect_buffer_shows_world(p, buf, double(at[0]) + std::ceil(at[2] - 0.5), double(at[1]) + std::ceil(at[3] - 0.5));
    }
}

}  // namespace
