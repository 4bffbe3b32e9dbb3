// The learner's keys in the real window under a private X server, pressed
// with real key and mouse events and read back from screenshots and the
// window's title.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "app/frm_base.h"
#include "platform/display/headless_display.h"
#include "platform/forms/runtime.h"
#include "tests/e2e/program_fixture.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::eventually;
using test_support::screenshot;

class StudyTest : public SampleProgramTest {
protected:
    // Waits until the view shows the world from (ox, oy) with the box at
    // (bx, by), then makes sure it stays so for ten ticks' time: nothing
    // more moved than was asked for.
    bool view_settles_on(const RunningProgram& p, int ox, int oy, int bx, int by) const {
        if (!view_shows(p, ox, oy, bx, by)) return false;
        std::this_thread::sleep_for(360ms);
        return differences(view_now(p), expected_view(world, ship, ox, oy, bx, by)) == 0;
    }

    // The box's x, read from a view that shows the world from its start:
    // one of the places 4-pixel steps reach from 155.
    std::optional<int> box_x(const platform::Bitmap& view) const {
        for (int bx = 3; bx <= 307; bx += 4)
            if (differences(view, expected_view(world, ship, 337, 294, bx, 70)) == 0) return bx;
        return std::nullopt;
    }

    bool title_becomes(const RunningProgram& p, const std::string& title) const {
        return eventually([&] { return test_support::window_title(p.window()) == title; });
    }

    void click(const RunningProgram& p, platform::Rect r) const {
        const auto [x, y] = p.at(r.x + r.w / 2, r.y + r.h / 2);
        test_support::mouse_move(x, y);
        test_support::mouse_down(1);
        test_support::mouse_up(1);
    }

    static constexpr platform::Rect kDownArrow{56, 292, 33, 33};
};

// Space stops the tick; then each tap of an arrow key, each click on an
// arrow and each "." is exactly one tick, and a key held down is one press.
// Space again gives the plain title back and the arrows their usual hold.
TEST_F(StudyTest, PausedEachPressIsOneTick) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(view_settles_on(p, 337, 294, 155, 70));
    test_support::key_tap("space");
    ASSERT_TRUE(title_becomes(p, kTitle + " — paused")) << test_support::window_title(p.window());
    for (int i = 0; i < 3; ++i) test_support::key_tap("Right");
    EXPECT_TRUE(view_settles_on(p, 337, 294, 167, 70)) << "three taps, three ticks";
    test_support::key_tap("period");
    test_support::key_tap("period");
    EXPECT_TRUE(view_settles_on(p, 337, 294, 175, 70)) << "two more to the right";
    click(p, kDownArrow);
    EXPECT_TRUE(view_settles_on(p, 337, 294, 175, 74)) << "a click on ↓ is one tick down";
    test_support::key_down("Left");
    std::this_thread::sleep_for(400ms);  // held through its auto-repeat
    test_support::key_up("Left");
    EXPECT_TRUE(view_settles_on(p, 337, 294, 171, 74)) << "a held key is one press";
    test_support::key_tap("space");
    EXPECT_TRUE(title_becomes(p, kTitle));
    EXPECT_TRUE(view_settles_on(p, 337, 294, 171, 74)) << "resuming with nothing held moves nothing";
}

// Four taps of "-" make a tick 16 times longer, 576 ms: a hold of 1.4 s
// takes at most three ticks where it would take more than thirty. Four of
// "+" give the tick and the title back.
TEST_F(StudyTest, MinusSlowsTheTickAndPlusGivesItBack) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(view_settles_on(p, 337, 294, 155, 70));
    for (int i = 0; i < 4; ++i) test_support::key_tap("minus");
    ASSERT_TRUE(title_becomes(p, kTitle + " — ×16 slower")) << test_support::window_title(p.window());
    test_support::key_down("Right");
    std::this_thread::sleep_for(1400ms);
    test_support::key_up("Right");
    std::this_thread::sleep_for(600ms);
    const auto slow = box_x(view_now(p));
    ASSERT_TRUE(slow) << "the view shows neither the world nor the box where they should be";
    const int slow_ticks = (*slow - 155) / 4;
    EXPECT_GE(slow_ticks, 1);
    EXPECT_LE(slow_ticks, 3);

    for (int i = 0; i < 4; ++i) test_support::key_tap("KP_Add");
    ASSERT_TRUE(title_becomes(p, kTitle));
    test_support::key_down("Left");
    std::this_thread::sleep_for(400ms);
    test_support::key_up("Left");
    std::this_thread::sleep_for(100ms);
    const auto fast = box_x(view_now(p));
    ASSERT_TRUE(fast);
    EXPECT_LE(*fast, *slow - 4 * 6) << "at the plain speed 400 ms are about eleven ticks";
}

}  // namespace

namespace {

// The program on the in-memory display with the same bitmaps: what the real
// windows must show, pixel for pixel.
struct Reference {
    Reference(const platform::Bitmap& world, const platform::Bitmap& ship) {
        folder.write_bmp("world.bmp", world);
        folder.write_bmp("ship01.bmp", ship);
        form = std::make_unique<frmBase>(runtime);
        runtime.start(*form);
    }
    void pump() { runtime.process_pending(*form); }
    void key(int k) {
        display.key_down(k);
        pump();
        display.key_up(k);
        pump();
    }
    const platform::Bitmap& stages() const { return display.others().at(0)->screen(); }

    test_support::TempFolder folder;
    platform::HeadlessDisplay display;
    platform::Runtime runtime{display, folder.path()};
    std::unique_ptr<frmBase> form;
};

const std::string kStagesTitle = kTitle + " — stages";

// The stages window's client area, as the screen shows it now.
platform::Bitmap stages_now(test_support::WindowId id) {
    const auto g = test_support::window_geometry(id);
    return crop(screenshot(), g, {0, 0, g.width, g.height});
}

}  // namespace

// S shows the stages window, and it shows what the in-memory program's
// stages window shows, pixel for pixel: the panels, the captions, the line
// below; after a step and at another magnification too. S again hides it.
TEST_F(StudyTest, TheStagesWindowShowsTheHeadlessStages) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    test_support::mouse_move(0, 0);  // pointing at nothing
    ASSERT_TRUE(view_settles_on(p, 337, 294, 155, 70));
    Reference want(world, ship);
    test_support::key_tap("s");
    want.key(platform::kKeyS);
    const auto id = test_support::wait_for_window(kStagesTitle, 10s);
    ASSERT_TRUE(id) << "no stages window";
    const auto g = test_support::window_geometry(*id);
    ASSERT_EQ(g.width, want.stages().width());
    ASSERT_EQ(g.height, want.stages().height());
    EXPECT_TRUE(eventually([&] { return differences(stages_now(*id), want.stages()) == 0; }))
        << differences(stages_now(*id), want.stages()) << " pixels differ";

    test_support::key_tap("space");
    test_support::key_tap("Down");
    want.key(platform::kKeySpace);
    want.key(platform::kKeyDown);
    ASSERT_TRUE(view_settles_on(p, 337, 294, 155, 74));
    EXPECT_TRUE(eventually([&] { return differences(stages_now(*id), want.stages()) == 0; })) << "after a step";

    test_support::key_tap("2");
    want.key(platform::kKeyDigit1 + 1);
    EXPECT_TRUE(eventually([&] {
        const auto g2 = test_support::window_geometry(*id);
        return g2.width == want.stages().width() && differences(stages_now(*id), want.stages()) == 0;
    })) << "magnified twice";

    test_support::key_tap("s");
    EXPECT_TRUE(eventually([&] { return !test_support::window_is_mapped(*id); })) << "S again hides it";
    EXPECT_TRUE(view_settles_on(p, 337, 294, 155, 74)) << "the main window is as it was";
}

// X composes the box by the XOR method: the real stages window shows the
// in-memory program's XOR stages, the title says so, and the view shows
// exactly what it showed.
TEST_F(StudyTest, XShowsTheXorStagesAndTheViewStaysTheSame) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    test_support::mouse_move(0, 0);  // pointing at nothing
    ASSERT_TRUE(view_settles_on(p, 337, 294, 155, 70));
    Reference want(world, ship);
    for (const char* k : {"s", "x"}) test_support::key_tap(k);
    for (int k : {platform::kKeyS, platform::kKeyX}) want.key(k);
    const auto id = test_support::wait_for_window(kStagesTitle, 10s);
    ASSERT_TRUE(id) << "no stages window";
    EXPECT_TRUE(title_becomes(p, kTitle + " — XOR method")) << test_support::window_title(p.window());
    EXPECT_TRUE(eventually([&] {
        const auto g = test_support::window_geometry(*id);
        return g.height == want.stages().height() && differences(stages_now(*id), want.stages()) == 0;
    })) << "the XOR stages";
    EXPECT_TRUE(view_settles_on(p, 337, 294, 155, 70));
    test_support::key_tap("x");
    EXPECT_TRUE(title_becomes(p, kTitle));
}

// F1 lists the keys over the view until the next key, which then does what
// it does; afterwards the view is the plain program's, pixel for pixel.
TEST_F(StudyTest, F1ListsTheKeysUntilTheNextKey) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(view_settles_on(p, 337, 294, 155, 70));
    test_support::key_tap("F1");
    const platform::Color ground = platform::RGB(24, 28, 40);
    EXPECT_TRUE(eventually([&] {
        const platform::Bitmap v = view_now(p);
        return v.pixel(1, 1) == ground && v.pixel(349, 179) == ground;
    })) << "the list never covered the view";
    test_support::key_tap("space");
    EXPECT_TRUE(title_becomes(p, kTitle + " — paused")) << "the key that ends the list does what it does";
    EXPECT_TRUE(view_settles_on(p, 337, 294, 155, 70));
    test_support::key_tap("space");
    EXPECT_TRUE(title_becomes(p, kTitle));
}

// Which of the libraries that draw text the process `pid` has loaded now.
std::string text_libraries_of(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line, found;
    while (std::getline(maps, line))
        for (const char* name : {"libSDL2_ttf", "libharfbuzz", "libfreetype", "libfontconfig"})
            if (line.find(name) != std::string::npos && found.find(name) == std::string::npos) found += std::string(name) + " ";
    return found;
}

// The captions are drawn at start-up and the libraries that drew them given
// back; the key list, a text not drawn before, loads them again and is
// drawn: light ink on the list's ground.
TEST_F(StudyTest, StartedItHoldsNoTextLibraryUntilANewTextIsDrawn) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(view_settles_on(p, 337, 294, 155, 70));
    EXPECT_EQ(text_libraries_of(p.process().pid()), "");
    test_support::key_tap("F1");
    const platform::Color ground = platform::RGB(24, 28, 40);
    ASSERT_TRUE(eventually([&] { return view_now(p).pixel(1, 1) == ground; })) << "the list never covered the view";
    EXPECT_TRUE(eventually([&] {
        const platform::Bitmap v = view_now(p);
        int ink = 0;
        for (int y = 0; y < v.height(); ++y)
            for (int x = 0; x < v.width(); ++x) ink += platform::red_of(v.pixel(x, y)) > 128;
        return ink > 200;
    })) << "the list has no text";
    EXPECT_NE(text_libraries_of(p.process().pid()).find("libSDL2_ttf"), std::string::npos);
}

// What the first start rendered of its captions is kept in the program's
// cache folder (the fixture's, XDG_CACHE_HOME): the next start draws the
// same window from it and loads no text library at all (LD_DEBUG=files
// names every library a start loads).
TEST_F(StudyTest, StartedAgainItDrawsTheSameWindowFromTheTextsItKeptWithoutATextLibrary) {
    const std::string kept = folder.folder().file("cache/sprite-demo/rendered-texts");
    const test_support::Environment traced{{"LD_DEBUG", "files"}};
    platform::Bitmap first;
    {
        RunningProgram p(folder, {}, traced);
        ASSERT_TRUE(p.has_window()) << p.process().err();
        ASSERT_TRUE(view_settles_on(p, 337, 294, 155, 70));
        const auto g = p.geometry();
        first = crop(test_support::screenshot(), g, {0, 0, g.width, g.height});
        EXPECT_NE(p.process().err().find("libSDL2_ttf"), std::string::npos) << "the first start rendered nothing";
    }
    ASSERT_TRUE(std::filesystem::exists(kept)) << "the first start kept nothing";

    RunningProgram p(folder, {}, traced);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(view_settles_on(p, 337, 294, 155, 70));
    const auto g = p.geometry();
    EXPECT_EQ(differences(crop(test_support::screenshot(), g, {0, 0, g.width, g.height}), first), 0);
    const std::string err = p.process().err();
    for (const char* library : {"libSDL2_ttf", "libfontconfig", "libfreetype", "libharfbuzz"})
        EXPECT_EQ(err.find(library), std::string::npos) << library << " was loaded";
}

// O outlines the pieces of the view: started on a world 360 pixels wide,
// a hold of the right arrow scrolls the view across the world's right seam,
// where the main piece (red) ends and the right piece (yellow) begins. O
// again gives the plain view back.
TEST_F(StudyTest, OOutlinesThePiecesAtASeam) {
    test_support::TempFolder mine;
    const std::string narrow = mine.write_bmp("narrow.bmp", test_support::coordinate_world(360, 200));
    RunningProgram p(folder, {"--world", narrow});
    ASSERT_TRUE(p.has_window()) << p.process().err();
    test_support::key_tap("o");
    const platform::Color red = platform::RGB(255, 64, 64), yellow = platform::RGB(255, 255, 64);
    ASSERT_TRUE(eventually([&] { return view_now(p).pixel(0, 150) == red; })) << "no outline";
    test_support::key_down("Right");
    std::this_thread::sleep_for(2500ms);  // 38 steps to the edge, then scrolls
    test_support::key_up("Right");
    std::this_thread::sleep_for(300ms);
    const platform::Bitmap v = view_now(p);
    const int ox = test_support::world_pixel_of(v.pixel(2, 150)).x - 2;
    const int seam = 360 - ox;
    ASSERT_GT(seam, 2) << "offset " << ox;
    ASSERT_LT(seam, 350) << "the view never crossed the seam; offset " << ox;
    EXPECT_EQ(v.pixel(seam - 1, 150), red) << "the main piece ends at the seam, view column " << seam;
    EXPECT_EQ(v.pixel(seam, 150), yellow) << "the right piece begins there";
    EXPECT_EQ(v.pixel(349, 150), yellow);
    test_support::key_tap("o");
    EXPECT_TRUE(eventually([&] {
        const platform::Bitmap now = view_now(p);
        return now.pixel(0, 150) != red && now.pixel(seam, 150) != yellow &&
               test_support::world_pixel_of(now.pixel(seam, 150)).x == 0;
    })) << "the world shows again where the outlines were";
}

// Pointing with the real mouse at a panel of the stages window tells the
// pixel's story there, as the in-memory program tells it for the same
// point: the windows agree pixel for pixel.
TEST_F(StudyTest, PointingAtAStagePanelTellsThePixelsStory) {
    RunningProgram p(folder);
    ASSERT_TRUE(p.has_window()) << p.process().err();
    test_support::mouse_move(0, 0);
    Reference want(world, ship);
    test_support::key_tap("s");
    want.key(platform::kKeyS);
    const auto id = test_support::wait_for_window(kStagesTitle, 10s);
    ASSERT_TRUE(id) << "no stages window";
    const frmStages& stages = *want.form->study().stages();
    for (const auto& [panel, x, y] : {std::tuple{0, 10, 10}, std::tuple{2, 40, 60}, std::tuple{5, 70, 90}}) {
        SCOPED_TRACE(panel);
        const platform::Rect r = stages.picStage[panel].client_rect();
        const auto g = test_support::window_geometry(*id);
        test_support::mouse_move(g.x + r.x + x, g.y + r.y + y);
        want.display.others().at(0)->move_pointer(r.x + x, r.y + y);
        want.pump();
        ASSERT_FALSE(stages.lblPixel.Caption().empty());
        EXPECT_TRUE(eventually([&] { return differences(stages_now(*id), want.stages()) == 0; }))
            << "the story of " << stages.lblPixel.Caption();
    }
}
