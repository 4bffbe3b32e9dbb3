/*
 * Resamples a square sprite to an icon of another size and writes the icon out in two forms.
 * Resampling uses integers alone, so no floating-point rounding enters the result. The Icon, with
 * colours not premultiplied by alpha, then feeds encode_png for file bytes or icon_header for C++
 * source.
 */
#include "icon_art.h"

#include <png.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <stdexcept>

namespace assets {

Icon icon_from_sprite(const RgbImage& sprite, int side) {
    assert(sprite.width() == sprite.height() && side > 0);
    const int n = sprite.width();
    // In units of 1/side of a sprite pixel, which are 1/n of an icon pixel:
    // icon pixel i spans [i n, (i + 1) n), sprite pixel j [j side, (j + 1) side).
    auto overlap = [&](int icon_at, int sprite_at) {
        // With n = 32 and side = 48, icon pixel 1 spans [32, 64) and shares 16 units each with
        // sprite pixels 0 and 1. Spans that do not meet give a negative difference, cut to 0.
        return std::max(0, std::min((icon_at + 1) * n, (sprite_at + 1) * side) - std::max(icon_at * n, sprite_at * side));
    };
    Icon icon{side, std::vector<Rgba>(static_cast<std::size_t>(side) * static_cast<std::size_t>(side))};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint64_t r = 0, g = 0, b = 0, opaque = 0;
            for (int sy = y * n / side; sy < n && sy * side < (y + 1) * n; ++sy)
                for (int sx = x * n / side; sx < n && sx * side < (x + 1) * n; ++sx) {
                    const Rgb c = sprite.at(sx, sy);
                    if (c == kKeyBlue) continue;
                    const auto w = static_cast<std::uint64_t>(overlap(x, sx) * overlap(y, sy));
                    r += w * c.r;
                    g += w * c.g;
                    b += w * c.b;
                    opaque += w;
                }
            // Only key colour lies here: the pixel stays all zero, and the division by `opaque`
            // below is avoided.
            if (opaque == 0) continue;
            const auto whole = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n);
            auto average = [opaque](std::uint64_t sum) { return static_cast<std::uint8_t>((sum + opaque / 2) / opaque); };
            // Alpha is the covered share of the n * n units, rounded: n = 32 and opaque = 256 give
            // (65280 + 512) / 1024 = 64.
            icon.pixels[static_cast<std::size_t>(y * side + x)] = {
                average(r), average(g), average(b), static_cast<std::uint8_t>((opaque * 255 + whole / 2) / whole)};
        }
    return icon;
}

std::vector<std::uint8_t> encode_png(const Icon& icon) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(icon.side);
    image.height = static_cast<png_uint_32>(icon.side);
    image.format = PNG_FORMAT_RGBA;
    // libpng reads the pixels as raw bytes, so Rgba must be unpadded.
    static_assert(sizeof(Rgba) == 4);
    png_alloc_size_t size = 0;
    // With a null buffer libpng just reports the size needed; the second call fills the buffer and
    // sets `size` to the bytes written.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, icon.pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("cannot encode an icon: ") + image.message);
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, icon.pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("cannot encode an icon: ") + image.message);
    bytes.resize(size);
    return bytes;
}

std::string icon_header(const Icon& icon) {
    const std::string side = std::to_string(icon.side);
    std::string text =
        "// The program's window icon, made by make_icons from the sample ship;\n"
        "// the build writes it, nobody edits it.\n"
        "#pragma once\n\n#include <cstdint>\n\n"
        "inline constexpr int kWindowIconSide = " + side + ";\n" +
        "// Pixels 0xAARRGGBB, row by row.\n"
        "inline constexpr std::uint32_t kWindowIcon[" + side + " * " + side + "] = {\n";
    for (std::size_t i = 0; i < icon.pixels.size(); ++i) {
        const Rgba& p = icon.pixels[i];
        char word[16];
        std::snprintf(word, sizeof word, "0x%02X%02X%02X%02X,", p.a, p.r, p.g, p.b);
        // Eight words to a line; the comma after the last is legal in an initialiser.
        text += (i % 8 == 0 ? "    " : " ") + std::string(word) + (i % 8 == 7 ? "\n" : "");
    }
    return text + "};\n";
}

}  // namespace assets
