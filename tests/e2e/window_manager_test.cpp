// The real program under a real window manager (openbox) on an X server of
// the test's own: the border the manager puts around the window is centred on
// the screen, as start-up centres the window by its outer size.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/program_fixture.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::eventually;

class UnderAWindowManager : public test_support::XvfbTest {
protected:
    // Starts openbox on a server of the test's own, of `dpi`, and the
    // program under it, and waits for the border openbox gives the window.
    void start(int dpi) {
        server.emplace(dpi);
        openbox.emplace();
        ASSERT_TRUE(openbox->started()) << "openbox did not start: " << openbox->err();
        folder.use_sample_bitmaps();
        program.emplace(folder);
        ASSERT_TRUE(program->has_window()) << program->process().err();
        ASSERT_TRUE(eventually([&] { return (in = border_extents(program->window())).has_value(); }))
            << "the window manager gave no border";
    }

    std::optional<test_support::Xvfb> server;
    std::optional<Openbox> openbox;
    ProgramFolder folder;
    std::optional<RunningProgram> program;
    std::optional<Border> in;
};

TEST_F(UnderAWindowManager, TheWindowWithItsBorderIsCentredOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(start(test_support::Xvfb::kDpi));
    RunningProgram& p = *program;
    EXPECT_GT(in->top, 0) << "openbox's border has a title bar";

    // Centred as start-up's formula centres it, in twips: halves of a pixel
    // go to the even pixel.
    const auto centred = [&] {
        const auto g = p.geometry();
        const int outer_w = g.width + in->left + in->right;
        const int outer_h = g.height + in->top + in->bottom;
        return g.width == 386 && g.height == 342 &&
               g.x - in->left == std::nearbyint((test_support::Xvfb::kScreenWidth - outer_w) / 2.0) &&
               g.y - in->top == std::nearbyint((test_support::Xvfb::kScreenHeight - outer_h) / 2.0);
    };
    EXPECT_TRUE(eventually(centred)) << "client area at " << p.geometry().x << ", " << p.geometry().y << " in a border of "
                                     << in->left << "/" << in->top << "/" << in->right << "/" << in->bottom;
    // And it shows the world and the sprite there.
    const platform::Bitmap world = platform::read_bitmap_file(folder.folder().file("world.bmp"));
    const platform::Bitmap ship = platform::read_bitmap_file(folder.folder().file("ship01.bmp"));
    const platform::Bitmap want = expected_view(world, ship, 337, 294, 155, 70);
    EXPECT_TRUE(eventually([&] { return differences(crop(test_support::screenshot(), p.geometry(), kView), want) == 0; }));
}

// On a screen of twice the density the window manager's border, in the
// screen's pixels, is measured in the window's own: the window with its
// border is centred to within what rounding it to those, and placing the
// window in them, can take, one window pixel (two of the screen's) each way.
TEST_F(UnderAWindowManager, TheWindowWithItsBorderIsCentredOnAScreenOfTwiceTheDensity) {
    ASSERT_NO_FATAL_FAILURE(start(192));
    RunningProgram& p = *program;
    const auto centred = [&] {
        const auto g = p.geometry();
        const int outer_w = g.width + in->left + in->right;
        const int outer_h = g.height + in->top + in->bottom;
        return g.width == 2 * 386 && g.height == 2 * 342 &&
               std::abs(2 * (g.x - in->left) - (test_support::Xvfb::kScreenWidth - outer_w)) <= 2 * 2 &&
               std::abs(2 * (g.y - in->top) - (test_support::Xvfb::kScreenHeight - outer_h)) <= 2 * 2;
    };
    EXPECT_TRUE(eventually(centred)) << "client area at " << p.geometry().x << ", " << p.geometry().y << ", "
                                     << p.geometry().width << " x " << p.geometry().height << " in a border of "
                                     << in->left << "/" << in->top << "/" << in->right << "/" << in->bottom;
}

}  // namespace
