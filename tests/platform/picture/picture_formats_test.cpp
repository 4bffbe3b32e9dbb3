// Pictures of the kinds beside bitmap files: each kind, made by the tests'
// own builder, decodes to the pixels it holds, alpha ignored (a transparent
// pure blue stays the key colour); every header that claims too much is
// refused before a decoder sees it, with a one-line message naming the file.

#include "platform/picture/picture_formats.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/core/error.h"
#include "platform/picture/picture_header.h"
#include "platform/picture/sdl_allocation_bound.h"
#include "tests/support/picture_builder.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::Bitmap;
using platform::RuntimeError;
using test_support::Bytes;
using test_support::Rgba;
using test_support::RgbaImage;

// Six colours and their alphas, a fully transparent pure blue (the key
// colour) and a half-transparent red among them.
RgbaImage small_image() {
    const Rgba colours[] = {{0, 0, 255, 0}, {255, 0, 0, 128}, {0, 200, 0, 255},
                            {255, 255, 255, 255}, {0, 0, 0, 255}, {12, 34, 56, 77}};
    RgbaImage image{7, 5, {}};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) image.pixels.push_back(colours[(x + 2 * y) % 6]);
    return image;
}

// Four flat 8 x 8 blocks, which a JPEG at its best quality keeps nearly
// exactly: blue, white, red and black.
RgbaImage block_image() {
    const Rgba colours[] = {{0, 0, 255, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 0, 0, 255}};
    RgbaImage image{16, 16, {}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) image.pixels.push_back(colours[(x / 8) + 2 * (y / 8)]);
    return image;
}

// How far the decoded pixels are from the image's colours, channel by
// channel at most; -1 when the sizes differ. A lossy kind is compared inside
// its 8 x 8 blocks only, away from the edges its decoder smooths.
int largest_difference(const Bitmap& got, const RgbaImage& want, bool lossy) {
    if (got.width() != want.width || got.height() != want.height) return -1;
    int most = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            if (lossy && (x % 8 < 2 || x % 8 > 5 || y % 8 < 2 || y % 8 > 5)) continue;
            const platform::Color c = got.pixel(x, y);
            const Rgba& w = want.at(x, y);
            most = std::max({most, std::abs(platform::red_of(c) - w.r), std::abs(platform::green_of(c) - w.g),
                             std::abs(platform::blue_of(c) - w.b), static_cast<int>(platform::value_of(c) >> 24)});
        }
    return most;
}

struct Kind {
    const char* name;
    std::function<Bytes(const RgbaImage&)> encode;
    RgbaImage (*image)();
    int tolerance;  // 0 for the lossless kinds
};

void PrintTo(const Kind& k, std::ostream* out) { *out << k.name; }

class EveryKind : public testing::TestWithParam<Kind> {};

TEST_P(EveryKind, DecodesToItsPixelsWithAlphaIgnored) {
    const Kind& kind = GetParam();
    const RgbaImage image = kind.image();
    const Bytes bytes = kind.encode(image);
    const Bitmap decoded = platform::decode_picture(bytes, kind.name);
    const int difference = largest_difference(decoded, image, kind.tolerance > 0);
    EXPECT_GE(difference, 0) << "decoded as " << decoded.width() << " x " << decoded.height();
    EXPECT_LE(difference, kind.tolerance);
    if (kind.tolerance == 0) {
        EXPECT_EQ(decoded.pixel(0, 0), platform::RGB(0, 0, 255)) << "the key colour";
    }
}

TEST_P(EveryKind, ReadsFromAFileAsTheProgramDoes) {
    const Kind& kind = GetParam();
    const RgbaImage image = kind.image();
    const test_support::TempFolder folder;
    folder.write("picture", kind.encode(image));
    const Bitmap decoded = platform::read_picture_file(folder.file("picture"));
    const int difference = largest_difference(decoded, image, kind.tolerance > 0);
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, kind.tolerance);
}

TEST_P(EveryKind, CutShortIsRefusedNamingTheFile) {
    const Kind& kind = GetParam();
    Bytes bytes = kind.encode(kind.image());
    bytes.resize(bytes.size() / 3);
    try {
        platform::decode_picture(bytes, "pictures/cut");
        ADD_FAILURE() << "a third of the file decoded";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), platform::ErrorNumber::InvalidPicture);
        const std::string message = e.what();
        EXPECT_TRUE(message.starts_with("Cannot load picture \"pictures/cut\": ")) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// JPEG, GIF, PCX and IFF files have no alpha: their encoders here drop it.
INSTANTIATE_TEST_SUITE_P(
    Pictures, EveryKind,
    testing::Values(Kind{"PNG", test_support::png_file, small_image, 0}, Kind{"JPEG", test_support::jpeg_file, block_image, 12},
                    Kind{"GIF", test_support::gif_file, small_image, 0},
                    Kind{"InterlacedGIF", test_support::interlaced_gif_file, small_image, 0},
                    Kind{"ICO", test_support::ico_file, small_image, 0},
                    Kind{"CUR", test_support::cur_file, small_image, 0}, Kind{"WebP", test_support::webp_file, small_image, 0},
                    Kind{"TIFF", test_support::tiff_file, small_image, 0}, Kind{"QOI", test_support::qoi_file, small_image, 0},
                    Kind{"PNM", test_support::pnm_file, small_image, 0}, Kind{"PCX", test_support::pcx_file, small_image, 0},
                    Kind{"LBM", test_support::lbm_file, small_image, 0},
                    Kind{"ILBM", test_support::ilbm_file, small_image, 0}),
    [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

void put_be32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void put_le16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

struct BadHeader {
    const char* name;
    std::function<Bytes()> make;
    std::string fault;  // the whole message after "Cannot load picture "bad": "
};

void PrintTo(const BadHeader& b, std::ostream* out) { *out << b.name; }

class BadHeaders : public testing::TestWithParam<BadHeader> {};

// Refused by the header check, whose words these are, before any decoder
// allocates what the header claims.
TEST_P(BadHeaders, AreRefusedBeforeDecoding) {
    try {
        platform::decode_picture(GetParam().make(), "bad");
        ADD_FAILURE() << "decoded";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot load picture \"bad\": " + GetParam().fault);
        EXPECT_EQ(e.number(), platform::ErrorNumber::InvalidPicture);
    }
}

// An interleaved IFF bitmap claiming `planes` bit planes, with its colour
// map, and with a CAMG chunk of the hold-and-modify mode before it when
// asked.
Bytes ilbm_of(std::uint8_t planes, bool hold_and_modify = false) {
    Bytes b = test_support::ilbm_file(small_image());
    constexpr std::size_t kPlanes = 12 + 8 + 8, kColourMap = 12 + 8 + 20;
    b[kPlanes] = planes;
    if (hold_and_modify)
        b.insert(b.begin() + kColourMap, {'C', 'A', 'M', 'G', 0, 0, 0, 4, 0, 0, 0x08, 0});
    return b;
}

Bytes png_of_size(std::uint32_t width, std::uint32_t height) {
    Bytes b = test_support::png_file(small_image());
    put_be32(b, 16, width);
    put_be32(b, 20, height);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BadHeaders,
    testing::Values(
        BadHeader{"PngTooWide", [] { return png_of_size(16385, 1); },
                  "it claims 16385 x 1 pixels; this program reads pictures of at most 16384 x 16384"},
        BadHeader{"PngZeroHigh", [] { return png_of_size(7, 0); },
                  "its height is 0 pixels; a picture must be at least 1 pixel high"},
        BadHeader{"PngLargerThanItsBytes",
                  [] { return png_of_size(16384, 16384); },
                  "it claims 16384 x 16384 pixels, more than its " +
                      std::to_string(test_support::png_file(small_image()).size()) + " bytes of PNG could describe"},
        BadHeader{"PngCutInItsHeader", [] { Bytes b = test_support::png_file(small_image()); b.resize(20); return b; },
                  "it is cut short: its PNG header ends early"},
        BadHeader{"JpegWithoutAFrame", [] { return Bytes{0xFF, 0xD8, 0xFF, 0xD9}; },
                  "its JPEG data begins before any frame header says its size"},
        BadHeader{"GifScreenTooHigh",
                  [] { Bytes b = test_support::gif_file(small_image()); put_le16(b, 8, 20000); return b; },
                  "it claims 7 x 20000 pixels; this program reads pictures of at most 16384 x 16384"},
        BadHeader{"IcoEntryBeyondTheEnd",
                  [] { Bytes b = test_support::ico_file(small_image()); b[6 + 12] = 0xF0; return b; },
                  "its picture 1 of 1 lies beyond the end of the file"},
        BadHeader{"IcoEntryWiderThanItsBytes",
                  [] { Bytes b = test_support::ico_file(small_image()); put_le16(b, 22 + 4, 9000); return b; },
                  "its picture 1 of 1 claims 9000 x 5 pixels, more than its " +
                      std::to_string(test_support::ico_file(small_image()).size() - 22) + " bytes hold"},
        // Bits per sample claimed for 1000 samples, which the file does not hold.
        BadHeader{"TiffEntryBeyondTheEnd",
                  [] { Bytes b = test_support::tiff_file(small_image()); put_le16(b, 8 + 2 + 2 * 12 + 4, 1000); return b; },
                  "its TIFF directory's entry for tag 258 claims 2000 bytes beyond the end of the file"},
        // A row length the decoder would take as negative.
        BadHeader{"PcxRowsOfNegativeLength",
                  [] { Bytes b = test_support::pcx_file(small_image()); put_le16(b, 66, 0xEA00); return b; },
                  "its PCX rows are -5632 bytes long, which does not fit its width of 7 pixels"},
        // The decoder ends a number at the byte after it and takes that byte
        // too, so this '#' starts no comment and the height is 111212.
        BadHeader{"PnmHashRightAfterTheWidth",
                  [] {
                      const std::string t = "P1171#111212\n1+1;VP11111";
                      return Bytes(t.begin(), t.end());
                  },
                  "it claims 171 x 111212 pixels; this program reads pictures of at most 16384 x 16384"},
        // The decoder takes each plane for a bit of an index into a palette
        // of 256 colours, and wrote far beyond it (found by fuzzing it).
        BadHeader{"IlbmOfNinePlanes", [] { return ilbm_of(9); },
                  "its IFF bitmap has 9 bit planes; this program reads 1 to 8, or 24"},
        // It would write the colour map into a true-colour picture's palette,
        // which it does not have.
        BadHeader{"IlbmOfTrueColourWithAColourMap", [] { return ilbm_of(24); },
                  "its IFF bitmap has 24 bit planes of true colour and a colour map, which this program does not read "
                  "together"},
        BadHeader{"HoldAndModifyOfSevenPlanes", [] { return ilbm_of(7, true); },
                  "its IFF bitmap has 7 bit planes in hold-and-modify mode, which has 6 or 8"},
        BadHeader{"IffWithoutABody", [] { Bytes b = ilbm_of(8); b.resize(12 + 28 + 776); return b; },
                  "its IFF file ends before its BODY chunk"},
        // An uncompressed TGA begins as a cursor would; it is not taken for one.
        BadHeader{"Tga", [] { Bytes b(18 + 4, 0); b[2] = 2, b[12] = 1, b[14] = 1, b[16] = 32; return b; },
                  platform::picture_header::unknown_kind_fault()},
        BadHeader{"Text", [] { const std::string t = "This is not a picture.\n"; return Bytes(t.begin(), t.end()); },
                  platform::picture_header::unknown_kind_fault()}),
    [](const testing::TestParamInfo<BadHeader>& info) { return std::string(info.param.name); });

// While a decoder runs, SDL's allocations beyond the bound fail as when
// memory runs out, and those within it, and all of them afterwards, do not.
TEST(PictureFormats, SdlAllocationsBeyondTheBoundFailOnlyWhileBounded) {
    constexpr std::size_t kBound = std::size_t{1} << 20;
    void* small = nullptr;
    {
        const platform::BoundedSdlAllocations bounded(kBound);
        EXPECT_EQ(SDL_malloc(kBound + 1), nullptr);
        EXPECT_EQ(SDL_calloc(kBound / 16 + 1, 16), nullptr);
        EXPECT_EQ(SDL_calloc(std::size_t{1} << 33, std::size_t{1} << 33), nullptr) << "a product that overflows";
        small = SDL_malloc(1000);
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(SDL_realloc(small, kBound + 1), nullptr);
        void* grown = SDL_realloc(small, kBound);
        ASSERT_NE(grown, nullptr);
        small = grown;
    }
    void* large = SDL_malloc(kBound + 1);
    EXPECT_NE(large, nullptr);
    SDL_free(large);
    SDL_free(small);
}

struct BrokenGif {
    const char* name;
    Bytes bytes;
    std::string fault;  // the whole message after "Cannot load picture "<name>": "
};

void PrintTo(const BrokenGif& b, std::ostream* out) { *out << b.name; }

class BrokenGifs : public testing::TestWithParam<BrokenGif> {};

// Files whose headers pass the check and whose image data cannot be
// decoded, two of them found by fuzzing: each is refused in its one line.
TEST_P(BrokenGifs, AreRefusedInOneLine) {
    const BrokenGif& gif = GetParam();
    try {
        platform::decode_picture(gif.bytes, gif.name);
        ADD_FAILURE() << "decoded";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot load picture \"" + std::string(gif.name) + "\": " + gif.fault);
        EXPECT_EQ(e.number(), platform::ErrorNumber::InvalidPicture);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BrokenGifs,
    testing::Values(
        // 1536 x 1 pixels whose first image has a code size of 43 bits, and
        // whose next bytes read as the descriptor of an image of 14592 x
        // 14592 (203 MiB) to a decoder that goes on looking for one.
        BrokenGif{"later.gif",
                  {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x00, 0x06, 0x01, 0x00, 0x01, 0x00, 0x07,
                   0x2c, 0x00, 0x78, 0x00, 0x00, 0x06, 0x01, 0x00, 0x01, 0x00, 0x2b, 0x2c, 0x00,
                   0x77, 0xf6, 0x5b, 0x00, 0x39, 0x00, 0x39, 0x00, 0x03, 0x00, 0x28, 0x00},
                  "its GIF data is broken and could not be decoded"},
        // 2 x 1 pixels of 3-bit codes: the clear code, then twice a code
        // that the decoder's table does not hold yet.
        BrokenGif{"undefined.gif",
                  {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0xff, 0xff, 0xff, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x02,
                   0x02, 0xfc, 0x0b, 0x00, 0x3b},
                  "its GIF data is broken and could not be decoded (giflib: Image is defective, decoding aborted)"},
        // An image of 1 x 44 pixels with no colour table and a code size of
        // 10 bits, whose codes led SDL2_image's decoder round a loop in its
        // table: it wrote past its stack and then freed memory it had never
        // allocated.
        BrokenGif{"loop.gif",
                  {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x01, 0x00, 0x00, 0x05, 0x2c, 0x2c, 0x24, 0x2c, 0x2c,
                   0x2c, 0x6c, 0x2c, 0x01, 0x00, 0x2c, 0x00, 0x0a, 0x2a, 0x00, 0x2c, 0x00, 0x00, 0x2c, 0x2c,
                   0xd2, 0xff, 0x01, 0x00, 0x00, 0x05, 0x2c, 0x2c, 0x24, 0x2c, 0x2c, 0x2c, 0x6c, 0x2c, 0x01,
                   0x00, 0x2c, 0x00, 0x0a, 0x2a, 0x2b, 0x00, 0x2c, 0x00, 0x00, 0x2c, 0x2c, 0x2c, 0x01, 0x89,
                   0x00, 0x00, 0x00, 0x00, 0x4f, 0x44, 0x59, 0x04, 0xf9, 0xfe, 0x01, 0x04, 0x00, 0x00, 0x00,
                   0x00, 0x79, 0x88, 0x47, 0xff, 0xf8},
                  "its GIF data is broken and could not be decoded"}),
    [](const testing::TestParamInfo<BrokenGif>& info) {
        std::string name = info.param.name;
        return name.substr(0, name.find('.'));
    });

// What passes the header check but not the decoder is refused in one line
// too, naming the kind and the decoder's reason.
TEST(PictureFormats, BrokenDataAfterAGoodHeaderIsRefused) {
    Bytes b = test_support::png_file(small_image());
    for (std::size_t i = 40; i < b.size(); ++i) b[i] ^= 0x5A;
    try {
        platform::decode_picture(b, "broken.png");
        FAIL() << "decoded";
    } catch (const RuntimeError& e) {
        const std::string message = e.what();
        EXPECT_TRUE(message.starts_with("Cannot load picture \"broken.png\": its PNG data is cut short or broken and "
                                        "could not be decoded (libpng: "))
            << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

}  // namespace
