#pragma once

#include <cstdint>
#include <vector>

#include "platform/raster/bitmap.h"

// Builds the bytes of picture files of the kinds beside bitmap files from
// small images, so that tests and fuzzing seeds need no sample files. The
// lossless kinds hold every pixel exactly, alpha included where the kind has
// one; the encoders are written here (GIF, ICO, CUR, TIFF, QOI, PNM, PCX,
// IFF PBM) or are the libraries' own (PNG through libpng, WebP through
// libwebp, JPEG, lossy, through libjpeg on Linux, picture_builder_libjpeg.cpp;
// on Windows, where the picture tests alone write JPEG files, through
// SDL2_image's writer, tests/platform/picture/sdl_image_jpeg_file.cpp).
namespace test_support {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // rows top to bottom
    const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

using Bytes = std::vector<std::uint8_t>;

// A bitmap as an image with alpha: its key colour, pure blue, fully
// transparent when `key_transparent`, as a sprite's PNG would have it.
RgbaImage rgba_image_of(const platform::Bitmap& bitmap, bool key_transparent);

Bytes png_file(const RgbaImage& image);
Bytes jpeg_file(const RgbaImage& image);  // quality 100, alpha dropped
Bytes gif_file(const RgbaImage& image);   // at most 256 colours; alpha dropped
Bytes interlaced_gif_file(const RgbaImage& image);  // the same, its rows in the four passes
Bytes ico_file(const RgbaImage& image);   // one 32-bit entry
Bytes cur_file(const RgbaImage& image);   // the same, as a cursor
Bytes webp_file(const RgbaImage& image);  // lossless
Bytes tiff_file(const RgbaImage& image);  // uncompressed, unassociated alpha
Bytes qoi_file(const RgbaImage& image);
Bytes pnm_file(const RgbaImage& image);   // P6; alpha dropped
Bytes pcx_file(const RgbaImage& image);   // 24 bits in three planes, run-length coded; alpha dropped
Bytes lbm_file(const RgbaImage& image);   // IFF PBM, 8-bit chunky; at most 256 colours; alpha dropped
Bytes ilbm_file(const RgbaImage& image);  // an interleaved IFF bitmap of 8 planes; alpha dropped

}  // namespace test_support
