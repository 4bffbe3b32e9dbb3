/*
 * Checks that DrawWorld fills the 350 x 180 view with the world wrapped at its edges, for whole,
 * half and negative offsets and for worlds larger and smaller than the view. draw_world_at stores
 * an offset in the form's state, draws and reads the screen back; world_pixel_of then tells from a
 * pixel's colour which world pixel it shows. Most tests compare the view with the wrap rule in
 * world_at, while the half-pixel test only asks that neighbouring view pixels show neighbouring
 * world pixels. The failure test takes the world picture away and expects the view to stay as it
 * was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/render/render_fixture.h"

namespace {

using render_test::Bitmap;
using render_test::Program;
using render_test::world_at;
using test_support::world_pixel_of;

constexpr int kViewW = 350;
constexpr int kViewH = 180;

std::string at_text(double ox, double oy) {
    return "offset (" + std::to_string(ox) + ", " + std::to_string(oy) + ")";
}

// Every view pixel (vx, vy) shows world pixel (OffsetX + vx, OffsetY + vy),
// wrapped; reports the first pixel that does not.
void expect_view_shows_world(const Bitmap& view, double ox, double oy, int map_w, int map_h) {
    // The loops run to the constants, not to the bitmap's own size, so a smaller view has to stop
    // here before pixels outside it are read.
    ASSERT_EQ(view.width(), kViewW);
    ASSERT_EQ(view.height(), kViewH);
    for (int vy = 0; vy < kViewH; ++vy) {
        for (int vx = 0; vx < kViewW; ++vx) {
            const auto got = world_pixel_of(view.pixel(vx, vy));
            // Negative offsets wrap as well: from -171.5 in a 7-wide world, column 0 gives
            // floor(-171.0) = -171, which is world column 4.
            const int wx = world_at(ox, vx, map_w);
            const int wy = world_at(oy, vy, map_h);
            if (got.x != wx || got.y != wy) {
                ADD_FAILURE() << at_text(ox, oy) << ", world " << map_w << " x " << map_h << ": view pixel (" << vx
                              << ", " << vy << ") should show world (" << wx << ", " << wy << "), shows (" << got.x
                              << ", " << got.y << ")";
                // One wrong offset could otherwise report up to 350 x 180 = 63000 pixels.
                return;
            }
        }
    }
}

Bitmap draw_world_at(Program& p, double ox, double oy) {
    // The state holds floats. The tests pass whole numbers and halves, which a float of this size
    // holds exactly, so the expected values can be worked out from the doubles.
    p.state().OffsetX = static_cast<float>(ox);
    p.state().OffsetY = static_cast<float>(oy);
    p.form.DrawWorld();
    // view() runs pending work before it reads the screen, so the result includes what DrawWorld
    // has just drawn.
    return p.view();
}

// The world is larger than the view on both axes, so a view crosses at most one seam each way.
// Each test gets a program of its own.
class WorldViewTest : public ::testing::Test {
protected:
    static constexpr int kMapW = 600;
    static constexpr int kMapH = 400;
    Program program{kMapW, kMapH, render_test::small_sprite()};
};

// Named places at and around the seams, each with a view pixel whose world
// pixel tells the case apart, and then the whole view checked.
TEST_F(WorldViewTest, SeamCasesShowTheWorldContinuing) {
    struct Probe {
        int vx, vy, wx, wy;
    };
    struct Case {
        const char* name;
        double ox, oy;
        std::vector<Probe> probes;
    };
    // One column past the right edge means offset 600 - 350 + 1 = 251: view column 348 shows 599
    // and column 349 shows 0. With both edges crossed the offset is (500, 300), so columns 0 to 99
    // show 500 to 599 and columns 100 to 349 show 0 to 249.
    const Case cases[] = {
        {"right edge reached exactly", kMapW - kViewW, 0, {{kViewW - 1, 0, kMapW - 1, 0}}},
        {"one column past the right edge", kMapW - kViewW + 1, 0, {{kViewW - 1, 0, 0, 0}, {kViewW - 2, 0, kMapW - 1, 0}}},
        {"bottom edge reached exactly", 0, kMapH - kViewH, {{0, kViewH - 1, 0, kMapH - 1}}},
        {"one row past the bottom edge", 0, kMapH - kViewH + 1, {{0, kViewH - 1, 0, 0}, {0, kViewH - 2, 0, kMapH - 1}}},
        {"OffsetX = MapWidth", kMapW, 0, {{0, 0, 0, 0}, {kViewW - 1, 0, kViewW - 1, 0}}},
        {"OffsetY = MapHeight", 0, kMapH, {{0, 0, 0, 0}, {0, kViewH - 1, 0, kViewH - 1}}},
        {"both at the map size", kMapW, kMapH, {{0, 0, 0, 0}, {kViewW - 1, kViewH - 1, kViewW - 1, kViewH - 1}}},
        {"both edges crossed",
         kMapW - 100,
         kMapH - 100,
         {{0, 0, kMapW - 100, kMapH - 100},
          {99, 99, kMapW - 1, kMapH - 1},
          {100, 100, 0, 0},  // the pieces meet here: the lower right shows the world's top left
          {99, 100, kMapW - 1, 0},
          {100, 99, 0, kMapH - 1},
          {kViewW - 1, kViewH - 1, kViewW - 101, kViewH - 101}}},
    };
    // The probes are worked out from these four sizes, so the test ends here if the form uses
    // others.
    ASSERT_EQ(program.state().MapWidth, kMapW);
    ASSERT_EQ(program.state().MapHeight, kMapH);
    ASSERT_EQ(program.state().ViewWidth, kViewW);
    ASSERT_EQ(program.state().ViewHeight, kViewH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap view = draw_world_at(program, c.ox, c.oy);
        for (const Probe& p : c.probes) {
            const auto got = world_pixel_of(view.pixel(p.vx, p.vy));
            EXPECT_TRUE(got.x == p.wx && got.y == p.wy)
                << "view pixel (" << p.vx << ", " << p.vy << ") should show world (" << p.wx << ", " << p.wy
                << "), shows (" << got.x << ", " << got.y << ")";
        }
        // The probes name the pixels beside the seams; this compares the rest of the view too.
        expect_view_shows_world(view, c.ox, c.oy, kMapW, kMapH);
    }
}

// In a 600-wide world offset 600 lies one past the last column, 599, so it has to wrap to column
// 0. The views are compared colour by colour, without decoding positions.
TEST_F(WorldViewTest, AnOffsetOfTheMapSizeLooksExactlyLikeZero) {
    const Bitmap origin = draw_world_at(program, 0, 0);
    EXPECT_TRUE(draw_world_at(program, kMapW, 0) == origin) << "OffsetX = MapWidth";
    EXPECT_TRUE(draw_world_at(program, 0, kMapH) == origin) << "OffsetY = MapHeight";
    EXPECT_TRUE(draw_world_at(program, kMapW, kMapH) == origin) << "both";
}

// With no world picture every piece fails: the procedure still returns and
// the view keeps what it showed.
TEST(WorldViewFailure, EveryPieceFailingLeavesTheViewUnchanged) {
    // From (500, 300) the view reaches 850 and 480 and so crosses both seams; from (10, 10) it
    // ends at 360 and 190, inside the world.
    const struct {
        const char* name;
        int map_w, map_h;
        double ox, oy;
    } cases[] = {
        {"four pieces", 600, 400, 500, 300},
        {"one piece", 600, 400, 10, 10},
        {"tiled small world", 7, 5, -171.5, -87.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program p(c.map_w, c.map_h, render_test::small_sprite());
        p.form.picBack.Picture(platform::LoadPicture());
        // A repaint left pending would run inside the second view() call, and a change there could
        // not be told from one made by DrawWorld.
        const Bitmap before = p.view();  // the repaint this asks for comes first
        p.state().OffsetX = static_cast<float>(c.ox);
        p.state().OffsetY = static_cast<float>(c.oy);
        EXPECT_NO_THROW(p.form.DrawWorld());
        EXPECT_TRUE(p.view() == before);
    }
}

// The whole view, for offsets across [0, MapWidth] x [0, MapHeight] with
// the seams' neighbourhoods in, on worlds from the view's own size up.
TEST(WorldViewProperty, EveryViewPixelShowsTheWrappedWorldPixelForWholeOffsets) {
    const struct {
        int w, h;
    } worlds[] = {{kViewW, kViewH}, {601, 397}, {1000, 600}};
    for (const auto& world : worlds) {
        Program p(world.w, world.h, render_test::small_sprite());
        // The set drops duplicates. For a 350-wide world, map - view is 0 and map - view + 1 is 1,
        // both already in, and the eighths round down to 43, 87, 131, 175, 218, 262 and 306.
        auto offsets = [](int map, int view) {
            std::set<int> v{0, 1, map - view - 1, map - view, map - view + 1, map - 1, map};
            for (int k = 1; k < 8; ++k) v.insert(map * k / 8);
            // A world of the view's own size gives map - view - 1 = -1, which goes; the map size
            // itself stays in range.
            std::erase_if(v, [map](int o) { return o < 0 || o > map; });
            return v;
        };
        for (int oy : offsets(world.h, kViewH))
            for (int ox : offsets(world.w, kViewW)) expect_view_shows_world(draw_world_at(p, ox, oy), ox, oy, world.w, world.h);
    }
}

// An odd world starts with offsets ending in .5. Wherever it is scrolled,
// neighbouring view columns show neighbouring world columns across the seam,
// with none repeated or skipped, and likewise rows.
TEST(WorldViewProperty, HalfPixelOffsetsShowNeighbouringWorldPixelsAcrossTheSeams) {
    constexpr int kMapW = 1001;
    constexpr int kMapH = 601;
    Program p(kMapW, kMapH, render_test::small_sprite());
    // Start-up centres the view: (1001 - 350) / 2 = 325.5 and (601 - 180) / 2 = 210.5.
    ASSERT_EQ(p.state().OffsetX, 325.5f);
    ASSERT_EQ(p.state().OffsetY, 210.5f);
    // The right seam enters the view around 1001 - 350 = 651 and the bottom one around 601 - 180 =
    // 421, hence the values on either side. At 1000.5 and 600.5 rounding up already wraps to 0.
    const double xs[] = {325.5, 0.5, 650.5, 651.5, 652.5, 800.5, 999.5, 1000.5};
    const double ys[] = {210.5, 0.5, 420.5, 421.5, 500.5, 600.5};
    for (double oy : ys) {
        for (double ox : xs) {
            SCOPED_TRACE(at_text(ox, oy));
            const Bitmap view = draw_world_at(p, ox, oy);
            const auto first = world_pixel_of(view.pixel(0, 0));
            // Either neighbour of a half offset will do as the first column: for 1000.5 that is
            // 1000, or 1001 wrapped to 0.
            EXPECT_TRUE(first.x == int(std::floor(ox)) % kMapW || first.x == int(std::ceil(ox)) % kMapW)
                << "the first column shows world column " << first.x;
            EXPECT_TRUE(first.y == int(std::floor(oy)) % kMapH || first.y == int(std::ceil(oy)) % kMapH)
                << "the first row shows world row " << first.y;
            for (int vy = 0; vy < kViewH; ++vy) {
                for (int vx = 0; vx < kViewW; ++vx) {
                    const auto here = world_pixel_of(view.pixel(vx, vy));
                    // Counting on from the first pixel exposes pieces that round differently: if
                    // column 0 shows 652, column 349 must show (652 + 349) % 1001 = 0, and a
                    // repeated or skipped column at the seam breaks the count.
                    const int want_x = (first.x + vx) % kMapW;
                    const int want_y = (first.y + vy) % kMapH;
                    if (here.x != want_x || here.y != want_y) {
                        ADD_FAILURE() << "view pixel (" << vx << ", " << vy << ") shows world (" << here.x << ", "
                                      << here.y << "); its neighbours lead to (" << want_x << ", " << want_y << ")";
                        // The break leaves only the inner loop; this ends the outer one too, so
                        // each offset reports one pixel at most.
                        vy = kViewH;
                        break;
                    }
                }
            }
        }
    }
}

// A world smaller than the view on either axis is tiled: the view shows it
// repeated, from any offset, including the negative ones start-up gives.
TEST(WorldViewProperty, AWorldSmallerThanTheViewIsTiled) {
    // The start values are (map - view) / 2, negative where the world is the smaller: (100 - 350)
    // / 2 = -125. The last two worlds are tiled on one axis only.
    const struct {
        int w, h;
        float start_x, start_y;
    } worlds[] = {
        {100, 50, -125, -65},
        {7, 5, -171.5f, -87.5f},
        {100, 400, -125, 110},
        {600, 50, 125, -65},
    };
    for (const auto& world : worlds) {
        SCOPED_TRACE("world " + std::to_string(world.w) + " x " + std::to_string(world.h));
        Program p(world.w, world.h, render_test::small_sprite());
        ASSERT_EQ(p.state().OffsetX, world.start_x);
        ASSERT_EQ(p.state().OffsetY, world.start_y);
        // Some offsets lie more than a whole world outside: for the 7 x 5 world, -3.5 * 7 = -24.5
        // puts world column 4 first, and 2.5 * 5 = 12.5 puts world row 3 first.
        const double offsets[][2] = {
            {world.start_x, world.start_y},
            {0, 0},
            {3, 2},
            {double(world.w), double(world.h)},
            {-1, -1},
            {world.w - 1.0, 2.5 * world.h},
            {-3.5 * world.w, world.h / 2.0},
        };
        for (const auto& o : offsets) expect_view_shows_world(draw_world_at(p, o[0], o[1]), o[0], o[1], world.w, world.h);
    }
}

}  // namespace
