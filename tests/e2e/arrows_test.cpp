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

    // Where the box is in the view as the screen shows it now, with the world
    // unscrolled: found where the view differs from the world, and then
    // checked pixel by pixel.
    std::optional<platform::Point> box_now(const RunningProgram& p) const {
        const platform::Bitmap view = crop(screenshot(), p.geometry(), kView);
        int left = view.width(), top = view.height();
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x)
                if (view.pixel(x, y) != world_at(x, y)) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                }
        const platform::Point at{left - 4 - sprite_left(), top - 4 - sprite_top()};
        if (shows_box_at(view, at.x, at.y)) return at;
        return std::nullopt;
    }

    // The way the sprite goes over a few ticks, from a moment after what
    // came before has reached the program: 'L', 'U', 'R', 'D', '-' when it
    // stays, '?' when the view shows no box where one can be.
    char moving(const RunningProgram& p) const {
        std::this_thread::sleep_for(80ms);
        const auto a = box_now(p);
        std::this_thread::sleep_for(150ms);
        const auto b = box_now(p);
        if (!a || !b) return '?';
        if (a->x == b->x && a->y == b->y) return '-';
        if (a->y == b->y) return b->x > a->x ? 'R' : 'L';
        if (a->x == b->x) return b->y > a->y ? 'D' : 'U';
        return '?';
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
    platform::Color world_at(int x, int y) const {
        return world.pixel((337 + x) % world.width(), (294 + y) % world.height());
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
    // Whether the view is the start's world with the sprite box at (bx, by);
    // it gives up at the first pixel that differs.
    bool shows_box_at(const platform::Bitmap& view, int bx, int by) const {
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) {
                platform::Color c = world_at(x, y);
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
    ASSERT_TRUE(eventually([&] { return box_now(p).has_value(); }));
    // First down a little, so that going up has room before the world scrolls.
    test_support::key_down("Down");
    std::this_thread::sleep_for(500ms);
    test_support::key_up("Down");
    ASSERT_EQ(moving(p), '-');
    test_support::key_down("Right");
    test_support::key_down("Up");
    EXPECT_EQ(moving(p), 'U');
    mouse_down_on(p, kRightArrow);
    EXPECT_EQ(moving(p), 'R') << "the left press on the right arrow";
    test_support::mouse_up(1);
    EXPECT_EQ(moving(p), 'U') << "back to the latest still held";
    test_support::key_up("Up");
    test_support::key_up("Right");
    EXPECT_EQ(moving(p), '-');
}

// Right held by its key, up tapped: the sprite goes on to the right, and a
// left press on the right arrow keeps it going.
TEST_F(ArrowsTest, ATappedKeyLeavesTheHeldOneMoving) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(eventually([&] { return box_now(p).has_value(); }));
    test_support::key_down("Right");
    test_support::key_tap("Up");
    EXPECT_EQ(moving(p), 'R') << "the right key still holds its arrow";
    mouse_down_on(p, kRightArrow);
    test_support::key_up("Right");
    EXPECT_EQ(moving(p), 'R') << "the mouse holds the right arrow";
    test_support::mouse_up(1);
    EXPECT_EQ(moving(p), '-');
}

// The mouse holds right, up is tapped, then the right key is pressed too:
// the sprite goes right all along but while up is down.
TEST_F(ArrowsTest, AKeyOnTheMousesArrowAfterATapMovesOn) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(eventually([&] { return box_now(p).has_value(); }));
    mouse_down_on(p, kRightArrow);
    test_support::key_tap("Up");
    EXPECT_EQ(moving(p), 'R') << "the mouse still holds the right arrow";
    test_support::key_down("Right");
    test_support::mouse_up(1);
    EXPECT_EQ(moving(p), 'R') << "the right key holds it now";
    test_support::key_up("Right");
    EXPECT_EQ(moving(p), '-');
}

}  // namespace
