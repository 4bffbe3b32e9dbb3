/*
 * Gives tests a scratch folder on disk and pictures whose colours encode positions. The
 * constructor claims a folder and keeps its path, from which the writers build full names, and the
 * destructor removes the whole tree. coordinate_world and world_pixel_of are inverses, so their
 * colour layout must change in both.
 */
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "tests/support/bmp_builder.h"

namespace test_support {

// A new folder of a random name, made by create_directory, which fails for
// a name taken: mkdtemp's way, on every system.
TempFolder::TempFolder() {
    std::random_device random;
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "sprite-demo-test-%08x%08x", random(), random());
        std::error_code error;
        // False covers a taken name as well as a real error; either costs one of the 100 attempts.
        if (std::filesystem::create_directory(temp / name, error)) {
            path_ = (temp / name).string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, as a destructor must.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string full = file(name);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + full);
    return full;
}

std::string TempFolder::write_bmp(const std::string& name, const platform::Bitmap& image) const {
    return write(name, build_bmp(image, {}));
}

platform::Bitmap coordinate_world(int width, int height) {
    return make_bitmap(width, height, [](int x, int y) {
        return platform::RGB(x % 256, y % 256, (x / 256) * 16 + (y / 256));
    });
}

WorldPixel world_pixel_of(platform::Color c) {
    // Blue packs two base-16 digits, x's first. Pixel (700, 300) is stored as red 188, green 44,
    // blue 2 * 16 + 1 = 33, and decodes to 188 + 512 and 44 + 256.
    const int b = platform::blue_of(c);
    return {platform::red_of(c) + 256 * (b / 16), platform::green_of(c) + 256 * (b % 16)};
}

}  // namespace test_support
