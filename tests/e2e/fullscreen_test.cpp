// The real program filling the screen, with F11, --fullscreen or at the
// window manager's request: the window's picture at the largest whole scale
// that fits, in the middle of the screen on the form's background colour,
// pressed where it shows; and back to the window with F11, Escape or the
// window manager.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/program_fixture.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::eventually;
using test_support::screenshot;

constexpr int kWidth = 386, kHeight = 342;  // the window's client area
constexpr int kScreenW = test_support::Xvfb::kScreenWidth, kScreenH = test_support::Xvfb::kScreenHeight;
// 1280 x 1024 takes the picture at 2 (3 would be 1026 high), in the middle.
constexpr int kScale = 2;
constexpr int kLeft = (kScreenW - kWidth * kScale) / 2, kTop = (kScreenH - kHeight * kScale) / 2;
constexpr platform::Rect kRightArrow{96, 252, 33, 33};

// Where the screen differs from `picture` shown filling it, or "".
std::string fullscreen_difference(const platform::Bitmap& shot, const platform::Bitmap& picture) {
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) {
            const int px = x - kLeft, py = y - kTop;
            const bool inside = px >= 0 && py >= 0 && px < kWidth * kScale && py < kHeight * kScale;
            const platform::Color want = inside ? picture.pixel(px / kScale, py / kScale) : platform::kButtonFace;
            if (shot.pixel(x, y) != want) {
                std::ostringstream s;
                s << "at (" << x << ", " << y << ") expected 0x" << std::hex << platform::value_of(want) << ", got 0x" << platform::value_of(shot.pixel(x, y));
                return s.str();
            }
        }
    return "";
}

// The right arrow as the screen shows it filled, in its own pixels.
platform::Bitmap right_arrow_filled(const platform::Bitmap& shot) {
    platform::Bitmap out(kRightArrow.w, kRightArrow.h);
    for (int y = 0; y < kRightArrow.h; ++y)
        for (int x = 0; x < kRightArrow.w; ++x)
            out.set_pixel(x, y, shot.pixel(kLeft + (kRightArrow.x + x) * kScale, kTop + (kRightArrow.y + y) * kScale));
    return out;
}

class Fullscreen : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) {
            openbox.emplace();
            ASSERT_TRUE(openbox->started()) << "openbox did not start: " << openbox->err();
        }
        folder.use_sample_bitmaps();
        world = platform::read_bitmap_file(folder.folder().file("world.bmp"));
        ship = platform::read_bitmap_file(folder.folder().file("ship01.bmp"));
    }

    // The window's client area once it shows the view as `view`, or an
    // empty bitmap.
    platform::Bitmap window_picture(const RunningProgram& p) {
        const auto g = p.geometry();
        const platform::Bitmap want = expected_view(world, ship, 337, 294, 155, 70);
        if (!eventually([&] { return differences(crop(screenshot(), p.geometry(), kView), want) == 0; })) return {};
        return crop(screenshot(), g, {0, 0, g.width, g.height});
    }

    // Whether the window has its own size again, at the place it had.
    // Openbox may give the window back with a resize handle below (a frame
    // 4 pixels taller), having seen its size free while it filled the
    // screen; the window keeps its frame centred, 2 pixels higher then.
    bool back_in_place(const RunningProgram& p, const test_support::WindowGeometry& windowed) const {
        const auto g = p.geometry();
        const int leeway = openbox ? 2 : 0;
        return g.x == windowed.x && std::abs(g.y - windowed.y) <= leeway && g.width == kWidth && g.height == kHeight;
    }

    // Waits until the screen shows `picture` filling it; "" or the last difference.
    static std::string shows_filled(const platform::Bitmap& picture) {
        std::string diff;
        eventually([&] { return (diff = fullscreen_difference(screenshot(), picture)).empty(); });
        return diff;
    }

    test_support::Xvfb server;
    std::optional<Openbox> openbox;
    ProgramFolder folder;
    platform::Bitmap world;
    platform::Bitmap ship;
};

TEST_P(Fullscreen, F11FillsTheScreenAndEscapeGivesTheWindowBack) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    const platform::Bitmap picture = window_picture(p);
    ASSERT_EQ(picture.width(), kWidth) << "the view never showed the start";
    const auto windowed = p.geometry();

    test_support::key_tap("F11");
    EXPECT_EQ(shows_filled(picture), "");

    // Pressed where it shows: the screen pixel left of the arrow's block is
    // the window's pixel left of the arrow, and presses nothing; the arrow's
    // first block presses it.
    const platform::Bitmap raised = right_arrow_filled(screenshot());
    const int y = kTop + (kRightArrow.y + 16) * kScale;
    test_support::mouse_move(kLeft + kRightArrow.x * kScale - 1, y);
    test_support::mouse_down(1);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(differences(right_arrow_filled(screenshot()), raised), 0) << "a press beside the arrow pressed it";
    test_support::mouse_up(1);
    test_support::mouse_move(kLeft + kRightArrow.x * kScale, y);
    test_support::mouse_down(1);
    EXPECT_TRUE(eventually([&] { return differences(right_arrow_filled(screenshot()), raised) > 0; }))
        << "a press on the arrow's first pixel did not press it";
    test_support::mouse_up(1);
    EXPECT_TRUE(eventually([&] { return differences(right_arrow_filled(screenshot()), raised) == 0; }));

    test_support::key_tap("Escape");
    EXPECT_TRUE(eventually([&] { return back_in_place(p, windowed); }))
        << "the window is not back at its place: " << p.geometry().x << ", " << p.geometry().y << ", "
        << p.geometry().width << " x " << p.geometry().height << " instead of " << windowed.x << ", " << windowed.y;
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(p.process().running()) << "the first Escape closed the window";

    test_support::key_tap("F11");
    EXPECT_TRUE(eventually([&] { return p.geometry().width == kScreenW; }));
    test_support::key_tap("F11");
    EXPECT_TRUE(eventually([&] { return p.geometry().width == kWidth && p.geometry().x == windowed.x; }))
        << "F11 again did not give the window back";

    test_support::key_tap("Escape");
    const test_support::ProgramResult r = p.process().wait(10s);
    EXPECT_FALSE(r.timed_out) << "Escape in the window did not end the program";
    EXPECT_EQ(r.exit_code, 0) << "signal " << r.signal << ": " << r.err;
}

TEST_P(Fullscreen, StartedFillingTheScreen) {
    RunningProgram p(folder, {"--fullscreen"});
    ASSERT_TRUE(p.has_window()) << p.process().err();
    // The view's pixels and the ground around the picture.
    const platform::Bitmap want = expected_view(world, ship, 337, 294, 155, 70);
    const auto view_filled = [&] {
        const platform::Bitmap shot = screenshot();
        if (shot.pixel(0, 0) != platform::kButtonFace || shot.pixel(kScreenW - 1, kScreenH - 1) != platform::kButtonFace)
            return false;
        for (int y = 0; y < kView.h; ++y)
            for (int x = 0; x < kView.w; ++x)
                if (shot.pixel(kLeft + (kView.x + x) * kScale + 1, kTop + (kView.y + y) * kScale + 1) != want.pixel(x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE(eventually(view_filled));
    test_support::key_tap("F11");
    EXPECT_TRUE(eventually([&] { return p.geometry().width == kWidth && p.geometry().height == kHeight; }));
}

// The window manager's own full screen, asked of it by another program.
class WindowManagersFullscreen : public Fullscreen {};

TEST_P(WindowManagersFullscreen, AndBack) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    const platform::Bitmap picture = window_picture(p);
    ASSERT_EQ(picture.width(), kWidth) << "the view never showed the start";
    const auto windowed = p.geometry();
    const std::string id = std::to_string(p.window());
    test_support::run_checked({"wmctrl", "-i", "-r", id, "-b", "add,fullscreen"});
    EXPECT_EQ(shows_filled(picture), "");
    test_support::run_checked({"wmctrl", "-i", "-r", id, "-b", "remove,fullscreen"});
    EXPECT_TRUE(eventually([&] { return back_in_place(p, windowed); })) << "the window is not back at its place: " << p.geometry().x << ", " << p.geometry().y << ", "
        << p.geometry().width << " x " << p.geometry().height << " instead of " << windowed.x << ", " << windowed.y;
    EXPECT_TRUE(eventually([&] { return differences(crop(screenshot(), p.geometry(), {0, 0, kWidth, kHeight}), picture) == 0; }))
        << "the window does not show its picture again";
}

const auto kManaged = [](const testing::TestParamInfo<bool>& info) { return info.param ? "Openbox" : "Bare"; };
INSTANTIATE_TEST_SUITE_P(Screens, Fullscreen, testing::Bool(), kManaged);
INSTANTIATE_TEST_SUITE_P(Screens, WindowManagersFullscreen, testing::Values(true), kManaged);

}  // namespace
