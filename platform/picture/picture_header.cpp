#include "platform/picture/picture_header.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>

#include "platform/picture/bmp_header.h"

namespace platform::picture_header {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Reads within the file; a field beyond its end reads as nothing.
struct Reader {
    Bytes b;
    bool has(std::size_t at, std::size_t n) const { return at <= b.size() && n <= b.size() - at; }
    std::uint32_t u8(std::size_t at) const { return b[at]; }
    std::uint32_t le16(std::size_t at) const { return b[at] | b[at + 1] << 8; }
    std::uint32_t be16(std::size_t at) const { return b[at] << 8 | b[at + 1]; }
    std::uint32_t le32(std::size_t at) const { return le16(at) | le16(at + 2) << 16; }
    std::uint32_t be32(std::size_t at) const { return be16(at) << 16 | be16(at + 2); }
    bool text(std::size_t at, const char* s) const {
        const std::size_t n = std::strlen(s);
        return has(at, n) && std::memcmp(b.data() + at, s, n) == 0;
    }
};

// The sizes a header gives, or its fault.
struct Found {
    std::vector<Size> sizes;
    std::string fault;
};

Found fault(std::string text) { return {{}, std::move(text)}; }
Found cut_short(Kind kind) { return fault(std::string("it is cut short: its ") + kind_name(kind) + " header ends early"); }

// The most pixels one byte of a file of each kind can describe, at the
// densest its compression allows: deflate (PNG, TIFF, WebP) expands a byte
// into at most 1032, eight one-bit pixels each; a JPEG needs at least one
// bit for each 8 x 8 block; a GIF code of at least 3 bits stands for at most
// 4096 pixels; QOI's run stands for 62 pixels in a byte; a PCX run for 63
// bytes in two, an ILBM run for 128; raw portable bitmaps hold 8 pixels a
// byte. Icons are small and hold uncompressed rows or a PNG.
std::int64_t most_pixels_per_byte(Kind kind) {
    switch (kind) {
        case Kind::Png:
        case Kind::Tiff:
        case Kind::Webp:
        case Kind::Ico:
        case Kind::Cur: return 1032 * 8;
        case Kind::Jpeg: return 64 * 8;
        case Kind::Gif: return 4096 * 8 / 3;
        case Kind::Qoi: return 62;
        case Kind::Pcx: return 63 * 8 / 2;
        case Kind::Lbm: return 128 * 8 / 2;
        case Kind::Pnm: return 8;
        case Kind::Bmp: break;
    }
    return 1;
}

Found png_sizes(Reader r) {
    if (!r.has(0, 24)) return cut_short(Kind::Png);
    if (!r.text(12, "IHDR")) return fault("its first PNG chunk is not the image header (IHDR)");
    if (r.be32(16) > INT32_MAX || r.be32(20) > INT32_MAX) return fault("its PNG header claims a size beyond 2^31 pixels");
    return {{{static_cast<int>(r.be32(16)), static_cast<int>(r.be32(20))}}, ""};
}

Found jpeg_sizes(Reader r) {
    std::size_t at = 2;
    while (true) {
        if (!r.has(at, 2)) return cut_short(Kind::Jpeg);
        if (r.u8(at) != 0xFF) return fault("its JPEG markers are broken (no 0xFF at byte " + std::to_string(at) + ")");
        const std::uint32_t marker = r.u8(at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return fault("its JPEG data begins before any frame header says its size");
        if (!r.has(at + 2, 2)) return cut_short(Kind::Jpeg);
        const std::uint32_t length = r.be16(at + 2);
        if (length < 2) return fault("its JPEG markers are broken (a segment of " + std::to_string(length) + " bytes)");
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (!r.has(at + 4, 5)) return cut_short(Kind::Jpeg);
            const int height = static_cast<int>(r.be16(at + 5));
            if (height == 0) return fault("its JPEG frame leaves its height to later in the file, which this program does not read");
            return {{{static_cast<int>(r.be16(at + 7)), height}}, ""};
        }
        at += 2 + length;
    }
}

// The logical screen and the first frame: the decoder gives one of them.
Found gif_sizes(Reader r) {
    if (!r.has(0, 13)) return cut_short(Kind::Gif);
    const Size screen{static_cast<int>(r.le16(6)), static_cast<int>(r.le16(8))};
    std::size_t at = 13;
    if (r.u8(10) & 0x80) at += 3u << ((r.u8(10) & 7) + 1);
    while (true) {
        if (!r.has(at, 1)) return cut_short(Kind::Gif);
        const std::uint32_t block = r.u8(at);
        if (block == 0x2C) {
            if (!r.has(at, 10)) return cut_short(Kind::Gif);
            const Size frame{static_cast<int>(r.le16(at + 5)), static_cast<int>(r.le16(at + 7))};
            if (frame == screen) return {{screen}, ""};
            if (std::int64_t{frame.width} * frame.height > std::int64_t{screen.width} * screen.height)
                return {{frame, screen}, ""};
            return {{screen, frame}, ""};
        }
        if (block != 0x21)
            return fault("it holds no picture before its GIF data ends or breaks (a block of kind " +
                         std::to_string(block) + " at byte " + std::to_string(at) + ")");
        at += 2;  // the extension's introducer and label, then its sub-blocks
        while (true) {
            if (!r.has(at, 1)) return cut_short(Kind::Gif);
            const std::uint32_t n = r.u8(at);
            at += 1 + n;
            if (n == 0) break;
        }
    }
}

// Every entry of an icon's directory, each a bitmap without its file header
// (rows of colour, then rows of the transparency mask: twice the height) or
// a PNG file.
Found icon_sizes(Reader r, Kind kind) {
    if (!r.has(0, 6)) return cut_short(kind);
    const std::uint32_t count = r.le16(4);
    if (count == 0) return fault(std::string("its ") + kind_name(kind) + " directory lists no picture");
    if (!r.has(6, std::size_t{count} * 16)) return cut_short(kind);
    Found found;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + std::size_t{i} * 16;
        const std::uint32_t size = r.le32(entry + 8), offset = r.le32(entry + 12);
        const std::string which = "its picture " + std::to_string(i + 1) + " of " + std::to_string(count);
        if (!r.has(offset, size) || size < 40) return fault(which + " lies beyond the end of the file");
        const Reader image{r.b.subspan(offset, size)};
        if (image.text(0, "\x89PNG")) {
            Found png = png_sizes(image);
            if (!png.fault.empty()) return fault(which + ": " + png.fault);
            found.sizes.push_back(png.sizes.front());
            continue;
        }
        const std::uint32_t info = image.le32(0);
        const auto width = static_cast<std::int32_t>(image.le32(4));
        const auto doubled = static_cast<std::int32_t>(image.le32(8));
        const std::uint32_t bits = image.le16(14);
        if (info < 40 || width <= 0 || doubled <= 1 || bits == 0 || bits > 32)
            return fault(which + " has a bitmap header that makes no sense");
        const int height = doubled / 2;
        const std::int64_t rows = (std::int64_t{width} * bits + 31) / 32 * 4 * height;
        if (width > bmp::kMaxSide || height > bmp::kMaxSide || rows > std::int64_t{size})
            return fault(which + " claims " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels, more than its " + std::to_string(size) + " bytes hold");
        found.sizes.push_back({width, height});
    }
    std::sort(found.sizes.begin(), found.sizes.end(), [](const Size& a, const Size& b) {
        return std::int64_t{a.width} * a.height > std::int64_t{b.width} * b.height;
    });
    return found;
}

Found webp_sizes(Reader r) {
    if (!r.has(0, 30)) return cut_short(Kind::Webp);
    if (r.text(12, "VP8 ")) {
        if (r.u8(23) != 0x9D || r.u8(24) != 0x01 || r.u8(25) != 0x2A)
            return fault("its WebP picture does not begin as a lossy WebP picture must");
        return {{{static_cast<int>(r.le16(26) & 0x3FFF), static_cast<int>(r.le16(28) & 0x3FFF)}}, ""};
    }
    if (r.text(12, "VP8L")) {
        if (r.u8(20) != 0x2F) return fault("its WebP picture does not begin as a lossless WebP picture must");
        const std::uint32_t bits = r.le32(21);
        return {{{static_cast<int>((bits & 0x3FFF) + 1), static_cast<int>((bits >> 14 & 0x3FFF) + 1)}}, ""};
    }
    if (r.text(12, "VP8X")) {
        const std::uint32_t width = (r.le16(24) | r.u8(26) << 16) + 1, height = (r.le16(27) | r.u8(29) << 16) + 1;
        return {{{static_cast<int>(width), static_cast<int>(height)}}, ""};
    }
    return fault("its WebP file holds no picture chunk this program knows");
}

Found tiff_sizes(Reader r) {
    const bool little = r.text(0, "II");
    auto u16 = [&](std::size_t at) { return little ? r.le16(at) : r.be16(at); };
    auto u32 = [&](std::size_t at) { return little ? r.le32(at) : r.be32(at); };
    if (!r.has(0, 8)) return cut_short(Kind::Tiff);
    const std::size_t directory = u32(4);
    if (!r.has(directory, 2)) return cut_short(Kind::Tiff);
    const std::size_t count = u16(directory);
    if (!r.has(directory + 2, count * 12)) return cut_short(Kind::Tiff);
    // Every entry's values must lie within the file: the decoder allocates
    // what an entry's count claims before it reads the values.
    constexpr std::uint32_t kTypeBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    std::int64_t width = 0, height = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        const std::uint32_t tag = u16(entry), type = u16(entry + 2);
        const std::uint64_t bytes = std::uint64_t{type < std::size(kTypeBytes) ? kTypeBytes[type] : 0} * u32(entry + 4);
        if (bytes > 4 && !r.has(u32(entry + 8), bytes))
            return fault("its TIFF directory's entry for tag " + std::to_string(tag) + " claims " +
                         std::to_string(bytes) + " bytes beyond the end of the file");
        const std::int64_t value = type == 3 ? u16(entry + 8) : type == 4 ? u32(entry + 8) : -1;
        if (tag == 256 && width == 0) width = value;
        if (tag == 257 && height == 0) height = value;
    }
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return fault("its TIFF directory does not give its width and height");
    return {{{static_cast<int>(width), static_cast<int>(height)}}, ""};
}

// QOI's decoder takes missing data for pixels, so the end marker, seven
// zero bytes and a one, must be there.
Found qoi_sizes(Reader r) {
    if (!r.has(0, 22)) return cut_short(Kind::Qoi);
    for (std::size_t i = 0; i < 8; ++i)
        if (r.u8(r.b.size() - 8 + i) != (i == 7 ? 1u : 0u))
            return fault("it is cut short: its QOI data does not end with QOI's end marker");
    if (r.be32(4) > INT32_MAX || r.be32(8) > INT32_MAX) return fault("its QOI header claims a size beyond 2^31 pixels");
    return {{{static_cast<int>(r.be32(4)), static_cast<int>(r.be32(8))}}, ""};
}

// "P6\n# a comment\n 640 480\n255\n": two decimal numbers after the magic,
// read as the decoder reads them, so that the size weighed is the size it
// allocates: white space and comments ('#' to the end of the line, '\r' or
// '\n') before a number are skipped, and the one byte that ends a number is
// taken with it, so a '#' right after a number ends the number without
// starting a comment.
Found pnm_sizes(Reader r) {
    std::size_t at = 2;
    std::array<std::int64_t, 2> numbers{};
    for (std::int64_t& n : numbers) {
        std::uint8_t c = 0;
        do {
            if (!r.has(at, 1)) return fault("its portable bitmap header does not give its size");
            c = r.b[at++];
            if (c == '#') {
                do {
                    if (!r.has(at, 1)) return fault("its portable bitmap header does not give its size");
                    c = r.b[at++];
                } while (c != '\r' && c != '\n');
            }
        } while (std::isspace(c));
        if (!std::isdigit(c)) return fault("its portable bitmap header does not give its size");
        n = c - '0';
        while (r.has(at, 1)) {
            c = r.b[at++];
            if (!std::isdigit(c)) break;
            n = n * 10 + (c - '0');
            if (n > INT32_MAX) return fault("its portable bitmap header claims a size beyond 2^31 pixels");
        }
    }
    return {{{static_cast<int>(numbers[0]), static_cast<int>(numbers[1])}}, ""};
}

// Besides the size, the row length: the decoder allocates rows of the
// length the header gives (a signed 16-bit number), which must hold a row
// of the picture and be no longer than its padding to a few bytes more.
Found pcx_sizes(Reader r) {
    if (!r.has(0, 128)) return cut_short(Kind::Pcx);
    const int width = static_cast<int>(r.le16(8)) - static_cast<int>(r.le16(4)) + 1;
    const int height = static_cast<int>(r.le16(10)) - static_cast<int>(r.le16(6)) + 1;
    const std::uint32_t bits = r.u8(3), planes = r.u8(65);
    const bool known = (bits == 1 && planes >= 1 && planes <= 4) || (bits == 8 && (planes == 1 || planes == 3));
    if (!known)
        return fault("its PCX header gives " + std::to_string(bits) + " bits in " + std::to_string(planes) +
                     " planes, which this program does not read");
    const auto line = static_cast<std::int16_t>(r.le16(66));
    const std::int64_t needed = (std::int64_t{std::max(width, 0)} * bits + 7) / 8;
    if (line < needed || line > needed + 16)
        return fault("its PCX rows are " + std::to_string(line) + " bytes long, which does not fit its width of " +
                     std::to_string(width) + " pixels");
    return {{{width, height}}, ""};
}

// The chunks up to the BODY, as the decoder reads them: the last bitmap
// header (BMHD) gives the size, and its bit planes must be what the decoder
// can turn into pixels. It indexes a palette of 256 colours with the
// planes' bits, so an interleaved bitmap (ILBM) has 1 to 8 planes, or 24 of
// true colour and then no colour map (the decoder would write one into a
// picture that has none), or 6 or 8 in the Amiga's hold-and-modify mode
// (CAMG); a packed bitmap (PBM) holds a byte a pixel whatever it says.
Found lbm_sizes(Reader r) {
    const bool packed = r.text(8, "PBM ");
    std::optional<Size> size;
    std::uint32_t planes = 0;
    bool colour_map = false, hold_and_modify = false;
    std::size_t at = 12;
    for (;;) {
        if (!r.has(at, 8)) return fault("its IFF file ends before its BODY chunk");
        const std::uint32_t length = r.be32(at + 4);
        if (r.text(at, "BODY")) break;
        if (r.text(at, "BMHD")) {
            if (length < 20 || !r.has(at + 8, 20)) return cut_short(Kind::Lbm);
            size = Size{static_cast<int>(r.be16(at + 8)), static_cast<int>(r.be16(at + 10))};
            planes = r.u8(at + 16);
        } else if (r.text(at, "CMAP")) {
            if (length > 256 * 3) return fault("its IFF colour map holds more than 256 colours");
            colour_map = length >= 3;
        } else if (r.text(at, "CAMG")) {
            if (length < 4 || !r.has(at + 8, 4)) return cut_short(Kind::Lbm);
            hold_and_modify = (r.be32(at + 8) & 0x0800) != 0;
        }
        at += 8 + std::size_t{length} + (length & 1);
    }
    if (!size) return fault("its IFF file has no bitmap header (BMHD) chunk before its BODY");
    const std::string planes_text = "its IFF bitmap has " + std::to_string(planes) + " bit planes";
    if (packed) return {{*size}, ""};
    if (hold_and_modify) {
        if (planes != 6 && planes != 8) return fault(planes_text + " in hold-and-modify mode, which has 6 or 8");
    } else if (planes == 24) {
        if (colour_map) return fault(planes_text + " of true colour and a colour map, which this program does not read together");
    } else if (planes < 1 || planes > 8) {
        return fault(planes_text + "; this program reads 1 to 8, or 24");
    }
    return {{*size}, ""};
}

Found sizes_of(Reader r, Kind kind) {
    switch (kind) {
        case Kind::Png: return png_sizes(r);
        case Kind::Jpeg: return jpeg_sizes(r);
        case Kind::Gif: return gif_sizes(r);
        case Kind::Ico:
        case Kind::Cur: return icon_sizes(r, kind);
        case Kind::Webp: return webp_sizes(r);
        case Kind::Tiff: return tiff_sizes(r);
        case Kind::Qoi: return qoi_sizes(r);
        case Kind::Pnm: return pnm_sizes(r);
        case Kind::Pcx: return pcx_sizes(r);
        case Kind::Lbm: return lbm_sizes(r);
        case Kind::Bmp: break;
    }
    return fault("it is a bitmap file, which its own check reads");
}

// The fuzzer's inputs are small and its memory limit tight, so its build
// takes pictures of these kinds up to a smaller area.
#ifndef SPRITE_DEMO_MOST_PICTURE_PIXELS
#define SPRITE_DEMO_MOST_PICTURE_PIXELS (std::int64_t{bmp::kMaxSide} * bmp::kMaxSide)
#endif

std::string size_text(const Size& s) { return std::to_string(s.width) + " x " + std::to_string(s.height) + " pixels"; }

// Why one of the sizes a header claims cannot be decoded, or "".
std::string size_fault(const Size& s, Kind kind, std::size_t file_bytes) {
    if (s.width <= 0) return "its width is " + std::to_string(s.width) + " pixels; a picture must be at least 1 pixel wide";
    if (s.height <= 0) return "its height is " + std::to_string(s.height) + " pixels; a picture must be at least 1 pixel high";
    if (s.width > bmp::kMaxSide || s.height > bmp::kMaxSide)
        return "it claims " + size_text(s) + "; this program reads pictures of at most " + std::to_string(bmp::kMaxSide) +
               " x " + std::to_string(bmp::kMaxSide);
    const std::int64_t area = std::int64_t{s.width} * s.height;
    if (area > SPRITE_DEMO_MOST_PICTURE_PIXELS)
        return "it claims " + size_text(s) + ", more than this build reads (" +
               std::to_string(SPRITE_DEMO_MOST_PICTURE_PIXELS) + " pixels)";
    if (area > most_pixels_per_byte(kind) * static_cast<std::int64_t>(file_bytes))
        return "it claims " + size_text(s) + ", more than its " + std::to_string(file_bytes) + " bytes of " +
               kind_name(kind) + " could describe";
    return "";
}

}  // namespace

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::Bmp: return "bitmap";
        case Kind::Png: return "PNG";
        case Kind::Jpeg: return "JPEG";
        case Kind::Gif: return "GIF";
        case Kind::Ico: return "icon";
        case Kind::Cur: return "cursor";
        case Kind::Webp: return "WebP";
        case Kind::Tiff: return "TIFF";
        case Kind::Qoi: return "QOI";
        case Kind::Pnm: return "portable bitmap";
        case Kind::Pcx: return "PCX";
        case Kind::Lbm: return "IFF ILBM";
    }
    return "picture";
}

std::optional<Kind> identify(std::span<const std::uint8_t> bytes) {
    const Reader r{bytes};
    if (r.text(0, "BM")) return Kind::Bmp;
    if (r.text(0, "\x89PNG\r\n\x1A\n")) return Kind::Png;
    if (r.has(0, 3) && r.u8(0) == 0xFF && r.u8(1) == 0xD8 && r.u8(2) == 0xFF) return Kind::Jpeg;
    if (r.text(0, "GIF87a") || r.text(0, "GIF89a")) return Kind::Gif;
    // An icon's or a cursor's directory lists at least one picture; a TGA
    // file, which may begin with the same four bytes, has no such count.
    if (r.has(0, 6) && r.le16(0) == 0 && r.le16(2) == 1 && r.le16(4) > 0) return Kind::Ico;
    if (r.has(0, 6) && r.le16(0) == 0 && r.le16(2) == 2 && r.le16(4) > 0) return Kind::Cur;
    if (r.text(0, "RIFF") && r.text(8, "WEBP")) return Kind::Webp;
    if (r.text(0, "II*") || r.text(0, "MM")) {
        if (r.has(0, 4) && ((r.u8(0) == 'I' && r.u8(3) == 0) || (r.u8(0) == 'M' && r.u8(2) == 0 && r.u8(3) == '*')))
            return Kind::Tiff;
    }
    if (r.text(0, "qoif")) return Kind::Qoi;
    if (r.has(0, 2) && r.u8(0) == 'P' && r.u8(1) >= '1' && r.u8(1) <= '6') return Kind::Pnm;
    if (r.has(0, 3) && r.u8(0) == 0x0A && r.u8(1) <= 5 && r.u8(2) == 1) return Kind::Pcx;
    if (r.text(0, "FORM") && (r.text(8, "ILBM") || r.text(8, "PBM "))) return Kind::Lbm;
    return std::nullopt;
}

Check check_header(std::span<const std::uint8_t> bytes, Kind kind) {
    if (auto f = bmp::file_length_fault(bytes.size())) return {std::nullopt, *f};
    const Found found = sizes_of(Reader{bytes}, kind);
    if (!found.fault.empty()) return {std::nullopt, found.fault};
    for (const Size& s : found.sizes)
        if (std::string f = size_fault(s, kind, bytes.size()); !f.empty()) return {std::nullopt, f};
    return {Header{kind, found.sizes}, ""};
}

std::string unknown_kind_fault() {
    return "it is not a bitmap file (it does not begin with \"BM\") nor a picture of another kind this program "
           "reads (PNG, JPEG, GIF, ICO, CUR, WebP, TIFF, QOI, PNM, PCX, IFF ILBM)";
}

}  // namespace platform::picture_header
