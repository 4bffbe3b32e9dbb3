// The real program on a screen of twice the usual density (an X server of
// 192 dots per inch): its window is scaled as a whole, each pixel a 2 x 2
// block of exactly the pixel the unscaled window shows, and the mouse
// presses what lies under it.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/e2e/program_fixture.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::eventually;
using test_support::screenshot;

constexpr int kScale = 2;
constexpr int kWidth = 386, kHeight = 342;  // the window's client area, unscaled

// Where `shot`'s window at `g` differs from `unscaled` with each pixel a
// block, or "".
std::string block_difference(const platform::Bitmap& shot, const test_support::WindowGeometry& g,
                             const platform::Bitmap& unscaled) {
    for (int y = 0; y < unscaled.height() * kScale; ++y)
        for (int x = 0; x < unscaled.width() * kScale; ++x) {
            const platform::Color want = unscaled.pixel(x / kScale, y / kScale);
            const platform::Color got = shot.pixel(g.x + x, g.y + y);
            if (want != got) {
                std::ostringstream s;
                s << "in the block of (" << x / kScale << ", " << y / kScale << ") at (" << x << ", " << y
                  << ") expected 0x" << std::hex << platform::value_of(want) << ", got 0x" << platform::value_of(got);
                return s.str();
            }
        }
    return "";
}

class ScaledProgram : public testing::Test {
protected:
    void SetUp() override {
        folder.use_sample_bitmaps();
        world = platform::read_bitmap_file(folder.folder().file("world.bmp"));
        ship = platform::read_bitmap_file(folder.folder().file("ship01.bmp"));
    }

    // The unscaled window, as --scale 1 shows it on this server, once its
    // view shows the start.
    platform::Bitmap unscaled_window() {
        RunningProgram p(folder, {"--scale", "1"});
        EXPECT_TRUE(p.has_window()) << p.process().err();
        if (!p.has_window()) return {};
        const auto g = p.geometry();
        EXPECT_EQ(g.width, kWidth) << "--scale 1 is the scale whatever the density";
        EXPECT_EQ(g.height, kHeight);
        const platform::Bitmap view = expected_view(world, ship, 337, 294, 155, 70);
        EXPECT_TRUE(eventually([&] { return differences(crop(screenshot(), g, kView), view) == 0; }));
        return crop(screenshot(), g, {0, 0, g.width, g.height});
    }

    test_support::Xvfb server{192};
    ProgramFolder folder;
    platform::Bitmap world;
    platform::Bitmap ship;
};

TEST_F(ScaledProgram, EachPixelIsATwoByTwoBlockOfTheUnscaledWindow) {
    const platform::Bitmap unscaled = unscaled_window();
    ASSERT_EQ(unscaled.width(), kWidth);
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    const auto g = p.geometry();
    EXPECT_EQ(g.width, kWidth * kScale);
    EXPECT_EQ(g.height, kHeight * kScale);
    EXPECT_EQ(g.x, (test_support::Xvfb::kScreenWidth - g.width) / 2) << "centred on the screen";
    EXPECT_EQ(g.y, (test_support::Xvfb::kScreenHeight - g.height) / 2);
    std::string diff;
    eventually([&] {
        diff = block_difference(screenshot(), g, unscaled);
        return diff.empty();
    });
    EXPECT_EQ(diff, "");
}

// A press at the screen's pixel lands on the window's pixel its block
// shows: each arrow pressed in the middle of its scaled place looks pressed,
// alone, and holding the right one moves the sprite. (The exact mapping of
// every screen pixel, edges and outside the window included, is
// SdlDisplay's test's.)
TEST_F(ScaledProgram, APressOnAScaledArrowPressesThatArrow) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    const auto g = p.geometry();
    ASSERT_EQ(g.width, kWidth * kScale);
    const platform::Rect arrows[4] = {{16, 252, 33, 33}, {56, 212, 33, 33}, {96, 252, 33, 33}, {56, 292, 33, 33}};
    const auto scaled = [](platform::Rect r) { return platform::Rect{r.x * kScale, r.y * kScale, r.w * kScale, r.h * kScale}; };
    const platform::Bitmap start = screenshot();
    const auto looks_pressed = [&](int i) {
        return differences(crop(screenshot(), g, scaled(arrows[i])), crop(start, g, scaled(arrows[i]))) > 0;
    };
    for (const int i : {2, 3, 0, 1}) {
        SCOPED_TRACE("arrow " + std::to_string(i));
        test_support::mouse_move(g.x + (arrows[i].x + 16) * kScale, g.y + (arrows[i].y + 16) * kScale);
        const platform::Bitmap view_before = crop(screenshot(), g, scaled(kView));
        test_support::mouse_down(1);
        ASSERT_TRUE(eventually([&] { return looks_pressed(i); })) << "the arrow never looked pressed";
        for (int other = 0; other < 4; ++other) {
            if (other == i) continue;
            EXPECT_FALSE(looks_pressed(other)) << "arrow " << other << " looks pressed too";
        }
        EXPECT_TRUE(eventually([&] { return differences(crop(screenshot(), g, scaled(kView)), view_before) > 0; }))
            << "holding the arrow moves nothing";
        test_support::mouse_up(1);
        ASSERT_TRUE(eventually([&] { return !looks_pressed(i); })) << "the arrow never looked raised again";
    }
}

}  // namespace
