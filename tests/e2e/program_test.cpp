// The real program in a real window under a private X server, driven with
// real mouse and key events and read back from screenshots.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "tests/e2e/program_fixture.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::eventually;
using test_support::screenshot;

class ProgramTest : public SampleProgramTest {
protected:
    // The box's x and the scroll offset, read from the view: the offset is
    // the one reached by 4-pixel steps from the start whose world matches the
    // view's top row (the box never reaches it), and the box's x the one
    // whose whole view then matches exactly.
    std::optional<std::pair<int, int>> find_box_and_offset(const platform::Bitmap& view) const {
        return e2e::find_box_and_offset(view, world, ship);
    }

    // Whether the right arrow looks as it does now, raised. A press shows at
    // once as its pressed look, and a release as the raised look again,
    // drawn by the handlers that start and stop the timer: so the screen
    // tells when the program has taken each of them.
    std::function<bool()> right_arrow_raised(const RunningProgram& p) const {
        const platform::Bitmap raised = crop(screenshot(), p.geometry(), kRightArrow);
        return [&p, raised] { return differences(crop(screenshot(), p.geometry(), kRightArrow), raised) == 0; };
    }

    static constexpr platform::Rect kRightArrow{96, 252, 33, 33};
};

TEST_F(ProgramTest, OpensAFixedCentredWindowOnTheMiddleOfTheWorld) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    EXPECT_EQ(test_support::window_title(p.window()), kTitle);
    const auto g = p.geometry();
    EXPECT_EQ(g.width, 386);
    EXPECT_EQ(g.height, 342);
    EXPECT_EQ(g.x, (test_support::Xvfb::kScreenWidth - g.width) / 2);
    EXPECT_EQ(g.y, (test_support::Xvfb::kScreenHeight - g.height) / 2);
    const auto hints = test_support::window_size_hints(p.window());
    ASSERT_TRUE(hints.min_size && hints.max_size) << "the window must state its size limits";
    EXPECT_EQ(*hints.min_size, *hints.max_size) << "the window must not be resizable";
    EXPECT_EQ(hints.min_size->first, 386);
    // The world from its middle, (1024 - 350) / 2 and (768 - 180) / 2, with
    // the sprite in the middle of the view.
    EXPECT_TRUE(view_shows(p, 337, 294, 155, 70));
}

TEST_F(ProgramTest, ShowsEveryStageOfThePreparedSprite) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(view_shows(p, 337, 294, 155, 70));
    const platform::Bitmap shot = screenshot();
    const auto g = p.geometry();
    const int top = 252;
    const int lefts[4] = {205, 253, 301, 349};  // 145 + 44 + 16, then 32 + 16 apart
    for (int i = 0; i < 4; ++i) {
        const platform::Bitmap shown = crop(shot, g, {lefts[i], top, 32, 32});
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool key = ship.pixel(x, y) == platform::Color{0x00FF0000};
                const platform::Color want[4] = {ship.pixel(x, y), key ? platform::kWhite : platform::kBlack,
                                                 key ? platform::kWhite : ship.pixel(x, y),
                                                 key ? platform::kBlack : ship.pixel(x, y)};
                ASSERT_EQ(shown.pixel(x, y), want[i]) << "image " << i << " at " << x << ", " << y;
            }
    }
    // The work buffer shows the last composed box: the view's box.
    const platform::Bitmap buffer = crop(shot, g, {kBufferLeft, kBufferTop, kBoxSize, kBoxSize});
    const platform::Bitmap box = crop(shot, g, {kView.x + 155, kView.y + 70, kBoxSize, kBoxSize});
    EXPECT_EQ(differences(buffer, box), 0);
}

TEST_F(ProgramTest, HoldingAnArrowMovesTheSpriteThenScrollsAndReleasingStops) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(view_shows(p, 337, 294, 155, 70));
    const auto arrow_is_raised = right_arrow_raised(p);
    const auto [rx, ry] = p.at(kRightArrow.x + 16, kRightArrow.y + 16);
    test_support::mouse_move(rx, ry);
    test_support::mouse_down(1);
    ASSERT_TRUE(eventually([&] { return !arrow_is_raised(); })) << "the arrow never looked pressed";
    std::this_thread::sleep_for(300ms);
    test_support::mouse_up(1);
    ASSERT_TRUE(eventually(arrow_is_raised)) << "the arrow never looked raised again";
    const auto moved = find_box_and_offset(view_now(p));
    ASSERT_TRUE(moved) << "the view shows neither the world nor the sprite where they should be";
    EXPECT_GT(moved->first, 155) << "the sprite moved right";
    EXPECT_EQ(moved->second, 337) << "a short hold does not scroll";

    // Held longer than the 38 steps to the edge (1.4 s at 36 ms a step, with
    // room for a loaded machine), the world scrolls.
    test_support::mouse_down(1);
    ASSERT_TRUE(eventually([&] { return !arrow_is_raised(); })) << "the arrow never looked pressed";
    std::this_thread::sleep_for(4000ms);
    test_support::mouse_up(1);
    ASSERT_TRUE(eventually(arrow_is_raised)) << "the arrow never looked raised again";
    const platform::Bitmap after_release = view_now(p);
    const auto scrolled = find_box_and_offset(after_release);
    ASSERT_TRUE(scrolled);
    EXPECT_EQ(scrolled->first, 307) << "the box stops at the last place that fits";
    EXPECT_GT(scrolled->second, 337) << "the world scrolled";

    // Released, nothing moves any more: the view stays as it was for ten
    // ticks' time.
    std::this_thread::sleep_for(360ms);
    EXPECT_EQ(differences(view_now(p), after_release), 0);
}

TEST_F(ProgramTest, UncoveringTheWindowRepaintsTheWorldWithTheSprite) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(view_shows(p, 337, 294, 155, 70));
    const auto [vx, vy] = p.at(kView.x, kView.y);
    {
        // Another window over the view, then gone again.
        test_support::Program cover(
            {"xlogo", "-geometry", "300x150+" + std::to_string(vx + 20) + "+" + std::to_string(vy + 10)});
        ASSERT_TRUE(eventually([&] { return differences(view_now(p), expected_view(world, ship, 337, 294, 155, 70)) > 1000; }))
            << "the covering window never appeared";
    }
    EXPECT_TRUE(view_shows(p, 337, 294, 155, 70));
}

// An arrow key holds the arrow button down as the left mouse button does:
// the button looks pressed and the sprite moves until the key comes up.
// Escape closes the window and ends the program.
TEST_F(ProgramTest, HoldingAnArrowKeyMovesTheSpriteAndEscapeCloses) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(view_shows(p, 337, 294, 155, 70));
    const auto arrow_is_raised = right_arrow_raised(p);
    test_support::key_down("Right");
    ASSERT_TRUE(eventually([&] { return !arrow_is_raised(); })) << "the arrow never looked pressed";
    std::this_thread::sleep_for(300ms);  // held, through the key's auto-repeat too
    test_support::key_up("Right");
    ASSERT_TRUE(eventually(arrow_is_raised)) << "the arrow never looked raised again";
    const platform::Bitmap after_release = view_now(p);
    const auto moved = find_box_and_offset(after_release);
    ASSERT_TRUE(moved) << "the view shows neither the world nor the sprite where they should be";
    EXPECT_GT(moved->first, 155) << "the sprite moved right";
    EXPECT_EQ(moved->second, 337) << "a short hold does not scroll";
    std::this_thread::sleep_for(360ms);
    EXPECT_EQ(differences(view_now(p), after_release), 0) << "released, nothing moves";

    test_support::key_tap("Escape");
    const test_support::ProgramResult r = p.process().wait(10s);
    EXPECT_FALSE(r.timed_out) << "Escape did not end the program";
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(test_support::window_is_mapped(p.window())) << "the window is still there";
}

// The key and the left button on the same arrow hold it once: letting go of
// the mouse while the key is down leaves the arrow pressed and the sprite
// moving, and the key's release ends it.
TEST_F(ProgramTest, AKeyAndTheMouseOnOneArrowHoldItTogether) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(view_shows(p, 337, 294, 155, 70));
    const auto arrow_is_raised = right_arrow_raised(p);
    test_support::key_down("Right");
    ASSERT_TRUE(eventually([&] { return !arrow_is_raised(); }));
    const auto [rx, ry] = p.at(kRightArrow.x + 16, kRightArrow.y + 16);
    test_support::mouse_move(rx, ry);
    test_support::mouse_down(1);
    test_support::mouse_up(1);
    std::this_thread::sleep_for(300ms);  // a pause with the key still down
    EXPECT_FALSE(arrow_is_raised()) << "the mouse's release let the arrow up while the key held it";
    const platform::Bitmap before = view_now(p);
    EXPECT_TRUE(eventually([&] { return differences(view_now(p), before) > 0; })) << "the sprite stopped";
    test_support::key_up("Right");
    EXPECT_TRUE(eventually(arrow_is_raised)) << "the arrow never looked raised again";
}

// The window gives the desktop the ship as its icon: 48 x 48, each third
// pixel one of the ship's, its key colour transparent.
TEST_F(ProgramTest, TheWindowsIconIsTheShip) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    const auto icon = test_support::window_icon(p.window());
    ASSERT_TRUE(icon) << "the window has no icon";
    ASSERT_EQ(icon->width, 48);
    ASSERT_EQ(icon->height, 48);
    for (int y = 0; y < 48; y += 3)
        for (int x = 0; x < 48; x += 3) {
            const std::uint32_t c = platform::value_of(ship.pixel(x * 2 / 3, y * 2 / 3));  // 0x00BBGGRR
            const std::uint32_t want = c == 0x00FF0000 ? 0u
                                                       : 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
            ASSERT_EQ(icon->argb[static_cast<std::size_t>(y * 48 + x)], want) << "at " << x << ", " << y;
        }
}

}  // namespace
