#pragma once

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
    explicit RunningProgram(const ProgramFolder& f, const std::vector<std::string>& args = {})
        : program_(command(f, args), {{"LC_ALL", "C.UTF-8"}}) {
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
    static std::vector<std::string> command(const ProgramFolder& f, const std::vector<std::string>& args) {
        std::vector<std::string> argv{f.program()};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    test_support::Program program_;
    std::optional<test_support::WindowId> window_;
};

}  // namespace e2e
