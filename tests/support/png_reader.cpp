/*
 * Decodes a PNG file through libpng's simplified interface into one packed RGB buffer, then copies
 * that buffer pixel by pixel into a bitmap.
 */
#include "tests/support/png_reader.h"

#include <png.h>

#include <stdexcept>
#include <vector>

namespace test_support {

platform::Bitmap read_png_bitmap(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error(path + ": " + image.message);
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    // Stride 0 means rows without padding, which the p += 3 walk relies on. With no background
    // given, transparent pixels blend onto the buffer's zeros, that is, black.
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        throw std::runtime_error(path + ": " + image.message);
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    platform::Bitmap out(w, h);
    const unsigned char* p = bytes.data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) out.set_pixel(x, y, platform::RGB(p[0], p[1], p[2]));
    return out;
}

}  // namespace test_support
