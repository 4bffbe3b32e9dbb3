#include "rgb_image.h"

#include <cassert>

namespace assets {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
// 72 dots an inch, the customary resolution written into bitmap files.
constexpr std::uint32_t kPixelsPerMetre = 2835;

// Appends `value` as `size` little-endian bytes.
void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

RgbImage::RgbImage(int width, int height, Rgb fill)
    : width_(width), height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {
    assert(width > 0 && height > 0);
}

std::size_t RgbImage::index(int x, int y) const {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
}

std::vector<std::uint8_t> encode_bmp24(const RgbImage& image) {
    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    const std::uint32_t row_bytes = (width * 3 + 3) / 4 * 4;
    const std::uint32_t pixel_bytes = row_bytes * height;
    const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;

    std::vector<std::uint8_t> out;
    out.reserve(offset + pixel_bytes);
    out.push_back('B');
    out.push_back('M');
    put_le(out, offset + pixel_bytes, 4);  // file size
    put_le(out, 0, 4);                     // two reserved words
    put_le(out, offset, 4);                // where the pixels start

    put_le(out, kInfoHeaderSize, 4);
    put_le(out, width, 4);
    put_le(out, height, 4);  // positive: rows are stored bottom-up
    put_le(out, 1, 2);       // planes
    put_le(out, 24, 2);      // bits a pixel
    put_le(out, 0, 4);       // uncompressed
    put_le(out, pixel_bytes, 4);
    put_le(out, kPixelsPerMetre, 4);
    put_le(out, kPixelsPerMetre, 4);
    put_le(out, 0, 4);  // colours used: none, there is no palette
    put_le(out, 0, 4);  // important colours: all

    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            const Rgb& p = image.at(x, y);
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
        out.resize(out.size() + (row_bytes - width * 3), 0);
    }
    return out;
}

}  // namespace assets
