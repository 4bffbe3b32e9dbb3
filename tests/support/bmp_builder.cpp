/*
 * Turns a colour image and a BmpOptions into the bytes of a bitmap file. build_bmp first rejects
 * layouts that cannot hold the image, then gathers a palette if the encoding is indexed, and
 * encodes the pixels, colour table and trailing masks into separate buffers. Only then does it
 * write the headers, because they record the sizes of those buffers, and last it joins the parts
 * and fills in the file size. The helpers share no state: each appends to the buffer it is given,
 * so the order of calls is the order of bytes. describe works apart from this and only names a
 * layout.
 */
#include "tests/support/bmp_builder.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <stdexcept>

namespace test_support {

namespace {

using platform::Bitmap;
using platform::Color;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitfields = 3;
constexpr std::uint32_t kCompressionAlphaBitfields = 6;
// Written low byte first like every other field, so the file holds the letters as "BGRs".
constexpr std::uint32_t kColourSpaceSrgb = 0x73524742;  // "sRGB"
constexpr std::uint32_t kIntentImages = 4;

// Shifting fixes the byte order as low byte first on any host: 0x1234 becomes 34 12.
void append16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void append32(Bytes& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void append_zeros(Bytes& out, std::size_t n) { out.insert(out.end(), n, 0); }

// The result is written as the header's own size field and also decides, by comparison, which
// optional fields append_info_header writes. A value outside the enum throws.
std::uint32_t info_size(BmpHeader h) {
    switch (h) {
        case BmpHeader::Core12: return 12;
        case BmpHeader::Info40: return 40;
        case BmpHeader::V2_52: return 52;
        case BmpHeader::V3_56: return 56;
        case BmpHeader::Os2_64: return 64;
        case BmpHeader::V4_108: return 108;
        case BmpHeader::V5_124: return 124;
    }
    throw std::invalid_argument("unknown header");
}

int bits_per_pixel(BmpEncoding e) {
    switch (e) {
        case BmpEncoding::Index1: return 1;
        case BmpEncoding::Index4:
        case BmpEncoding::Rle4: return 4;
        case BmpEncoding::Index8:
        case BmpEncoding::Rle8: return 8;
        case BmpEncoding::Rgb16:
        case BmpEncoding::Bitfields16: return 16;
        case BmpEncoding::Rgb24: return 24;
        case BmpEncoding::Rgb32:
        case BmpEncoding::Bitfields32: return 32;
    }
    throw std::invalid_argument("unknown encoding");
}

std::uint32_t compression_of(BmpEncoding e) {
    switch (e) {
        case BmpEncoding::Rle8: return kCompressionRle8;
        case BmpEncoding::Rle4: return kCompressionRle4;
        case BmpEncoding::Bitfields16:
        case BmpEncoding::Bitfields32: return kCompressionBitfields;
        default: return kCompressionNone;
    }
}

bool is_indexed(BmpEncoding e) { return bits_per_pixel(e) <= 8; }
bool is_rle(BmpEncoding e) { return e == BmpEncoding::Rle4 || e == BmpEncoding::Rle8; }
bool has_masks(BmpEncoding e) { return compression_of(e) == kCompressionBitfields; }

// Called only for the two bit-field encodings. Both defaults have a zero alpha mask, so the alpha
// option has no effect unless the caller supplies masks with alpha bits.
ChannelMasks masks_of(const BmpOptions& o) {
    if (o.masks) return *o.masks;
    return o.encoding == BmpEncoding::Bitfields16 ? kMasks555 : kMasksXrgb;
}

// Runs before any bytes are made, so the later helpers can rely on these limits. Too many colours
// is the one misfit not found here; index_colours reports it.
void check_layout(const Bitmap& image, const BmpOptions& o) {
    if (image.is_mono() || image.empty()) throw std::invalid_argument("build_bmp needs a non-empty colour image");
    const bool top_down = o.order == RowOrder::TopDown;
    // The core header stores sizes in 16 bits, so a width of 70000 would be cut to 4464 without
    // this check. It also has no compression field and no signed height to mark top-down rows.
    if (o.header == BmpHeader::Core12 &&
        (top_down || compression_of(o.encoding) != kCompressionNone || image.width() > 0xFFFF ||
         image.height() > 0xFFFF))
        throw std::invalid_argument("a core header holds only uncompressed bottom-up rows of at most 65535 pixels");
    if (o.header == BmpHeader::Os2_64 && has_masks(o.encoding))
        throw std::invalid_argument("an OS/2 2.x header has no bit fields");
    if (top_down && is_rle(o.encoding)) throw std::invalid_argument("RLE rows are always bottom-up");
}

// The image's colours in order of first appearance, and each pixel's index.
struct Indexed {
    std::vector<Color> palette;
    std::vector<std::vector<std::uint8_t>> rows;  // top to bottom
};

// Looks up each pixel in the palette by linear search, which suits small images and keeps the
// order of first appearance. With at most 8 bits there are at most 256 entries, so each index fits
// a byte.
Indexed index_colours(const Bitmap& image, int bits) {
    Indexed out;
    for (int y = 0; y < image.height(); ++y) {
        auto& row = out.rows.emplace_back();
        for (int x = 0; x < image.width(); ++x) {
            const Color c = image.pixel(x, y);
            auto it = std::find(out.palette.begin(), out.palette.end(), c);
            if (it == out.palette.end()) {
                // Tested before the new colour goes in: with 1 bit, two colours fit and the third
                // throws.
                if (out.palette.size() == (std::size_t{1} << bits))
                    throw std::invalid_argument("the image has too many colours for its colour table");
                // Insertion may move the vector's storage, so the iterator is taken from the
                // result; the old one would be invalid for the index computed below.
                it = out.palette.insert(out.palette.end(), c);
            }
            row.push_back(static_cast<std::uint8_t>(it - out.palette.begin()));
        }
    }
    return out;
}

// Measures from start and not from the beginning of the buffer, so each row or stretch is padded
// by its own length. Three 24-bit pixels take 9 bytes and get 3 zeros when the multiple is 4.
void pad_to(Bytes& out, std::size_t start, std::size_t multiple) {
    while ((out.size() - start) % multiple != 0) out.push_back(0);
}

// The leftmost pixel goes into the highest bits. Five 4-bit indices 1 2 3 4 5 become 12 34 50, and
// one zero byte brings the row to 4.
void append_indexed_row(Bytes& out, const std::vector<std::uint8_t>& row, int bits) {
    const std::size_t start = out.size();
    const int per_byte = 8 / bits;
    for (std::size_t x = 0; x < row.size(); x += per_byte) {
        std::uint8_t byte = 0;
        for (int i = 0; i < per_byte; ++i) {
            // The last byte may cover pixels beyond the row's end; those positions are filled with
            // zero bits.
            const std::uint8_t v = x + i < row.size() ? row[x + i] : 0;
            byte |= static_cast<std::uint8_t>(v << (8 - bits * (i + 1)));
        }
        out.push_back(byte);
    }
    pad_to(out, start, 4);
}

// The length of the run of equal indices starting at x, at most 255.
std::size_t run_at(const std::vector<std::uint8_t>& row, std::size_t x) {
    // The limit is the one-byte count in the file, so a run of 300 pixels comes out as 255 and
    // then 45.
    std::size_t n = 1;
    while (x + n < row.size() && n < 255 && row[x + n] == row[x]) ++n;
    return n;
}

// The length of the stretch from x in which no two neighbours are equal.
std::size_t stretch_at(const std::vector<std::uint8_t>& row, std::size_t x) {
    // Called where no run starts, so the first pixel always belongs to the stretch. It stops
    // before a pixel that equals its successor: in 1 2 3 3 the stretch from 0 has length 2 and
    // leaves 3 3 to be a run.
    std::size_t n = 1;
    while (x + n < row.size() && n < 255 && !(x + n + 1 < row.size() && row[x + n] == row[x + n + 1])) ++n;
    return n;
}

// One row as RLE runs: equal pixels as encoded runs, stretches of three or
// more differing pixels in absolute mode (padded to a 16-bit boundary), and an
// end-of-line escape.
void append_rle_row(Bytes& out, const std::vector<std::uint8_t>& row, int bits) {
    // The 8-bit row 7 7 7 1 2 3 becomes 03 07 for the run, 00 03 01 02 03 00 for the stretch with
    // its padding, and 00 00 for the end of the line.
    std::size_t x = 0;
    while (x < row.size()) {
        const std::size_t run = run_at(row, x);
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(run));
            // A 4-bit run alternates between the two halves of this byte, so the index is put in
            // both: index 5 gives 0x55.
            out.push_back(bits == 8 ? row[x] : static_cast<std::uint8_t>(row[x] << 4 | row[x]));
            x += run;
            continue;
        }
        const std::size_t n = stretch_at(row, x);
        // After a zero byte the values 0, 1 and 2 mean end of line, end of bitmap and a position
        // jump, so absolute mode cannot express fewer than three pixels. Shorter stretches are
        // written as runs of one.
        if (n < 3) {
            for (std::size_t i = 0; i < n; ++i, ++x) {
                out.push_back(1);
                // A run of one uses only the high half of the byte, so the low half stays zero.
                out.push_back(bits == 8 ? row[x] : static_cast<std::uint8_t>(row[x] << 4));
            }
            continue;
        }
        out.push_back(0);
        out.push_back(static_cast<std::uint8_t>(n));
        // Taken after the escape and the count, so that only the pixel bytes are measured for
        // padding.
        const std::size_t start = out.size();
        if (bits == 8) {
            out.insert(out.end(), row.begin() + x, row.begin() + x + n);
        } else {
            // Two indices go into a byte, the first in the high half. Five indices take 3 bytes,
            // the last half filled with zero, and pad_to then adds one more.
            for (std::size_t i = 0; i < n; i += 2) {
                const std::uint8_t lo = i + 1 < n ? row[x + i + 1] : 0;
                out.push_back(static_cast<std::uint8_t>(row[x + i] << 4 | lo));
            }
        }
        pad_to(out, start, 2);
        x += n;
    }
    out.push_back(0);
    out.push_back(0);  // end of line
}

// Scales an 8-bit value to the mask's width and moves it into place. The mask's bits must be
// adjacent, since the width is their count and the shift is the position of the lowest. For 200
// and mask 0x07E0 the width is 6 and the shift 5: 200 >> 2 is 50, and 50 << 5 is 0x640.
std::uint32_t pack_channel(std::uint8_t value, std::uint32_t mask) {
    // A channel without bits adds nothing. Without this return the shift would be 32, which is
    // undefined for a 32-bit value.
    if (mask == 0) return 0;
    const int width = std::popcount(mask);
    const int shift = std::countr_zero(mask);
    // A channel wider than 8 bits gets the value in its top bits and zeros below: 0xFF in 10 bits
    // becomes 0x3FC. A narrower one loses the low bits of the value.
    const std::uint32_t v = width >= 8 ? std::uint32_t{value} << (width - 8) : value >> (8 - width);
    return (v << shift) & mask;
}

std::uint32_t pack_pixel(Color c, const ChannelMasks& m, std::uint8_t alpha) {
    return pack_channel(static_cast<std::uint8_t>(platform::red_of(c)), m.red) |
           pack_channel(static_cast<std::uint8_t>(platform::green_of(c)), m.green) |
           pack_channel(static_cast<std::uint8_t>(platform::blue_of(c)), m.blue) | pack_channel(alpha, m.alpha);
}

void append_direct_row(Bytes& out, const Bitmap& image, int y, const BmpOptions& o) {
    const std::size_t start = out.size();
    for (int x = 0; x < image.width(); ++x) {
        const Color c = image.pixel(x, y);
        switch (o.encoding) {
            // Without bit fields the file has nowhere to state masks, so 5-5-5 is used even if the
            // options carry others.
            case BmpEncoding::Rgb16: append16(out, static_cast<std::uint16_t>(pack_pixel(c, kMasks555, 0))); break;
            case BmpEncoding::Bitfields16:
                // Alpha is passed as 0, so the alpha bits of a 16-bit pixel stay clear even when
                // the masks have some.
                append16(out, static_cast<std::uint16_t>(pack_pixel(c, masks_of(o), 0)));
                break;
            case BmpEncoding::Rgb24:
                out.push_back(static_cast<std::uint8_t>(platform::blue_of(c)));
                out.push_back(static_cast<std::uint8_t>(platform::green_of(c)));
                out.push_back(static_cast<std::uint8_t>(platform::red_of(c)));
                break;
            // With these masks and the low byte first, the bytes come out as blue, green, red,
            // alpha.
            case BmpEncoding::Rgb32: append32(out, pack_pixel(c, kMasksArgb, o.alpha)); break;
            case BmpEncoding::Bitfields32: append32(out, pack_pixel(c, masks_of(o), o.alpha)); break;
            default: throw std::invalid_argument("not a direct-colour encoding");
        }
    }
    pad_to(out, start, 4);
}

// The image's rows in file order (bottom-up unless told otherwise).
std::vector<int> file_row_order(const Bitmap& image, RowOrder order) {
    std::vector<int> ys;
    // For a height of 3 the bottom-up order is 2, 1, 0.
    for (int i = 0; i < image.height(); ++i) ys.push_back(order == RowOrder::TopDown ? i : image.height() - 1 - i);
    return ys;
}

// The row numbers count from the top in both the image and indexed.rows, so one list of rows
// serves every encoding. For direct colours indexed is empty and is not read.
Bytes pixel_data(const Bitmap& image, const BmpOptions& o, const Indexed& indexed) {
    Bytes out;
    const int bits = bits_per_pixel(o.encoding);
    for (int y : file_row_order(image, o.order)) {
        if (is_rle(o.encoding))
            append_rle_row(out, indexed.rows[y], bits);
        else if (is_indexed(o.encoding))
            append_indexed_row(out, indexed.rows[y], bits);
        else
            append_direct_row(out, image, y, o);
    }
    if (is_rle(o.encoding)) {
        // Written once after the last row, whose own end-of-line escape is already there.
        out.push_back(0);
        out.push_back(1);  // end of bitmap
    }
    return out;
}

std::vector<Color> table_entries(const BmpOptions& o, const Indexed& indexed) {
    std::vector<Color> entries = indexed.palette;
    // A core header has no field for the number of colours, and a stated 0 means the full table,
    // so in both cases a reader expects all 2^bits entries.
    const bool full = is_indexed(o.encoding) && (o.header == BmpHeader::Core12 || o.colours_used_zero);
    // This can only lengthen the table, because index_colours allows at most 2^bits colours. Three
    // colours at 4 bits gain 13 black entries.
    if (full) entries.resize(std::size_t{1} << bits_per_pixel(o.encoding), platform::kBlack);
    // Entries the picture does not use: grey, so that a reader that took
    // them for the picture's colours would show it.
    if (entries.size() < o.table_entries) entries.resize(o.table_entries, platform::RGB(0x80, 0x80, 0x80));
    return entries;
}

Bytes colour_table(const BmpOptions& o, const Indexed& indexed) {
    Bytes out;
    const std::vector<Color> entries = table_entries(o, indexed);
    for (Color c : entries) {
        out.push_back(static_cast<std::uint8_t>(platform::blue_of(c)));
        out.push_back(static_cast<std::uint8_t>(platform::green_of(c)));
        out.push_back(static_cast<std::uint8_t>(platform::red_of(c)));
        // Entries are four bytes with a zero last, except after a core header, where they are
        // three.
        if (o.header != BmpHeader::Core12) out.push_back(0);
    }
    return out;
}

void append_core_header(Bytes& out, const Bitmap& image, const BmpOptions& o) {
    append32(out, 12);
    // The narrowing loses nothing, because check_layout has refused sizes above 65535 for this
    // header.
    append16(out, static_cast<std::uint16_t>(image.width()));
    append16(out, static_cast<std::uint16_t>(image.height()));
    append16(out, 1);
    append16(out, static_cast<std::uint16_t>(bits_per_pixel(o.encoding)));
}

// The masks that V2 and later headers carry (zero unless bit fields are used);
// the alpha mask only from V3 on.
void append_header_masks(Bytes& out, const BmpOptions& o) {
    // The fields exist in these headers whatever the encoding, so they are written as zeros when
    // unused; leaving them out would shift everything after them.
    const ChannelMasks m = has_masks(o.encoding) ? masks_of(o) : ChannelMasks{};
    append32(out, m.red);
    append32(out, m.green);
    append32(out, m.blue);
    if (info_size(o.header) >= 56) append32(out, m.alpha);
}

// Writes the 40 bytes common to these headers, then adds the groups of fields that the header's
// size calls for, from the smallest size up.
void append_info_header(Bytes& out, const Bitmap& image, const BmpOptions& o, std::uint32_t colours,
                        std::uint32_t image_size) {
    const std::uint32_t size = info_size(o.header);
    const std::size_t start = out.size();
    append32(out, size);
    append32(out, static_cast<std::uint32_t>(image.width()));
    // A negative height marks top-down rows: 3 rows are stored as -3, the bytes FD FF FF FF.
    append32(out, static_cast<std::uint32_t>(o.order == RowOrder::TopDown ? -image.height() : image.height()));
    append16(out, 1);
    append16(out, static_cast<std::uint16_t>(bits_per_pixel(o.encoding)));
    append32(out, has_masks(o.encoding) && o.alpha_bit_fields ? kCompressionAlphaBitfields : compression_of(o.encoding));
    append32(out, image_size);
    append32(out, 2835);  // 72 dots an inch, in pixels a metre
    append32(out, 2835);
    append32(out, colours);
    append32(out, 0);
    // This must come before the size comparisons below: 64 is also at least 52, but this header
    // has no masks there. The 40 common bytes and these 24 make up its size.
    if (size == 64) {
        append_zeros(out, 24);  // units, reserved, recording, rendering, sizes, encoding, identifier
        return;
    }
    if (size >= 52) append_header_masks(out, o);
    if (size >= 108) {
        append32(out, kColourSpaceSrgb);
        // Three end points of three 32-bit coordinates take 36 bytes and three gamma values take
        // 12. With 40 common bytes, 16 of masks and 4 of colour space that makes 108.
        append_zeros(out, 36 + 12);  // end points, gamma
    }
    if (size >= 124) {
        append32(out, kIntentImages);
        append_zeros(out, 12);  // profile data, profile size, reserved
    }
    // Guards against a field added or dropped above, which would put the masks, table and pixels
    // at places the header does not state.
    if (out.size() - start != size) throw std::logic_error("info header of the wrong size");
}

// A 40-byte header keeps its bit-field masks after itself: three, or four
// with alpha bit fields.
Bytes trailing_masks(const BmpOptions& o) {
    Bytes out;
    // Larger headers hold the masks inside themselves, so writing them here too would push the
    // colour table out of place.
    if (o.header != BmpHeader::Info40 || !has_masks(o.encoding)) return out;
    const ChannelMasks m = masks_of(o);
    append32(out, m.red);
    append32(out, m.green);
    append32(out, m.blue);
    if (o.alpha_bit_fields) append32(out, m.alpha);
    return out;
}

}  // namespace

std::vector<std::uint8_t> build_bmp(const Bitmap& image, const BmpOptions& o) {
    check_layout(image, o);
    // Only indexed encodings get a palette; a direct-colour image may have any number of colours
    // and must not meet the table limit.
    const Indexed indexed = is_indexed(o.encoding) ? index_colours(image, bits_per_pixel(o.encoding)) : Indexed{};
    const Bytes pixels = pixel_data(image, o, indexed);
    const Bytes table = colour_table(o, indexed);
    const Bytes masks = trailing_masks(o);

    Bytes out{'B', 'M'};
    append32(out, 0);  // file size, filled in below
    append32(out, 0);  // reserved
    // The offset of the pixel data is the sum of all that precedes it, so it must match the order
    // of insertion below. A 40-byte header with three table entries and no masks gives 14 + 40 +
    // 12 = 66.
    append32(out, static_cast<std::uint32_t>(14 + info_size(o.header) + masks.size() + table.size()));
    if (o.header == BmpHeader::Core12)
        append_core_header(out, image, o);
    else
        append_info_header(out, image, o,
                           o.colours_used_zero ? 0 : static_cast<std::uint32_t>(table_entries(o, indexed).size()),
                           static_cast<std::uint32_t>(pixels.size()));
    // Masks come directly after the header and before the colour table, where a reader of a
    // 40-byte header looks for them.
    out.insert(out.end(), masks.begin(), masks.end());
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    // The total is known only now, so it replaces the four zero bytes written at the start.
    put_le32(out, bmp_field::kFileSize, static_cast<std::uint32_t>(out.size()));
    return out;
}

namespace {

const char* header_name(BmpHeader h) {
    switch (h) {
        case BmpHeader::Core12: return "Core12";
        case BmpHeader::Info40: return "Info40";
        case BmpHeader::V2_52: return "V2_52";
        case BmpHeader::V3_56: return "V3_56";
        case BmpHeader::Os2_64: return "Os2_64";
        case BmpHeader::V4_108: return "V4_108";
        case BmpHeader::V5_124: return "V5_124";
    }
    // Unlike info_size this does not throw, since the result is only a label.
    return "?";
}

const char* encoding_name(BmpEncoding e) {
    switch (e) {
        case BmpEncoding::Index1: return "Index1";
        case BmpEncoding::Index4: return "Index4";
        case BmpEncoding::Index8: return "Index8";
        case BmpEncoding::Rle4: return "Rle4";
        case BmpEncoding::Rle8: return "Rle8";
        case BmpEncoding::Rgb16: return "Rgb16";
        case BmpEncoding::Bitfields16: return "Bitfields16";
        case BmpEncoding::Rgb24: return "Rgb24";
        case BmpEncoding::Rgb32: return "Rgb32";
        case BmpEncoding::Bitfields32: return "Bitfields32";
    }
    return "?";
}

bool same_masks(const ChannelMasks& a, const ChannelMasks& b) {
    // Alpha has to be compared as well: kMasksXrgb and kMasksArgb differ in nothing else.
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

std::string masks_name(const ChannelMasks& m) {
    if (same_masks(m, kMasks555)) return "555";
    if (same_masks(m, kMasks565)) return "565";
    if (same_masks(m, kMasksXrgb)) return "Xrgb";
    if (same_masks(m, kMasksArgb)) return "Argb";
    if (same_masks(m, kMasksXbgr)) return "Xbgr";
    // Four masks of up to 8 hex digits, three underscores and the ending zero need at most 36
    // characters.
    char text[64];
    std::snprintf(text, sizeof text, "%X_%X_%X_%X", m.red, m.green, m.blue, m.alpha);
    return text;
}

}  // namespace

// Adds a part only where an option departs from its plain value. V4_108 with Bitfields16, top-down
// rows and kMasks565 gives "V4_108_Bitfields16_565_TopDown".
std::string describe(const BmpOptions& o) {
    std::string name = header_name(o.header);
    name.append("_").append(encoding_name(o.encoding));
    if (o.masks) name.append("_").append(masks_name(*o.masks));
    if (o.alpha_bit_fields) name.append("_AlphaFields");
    if (o.alpha != 0) name.append("_alpha").append(std::to_string(o.alpha));
    if (o.order == RowOrder::TopDown) name.append("_TopDown");
    return name;
}

// Overwrites bytes in place and never lengthens the vector; at() throws std::out_of_range if a
// position lies past the end.
void put_le16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void put_le32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    // Bytes are written one at a time from the lowest, so if the field runs over the end, those
    // before it are already changed when at() throws.
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace test_support
