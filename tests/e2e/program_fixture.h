#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture/picture_file.h"
#include "platform/raster/bitmap.h"
#include "tests/support/desktop.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"

namespace e2e {

inline const std::string kTitle = "遊戲貼圖範例";
inline const std::string kBuildDir = SPRITE_DEMO_BUILD_DIR;

// Where the window's parts are in its client area, for the sample sprite.
inline constexpr platform::Rect kView{18, 18, 350, 180};
inline constexpr int kBoxSize = 40;
inline constexpr int kBufferLeft = 147, kBufferTop = 254;

// The expected view: the world from (ox, oy), wrapping, with the sprite box at
// (bx, by) composed by the colour-key rule.
inline platform::Bitmap expected_view(const platform::Bitmap& world, const platform::Bitmap& ship, int ox, int oy,
                                      int bx, int by) {
    platform::Bitmap v(kView.w, kView.h);
    for (int y = 0; y < kView.h; ++y)
        for (int x = 0; x < kView.w; ++x) {
            platform::Color c = world.pixel((ox + x) % world.width(), (oy + y) % world.height());
            const int sx = x - bx - 4, sy = y - by - 4;
            if (sx >= 0 && sy >= 0 && sx < ship.width() && sy < ship.height() &&
                ship.pixel(sx, sy) != platform::Color{0x00FF0000})
                c = ship.pixel(sx, sy);
            v.set_pixel(x, y, c);
        }
    return v;
}

// The part `r` of the window's client area in a screenshot.
inline platform::Bitmap crop(const platform::Bitmap& shot, const test_support::WindowGeometry& g, platform::Rect r) {
    platform::Bitmap out(r.w, r.h);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) out.set_pixel(x, y, shot.pixel(g.x + r.x + x, g.y + r.y + y));
    return out;
}

// How many pixels differ.
inline int differences(const platform::Bitmap& a, const platform::Bitmap& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// The box's x and the scroll offset, read from the view of the sample
// world and ship after the right arrow was held: the offset is
// the one reached by 4-pixel steps from the start whose world matches the
// view's top row (the box never reaches it), and the box's x the one
// whose whole view then matches exactly.
inline std::optional<std::pair<int, int>> find_box_and_offset(const platform::Bitmap& view,
                                                              const platform::Bitmap& world,
                                                              const platform::Bitmap& ship) {
    for (int step = 0; step < 300; ++step) {
        const int ox = (337 + 4 * step) % world.width();
        bool top_row_matches = true;
        for (int x = 0; x < view.width() && top_row_matches; ++x)
            top_row_matches = view.pixel(x, 0) == world.pixel((ox + x) % world.width(), 294);
        if (!top_row_matches) continue;
        for (int bx = 155; bx <= 307; bx += 4)
            if (differences(view, expected_view(world, ship, ox, 294, bx, 70)) == 0) return std::make_pair(bx, ox);
    }
    return std::nullopt;
}

// The border the window manager says it put around a window
// (_NET_FRAME_EXTENTS: left, right, top, bottom), once it has.
struct Border {
    int left = 0, right = 0, top = 0, bottom = 0;
};

inline std::optional<Border> border_extents(test_support::WindowId id) {
    const test_support::ProgramResult r =
        test_support::run_program({"xprop", "-id", std::to_string(id), "_NET_FRAME_EXTENTS"});
    Border in;
    if (std::sscanf(r.out.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &in.left, &in.right, &in.top,
                    &in.bottom) != 4)
        return std::nullopt;
    return in;
}

inline bool window_manager_running() {
    const test_support::ProgramResult r = test_support::run_program({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
    return r.out.find("window id") != std::string::npos;
}

// Openbox on the X server DISPLAY names, with a home of its own, running
// once started() says so; stopped with the object.
class Openbox {
public:
    Openbox()
        : program_({"openbox", "--sm-disable"}, test_support::Environment{{"HOME", home_.path()},
                                                                         {"XDG_CONFIG_HOME", home_.path()},
                                                                         {"XDG_CACHE_HOME", home_.path()}}) {}
    bool started() { return test_support::eventually(window_manager_running, std::chrono::seconds(10)); }
    std::string err() const { return program_.err(); }

private:
    const test_support::TempFolder home_;
    test_support::Program program_;
};

// A copy of the program in a folder of its own, with the bitmaps it reads
// there: the program looks for them beside itself.
class ProgramFolder {
public:
    ProgramFolder() {
        std::filesystem::copy_file(kBuildDir + "/sprite-demo", folder_.file("sprite-demo"));
        std::filesystem::permissions(folder_.file("sprite-demo"), std::filesystem::perms::owner_all);
    }
    void use_sample_bitmaps() {
        std::filesystem::copy_file(kBuildDir + "/world.bmp", folder_.file("world.bmp"));
        std::filesystem::copy_file(kBuildDir + "/ship01.bmp", folder_.file("ship01.bmp"));
    }
    const test_support::TempFolder& folder() const { return folder_; }
    std::string program() const { return folder_.file("sprite-demo"); }

private:
    test_support::TempFolder folder_;
};

// A running program whose window has appeared, started with `args`.
class RunningProgram {
public:
    explicit RunningProgram(const ProgramFolder& f, const std::vector<std::string>& args = {},
                            test_support::Environment changes = {})
        : program_(command(f, args), environment(f, std::move(changes))) {
        window_ = test_support::wait_for_window(kTitle, std::chrono::seconds(10));
    }
    bool has_window() const { return window_.has_value(); }
    test_support::WindowId window() const { return *window_; }
    test_support::WindowGeometry geometry() const { return test_support::window_geometry(*window_); }
    test_support::Program& process() { return program_; }

    // The screen point of a client point.
    std::pair<int, int> at(int x, int y) const {
        const auto g = geometry();
        return {g.x + x, g.y + y};
    }

private:
    // The C.UTF-8 locale, and a cache folder in the program's own, so that
    // what one test's program keeps there no other test's finds (a test's
    // own XDG_CACHE_HOME comes after it, and counts).
    static test_support::Environment environment(const ProgramFolder& f, test_support::Environment changes) {
        changes.emplace(changes.begin(), "XDG_CACHE_HOME", f.folder().file("cache"));
        changes.emplace_back("LC_ALL", "C.UTF-8");
        return changes;
    }
    static std::vector<std::string> command(const ProgramFolder& f, const std::vector<std::string>& args) {
        std::vector<std::string> argv{f.program()};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    test_support::Program program_;
    std::optional<test_support::WindowId> window_;
};

// A fixture for tests of the program with the sample bitmaps, which it
// reads back to know what the window should show.
class SampleProgramTest : public test_support::XvfbTest {
protected:
    void SetUp() override {
        folder.use_sample_bitmaps();
        world = platform::read_bitmap_file(folder.folder().file("world.bmp"));
        ship = platform::read_bitmap_file(folder.folder().file("ship01.bmp"));
    }

    // The view as the screen shows it now.
    platform::Bitmap view_now(const RunningProgram& p) const {
        return crop(test_support::screenshot(), p.geometry(), kView);
    }

    // Waits until the view shows the world from (ox, oy) with the box at (bx, by).
    bool view_shows(const RunningProgram& p, int ox, int oy, int bx, int by) const {
        const platform::Bitmap want = expected_view(world, ship, ox, oy, bx, by);
        return test_support::eventually([&] { return differences(view_now(p), want) == 0; }, std::chrono::seconds(5));
    }

    ProgramFolder folder;
    platform::Bitmap world;
    platform::Bitmap ship;
};

}  // namespace e2e
