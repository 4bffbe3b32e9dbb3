#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/raster/bitmap.h"

// The check that a bitmap file's header makes sense before any decoder sees
// it. SDL's loader allocates whatever size a header claims before it reads a
// pixel, so every claim is weighed against the bytes that are really there:
// what passes can be decoded into at most 16384 x 16384 pixels, and into no
// more than the file's own bytes could fill.
namespace platform::bmp {

// The largest side of a picture the loader reads. Its square is the largest
// area, which keeps a decoded picture within Bitmap's own limits.
inline constexpr int kMaxSide = 16384;
inline constexpr std::int64_t kMaxPixels = std::int64_t{kMaxSide} * kMaxSide;
static_assert(kMaxSide <= Bitmap::kMaxSide && kMaxPixels <= Bitmap::kMaxPixels);

// The longest file worth reading: the pixel rows of the largest picture at 32
// bits a pixel, plus a mebibyte for headers, colour tables and an embedded
// colour profile.
inline constexpr std::uint64_t kMaxFileBytes = static_cast<std::uint64_t>(kMaxPixels) * 4 + (1u << 20);

enum class Compression : std::uint32_t {
    None = 0,
    Rle8 = 1,
    Rle4 = 2,
    BitFields = 3,
    AlphaBitFields = 6,  // bit fields with an alpha mask too
};

// Where each channel lies in a 16- or 32-bit pixel; zero alpha is no alpha.
struct ChannelMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
};

// The masks in words, for a refusal that names them: "its colour masks (red
// 0x7C00, green 0x3E0, blue 0x1F, alpha 0x0)".
std::string masks_text(const ChannelMasks& masks);

// What a file that passed the check holds.
struct Layout {
    int width = 0;
    int height = 0;         // always positive; `top_down` tells the row order
    bool top_down = false;  // rows stored top row first
    int bits_per_pixel = 0;
    Compression compression = Compression::None;
    std::uint32_t info_size = 0;     // 12, 40, 52, 56, 64, 108 or 124
    std::uint32_t colours = 0;       // entries in the colour table; 0 for direct colour
    std::uint32_t pixel_offset = 0;  // where the pixel data begins
    ChannelMasks masks;              // for bit fields of either kind; all zero otherwise

    bool bit_fields() const { return compression == Compression::BitFields || compression == Compression::AlphaBitFields; }
};

// The verdict on a file: a layout when it may be handed to the decoder,
// otherwise what is wrong with it in words for the person who chose the file
// ("it is cut short: its pixel rows need 48 bytes but only 40 follow the
// header"), to follow "Cannot load picture "<name>": ".
struct HeaderCheck {
    std::optional<Layout> layout;
    std::string fault;
};

// Why a file of `size` bytes is too long to be worth reading, or nothing when
// it is not. check_bmp_header asks this too; a reader asks it before it reads.
std::optional<std::string> file_length_fault(std::uint64_t size);

// Checks the file header, the info header, the colour table and the extent of
// the pixel data of the complete file `bytes`. Reads only within `bytes` and
// allocates nothing but the fault's text.
HeaderCheck check_bmp_header(std::span<const std::uint8_t> bytes);

// The most pixels `data_bytes` of RLE data can draw (see the definition for
// why); an RLE picture may claim no larger an area.
std::int64_t max_rle_pixels(std::uint64_t data_bytes);

}  // namespace platform::bmp
