// The real program on screens too small for the scale it would take: the
// scale is lowered to the largest whole one at which the window, with the
// window manager's border, fits the screen, and the window stays on it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/program_fixture.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::eventually;

constexpr int kWidth = 386, kHeight = 342;  // the window's client area, unscaled

struct ScreenCase {
    const char* name;
    int width, height, dpi;
    bool openbox;
    const char* resources;  // the desktop's X resources, or null
    std::vector<std::string> args;
    int scale;         // the scale the window is shown at
    bool says_lowered;  // one line on standard error says the scale was lowered
};

std::ostream& operator<<(std::ostream& os, const ScreenCase& c) { return os << c.name; }

const ScreenCase kScreenCases[] = {
    {"Scale3On1280x800", 1280, 800, 96, true, nullptr, {"--scale", "3"}, 2, true},
    {"Xft288On1280x800", 1280, 800, 96, true, "Xft.dpi: 288\n", {}, 2, false},
    {"Scale2On1280x800", 1280, 800, 96, true, nullptr, {"--scale", "2"}, 2, false},
    {"Scale2On800x600", 800, 600, 96, true, nullptr, {"--scale", "2"}, 1, true},
    {"Dpi192On800x600", 800, 600, 192, true, nullptr, {}, 1, false},
    {"Scale2On800x600Bare", 800, 600, 96, false, nullptr, {"--scale", "2"}, 1, true},
    // 684 pixels high fit 700, but not with openbox's title bar.
    {"Scale2On1280x700", 1280, 700, 96, true, nullptr, {"--scale", "2"}, 1, true},
    {"Scale2On1280x700Bare", 1280, 700, 96, false, nullptr, {"--scale", "2"}, 2, false},
};

class ScreenSize : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenSize, TheWindowFitsTheScreenAtTheLargestScaleThatFits) {
    const ScreenCase& c = GetParam();
    test_support::Xvfb server(c.dpi, c.width, c.height);
    std::optional<Openbox> openbox;
    if (c.openbox) {
        openbox.emplace();
        ASSERT_TRUE(openbox->started()) << "openbox did not start: " << openbox->err();
    }
    if (c.resources) test_support::set_x_resources(c.resources);
    ProgramFolder folder;
    folder.use_sample_bitmaps();
    RunningProgram p(folder, c.args);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    Border in;
    if (c.openbox) {
        std::optional<Border> b;
        ASSERT_TRUE(eventually([&] { return (b = border_extents(p.window())).has_value(); }));
        in = *b;
        EXPECT_GT(in.top, 0) << "openbox's border has a title bar";
    }
    const int s = c.scale;
    // Inside the screen, border and all, once the window manager has had its say.
    const auto on_screen = [&] {
        const auto g = p.geometry();
        return g.width == kWidth * s && g.height == kHeight * s && g.x - in.left >= 0 && g.y - in.top >= 0 &&
               g.x + g.width + in.right <= c.width && g.y + g.height + in.bottom <= c.height;
    };
    EXPECT_TRUE(eventually(on_screen)) << "client area at " << p.geometry().x << ", " << p.geometry().y << ", "
                                       << p.geometry().width << " x " << p.geometry().height;

    // The view shows the world and the sprite, each pixel a block of s x s.
    const platform::Bitmap world = platform::read_bitmap_file(folder.folder().file("world.bmp"));
    const platform::Bitmap ship = platform::read_bitmap_file(folder.folder().file("ship01.bmp"));
    const platform::Bitmap want = expected_view(world, ship, 337, 294, 155, 70);
    const auto view_shown = [&] {
        const platform::Bitmap shot = test_support::screenshot();
        const auto g = p.geometry();
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                for (const int k : {0, s - 1})
                    if (shot.pixel(g.x + (kView.x + x) * s + k, g.y + (kView.y + y) * s + k) != want.pixel(x, y))
                        return false;
        return true;
    };
    EXPECT_TRUE(eventually(view_shown));

    // Said once, as the window was made.
    const std::string line = "sprite-demo: --scale " + (c.args.empty() ? std::string() : c.args[1]) +
                             " does not fit the screen; the scale is " + std::to_string(s) + "\n";
    EXPECT_EQ(p.process().err(), c.says_lowered ? line : "");
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenSize, testing::ValuesIn(kScreenCases),
                         [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
