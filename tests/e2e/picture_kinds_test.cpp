// The real program given pictures of other kinds than bitmap files, as
// people keep them: the sample world and ship written as PNG, QOI, WebP,
// ICO and GIF files, the ship's key colour made transparent too. The view
// shows exactly what the bitmaps show; a broken picture ends the program
// with its one line and no window.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/e2e/program_fixture.h"
#include "tests/support/picture_builder.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
using test_support::Bytes;
using test_support::eventually;
using test_support::RgbaImage;
using test_support::rgba_image_of;
using test_support::screenshot;

struct Kinds {
    const char* name;
    const char* world_file;
    std::function<Bytes(const RgbaImage&)> world;
    const char* ship_file;
    std::function<Bytes(const RgbaImage&)> ship;
};

void PrintTo(const Kinds& k, std::ostream* out) { *out << k.name; }

class PictureKinds : public test_support::XvfbTest, public testing::WithParamInterface<Kinds> {};

TEST_P(PictureKinds, ShowTheSameViewAsTheBitmaps) {
    const Kinds& k = GetParam();
    ProgramFolder folder;
    folder.use_sample_bitmaps();
    const platform::Bitmap world = platform::read_bitmap_file(folder.folder().file("world.bmp"));
    const platform::Bitmap ship = platform::read_bitmap_file(folder.folder().file("ship01.bmp"));
    const std::string world_file = folder.folder().write(k.world_file, k.world(rgba_image_of(world, false)));
    const std::string ship_file = folder.folder().write(k.ship_file, k.ship(rgba_image_of(ship, true)));

    RunningProgram p(folder, {"--scale", "1", "--world", world_file, "--sprite", ship_file});
    ASSERT_TRUE(p.has_window()) << p.process().err();
    const auto g = p.geometry();
    const platform::Bitmap view = expected_view(world, ship, 337, 294, 155, 70);
    int last = -1;
    EXPECT_TRUE(eventually([&] { return (last = differences(crop(screenshot(), g, kView), view)) == 0; }))
        << last << " pixels of the view differ";
    EXPECT_EQ(p.process().err(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureKinds,
    testing::Values(Kinds{"Png", "world.png", test_support::png_file, "ship.png", test_support::png_file},
                    Kinds{"QoiAndIco", "world.qoi", test_support::qoi_file, "ship.ico", test_support::ico_file},
                    Kinds{"WebpAndGif", "world.webp", test_support::webp_file, "ship.gif", test_support::gif_file}),
    [](const auto& info) { return std::string(info.param.name); });

// libpng's own complaints never reach standard error: the program's one
// line is all there is.
TEST_F(PictureKinds, ABrokenPngEndsItWithOneLineAndNoWindow) {
    ProgramFolder folder;
    folder.use_sample_bitmaps();
    Bytes broken = test_support::png_file(rgba_image_of(platform::read_bitmap_file(folder.folder().file("ship01.bmp")), true));
    for (std::size_t i = 40; i < broken.size(); ++i) broken[i] ^= 0x5A;
    const std::string file = folder.folder().write("broken.png", broken);
    const test_support::ProgramResult r =
        test_support::run_program({folder.program(), "--world", file}, {{"LC_ALL", "C.UTF-8"}}, 10s);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.err.starts_with("sprite-demo: error 481: Cannot load picture \"" + file +
                                  "\": its PNG data is cut short or broken"))
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(test_support::wait_for_window(kTitle, 500ms)) << "a window was shown";
}

}  // namespace
