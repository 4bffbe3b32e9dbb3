#include "platform/picture/bmp_header.h"

#include <bit>
#include <cstdio>

namespace platform::bmp {

namespace {

using Bytes = std::span<const std::uint8_t>;
using Fault = std::optional<std::string>;

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint64_t kInfoSizeEnd = kFileHeaderSize + 4;
constexpr std::uint32_t kCoreSize = 12;
constexpr std::uint32_t kOs2Size = 64;
// Red, green and blue masks after a 40-byte header; alpha bit fields add alpha.
constexpr std::uint64_t kMaskBytes = 12;
constexpr std::uint64_t kAlphaMaskBytes = 16;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// The info header sizes SDL 2.26 reads. It takes any size from 40 up as a
// 40-byte header followed by fields it skips, but only these are headers
// that exist; the 16-byte OS/2 2.x short form it cannot read (it finds no
// size there).
constexpr std::uint32_t kKnownInfoSizes[] = {12, 40, 52, 56, 64, 108, 124};

std::uint16_t le16(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

std::uint32_t le32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::string count_of(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string bytes_text(std::uint64_t n) { return count_of(n, "byte", "bytes"); }

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// The header fields as the file gives them, before they are judged.
struct Fields {
    std::uint32_t pixel_offset = 0;
    std::uint32_t info_size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative for top-down rows
    std::uint32_t planes = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
    ChannelMasks masks;
    std::uint64_t file_size = 0;

    bool core() const { return info_size == kCoreSize; }
    bool os2() const { return info_size == kOs2Size; }
    bool indexed() const { return bits <= 8; }
    bool bit_fields() const { return !os2() && (compression == kBitFields || compression == kAlphaBitFields); }
    bool rle() const {
        return compression == static_cast<std::uint32_t>(Compression::Rle8) ||
               compression == static_cast<std::uint32_t>(Compression::Rle4);
    }
};

// Where the headers end: a 40-byte header with bit fields is followed by its
// three masks, or four with alpha bit fields; later headers hold their masks
// inside.
std::uint64_t header_end(std::uint32_t info_size, std::uint32_t compression) {
    if (info_size != 40) return kFileHeaderSize + info_size;
    if (compression == kBitFields) return kFileHeaderSize + info_size + kMaskBytes;
    if (compression == kAlphaBitFields) return kFileHeaderSize + info_size + kAlphaMaskBytes;
    return kFileHeaderSize + info_size;
}

Fault check_signature(Bytes b) {
    if (b.empty()) return "the file is empty";
    if (b[0] != 'B' || (b.size() > 1 && b[1] != 'M')) return "it is not a bitmap file (it does not begin with \"BM\")";
    if (b.size() < kInfoSizeEnd)
        return "it is cut short: its header needs at least " + bytes_text(kInfoSizeEnd) + " but the file has only " +
               bytes_text(b.size());
    return {};
}

Fault check_info_size(Bytes b) {
    const std::uint32_t size = le32(b, kFileHeaderSize);
    for (std::uint32_t known : kKnownInfoSizes)
        if (size == known) return {};
    return "its header is of an unknown kind (" + bytes_text(size) +
           " long); this program reads headers of 12, 40, 52, 56, 64, 108 and 124 bytes";
}

// Precondition: the info header and the field of its compression are in `b`.
Fault check_header_length(Bytes b) {
    const std::uint32_t size = le32(b, kFileHeaderSize);
    const std::uint64_t info_end = kFileHeaderSize + size;
    const std::uint32_t compression = size == 40 && b.size() >= info_end ? le32(b, 30) : 0;
    const std::uint64_t needed = header_end(size, compression);
    if (b.size() >= needed) return {};
    return "it is cut short: its header needs " + bytes_text(needed) + " but the file has only " + bytes_text(b.size());
}

// Precondition: the whole header is in `b`.
Fields read_fields(Bytes b) {
    Fields f;
    f.file_size = b.size();
    f.pixel_offset = le32(b, 10);
    f.info_size = le32(b, kFileHeaderSize);
    if (f.core()) {
        f.width = le16(b, 18);
        f.height = le16(b, 20);
        f.planes = le16(b, 22);
        f.bits = le16(b, 24);
        return f;
    }
    f.width = static_cast<std::int32_t>(le32(b, 18));
    f.height = static_cast<std::int32_t>(le32(b, 22));
    f.planes = le16(b, 26);
    f.bits = le16(b, 28);
    f.compression = le32(b, 30);
    f.colours_used = le32(b, 46);
    if (f.bit_fields()) {
        const bool has_alpha = f.info_size >= 56 || (f.info_size == 40 && f.compression == kAlphaBitFields);
        f.masks = {le32(b, 54), le32(b, 58), le32(b, 62), has_alpha ? le32(b, 66) : 0};
    }
    return f;
}

Fault check_planes(const Fields& f) {
    if (f.planes == 1) return {};
    return "it claims " + count_of(f.planes, "colour plane", "colour planes") + "; a bitmap file has exactly 1";
}

Fault check_depth(const Fields& f) {
    switch (f.bits) {
        case 1: case 4: case 8: case 16: case 24: case 32: return {};
        default:
            return "it has " + std::to_string(f.bits) + " bits per pixel; this program reads 1, 4, 8, 16, 24 and 32";
    }
}

std::string compression_name(std::uint32_t code, bool os2) {
    if (os2 && code == 3) return "Huffman 1D";
    if (os2 && code == 4) return "RLE24";
    switch (code) {
        case 1: return "RLE8";
        case 2: return "RLE4";
        case 3: return "bit fields";
        case 4: return "JPEG";
        case 5: return "PNG";
        case 6: return "alpha bit fields";
        case 11: return "CMYK";
        case 12: return "CMYK RLE8";
        case 13: return "CMYK RLE4";
        default: return "method " + std::to_string(code);
    }
}

Fault check_compression(const Fields& f) {
    if (f.compression == 0) return {};
    const bool known = f.compression <= 2 || f.bit_fields();
    const std::string name = compression_name(f.compression, f.os2());
    if (!known) return "it is compressed with " + name + ", which this program cannot read";
    const bool fits = (f.compression == 1 && f.bits == 8) || (f.compression == 2 && f.bits == 4) ||
                      (f.bit_fields() && (f.bits == 16 || f.bits == 32));
    if (fits) return {};
    return "its compression, " + name + ", does not go with " + std::to_string(f.bits) + " bits per pixel";
}

bool is_one_run(std::uint32_t mask) {
    const std::uint32_t low = mask >> std::countr_zero(mask);
    return (low & (low + 1)) == 0;
}

Fault check_masks(const Fields& f) {
    if (!f.bit_fields()) return {};
    const ChannelMasks& m = f.masks;
    const std::uint64_t pixel_bits = (std::uint64_t{1} << f.bits) - 1;
    const bool present = m.red != 0 && m.green != 0 && m.blue != 0;
    const bool runs = present && is_one_run(m.red) && is_one_run(m.green) && is_one_run(m.blue) &&
                      (m.alpha == 0 || is_one_run(m.alpha));
    const bool apart = (m.red & m.green) == 0 && ((m.red | m.green) & m.blue) == 0 &&
                       ((m.red | m.green | m.blue) & m.alpha) == 0;
    const bool inside = ((m.red | m.green | m.blue | m.alpha) & ~pixel_bits) == 0;
    if (runs && apart && inside) return {};
    return masks_text(m) + " do not describe a pixel: each must be one unbroken run of bits, apart from the others " +
           "and within " + std::to_string(f.bits) + " bits";
}

Fault check_dimensions(const Fields& f) {
    if (f.width <= 0)
        return "its width is " + std::to_string(f.width) + " pixels; a picture must be at least 1 pixel wide";
    if (f.height == 0) return "its height is 0 pixels; a picture must be at least 1 pixel high";
    if (f.height < 0 && f.rle())
        return "it is run-length compressed and stored top-down (its height is negative), which bitmap files do not "
               "allow";
    const std::int64_t height = f.height < 0 ? -f.height : f.height;
    if (f.width <= kMaxSide && height <= kMaxSide) return {};
    return "it claims " + std::to_string(f.width) + " x " + std::to_string(height) +
           " pixels; this program reads bitmaps of at most " + std::to_string(kMaxSide) + " x " +
           std::to_string(kMaxSide);
}

// The colour table's entry count for an indexed picture: what the header
// says, or the full table when it says 0 (core headers have no such field).
std::uint32_t colour_count(const Fields& f) {
    if (!f.indexed()) return 0;
    return f.core() || f.colours_used == 0 ? 1u << f.bits : f.colours_used;
}

std::uint64_t colour_table_end(const Fields& f) {
    return header_end(f.info_size, f.bit_fields() ? f.compression : 0) +
           std::uint64_t{colour_count(f)} * (f.core() ? 3 : 4);
}

Fault check_colour_table(const Fields& f) {
    if (!f.indexed()) return {};
    const std::uint32_t most = 1u << f.bits;
    if (colour_count(f) > most)
        return "it claims a colour table of " + std::to_string(colour_count(f)) + " colours; a bitmap of " +
               count_of(f.bits, "bit", "bits") + " per pixel has at most " + std::to_string(most);
    const std::uint64_t end = colour_table_end(f);
    if (end <= f.file_size) return {};
    return "it is cut short: its colour table of " + count_of(colour_count(f), "colour", "colours") +
           " needs bytes up to " + std::to_string(end) + " but the file has only " + bytes_text(f.file_size);
}

Fault check_pixel_offset(const Fields& f) {
    const std::uint64_t end = colour_table_end(f);
    if (f.pixel_offset < end)
        return "its pixel data would begin at byte " + std::to_string(f.pixel_offset) +
               ", inside its header and colour table, which end at byte " + std::to_string(end);
    if (f.pixel_offset >= f.file_size)
        return "its pixel data would begin at byte " + std::to_string(f.pixel_offset) +
               ", past the end of the file, which has only " + bytes_text(f.file_size);
    return {};
}

std::int64_t height_of(const Fields& f) { return f.height < 0 ? -f.height : f.height; }

Fault check_pixel_extent(const Fields& f) {
    const std::uint64_t available = f.file_size - f.pixel_offset;
    const std::int64_t pixels = f.width * height_of(f);
    if (f.rle()) {
        const std::int64_t most = max_rle_pixels(available);
        if (pixels <= most) return {};
        return "its " + bytes_text(available) + " of run-length compressed pixel data can draw at most " +
               std::to_string(most) + " pixels, too few for the " + std::to_string(f.width) + " x " +
               std::to_string(height_of(f)) + " it claims";
    }
    const std::uint64_t row = (static_cast<std::uint64_t>(f.width) * f.bits + 31) / 32 * 4;
    const std::uint64_t needed = row * static_cast<std::uint64_t>(height_of(f));
    if (needed <= available) return {};
    return "it is cut short: its pixel rows need " + bytes_text(needed) + " but only " + std::to_string(available) +
           " follow the header";
}

Layout layout_of(const Fields& f) {
    Layout l;
    l.width = static_cast<int>(f.width);
    l.height = static_cast<int>(height_of(f));
    l.top_down = f.height < 0;
    l.bits_per_pixel = static_cast<int>(f.bits);
    l.compression = static_cast<Compression>(f.compression);
    l.info_size = f.info_size;
    l.colours = colour_count(f);
    l.pixel_offset = f.pixel_offset;
    l.masks = f.masks;
    return l;
}

HeaderCheck refused(std::string fault) { return {std::nullopt, std::move(fault)}; }

}  // namespace

std::string masks_text(const ChannelMasks& m) {
    return "its colour masks (red " + hex(m.red) + ", green " + hex(m.green) + ", blue " + hex(m.blue) + ", alpha " +
           hex(m.alpha) + ")";
}

// Every pixel RLE data draws comes from a run. An encoded run is 2 bytes and
// draws at most 255 pixels; absolute mode spends 2 bytes on its escape and at
// least one byte for every two pixels, at most 255 of them, so it never draws
// more per byte. The other escapes (end of line, delta, end of bitmap) draw
// nothing: they only skip, leaving background. So n bytes draw at most
// 255 * floor(n / 2) pixels. A picture larger than that would have to leave
// most of itself undrawn by skipping; such files are legal but rare, and
// allowing them would let a few bytes claim any area, so they are refused.
std::int64_t max_rle_pixels(std::uint64_t data_bytes) {
    return static_cast<std::int64_t>(data_bytes / 2) * 255;
}

std::optional<std::string> file_length_fault(std::uint64_t size) {
    if (size <= kMaxFileBytes) return {};
    return "it is " + bytes_text(size) + " long, more than any bitmap this program reads could need (at most " +
           bytes_text(kMaxFileBytes) + ")";
}

HeaderCheck check_bmp_header(std::span<const std::uint8_t> bytes) {
    if (Fault f = file_length_fault(bytes.size())) return refused(*f);
    if (Fault f = check_signature(bytes)) return refused(*f);
    if (Fault f = check_info_size(bytes)) return refused(*f);
    if (Fault f = check_header_length(bytes)) return refused(*f);
    const Fields fields = read_fields(bytes);
    for (auto check : {check_planes, check_depth, check_compression, check_masks, check_dimensions,
                       check_colour_table, check_pixel_offset, check_pixel_extent}) {
        if (Fault f = check(fields)) return refused(*f);
    }
    return {layout_of(fields), {}};
}

}  // namespace platform::bmp
