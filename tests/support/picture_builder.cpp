/*
 * Encodes RGBA images as complete picture files in memory. PNG and WebP go through their
 * libraries; the other formats are written field by field, in file order, with the small helpers
 * that append numbers and text to a Bytes. GIF, LBM and ILBM first reduce the image to a palette
 * of 256 colours, and fail if it has more. Some writers share work: ICO and CUR differ by a type
 * number, both GIF kinds by their row order, and ILBM takes its header from the LBM writer.
 * Offsets and lengths are computed from fixed header sizes, so a field added or removed moves
 * everything after it.
 */
#include "tests/support/picture_builder.h"

#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/core/pixel.h"

namespace test_support {

namespace {

// Writes the low 16 bits and drops the rest: 0x1234 becomes 34 12.
void le16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, so 0x12345678 becomes 78 56 34 12.
void le32(Bytes& b, std::uint32_t v) {
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}
// High byte first: 640, which is 0x0280, becomes 02 80.
void be16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
void be32(Bytes& b, std::uint32_t v) {
    be16(b, v >> 16);
    be16(b, v & 0xFFFF);
}
// Appends the characters alone, with no length and no closing zero.
void text(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// An IFF file's last chunk, its BODY (padded to an even length), and then
// the FORM's length in its header.
Bytes with_body(Bytes& b, const Bytes& body) {
    text(b, "BODY");
    // The chunk's length leaves out the padding byte, while the FORM's length below counts it.
    be32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2) b.push_back(0);
    // The FORM's length excludes its own first 8 bytes, and is only known once everything is in
    // place, so this call comes last. A 16 by 1 LBM has 816 bytes before BODY and 24 in it: 840 in
    // all, and 832 is stored.
    const auto form = static_cast<std::uint32_t>(b.size() - 8);
    b[4] = static_cast<std::uint8_t>(form >> 24), b[5] = static_cast<std::uint8_t>(form >> 16);
    b[6] = static_cast<std::uint8_t>(form >> 8), b[7] = static_cast<std::uint8_t>(form);
    return b;
}

// The image's colours, alpha dropped, at most 256 of them, and each pixel's
// index among them.
struct Indexed {
    std::vector<Rgba> palette;
    std::vector<std::uint8_t> indices;
};
Indexed indexed(const RgbaImage& image) {
    Indexed out;
    for (Rgba p : image.pixels) {
        // Made equal before the search, so pixels that differ only in alpha share one entry.
        // Entries stand in order of first appearance.
        p.a = 255;
        auto at = std::find(out.palette.begin(), out.palette.end(), p);
        if (at == out.palette.end()) {
            if (out.palette.size() == 256) throw std::invalid_argument("more than 256 colours");
            out.palette.push_back(p);
            // push_back may have moved the palette, so the old iterator cannot be used.
            at = out.palette.end() - 1;
        }
        out.indices.push_back(static_cast<std::uint8_t>(at - out.palette.begin()));
    }
    // The writers put out a table of fixed size, so unused entries are filled with default
    // colours.
    out.palette.resize(256);
    return out;
}

// Bits packed from the lowest up, as GIF's LZW codes are.
struct BitWriter {
    Bytes bytes;
    std::uint32_t pending = 0;
    int count = 0;
    // Fewer than 8 bits wait in `pending` between calls, and new ones go above them. The codes 256
    // and 5 at 9 bits give the bytes 00 and 0B, with 2 bits left waiting. A code must fit in
    // `bits`, or it would run into the next one.
    void put(std::uint32_t code, int bits) {
        pending |= code << count;
        count += bits;
        for (; count >= 8; count -= 8, pending >>= 8) bytes.push_back(static_cast<std::uint8_t>(pending));
    }
    // Writes the last, partly filled byte with zeros above its bits. Needed once, after the last
    // code.
    void flush() {
        if (count > 0) bytes.push_back(static_cast<std::uint8_t>(pending));
        count = 0;
    }
};

Bytes icon_file(const RgbaImage& image, std::uint16_t type) {
    // The mask has one bit a pixel, in rows padded to 32 bits: a width of 16 takes 4 bytes, 33
    // takes 8.
    const std::uint32_t mask_row = (static_cast<std::uint32_t>(image.width) + 31) / 32 * 4;
    // Header, colours and mask together: 40 + 1024 + 64 = 1128 bytes for 16 by 16.
    const std::uint32_t size = 40 + static_cast<std::uint32_t>(image.width * image.height * 4) + mask_row * image.height;
    Bytes b;
    le16(b, 0), le16(b, type), le16(b, 1);
    // One byte each, in which the format writes a side of 256 as 0; the cast gives just that.
    b.push_back(static_cast<std::uint8_t>(image.width)), b.push_back(static_cast<std::uint8_t>(image.height));
    b.push_back(0), b.push_back(0);
    le16(b, type == 1 ? 1 : 0), le16(b, type == 1 ? 32 : 0);  // planes and depth, or the cursor's hot spot
    // The image starts at 22, after the 6-byte file header and its single 16-byte entry.
    le32(b, size), le32(b, 22);
    // The height is doubled because it counts the colour rows and the mask rows together.
    le32(b, 40), le32(b, static_cast<std::uint32_t>(image.width)), le32(b, static_cast<std::uint32_t>(image.height * 2));
    le16(b, 1), le16(b, 32);
    for (int i = 0; i < 6; ++i) le32(b, 0);
    // Rows are stored from the bottom up, each pixel as blue, green, red, alpha.
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            const Rgba& p = image.at(x, y);
            b.insert(b.end(), {p.b, p.g, p.r, p.a});
        }
    // A mask of zeros hides nothing, which leaves transparency to the alpha bytes.
    b.resize(b.size() + mask_row * image.height, 0);
    return b;
}

}  // namespace

RgbaImage rgba_image_of(const platform::Bitmap& b, bool key_transparent) {
    RgbaImage image{b.width(), b.height(), {}};
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const platform::Color c = b.pixel(x, y);
            // With key_transparent, pure blue gets alpha 0 but keeps its colour values. Every
            // other pixel is opaque.
            const auto alpha = static_cast<std::uint8_t>(key_transparent && c == platform::RGB(0, 0, 255) ? 0 : 255);
            image.pixels.push_back({static_cast<std::uint8_t>(platform::red_of(c)),
                                    static_cast<std::uint8_t>(platform::green_of(c)),
                                    static_cast<std::uint8_t>(platform::blue_of(c)), alpha});
        }
    return image;
}

Bytes png_file(const RgbaImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer this call only works out the size; the second one writes. The row stride of 0
    // stands for rows packed without gaps.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr))
        throw std::runtime_error(png.message);
    Bytes bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr))
        throw std::runtime_error(png.message);
    // The second call sets `size` to the number of bytes it really wrote.
    bytes.resize(size);
    return bytes;
}

namespace {

// Every pixel a code of its own, 9 bits wide: a clear code now and then
// keeps the decoder's table, and so the code width, from growing. An
// interlaced file stores its rows in four passes: every eighth row from the
// first, every eighth from the fifth, every fourth from the third, every
// second from the second.
Bytes gif_of(const RgbaImage& image, bool interlaced) {
    const Indexed colours = indexed(image);
    std::vector<int> rows;
    if (interlaced) {
        // The rows in stored order: for a height of 10 that is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        for (const auto& [first, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
            for (int y = first; y < image.height; y += step) rows.push_back(y);
    } else {
        for (int y = 0; y < image.height; ++y) rows.push_back(y);
    }
    Bytes b;
    text(b, "GIF89a");
    le16(b, static_cast<std::uint32_t>(image.width)), le16(b, static_cast<std::uint32_t>(image.height));
    b.insert(b.end(), {0xF7, 0, 0});  // a global table of 256 colours
    for (const Rgba& c : colours.palette) b.insert(b.end(), {c.r, c.g, c.b});
    b.push_back(0x2C);
    le16(b, 0), le16(b, 0), le16(b, static_cast<std::uint32_t>(image.width)), le16(b, static_cast<std::uint32_t>(image.height));
    b.push_back(interlaced ? 0x40 : 0);
    b.push_back(8);  // the LZW minimum code size
    // With a minimum code size of 8, codes 0 to 255 are colours and these two come right after
    // them.
    constexpr std::uint32_t kClear = 256, kEnd = 257;
    BitWriter codes;
    std::size_t written = 0;
    for (const int y : rows)
        for (int x = 0; x < image.width; ++x, ++written) {
            // `written` runs on across rows, so the first pixel also follows a clear code. Between
            // clears a decoder adds at most 199 entries from 258 on, which stays below 512, where
            // codes would become 10 bits wide.
            if (written % 200 == 0) codes.put(kClear, 9);
            codes.put(colours.indices[static_cast<std::size_t>(y * image.width + x)], 9);
        }
    codes.put(kEnd, 9);
    codes.flush();
    // The codes are cut into blocks of at most 255 bytes, each after its length: 300 bytes become
    // 255 and 45. A block of length 0 ends them.
    for (std::size_t at = 0; at < codes.bytes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.bytes.size() - at);
        b.push_back(static_cast<std::uint8_t>(n));
        b.insert(b.end(), codes.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 codes.bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

}  // namespace

Bytes gif_file(const RgbaImage& image) { return gif_of(image, false); }
Bytes interlaced_gif_file(const RgbaImage& image) { return gif_of(image, true); }

Bytes ico_file(const RgbaImage& image) { return icon_file(image, 1); }
Bytes cur_file(const RgbaImage& image) { return icon_file(image, 2); }

Bytes webp_file(const RgbaImage& image) {
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) throw std::runtime_error("libwebp version mismatch");
    config.lossless = 1;
    config.exact = 1;  // keep the colour under transparent pixels
    picture.use_argb = 1;
    picture.width = image.width;
    picture.height = image.height;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    // The stride is in bytes, four a pixel. A failed import skips the encoding, and the result is
    // kept so that both objects are freed before anything is thrown.
    const bool ok = WebPPictureImportRGBA(&picture, &image.pixels.data()->r, image.width * 4) &&
                    WebPEncode(&config, &picture);
    // Copied before the writer's memory is released below.
    Bytes bytes(writer.mem, writer.mem + writer.size);
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    if (!ok) throw std::runtime_error("WebP encoding failed");
    return bytes;
}

// Little-endian, one strip of RGB rows, no compression.
Bytes tiff_file(const RgbaImage& image) {
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const auto w = static_cast<std::uint32_t>(image.width), h = static_cast<std::uint32_t>(image.height);
    // The offsets follow from the layout: header 8, entry count 2, ten entries of 12 and an end
    // marker of 4 put the bit depths at 134 and the pixels at 140. kEntries must match the table.
    constexpr std::uint32_t kEntries = 10, kBitsAt = 8 + 2 + kEntries * 12 + 4, kPixelsAt = kBitsAt + 6;
    constexpr std::uint16_t kShort = 3, kLong = 4;
    // Sorted by tag, as TIFF requires. A value of up to four bytes sits in the entry itself; the
    // three bit depths take six, so tag 258 holds their offset instead.
    const Entry entries[kEntries] = {
        {256, kLong, 1, w},      {257, kLong, 1, h},          {258, kShort, 3, kBitsAt}, {259, kShort, 1, 1},
        {262, kShort, 1, 2},     {273, kLong, 1, kPixelsAt},  {277, kShort, 1, 3},       {278, kLong, 1, h},
        {279, kLong, 1, w * h * 3}, {284, kShort, 1, 1}};
    Bytes b;
    text(b, "II*");
    b.push_back(0);
    le32(b, 8);
    le16(b, kEntries);
    for (const Entry& e : entries) le16(b, e.tag), le16(b, e.type), le32(b, e.count), le32(b, e.value);
    // No further directory follows.
    le32(b, 0);
    le16(b, 8), le16(b, 8), le16(b, 8);
    for (const Rgba& p : image.pixels) b.insert(b.end(), {p.r, p.g, p.b});
    return b;
}

Bytes qoi_file(const RgbaImage& image) {
    Bytes b;
    text(b, "qoif");
    be32(b, static_cast<std::uint32_t>(image.width)), be32(b, static_cast<std::uint32_t>(image.height));
    b.insert(b.end(), {4, 0});
    // 0xFF introduces a pixel written out in full, so each takes five bytes and none depends on
    // the one before it.
    for (const Rgba& p : image.pixels) b.insert(b.end(), {0xFF, p.r, p.g, p.b, p.a});
    b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0, 1});
    return b;
}

Bytes pnm_file(const RgbaImage& image) {
    Bytes b;
    // The line starting with # is a comment, which a reader has to skip. A single newline after
    // 255 separates the header from the raw bytes.
    text(b, "P6\n# made by the tests\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n");
    for (const Rgba& p : image.pixels) b.insert(b.end(), {p.r, p.g, p.b});
    return b;
}

// Each row holds its red, green and blue planes in turn; a byte of 0xC0 or
// more is written as a run of one.
Bytes pcx_file(const RgbaImage& image) {
    // Each plane's row has an even length: a width of 5 is stored as 6.
    const int line = (image.width + 1) / 2 * 2;
    Bytes b{0x0A, 5, 1, 8};
    // The corners are inclusive, hence the last column and row instead of the size.
    le16(b, 0), le16(b, 0), le16(b, static_cast<std::uint32_t>(image.width - 1)), le16(b, static_cast<std::uint32_t>(image.height - 1));
    le16(b, 72), le16(b, 72);
    b.resize(64, 0);
    b.push_back(0);
    b.push_back(3);
    le16(b, static_cast<std::uint32_t>(line));
    le16(b, 1);
    // The header is always 128 bytes, and the pixels start right after it.
    b.resize(128, 0);
    for (int y = 0; y < image.height; ++y)
        for (int plane = 0; plane < 3; ++plane)
            for (int x = 0; x < line; ++x) {
                const Rgba p = x < image.width ? image.at(x, y) : Rgba{};
                const std::uint8_t v = plane == 0 ? p.r : plane == 1 ? p.g : p.b;
                // A byte with its top two bits set is read as a run length in its low six bits. So
                // 0xC8 is written as C1 C8, while 0x7F stands alone.
                if (v >= 0xC0) b.push_back(0xC1);
                b.push_back(v);
            }
    return b;
}

// An interleaved bitmap of 8 planes: each row holds the lowest bit of every
// pixel's index, then the next, and so on, 16 pixels to two bytes.
Bytes ilbm_file(const RgbaImage& image) {
    const Indexed colours = indexed(image);
    // Rows are whole 16-bit words: 17 pixels take 4 bytes a plane. Pixels past the width count as
    // index 0.
    const int row_bytes = (image.width + 15) / 16 * 2;
    Bytes body;
    for (int y = 0; y < image.height; ++y)
        for (int plane = 0; plane < 8; ++plane)
            for (int byte = 0; byte < row_bytes; ++byte) {
                std::uint8_t bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = byte * 8 + bit;
                    const int index = x < image.width ? colours.indices[static_cast<std::size_t>(y * image.width + x)] : 0;
                    // The leftmost pixel is the highest bit. Index 5 at x = 0 sets 0x80 in planes
                    // 0 and 2.
                    if ((index >> plane) & 1) bits |= static_cast<std::uint8_t>(0x80 >> bit);
                }
                body.push_back(bits);
            }
    // The packed bitmap's FORM, BMHD and CMAP, which an 8-plane ILBM shares.
    constexpr std::size_t kBodyAt = 4 + 4 + 4 + (8 + 20) + (8 + 768);
    // Takes the finished LBM file, renames its type in place (both names have four characters) and
    // cuts off its body at byte 816. with_body then adds the planes and sets the FORM's length
    // anew.
    Bytes b = lbm_file(image);
    std::memcpy(b.data() + 8, "ILBM", 4);
    b.resize(kBodyAt);
    return with_body(b, body);
}

Bytes lbm_file(const RgbaImage& image) {
    const Indexed colours = indexed(image);
    // Rows are padded to a multiple of 16 pixels with index 0, so 17 pixels take 32 bytes.
    const int line = (image.width + 15) / 16 * 16;
    Bytes body;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < line; ++x)
            body.push_back(x < image.width ? colours.indices[static_cast<std::size_t>(y * image.width + x)] : 0);
    Bytes b;
    text(b, "FORM");
    be32(b, 0);  // filled in below
    text(b, "PBM BMHD");
    be32(b, 20);
    be16(b, static_cast<std::uint32_t>(image.width)), be16(b, static_cast<std::uint32_t>(image.height));
    be16(b, 0), be16(b, 0);
    b.insert(b.end(), {8, 0, 0, 0});  // planes, masking, compression, padding
    be16(b, 0);
    b.insert(b.end(), {1, 1});
    be16(b, static_cast<std::uint32_t>(image.width)), be16(b, static_cast<std::uint32_t>(image.height));
    text(b, "CMAP");
    // The full table of 256 colours at 3 bytes each, however few the image uses, which keeps the
    // body at a fixed place for ilbm_file.
    be32(b, 768);
    for (const Rgba& c : colours.palette) b.insert(b.end(), {c.r, c.g, c.b});
    return with_body(b, body);
}

}  // namespace test_support
