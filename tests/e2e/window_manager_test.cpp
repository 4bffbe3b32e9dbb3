// The real program under a real window manager (openbox) on an X server of
// the test's own: the frame the manager puts around the window is centred on
// the screen, as start-up centres the window by its outer size.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "tests/e2e/program_fixture.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::eventually;

// The frame the window manager says it put around a window
// (_NET_FRAME_EXTENTS: left, right, top, bottom), once it has.
struct Frame {
    int left = 0, right = 0, top = 0, bottom = 0;
};

std::optional<Frame> frame_extents(test_support::WindowId id) {
    const test_support::ProgramResult r = test_support::run_program({"xprop", "-id", std::to_string(id), "_NET_FRAME_EXTENTS"});
    Frame in;
    if (std::sscanf(r.out.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &in.left, &in.right, &in.top,
                    &in.bottom) != 4)
        return std::nullopt;
    return in;
}

bool window_manager_running() {
    const test_support::ProgramResult r = test_support::run_program({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
    return r.out.find("window id") != std::string::npos;
}

class UnderAWindowManager : public test_support::XvfbTest {};

TEST_F(UnderAWindowManager, TheOuterFrameIsCentredOnTheScreen) {
    std::optional<test_support::Xvfb> server(std::in_place);
    const test_support::TempFolder home;
    test_support::Program openbox({"openbox", "--sm-disable"}, {{"HOME", home.path()}, {"XDG_CONFIG_HOME", home.path()},
                                                                {"XDG_CACHE_HOME", home.path()}});
    ASSERT_TRUE(eventually(window_manager_running, 10s)) << "openbox did not start: " << openbox.err();

    ProgramFolder folder;
    folder.use_sample_bitmaps();
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    std::optional<Frame> in;
    ASSERT_TRUE(eventually([&] { return (in = frame_extents(p.window())).has_value(); }))
        << "the window manager gave no frame";
    EXPECT_GT(in->top, 0) << "openbox's frame has a title bar";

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
    EXPECT_TRUE(eventually(centred)) << "client area at " << p.geometry().x << ", " << p.geometry().y << " in a frame of "
                                     << in->left << "/" << in->top << "/" << in->right << "/" << in->bottom;
    // And it shows the world and the sprite there.
    const platform::Bitmap world = platform::read_bitmap_file(folder.folder().file("world.bmp"));
    const platform::Bitmap ship = platform::read_bitmap_file(folder.folder().file("ship01.bmp"));
    const platform::Bitmap want = expected_view(world, ship, 337, 294, 155, 70);
    EXPECT_TRUE(eventually([&] { return differences(crop(test_support::screenshot(), p.geometry(), kView), want) == 0; }));
}

}  // namespace
