// Writes the fuzzer's seed corpus: one tiny bitmap file in every layout the
// loader reads (every info header with every pixel encoding it can hold, both
// row orders, and the channel masks and alpha values worth telling apart),
// made with the tests' own bitmap builder. The fuzzer then only needs to
// change fields, not invent the file format.
//
// Apart from the corpus it writes the file of `max_len` bytes that claims
// the largest picture so few bytes may: the run-length limit lets every 2
// bytes of data claim 255 pixels, and data of end-of-line marks leaves them
// all undrawn. It decodes to the largest picture any fuzz input can justify,
// so loading it tells whether the fuzzer's allocation limit is too tight. It
// stays out of the corpus, where each of its mutants would take as long as
// a hundred small inputs.
//   make_fuzz_seeds <folder> <max_len> <largest file>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/picture/bmp_header.h"
#include "platform/raster/bitmap.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/picture_builder.h"

namespace {

using namespace test_support;

constexpr BmpHeader kHeaders[] = {BmpHeader::Core12, BmpHeader::Info40, BmpHeader::V2_52, BmpHeader::V3_56,
                                  BmpHeader::Os2_64, BmpHeader::V4_108, BmpHeader::V5_124};
constexpr BmpEncoding kEncodings[] = {BmpEncoding::Index1, BmpEncoding::Index4,      BmpEncoding::Index8,
                                      BmpEncoding::Rle4,   BmpEncoding::Rle8,        BmpEncoding::Rgb16,
                                      BmpEncoding::Bitfields16, BmpEncoding::Rgb24, BmpEncoding::Rgb32,
                                      BmpEncoding::Bitfields32};

int colours_for(BmpEncoding e) {
    switch (e) {
        case BmpEncoding::Index1: return 2;
        case BmpEncoding::Index4:
        case BmpEncoding::Rle4: return 5;
        default: return 7;
    }
}

// A 7 x 3 picture with runs of equal pixels and stretches of differing ones,
// so that RLE seeds hold encoded runs, absolute runs and odd lengths. Its
// first `colours` colours are used, all of them channel values that 16-bit
// pixels keep.
platform::Bitmap sample_image(int colours) {
    static constexpr int kPattern[3][7] = {{0, 0, 0, 1, 2, 3, 4}, {5, 6, 5, 5, 1, 1, 0}, {2, 3, 4, 2, 6, 6, 6}};
    static const platform::Color kColours[7] = {
        platform::RGB(0x00, 0x00, 0xFF), platform::RGB(0xFF, 0xFF, 0xFF), platform::RGB(0x00, 0x00, 0x00),
        platform::RGB(0xFF, 0x08, 0x10), platform::RGB(0x18, 0xFF, 0x00), platform::RGB(0x10, 0x18, 0x08),
        platform::RGB(0x08, 0x00, 0xFF)};
    platform::Bitmap image(7, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) image.set_pixel(x, y, kColours[kPattern[y][x] % colours]);
    return image;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Writes the seed for one layout, or nothing when the layout cannot hold the
// picture (build_bmp says so with invalid_argument). Returns whether it wrote.
bool write_seed(const std::filesystem::path& folder, const BmpOptions& options) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = build_bmp(sample_image(colours_for(options.encoding)), options);
    } catch (const std::invalid_argument&) {
        return false;
    }
    write_file(folder / (describe(options) + ".bmp"), bytes);
    return true;
}

// Every header with every encoding it can hold, bottom-up; then top-down
// rows and the other channel masks and alpha once each, in the two headers
// that keep masks in different places (after a 40-byte header, inside a V5).
std::vector<BmpOptions> seed_layouts() {
    std::vector<BmpOptions> layouts;
    for (BmpHeader header : kHeaders)
        for (BmpEncoding encoding : kEncodings) layouts.push_back({header, encoding});
    for (BmpHeader header : {BmpHeader::Info40, BmpHeader::V5_124}) {
        for (BmpEncoding encoding : kEncodings) layouts.push_back({header, encoding, RowOrder::TopDown});
        layouts.push_back({header, BmpEncoding::Bitfields16, RowOrder::BottomUp, kMasks565});
        layouts.push_back({header, BmpEncoding::Bitfields32, RowOrder::BottomUp, kMasksXbgr});
        layouts.push_back({header, BmpEncoding::Bitfields32, RowOrder::BottomUp, kMasksArgb, 0x7F});
        layouts.push_back({header, BmpEncoding::Rgb32, RowOrder::BottomUp, std::nullopt, 0x7F});
    }
    // Masks that our own decoder takes, SDL having no format for them: the
    // rgb32bf layout, 4-bit and 1-bit channels, and alpha bit fields.
    layouts.push_back({BmpHeader::Info40, BmpEncoding::Bitfields32, RowOrder::BottomUp,
                       ChannelMasks{0xFF000000, 0x00000FF0, 0x00FF0000, 0}});
    layouts.push_back({BmpHeader::V5_124, BmpEncoding::Bitfields32, RowOrder::TopDown,
                       ChannelMasks{0xFFE00000, 0x001FFC00, 0x000003FF, 0}});
    layouts.push_back({BmpHeader::Info40, BmpEncoding::Bitfields16, RowOrder::BottomUp,
                       ChannelMasks{0x0F00, 0x00F0, 0x000F, 0}});
    layouts.push_back({BmpHeader::V3_56, BmpEncoding::Bitfields16, RowOrder::TopDown,
                       ChannelMasks{0x0004, 0x0002, 0x0001, 0x8000}});
    for (BmpEncoding encoding : {BmpEncoding::Bitfields16, BmpEncoding::Bitfields32}) {
        BmpOptions alpha{BmpHeader::Info40, encoding, RowOrder::BottomUp,
                         encoding == BmpEncoding::Bitfields16 ? ChannelMasks{0x7C00, 0x03E0, 0x001F, 0x8000}
                                                              : kMasksArgb,
                         0x7F};
        alpha.alpha_bit_fields = true;
        layouts.push_back(alpha);
    }
    // Bad alpha masks beside good colour masks, which random mutation seldom
    // makes: one broken into two runs, and one over red.
    layouts.push_back({BmpHeader::V3_56, BmpEncoding::Bitfields32, RowOrder::BottomUp,
                       ChannelMasks{0x00FF0000, 0x0000FF00, 0x000000FF, 0xC3000000}});
    layouts.push_back({BmpHeader::V3_56, BmpEncoding::Bitfields32, RowOrder::BottomUp,
                       ChannelMasks{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFFFF0000}});
    return layouts;
}

// An RLE8 file of exactly `length` bytes claiming as many pixels as its data
// allows (as tall as may be, and as narrow as that allows), whose pixel data
// is end-of-line marks and an end-of-bitmap mark. Made from a small file with
// its fields rewritten.
std::vector<std::uint8_t> largest_rle(std::size_t length) {
    namespace field = bmp_field;
    std::vector<std::uint8_t> bytes = build_bmp(sample_image(1), {BmpHeader::Info40, BmpEncoding::Rle8});
    std::size_t data_at = 0;
    for (int i = 3; i >= 0; --i) data_at = data_at << 8 | bytes[field::kPixelOffset + i];
    const std::size_t data = (length - data_at) & ~std::size_t{1};
    const std::int64_t pixels = platform::bmp::max_rle_pixels(data);
    const std::int64_t width = (pixels + platform::bmp::kMaxSide - 1) / platform::bmp::kMaxSide;
    const std::int64_t height = pixels / width;
    bytes.resize(data_at);
    for (std::size_t i = 0; i + 2 < data; i += 2) bytes.insert(bytes.end(), {0, 0});
    bytes.insert(bytes.end(), {0, 1});
    put_le32(bytes, field::kFileSize, static_cast<std::uint32_t>(bytes.size()));
    put_le32(bytes, field::kWidth, static_cast<std::uint32_t>(width));
    put_le32(bytes, field::kHeight, static_cast<std::uint32_t>(height));
    put_le32(bytes, field::kImageSize, static_cast<std::uint32_t>(data));
    return bytes;
}

// The same small picture as a file of every other kind the loader reads.
int write_other_kinds(const std::filesystem::path& folder) {
    const test_support::Rgba colours[] = {{0, 0, 255, 0}, {255, 0, 0, 128}, {0, 200, 0, 255}, {255, 255, 255, 255}};
    test_support::RgbaImage image{7, 3, {}};
    for (int i = 0; i < 21; ++i) image.pixels.push_back(colours[i % 4]);
    const std::pair<const char*, test_support::Bytes (*)(const test_support::RgbaImage&)> kinds[] = {
        {"png", test_support::png_file}, {"jpg", test_support::jpeg_file}, {"gif", test_support::gif_file},
        {"ico", test_support::ico_file}, {"cur", test_support::cur_file},  {"webp", test_support::webp_file},
        {"tif", test_support::tiff_file}, {"qoi", test_support::qoi_file}, {"ppm", test_support::pnm_file},
        {"pcx", test_support::pcx_file}, {"lbm", test_support::lbm_file}, {"ilbm", test_support::ilbm_file},
        {"interlaced.gif", test_support::interlaced_gif_file}};
    for (const auto& [extension, encode] : kinds) write_file(folder / (std::string("picture.") + extension), encode(image));
    return static_cast<int>(std::size(kinds));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <folder> <max_len> <largest file>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int written = 0;
    for (const BmpOptions& layout : seed_layouts()) written += write_seed(folder, layout);
    written += write_other_kinds(folder);
    const std::size_t max_len = std::strtoul(argv[2], nullptr, 10);
    write_file(argv[3], largest_rle(max_len));
    std::printf("%d seeds in %s\n", written, folder.c_str());
    return 0;
}
