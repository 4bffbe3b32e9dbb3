#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/raster/bitmap.h"

namespace test_support {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // The full name of a file in the folder.
    std::string file(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

    // Writes a file into the folder and returns its full name.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    // Writes `image` as a 24-bit bitmap file and returns its full name.
    std::string write_bmp(const std::string& name, const platform::Bitmap& image) const;

private:
    std::string path_;
};

// A colour bitmap whose pixel (x, y) is `f(x, y)`.
template <typename F>
platform::Bitmap make_bitmap(int width, int height, F f) {
    platform::Bitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.set_pixel(x, y, f(x, y));
    return b;
}

// A world picture in which every pixel tells where it is: red is x mod 256,
// green is y mod 256 and blue is (x / 256) * 16 + (y / 256), so that a test
// reads back which world pixel a screen pixel shows. For worlds under 3840
// pixels a side, blue stays below 255: no pixel is the sprite's key colour.
platform::Bitmap coordinate_world(int width, int height);
// Which world pixel a colour from coordinate_world() stands for.
struct WorldPixel {
    int x;
    int y;
};
WorldPixel world_pixel_of(platform::Color c);

}  // namespace test_support
