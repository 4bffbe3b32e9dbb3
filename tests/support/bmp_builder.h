#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/raster/bitmap.h"

// Builds the bytes of Windows bitmap files from small colour images, in any
// layout the picture loader is meant to read, so that tests and fuzzing seeds
// need no sample files. The builder writes well-formed files; to make a bad
// one, build a good one and change a field with put_le16/put_le32 at the
// offsets in `bmp_field`, or cut it short.
namespace test_support {

// Which info header follows the 14-byte file header.
enum class BmpHeader {
    Core12,  // OS/2 1.x core header: 16-bit sizes, 3-byte palette entries
    Info40,  // the common header; bit-field masks follow it
    V2_52,   // adds red, green and blue masks
    V3_56,   // adds an alpha mask
    Os2_64,  // OS/2 2.x: the 40-byte fields, then 24 bytes of its own
    V4_108,  // adds a colour space, end points and gamma
    V5_124,  // adds a rendering intent and a colour profile reference
};

// How the pixels are stored.
enum class BmpEncoding {
    Index1,       // 1 bit a pixel, colour table
    Index4,       // 4 bits a pixel, colour table
    Index8,       // 8 bits a pixel, colour table
    Rle4,         // 4-bit indices, run-length compressed
    Rle8,         // 8-bit indices, run-length compressed
    Rgb16,        // 16 bits, no compression: 5-5-5
    Bitfields16,  // 16 bits with masks (5-5-5 unless told otherwise)
    Rgb24,        // 24 bits: blue, green, red
    Rgb32,        // 32 bits, no compression: blue, green, red, then the alpha byte
    Bitfields32,  // 32 bits with masks (X8R8G8B8 unless told otherwise)
};

enum class RowOrder { BottomUp, TopDown };

// Where a channel lies in a 16- or 32-bit pixel. A zero alpha mask means no
// alpha channel.
struct ChannelMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
};

inline constexpr ChannelMasks kMasks555{0x7C00, 0x03E0, 0x001F, 0};
inline constexpr ChannelMasks kMasks565{0xF800, 0x07E0, 0x001F, 0};
inline constexpr ChannelMasks kMasksXrgb{0x00FF0000, 0x0000FF00, 0x000000FF, 0};
inline constexpr ChannelMasks kMasksArgb{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
inline constexpr ChannelMasks kMasksXbgr{0x000000FF, 0x0000FF00, 0x00FF0000, 0};

struct BmpOptions {
    // Brace lists name the fields in order and may stop anywhere:
    // {BmpHeader::V4_108, BmpEncoding::Rle8}.
    BmpOptions(BmpHeader h = BmpHeader::Info40, BmpEncoding e = BmpEncoding::Rgb24, RowOrder o = RowOrder::BottomUp,
               std::optional<ChannelMasks> m = std::nullopt, std::uint8_t a = 0)
        : header(h), encoding(e), order(o), masks(m), alpha(a) {}

    BmpHeader header = BmpHeader::Info40;
    BmpEncoding encoding = BmpEncoding::Rgb24;
    RowOrder order = RowOrder::BottomUp;
    // Masks for Bitfields16/Bitfields32; the defaults named above when empty.
    // An alpha mask is written only by headers that have room for it (56
    // bytes or more); in the others the alpha bits are still filled.
    std::optional<ChannelMasks> masks;
    // The alpha value written into every 32-bit pixel (into the high byte for
    // Rgb32, into the alpha mask's bits for Bitfields32).
    std::uint8_t alpha = 0;
    // Bit fields written as alpha bit fields (compression 6): a 40-byte
    // header is then followed by four masks, alpha the last.
    bool alpha_bit_fields = false;
    // A colour table of at least this many entries: the picture's colours
    // first, then unused grey ones. A direct-colour picture gets a table it
    // does not use.
    std::uint32_t table_entries = 0;
    // The header says 0 colours used; an indexed picture's table then has
    // all 2^bits entries.
    bool colours_used_zero = false;
};

// The bytes of a bitmap file holding `image` (a colour bitmap) in the given
// layout. Indexed encodings get a colour table of the image's colours in the
// order they first appear (top row first); 16-bit encodings keep the top bits
// of each channel, so use channel values that survive (see kExact16). Throws
// std::invalid_argument for a layout that cannot hold the image: too many
// colours for the table, top-down rows with RLE or a core header, bit fields
// with a core or OS/2 header.
std::vector<std::uint8_t> build_bmp(const platform::Bitmap& image, const BmpOptions& options);

// Channel values that 5-bit and 6-bit channels give back exactly whichever
// way a reader widens them (repeating the top bits, or scaling by 255 / 31 or
// 255 / 63 and rounding down).
inline constexpr std::uint8_t kExact16[] = {0x00, 0x08, 0x10, 0x18, 0xFF};

// A short name of a layout for test names and messages, e.g. "V4_108_Rle8_TopDown".
std::string describe(const BmpOptions& options);

// Byte offsets of the fields a test may want to corrupt.
namespace bmp_field {
inline constexpr std::size_t kSignature = 0;      // "BM"
inline constexpr std::size_t kFileSize = 2;       // 32 bits
inline constexpr std::size_t kPixelOffset = 10;   // 32 bits: where the pixel data begins
inline constexpr std::size_t kInfoSize = 14;      // 32 bits: the info header's size
// In headers of 40 bytes and more (including OS/2 2.x):
inline constexpr std::size_t kWidth = 18;         // 32 bits, signed
inline constexpr std::size_t kHeight = 22;        // 32 bits, signed; negative is top-down
inline constexpr std::size_t kPlanes = 26;        // 16 bits
inline constexpr std::size_t kBitCount = 28;      // 16 bits
inline constexpr std::size_t kCompression = 30;   // 32 bits
inline constexpr std::size_t kImageSize = 34;     // 32 bits
inline constexpr std::size_t kColoursUsed = 46;   // 32 bits
inline constexpr std::size_t kInfoEnd = 54;       // where a 40-byte header ends
// In the 12-byte core header:
inline constexpr std::size_t kCoreWidth = 18;     // 16 bits
inline constexpr std::size_t kCoreHeight = 20;    // 16 bits
inline constexpr std::size_t kCorePlanes = 22;    // 16 bits
inline constexpr std::size_t kCoreBitCount = 24;  // 16 bits
}  // namespace bmp_field

void put_le16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value);
void put_le32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

}  // namespace test_support
