// F12 in the real program: the window's picture, in its own pixels whatever
// the scale it is shown at, saved as a PNG file in the user's pictures
// folder, one line naming it; a failure says why and the program goes on.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "tests/e2e/program_fixture.h"
#include "tests/support/png_reader.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::eventually;
using test_support::screenshot;

constexpr int kScale = 2;  // on a screen of 192 dots per inch

class WindowPicture : public testing::Test {
protected:
    void SetUp() override {
        folder.use_sample_bitmaps();
        world = platform::read_bitmap_file(folder.folder().file("world.bmp"));
        ship = platform::read_bitmap_file(folder.folder().file("ship01.bmp"));
    }
    // A home whose desktop keeps pictures in `pictures`.
    void pictures_in(const std::string& pictures) {
        std::filesystem::create_directories(home.file(".config"));
        std::ofstream(home.file(".config/user-dirs.dirs")) << "XDG_PICTURES_DIR=\"" << pictures << "\"\n";
    }
    test_support::Environment home_env() const { return {{"HOME", home.path()}, {"XDG_CONFIG_HOME", std::nullopt}}; }

    // Waits until the view shows the start, each pixel a block.
    bool shows_start(const RunningProgram& p) const {
        const platform::Bitmap want = expected_view(world, ship, 337, 294, 155, 70);
        return eventually([&] {
            const platform::Bitmap shot = screenshot();
            const auto g = p.geometry();
            for (int y = 0; y < want.height(); ++y)
                for (int x = 0; x < want.width(); ++x)
                    if (shot.pixel(g.x + (kView.x + x) * kScale, g.y + (kView.y + y) * kScale) != want.pixel(x, y))
                        return false;
            return true;
        });
    }

    test_support::Xvfb server{192};
    test_support::TempFolder home;
    ProgramFolder folder;
    platform::Bitmap world;
    platform::Bitmap ship;
};

TEST_F(WindowPicture, F12SavesTheWindowsOwnPixelsAndNeverOverwrites) {
    std::filesystem::create_directories(home.file("Shots"));
    pictures_in("$HOME/Shots");
    RunningProgram p(folder, {}, home_env());
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(shows_start(p));
    const std::regex line("sprite-demo: saved the window's picture as (" + home.file("Shots") +
                          "/sprite-demo-\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d(-\\d+)?\\.png)\n");
    test_support::key_tap("F12");
    std::smatch first;
    std::string out;
    ASSERT_TRUE(eventually([&] { return !(out = p.process().out()).empty() && out.back() == '\n'; })) << "no line";
    ASSERT_TRUE(std::regex_match(out, first, line)) << out;
    const std::string first_file = first[1];

    // The window's 386 x 342 pixels, as the screen shows them in blocks.
    const platform::Bitmap saved = test_support::read_png_bitmap(first_file);
    ASSERT_EQ(saved.width(), 386);
    ASSERT_EQ(saved.height(), 342);
    const platform::Bitmap shot = screenshot();
    const auto g = p.geometry();
    ASSERT_EQ(g.width, 386 * kScale);
    ASSERT_EQ(g.height, 342 * kScale);
    int differing = 0;
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x)
            differing += shot.pixel(g.x + x * kScale + 1, g.y + y * kScale + 1) != saved.pixel(x, y);
    EXPECT_EQ(differing, 0) << "pixels of the picture that differ from the window's";

    // Another one, even within the same second: another file.
    test_support::key_tap("F12");
    ASSERT_TRUE(eventually([&] {
        out = p.process().out();
        return std::count(out.begin(), out.end(), '\n') == 2;
    }));
    const std::string second_line = out.substr(out.find('\n') + 1);
    std::smatch second;
    ASSERT_TRUE(std::regex_match(second_line, second, line)) << second_line;
    EXPECT_NE(std::string(second[1]), first_file);
    EXPECT_TRUE(std::filesystem::exists(first_file));
    EXPECT_EQ(p.process().err(), "");
}

TEST_F(WindowPicture, AFailureSaysWhyAndTheProgramGoesOn) {
    pictures_in("/proc");  // a folder no one can make a file in
    RunningProgram p(folder, {}, home_env());
    ASSERT_TRUE(p.has_window()) << p.process().err();
    ASSERT_TRUE(shows_start(p));
    test_support::key_tap("F12");
    std::string err;
    ASSERT_TRUE(eventually([&] { return !(err = p.process().err()).empty() && err.back() == '\n'; })) << "no line";
    EXPECT_TRUE(std::regex_match(err, std::regex("sprite-demo: cannot save the window's picture: Cannot write "
                                                 "/proc/sprite-demo-[-0-9]+\\.png: [^\n]+\n")))
        << err;
    EXPECT_EQ(p.process().out(), "");
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(p.process().running()) << "the failure ended the program";
    test_support::key_tap("Escape");
    const test_support::ProgramResult r = p.process().wait(10s);
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
