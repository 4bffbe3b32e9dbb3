/*
 * Encodes a bitmap as PNG bytes in memory, then stores them under the first name in a numbered
 * series that can be newly made. Encoding finishes before any file is attempted, so a picture
 * libpng rejects leaves nothing on disk. The same bytes serve for each name tried.
 */
#include "platform/picture/png_file.h"

#include <png.h>

#include <filesystem>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/pixel.h"
#include "platform/picture/new_file.h"

namespace platform {

namespace {

// The bitmap as PNG bytes, by libpng's simplified interface.
std::vector<unsigned char> png_bytes(const Bitmap& bitmap, const std::string& path) {
    const int w = bitmap.width(), h = bitmap.height();
    // Three bytes a pixel with no padding between rows: 5 x 2 pixels take 30 bytes.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    unsigned char* out = rgb.data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color c = bitmap.pixel(x, y);
            *out++ = static_cast<unsigned char>(red_of(c));
            *out++ = static_cast<unsigned char>(green_of(c));
            *out++ = static_cast<unsigned char>(blue_of(c));
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // Without a buffer, this call only puts the length needed in `size`. The row stride of 0 means
    // tightly packed rows.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr))
        raise(ErrorNumber::PathFileAccess, "Cannot write " + path + ": " + image.message, path);
    std::vector<unsigned char> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr))
        raise(ErrorNumber::PathFileAccess, "Cannot write " + path + ": " + image.message, path);
    bytes.resize(size);
    return bytes;
}

}  // namespace

std::string save_new_png(const Bitmap& bitmap, const std::string& folder, const std::string& stem) {
    // The system's own separator: what Windows writes, '/' elsewhere.
    const std::string in = folder + static_cast<char>(std::filesystem::path::preferred_separator);
    const std::string first = in + stem + ".png";
    // No name is settled yet, so an encoding error names the first candidate.
    const std::vector<unsigned char> bytes = png_bytes(bitmap, first);
    for (int n = 1;; ++n) {
        const std::string path = n == 1 ? first : in + stem + "-" + std::to_string(n) + ".png";
        // False moves on to the next name: after "shot.png" comes "shot-2.png".
        if (write_new_file(path, bytes)) return path;
    }
}

}  // namespace platform
