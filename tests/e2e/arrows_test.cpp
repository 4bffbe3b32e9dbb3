// The arrows held by the mouse and the keys together, in the real window:
// the sprite goes the way of the latest press still held, whatever made it.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "tests/e2e/program_fixture.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::eventually;
using test_support::screenshot;

constexpr platform::Rect kRightArrow{96, 252, 33, 33};

class ArrowsTest : public test_support::XvfbTest {
protected:
    void SetUp() override {
        folder.use_sample_bitmaps();
        world = platform::read_bitmap_file(folder.folder().file("world.bmp"));
        ship = platform::read_bitmap_file(folder.folder().file("ship01.bmp"));
    }

    // Where the sprite's box is in the world as the screen shows it now: the
    // scroll offset plus the box's place in the view, modulo the world's
    // size. The offset is the one 4-pixel steps reach from the start whose
    // world matches the view's first row and column, which the box never
    // covers; the box is found where the view differs from that world, and
    // checked pixel by pixel.
    std::optional<platform::Point> place_now(const RunningProgram& p) const {
        const platform::Bitmap view = crop(screenshot(), p.geometry(), kView);
        const int w = world.width(), h = world.height();
        for (int oy = 294 % 4; oy < h; oy += 4)
            for (int ox = 337 % 4; ox < w; ox += 4) {
                if (!edges_match(view, ox, oy)) continue;
                int left = view.width(), top = view.height();
                for (int y = 0; y < view.height(); ++y)
                    for (int x = 0; x < view.width(); ++x)
                        if (view.pixel(x, y) != world.pixel((ox + x) % w, (oy + y) % h)) {
                            left = std::min(left, x);
                            top = std::min(top, y);
                        }
                const platform::Point box{left - 4 - sprite_left(), top - 4 - sprite_top()};
                if (shows_box_at(view, ox, oy, box.x, box.y)) return platform::Point{(ox + box.x) % w, (oy + box.y) % h};
            }
        return std::nullopt;
    }

    // The way the sprite goes over a few ticks: 'L', 'U', 'R', 'D', '-' when
    // it stays, '?' when the view shows no sprite where one can be.
    char moving_now(const RunningProgram& p) const {
        const auto a = place_now(p);
        std::this_thread::sleep_for(150ms);
        const auto b = place_now(p);
        if (!a || !b) return '?';
        // The shorter way round the wrapping world.
        const auto step = [](int from, int to, int size) {
            const int d = ((to - from) % size + size) % size;
            return d > size / 2 ? d - size : d;
        };
        const int dx = step(a->x, b->x, world.width()), dy = step(a->y, b->y, world.height());
        if (dx == 0 && dy == 0) return '-';
        if (dy == 0) return dx > 0 ? 'R' : 'L';
        if (dx == 0) return dy > 0 ? 'D' : 'U';
        return '?';
    }

    // The way the sprite goes once what came before has reached the program,
    // however loaded the machine; the last way seen when it never goes `want`.
    char moving(const RunningProgram& p, char want) const {
        char seen = '?';
        eventually([&] { return (seen = moving_now(p)) == want; }, 5s);
        return seen;
    }

    // Presses the left button over the client point's arrow.
    static void mouse_down_on(const RunningProgram& p, platform::Rect arrow) {
        const auto [x, y] = p.at(arrow.x + arrow.w / 2, arrow.y + arrow.h / 2);
        test_support::mouse_move(x, y);
        test_support::mouse_down(1);
    }

    ProgramFolder folder;
    platform::Bitmap world;
    platform::Bitmap ship;

private:
    // Whether the view's first row and column are the world's from (ox, oy).
    bool edges_match(const platform::Bitmap& view, int ox, int oy) const {
        const int w = world.width(), h = world.height();
        for (int x = 0; x < view.width(); ++x)
            if (view.pixel(x, 0) != world.pixel((ox + x) % w, oy % h)) return false;
        for (int y = 0; y < view.height(); ++y)
            if (view.pixel(0, y) != world.pixel(ox % w, (oy + y) % h)) return false;
        return true;
    }
    // The sprite's first column and row that are not all key colour.
    int sprite_left() const {
        for (int x = 0; x < ship.width(); ++x)
            for (int y = 0; y < ship.height(); ++y)
                if (ship.pixel(x, y) != platform::Color{0x00FF0000}) return x;
        return 0;
    }
    int sprite_top() const {
        for (int y = 0; y < ship.height(); ++y)
            for (int x = 0; x < ship.width(); ++x)
                if (ship.pixel(x, y) != platform::Color{0x00FF0000}) return y;
        return 0;
    }
    // Whether the view is the world from (ox, oy) with the sprite box at
    // (bx, by); it gives up at the first pixel that differs.
    bool shows_box_at(const platform::Bitmap& view, int ox, int oy, int bx, int by) const {
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) {
                platform::Color c = world.pixel((ox + x) % world.width(), (oy + y) % world.height());
                const int sx = x - bx - 4, sy = y - by - 4;
                if (sx >= 0 && sy >= 0 && sx < ship.width() && sy < ship.height() && ship.pixel(sx, sy) != platform::Color{0x00FF0000})
                    c = ship.pixel(sx, sy);
                if (view.pixel(x, y) != c) return false;
            }
        return true;
    }
};

// Right and up held by keys: a left press on the right arrow turns right.
TEST_F(ArrowsTest, ALeftPressTurnsWhileTwoKeysHold) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(eventually([&] { return place_now(p).has_value(); }));
    test_support::key_down("Right");
    test_support::key_down("Up");
    EXPECT_EQ(moving(p, 'U'), 'U');
    mouse_down_on(p, kRightArrow);
    EXPECT_EQ(moving(p, 'R'), 'R') << "the left press on the right arrow";
    test_support::mouse_up(1);
    EXPECT_EQ(moving(p, 'U'), 'U') << "back to the latest still held";
    test_support::key_up("Up");
    test_support::key_up("Right");
    EXPECT_EQ(moving(p, '-'), '-');
}

// Right held by its key, up tapped: the sprite goes on to the right, and a
// left press on the right arrow keeps it going.
TEST_F(ArrowsTest, ATappedKeyLeavesTheHeldOneMoving) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(eventually([&] { return place_now(p).has_value(); }));
    test_support::key_down("Right");
    test_support::key_tap("Up");
    EXPECT_EQ(moving(p, 'R'), 'R') << "the right key still holds its arrow";
    mouse_down_on(p, kRightArrow);
    test_support::key_up("Right");
    EXPECT_EQ(moving(p, 'R'), 'R') << "the mouse holds the right arrow";
    test_support::mouse_up(1);
    EXPECT_EQ(moving(p, '-'), '-');
}

// The mouse holds right, up is tapped, then the right key is pressed too:
// the sprite goes right all along but while up is down.
TEST_F(ArrowsTest, AKeyOnTheMousesArrowAfterATapMovesOn) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(eventually([&] { return place_now(p).has_value(); }));
    mouse_down_on(p, kRightArrow);
    test_support::key_tap("Up");
    EXPECT_EQ(moving(p, 'R'), 'R') << "the mouse still holds the right arrow";
    test_support::key_down("Right");
    test_support::mouse_up(1);
    EXPECT_EQ(moving(p, 'R'), 'R') << "the right key holds it now";
    test_support::key_up("Right");
    EXPECT_EQ(moving(p, '-'), '-');
}

}  // namespace
