// Writes a bitmap file for every layout of the good set of BMP Suite 2.8,
// built by our own builder (the suite's files are not used), and beside each
// what our loader decodes from it, as a binary PPM:
//   good_bitmaps <folder>
// check_good_bitmaps.py then reads every file with an outside decoder and
// compares. Each file is named after the suite's file whose layout it has.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/picture/picture_file.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace test_support;
using platform::Bitmap;
using platform::Color;
using platform::RGB;
using Bytes = std::vector<std::uint8_t>;

// A picture of `colours` colours (at most 256) in bands and diagonals, so
// that a flipped, shifted or mis-indexed row shows.
Bitmap picture(int width, int height, int colours, bool grey) {
    return make_bitmap(width, height, [=](int x, int y) -> Color {
        // Integer division makes bands three columns wide and two rows high, and (x * y) % 5
        // roughens them. At (10, 7) the sum is 3 + 3 + 0 = 6, so i is 6 with 12 colours and 0 with
        // 2.
        const int i = (x / 3 + y / 2 + (x * y) % 5) % colours;
        // Spreads the greys from 0 to 255: of 12 colours, i = 5 gives 1275 / 11 = 115, and 2
        // colours give pure black and white. It needs at least 2 colours, or it divides by zero.
        if (grey) return RGB(i * 255 / (colours - 1), i * 255 / (colours - 1), i * 255 / (colours - 1));
        // The multipliers are odd, so different i below 256 never share a colour; i = 1 gives
        // (110, 253, 188).
        return RGB((i * 97 + 13) % 256, (i * 53 + 200) % 256, (i * 181 + 7) % 256);
    });
}

// Every channel value, for the direct-colour layouts.
Bitmap full_colour(int width, int height) {
    return make_bitmap(width, height, [](int x, int y) {
        // Sums past 255 wrap: (100, 50) gives (250, 250, 5100 % 256 = 236). The low bits vary too,
        // so 16-bit layouts cannot keep this picture exactly.
        return RGB((x * 2 + y) % 256, (y * 4 + x / 2) % 256, (x * y + x) % 256);
    });
}

// The name becomes the stem of both output files, so it must be unique, and main() also matches on
// it to patch one entry.
struct GoodFile {
    const char* name;
    Bitmap image;
    BmpOptions options;
};

// Changes a copy, so one option can be set by name inside the braced list. The plain function
// pointer accepts only lambdas without captures.
BmpOptions with(BmpOptions o, void (*change)(BmpOptions&)) {
    change(o);
    return o;
}

std::vector<GoodFile> good_files() {
    // Red, green, blue, alpha. Green straddles a byte boundary, in bits 4 to 11: RGB(0x12, 0x34,
    // 0x56) is stored as 0x12560340.
    const ChannelMasks rgb32bf{0xFF000000, 0x00000FF0, 0x00FF0000, 0};
    // pal1wb: white is the first colour of the table; pal1bg: blue and green.
    Bitmap white_first = picture(127, 64, 2, true);
    // picture() makes this pixel black, its i being 0; it is the only one that differs from pal1's
    // picture.
    white_first.set_pixel(0, 0, platform::kWhite);
    const Bitmap blue_green = make_bitmap(127, 64, [](int x, int y) {
        // Blocks of 4 x 3 pixels alternate: (0, 0) is green, (4, 0) blue, (4, 3) green again.
        return (x / 4 + y / 3) % 2 ? RGB(0x40, 0x80, 0xF0) : RGB(0x20, 0xC0, 0x30);
    });
    // Rows are padded to four bytes, so at 8 bits the widths 127, 126, 125 and 124 need 1, 2, 3
    // and 0 bytes of padding.
    return {
        {"pal1", picture(127, 64, 2, true), {BmpHeader::Info40, BmpEncoding::Index1}},
        {"pal1wb", white_first, {BmpHeader::Info40, BmpEncoding::Index1}},
        {"pal1bg", blue_green, {BmpHeader::Info40, BmpEncoding::Index1}},
        {"pal4", picture(127, 64, 12, false), {BmpHeader::Info40, BmpEncoding::Index4}},
        {"pal4gs", picture(127, 64, 12, true), {BmpHeader::Info40, BmpEncoding::Index4}},
        {"pal4rle", picture(127, 64, 12, false), {BmpHeader::Info40, BmpEncoding::Rle4}},
        {"pal8", picture(127, 64, 252, false), {BmpHeader::Info40, BmpEncoding::Index8}},
        {"pal8-0", picture(127, 64, 252, false),
         with({BmpHeader::Info40, BmpEncoding::Index8}, [](BmpOptions& o) { o.colours_used_zero = true; })},
        {"pal8gs", picture(127, 64, 200, true), {BmpHeader::Info40, BmpEncoding::Index8}},
        {"pal8rle", picture(127, 64, 252, false), {BmpHeader::Info40, BmpEncoding::Rle8}},
        {"pal8w126", picture(126, 63, 100, false), {BmpHeader::Info40, BmpEncoding::Index8}},
        {"pal8w125", picture(125, 62, 100, false), {BmpHeader::Info40, BmpEncoding::Index8}},
        {"pal8w124", picture(124, 61, 100, false), {BmpHeader::Info40, BmpEncoding::Index8}},
        {"pal8topdown", picture(127, 64, 252, false), {BmpHeader::Info40, BmpEncoding::Index8, RowOrder::TopDown}},
        {"pal8nonsquare", picture(127, 32, 252, false), {BmpHeader::Info40, BmpEncoding::Index8}},
        {"pal8os2", picture(127, 64, 252, false), {BmpHeader::Core12, BmpEncoding::Index8}},
        {"pal8v4", picture(127, 64, 252, false), {BmpHeader::V4_108, BmpEncoding::Index8}},
        {"pal8v5", picture(127, 64, 252, false), {BmpHeader::V5_124, BmpEncoding::Index8}},
        {"rgb16", full_colour(127, 64), {BmpHeader::Info40, BmpEncoding::Rgb16}},
        {"rgb16bfdef", full_colour(127, 64), {BmpHeader::Info40, BmpEncoding::Bitfields16, RowOrder::BottomUp, kMasks555}},
        {"rgb16-565", full_colour(127, 64), {BmpHeader::Info40, BmpEncoding::Bitfields16, RowOrder::BottomUp, kMasks565}},
        {"rgb16-565pal", full_colour(127, 64),
         with({BmpHeader::Info40, BmpEncoding::Bitfields16, RowOrder::BottomUp, kMasks565},
              [](BmpOptions& o) { o.table_entries = 256; })},
        {"rgb24", full_colour(127, 64), {BmpHeader::Info40, BmpEncoding::Rgb24}},
        {"rgb24pal", full_colour(127, 64),
         with({BmpHeader::Info40, BmpEncoding::Rgb24}, [](BmpOptions& o) { o.table_entries = 256; })},
        {"rgb32", full_colour(127, 64), {BmpHeader::Info40, BmpEncoding::Rgb32}},
        {"rgb32bf", full_colour(127, 64), {BmpHeader::Info40, BmpEncoding::Bitfields32, RowOrder::BottomUp, rgb32bf}},
        {"rgb32bfdef", full_colour(127, 64), {BmpHeader::Info40, BmpEncoding::Bitfields32, RowOrder::BottomUp, kMasksXrgb}},
    };
}

void write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open shows here as well, since write() does nothing on a stream that has already
    // failed.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes ppm(const Bitmap& b) {
    // Exactly one newline may follow 255, as the samples start right after it. For 127 x 64 that
    // is 14 bytes of header and 24384 of samples.
    const std::string head = "P6\n" + std::to_string(b.width()) + " " + std::to_string(b.height()) + "\n255\n";
    Bytes out(head.begin(), head.end());
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const Color c = b.pixel(x, y);
            out.push_back(static_cast<std::uint8_t>(platform::red_of(c)));
            out.push_back(static_cast<std::uint8_t>(platform::green_of(c)));
            out.push_back(static_cast<std::uint8_t>(platform::blue_of(c)));
        }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: good_bitmaps <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (GoodFile& f : good_files()) {
        Bytes bytes = build_bmp(f.image, f.options);
        // Compared as a string, because == on two char pointers would compare addresses. The
        // offsets suit the 40-byte header this entry uses: 14 bytes of file header plus 24 and 28.
        if (std::string(f.name) == "pal8nonsquare") {
            put_le32(bytes, 38, 1417);  // pixels a metre across: half of those down
            put_le32(bytes, 42, 2835);
        }
        const std::filesystem::path bmp = folder / (std::string(f.name) + ".bmp");
        write(bmp, bytes);
        // Reads back the file just written, so the order matters. The PPM holds the loader's
        // result rather than f.image; if the loader throws, nothing here catches it and the run
        // ends with this BMP lacking its PPM.
        write(folder / (std::string(f.name) + ".ppm"), ppm(platform::read_bitmap_file(bmp)));
    }
    return 0;
}
