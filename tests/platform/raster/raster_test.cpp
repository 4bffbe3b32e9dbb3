// Block transfers on tiny bitmaps: every raster operation on every bit
// combination, the colour/monochrome conversions, clipping on each side of
// the destination, the clip and the source, overlapping transfers within one
// bitmap, the fractional-coordinate mapping that keeps chained and seamed
// copies in register, and scaled copies.

#include "platform/raster/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/rect.h"
#include "platform/raster/bitmap.h"
#include "tests/support/describe.h"

namespace {

using test_support::hex;
using test_support::text;

using platform::Bitmap;
using platform::BlitTarget;
using platform::Color;
using platform::ConversionColors;
using platform::kBlack;
using platform::kWhite;
using platform::PixelFormat;
using platform::PixelSpan;
using platform::Point;
using platform::RasterOp;
using platform::Rect;
using platform::RGB;
using platform::ScaledCopy;

// ---------------------------------------------------------------------------
// Fixtures and messages

// A w x h bitmap whose pixels are given row by row; for monochrome, white
// sets a 1 and black a 0.
Bitmap bitmap_of(int w, int h, const std::vector<Color>& pixels, PixelFormat f = PixelFormat::Colour32) {
    Bitmap b(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.set_pixel(x, y, pixels.at(static_cast<std::size_t>(y * w + x)));
    return b;
}

// Every pixel names its own place: red is x, green is y. The blue channel
// keeps every pixel apart from the background colour below.
Color coordinate(int x, int y) { return RGB(x, y, 0x80); }
Bitmap coordinate_bitmap(int w, int h) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.set_pixel(x, y, coordinate(x, y));
    return b;
}
constexpr Color kUntouched = RGB(0xEE, 0xEE, 0xEE);

Bitmap filled(int w, int h, Color c, PixelFormat f = PixelFormat::Colour32) {
    Bitmap b(w, h, f);
    b.fill(c);
    return b;
}

// "" when the bitmaps are equal, else the first differing pixels with what
// was expected and what was got.
std::string difference(const Bitmap& got, const Bitmap& want) {
    std::ostringstream s;
    if (got.width() != want.width() || got.height() != want.height() || got.format() != want.format()) {
        s << "got a " << got.width() << " x " << got.height() << " bitmap, expected " << want.width() << " x "
          << want.height() << (got.format() != want.format() ? " of the other format" : "");
        return s.str();
    }
    int shown = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y) && shown++ < 8)
                s << " (" << x << ", " << y << "): expected " << hex(want.pixel(x, y)) << ", got "
                  << hex(got.pixel(x, y)) << ";";
    return s.str();
}

RasterOp op_for(std::uint32_t code) {
    const std::optional<RasterOp> op = RasterOp::from_code(code);
    if (!op) ADD_FAILURE() << "from_code refused " << hex(code);
    return op.value_or(RasterOp::copy());
}

Rect blit(Bitmap& dst, Rect dst_rect, const Bitmap& src, Point src_pos, std::uint32_t code = platform::SRCCOPY,
          const ConversionColors& colors = {}) {
    return platform::bit_blt({dst, dst.bounds()}, dst_rect, src, src_pos, op_for(code), colors);
}

// ---------------------------------------------------------------------------
// 1. Raster operations

// Five (destination, source) pairs: the four whole-pixel combinations, and one
// pair whose every nibble holds all four bit combinations (d 1010, s 1100).
// The operations are bitwise, so the table holds bits; every value has the
// same byte in each channel, and reads alike as a colour or a pixel.
constexpr std::uint32_t kDst[5] = {0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xAAAAAA};
constexpr std::uint32_t kSrc[5] = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xCCCCCC};

// The first n values of such a table as colours.
std::vector<Color> colours_of(const std::uint32_t* bits, int n) {
    std::vector<Color> out;
    for (int i = 0; i < n; ++i) out.push_back(Color{bits[i]});
    return out;
}

struct RopCase {
    const char* name;
    std::uint32_t code;
    RasterOp::Kind kind;
    std::uint32_t expected[5];  // d' for each pair above
};

const RopCase kRopCases[] = {
    {"SRCCOPY", 0x00CC0020, RasterOp::Kind::Copy, {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xCCCCCC}},
    {"SRCAND", 0x008800C6, RasterOp::Kind::And, {0x000000, 0x000000, 0x000000, 0xFFFFFF, 0x888888}},
    {"SRCPAINT", 0x00EE0086, RasterOp::Kind::Or, {0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xEEEEEE}},
    {"SRCINVERT", 0x00660046, RasterOp::Kind::Xor, {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x666666}},
    {"NOTSRCCOPY", 0x00330008, RasterOp::Kind::NotCopy, {0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0x333333}},
    {"SRCERASE", 0x00440328, RasterOp::Kind::Table, {0x000000, 0xFFFFFF, 0x000000, 0x000000, 0x444444}},
    {"MERGEPAINT", 0x00BB0226, RasterOp::Kind::Table, {0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xBBBBBB}},
    {"NOTSRCERASE", 0x001100A6, RasterOp::Kind::Table, {0xFFFFFF, 0x000000, 0x000000, 0x000000, 0x111111}},
    {"BLACKNESS", 0x00000042, RasterOp::Kind::Table, {0x000000, 0x000000, 0x000000, 0x000000, 0x000000}},
    {"WHITENESS", 0x00FF0062, RasterOp::Kind::Table, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
    {"DSTINVERT", 0x00550009, RasterOp::Kind::Table, {0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000, 0x555555}},
    {"destination unchanged", 0x00AA0029, RasterOp::Kind::Table, {0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xAAAAAA}},
};

TEST(RasterOpTest, EachOperationOnColourPixelsGivesItsTruthTable) {
    for (const RopCase& c : kRopCases) {
        SCOPED_TRACE(c.name);
        const std::optional<RasterOp> op = RasterOp::from_code(c.code);
        ASSERT_TRUE(op.has_value()) << hex(c.code) << " refused";
        // The kind says which kernel runs, so the table reaches each of the
        // five dedicated kernels and the table-driven one.
        EXPECT_EQ(static_cast<int>(op->kind()), static_cast<int>(c.kind)) << "kernel kind";

        Bitmap dst = bitmap_of(5, 1, colours_of(kDst, 5));
        const Bitmap src = bitmap_of(5, 1, colours_of(kSrc, 5));
        const Rect drawn = platform::bit_blt({dst, dst.bounds()}, dst.bounds(), src, {0, 0}, *op);
        EXPECT_EQ(text(drawn), text(dst.bounds()));
        for (int i = 0; i < 5; ++i) {
            // The high byte is no part of a colour: NOT and the table leave it zero.
            EXPECT_EQ(hex(dst.pixel(i, 0)), hex(c.expected[i])) << "d " << hex(kDst[i]) << ", p " << hex(kSrc[i]);
            EXPECT_EQ(hex(op->apply(kSrc[i], kDst[i], 0x00FFFFFF)), hex(c.expected[i]))
                << "apply, d " << hex(kDst[i]) << ", p " << hex(kSrc[i]);
        }
    }
}

TEST(RasterOpTest, EachOperationOnMonochromePixelsGivesItsTruthTable) {
    // The first four pairs again, as bits: white is 1.
    for (const RopCase& c : kRopCases) {
        SCOPED_TRACE(c.name);
        Bitmap dst = bitmap_of(4, 1, colours_of(kDst, 4), PixelFormat::Mono1);
        const Bitmap src = bitmap_of(4, 1, colours_of(kSrc, 4), PixelFormat::Mono1);
        blit(dst, dst.bounds(), src, {0, 0}, c.code);
        for (int i = 0; i < 4; ++i) {
            // Each stored byte stays 0 or 1: NOT must not set the other bits.
            EXPECT_EQ(int{dst.row1(0)[i]}, c.expected[i] == value_of(kWhite) ? 1 : 0)
                << "d " << (kDst[i] ? 1 : 0) << ", p " << (kSrc[i] ? 1 : 0);
        }
    }
}

TEST(RasterOpTest, CodesThatUseABrushOrHaveBitsAboveTheOperationAreRefused) {
    struct Refused {
        const char* name;
        std::uint32_t code;
    };
    const Refused refused[] = {
        {"PATCOPY", 0x00F00021},     {"PATINVERT", 0x005A0049},  {"PATPAINT", 0x00FB0A09},
        {"MERGECOPY", 0x00C000CA},   {"PATCOPY inverse", 0x000F0001},
        {"SRCCOPY with bit 24", 0x01CC0020}, {"SRCCOPY with bit 31", 0x80CC0020},
        {"SRCCOPY with a full high byte", 0xFFCC0020},
    };
    for (const Refused& r : refused)
        EXPECT_FALSE(RasterOp::from_code(r.code).has_value()) << r.name << " " << hex(r.code) << " was accepted";

    // The low word is only a hint for the operation byte; it does not change it.
    const std::optional<RasterOp> bare = RasterOp::from_code(0x00CC0000);
    ASSERT_TRUE(bare.has_value()) << "0x00CC0000 refused";
    EXPECT_EQ(static_cast<int>(bare->kind()), static_cast<int>(RasterOp::Kind::Copy));
}

// ---------------------------------------------------------------------------
// 2. Colour <-> monochrome

constexpr Color kKey = RGB(10, 20, 30);

struct ConversionCase {
    const char* name;
    PixelFormat src_format;
    std::vector<Color> src;
    PixelFormat dst_format;
    std::vector<Color> dst;
    std::uint32_t code;
    ConversionColors colors;
    std::vector<Color> expected;  // for monochrome: white is 1, black 0
};

const Color kBack = RGB(0xFF, 0x00, 0xFF);
const Color kText = RGB(0x00, 0xFF, 0x00);
constexpr auto kColour = PixelFormat::Colour32;
constexpr auto kMono = PixelFormat::Mono1;

std::vector<ConversionCase> conversion_cases() {
    // The key, then one step off it in each channel and each direction.
    const std::vector<Color> near_key = {kKey,          RGB(11, 20, 30), RGB(9, 20, 30), RGB(10, 21, 30),
                                         RGB(10, 19, 30), RGB(10, 20, 31), RGB(10, 20, 29), kWhite, kBlack};
    const std::vector<Color> mono_dst(9, kBlack);
    return {
        {"colour to mono: only the exact background colour gives 1", kColour, near_key, kMono, mono_dst,
         platform::SRCCOPY, {kKey, kWhite, kBlack},
         {kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}},
        {"colour to mono with a white background colour", kColour, near_key, kMono, mono_dst, platform::SRCCOPY,
         {kWhite, kKey, kKey}, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite, kBlack}},
        {"colour to mono, converted first, then ANDed", kColour, {kKey, RGB(1, 2, 3), kKey, RGB(1, 2, 3)}, kMono,
         {kWhite, kWhite, kBlack, kBlack}, platform::SRCAND, {kKey, kWhite, kBlack},
         {kWhite, kBlack, kBlack, kBlack}},
        {"colour to mono, converted first, then XORed", kColour, {kKey, RGB(1, 2, 3), kKey, RGB(1, 2, 3)}, kMono,
         {kWhite, kWhite, kBlack, kBlack}, platform::SRCINVERT, {kKey, kWhite, kBlack},
         {kBlack, kWhite, kWhite, kBlack}},
        {"colour to mono, converted first, then inverted", kColour, {kKey, RGB(1, 2, 3)}, kMono, {kBlack, kBlack},
         platform::NOTSRCCOPY, {kKey, kWhite, kBlack}, {kBlack, kWhite}},
        {"mono to colour: 1 is the background, 0 the text colour", kMono, {kWhite, kBlack, kBlack, kWhite}, kColour,
         {kUntouched, kUntouched, kUntouched, kUntouched}, platform::SRCCOPY, {kKey, kBack, kText},
         {kBack, kText, kText, kBack}},
        {"mono to colour, converted first, then ANDed", kMono, {kWhite, kBlack, kWhite, kBlack}, kColour,
         {Color{0xCCCCCC}, Color{0xCCCCCC}, kWhite, kBlack}, platform::SRCAND, {kKey, kBack, kText},
         {Color{0xCC00CC}, Color{0x00CC00}, kBack, kBlack}},
        {"mono to colour, converted first, then ORed", kMono, {kWhite, kBlack}, kColour,
         {Color{0x123456}, Color{0x123456}}, platform::SRCPAINT, {kKey, kBack, kText}, {Color{0xFF34FF}, Color{0x12FF56}}},
        {"mono to colour, converted first, then through the table (S AND NOT D)", kMono, {kWhite, kBlack},
         kColour, {Color{0x0F0F0F}, Color{0x0F0F0F}}, 0x00440328, {kKey, kBack, kText},
         {Color{0xF000F0}, Color{0x00F000}}},
        {"mono to mono ignores the conversion colours", kMono, {kWhite, kBlack, kWhite}, kMono,
         {kBlack, kWhite, kBlack}, platform::SRCCOPY, {kBlack, kBlack, kWhite}, {kWhite, kBlack, kWhite}},
        {"mono to mono XOR", kMono, {kWhite, kBlack, kWhite, kBlack}, kMono, {kWhite, kWhite, kBlack, kBlack},
         platform::SRCINVERT, {kBlack, kBlack, kWhite}, {kBlack, kWhite, kWhite, kBlack}},
    };
}

TEST(ConversionTest, ColourAndMonochromeConvertBeforeTheOperation) {
    for (const ConversionCase& c : conversion_cases()) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.src.size());
        const Bitmap src = bitmap_of(n, 1, c.src, c.src_format);
        Bitmap dst = bitmap_of(n, 1, c.dst, c.dst_format);
        const Rect drawn = blit(dst, dst.bounds(), src, {0, 0}, c.code, c.colors);
        EXPECT_EQ(text(drawn), text(dst.bounds()));
        EXPECT_EQ(difference(dst, bitmap_of(n, 1, c.expected, c.dst_format)), "");
    }
}

// ---------------------------------------------------------------------------
// 3. Clipping

struct ClipCase {
    const char* name;
    Rect clip;      // of the 6 x 5 destination
    Rect dst_rect;
    int src_w, src_h;
    Point src_pos;
    Rect drawn;     // what the transfer must report (and draw)
};

const ClipCase kClipCases[] = {
    {"inside everything", {0, 0, 6, 5}, {1, 1, 3, 2}, 8, 7, {2, 3}, {1, 1, 3, 2}},
    {"destination left edge", {0, 0, 6, 5}, {-2, 1, 4, 2}, 8, 7, {1, 1}, {0, 1, 2, 2}},
    {"destination top edge", {0, 0, 6, 5}, {1, -3, 3, 4}, 8, 7, {2, 0}, {1, 0, 3, 1}},
    {"destination right edge", {0, 0, 6, 5}, {4, 1, 4, 2}, 8, 7, {0, 2}, {4, 1, 2, 2}},
    {"destination bottom edge", {0, 0, 6, 5}, {1, 3, 3, 4}, 8, 7, {3, 1}, {1, 3, 3, 2}},
    {"destination every edge", {0, 0, 6, 5}, {-1, -2, 8, 9}, 8, 7, {0, 0}, {0, 0, 6, 5}},
    {"clip left edge", {2, 0, 4, 5}, {0, 1, 4, 2}, 8, 7, {1, 1}, {2, 1, 2, 2}},
    {"clip top edge", {0, 2, 6, 3}, {1, 0, 3, 4}, 8, 7, {1, 1}, {1, 2, 3, 2}},
    {"clip right edge", {0, 0, 3, 5}, {1, 1, 4, 2}, 8, 7, {1, 1}, {1, 1, 2, 2}},
    {"clip bottom edge", {0, 0, 6, 2}, {1, 0, 3, 4}, 8, 7, {1, 1}, {1, 0, 3, 2}},
    {"clip every edge", {2, 1, 2, 2}, {0, 0, 6, 5}, 8, 7, {1, 2}, {2, 1, 2, 2}},
    {"clip reaching past the bitmap", {-4, -4, 20, 20}, {-1, -1, 8, 7}, 8, 7, {0, 0}, {0, 0, 6, 5}},
    {"source left edge", {0, 0, 6, 5}, {1, 1, 4, 2}, 8, 7, {-2, 3}, {3, 1, 2, 2}},
    {"source top edge", {0, 0, 6, 5}, {1, 1, 3, 3}, 8, 7, {2, -1}, {1, 2, 3, 2}},
    {"source right edge", {0, 0, 6, 5}, {0, 1, 4, 2}, 8, 7, {6, 1}, {0, 1, 2, 2}},
    {"source bottom edge", {0, 0, 6, 5}, {1, 0, 3, 4}, 8, 7, {0, 5}, {1, 0, 3, 2}},
    {"source every edge", {0, 0, 6, 5}, {0, 0, 6, 5}, 3, 2, {-1, -2}, {1, 2, 3, 2}},
    {"destination, clip and source together", {1, 0, 4, 4}, {-2, 2, 9, 4}, 5, 7, {0, 4}, {1, 2, 2, 2}},
    {"source wholly to the right", {0, 0, 6, 5}, {0, 0, 3, 3}, 8, 7, {8, 0}, {}},
    {"source wholly to the left", {0, 0, 6, 5}, {0, 0, 3, 3}, 8, 7, {-3, 0}, {}},
    {"source wholly below", {0, 0, 6, 5}, {0, 0, 3, 3}, 8, 7, {0, 7}, {}},
    {"source wholly above", {0, 0, 6, 5}, {0, 0, 3, 3}, 8, 7, {0, -5}, {}},
    {"destination wholly outside", {0, 0, 6, 5}, {6, 0, 2, 2}, 8, 7, {0, 0}, {}},
    {"destination outside the clip", {0, 0, 2, 2}, {3, 3, 2, 2}, 8, 7, {0, 0}, {}},
    {"empty clip", {0, 0, 0, 0}, {0, 0, 6, 5}, 8, 7, {0, 0}, {}},
    {"empty destination rectangle", {0, 0, 6, 5}, {1, 1, 0, 3}, 8, 7, {0, 0}, {}},
};

// The transfer as if nothing were clipped: destination pixel (x, y) of the
// rectangle takes source pixel src_pos + (x, y) - dst_rect's corner, wherever
// both exist and the destination pixel is inside the clip.
Bitmap unclipped_model(const ClipCase& c, const Bitmap& src, Rect* drawn) {
    Bitmap want = filled(6, 5, kUntouched);
    *drawn = {};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const int sx = c.src_pos.x + x - c.dst_rect.x;
            const int sy = c.src_pos.y + y - c.dst_rect.y;
            if (c.dst_rect.contains(x, y) && c.clip.contains(x, y) && src.bounds().contains(sx, sy)) {
                want.set_pixel(x, y, src.pixel(sx, sy));
                *drawn = drawn->united({x, y, 1, 1});
            }
        }
    return want;
}

TEST(ClipTest, EveryDrawnPixelComesFromTheSourcePixelItWouldUnclipped) {
    for (const ClipCase& c : kClipCases) {
        SCOPED_TRACE(c.name);
        const Bitmap src = coordinate_bitmap(c.src_w, c.src_h);
        Rect model_drawn;
        const Bitmap want = unclipped_model(c, src, &model_drawn);
        ASSERT_EQ(text(model_drawn), text(c.drawn)) << "the case's own expectation disagrees with the model";

        Bitmap dst = filled(6, 5, kUntouched);
        const Rect drawn = platform::bit_blt({dst, c.clip}, c.dst_rect, src, c.src_pos, RasterOp::copy());
        EXPECT_EQ(text(drawn), text(c.drawn)) << "returned rectangle";
        EXPECT_EQ(difference(dst, want), "");
    }
}

TEST(ClipTest, MonochromeTransfersClipTheSameWay) {
    // A pattern no shift by one keeps, so a misplaced column shows.
    const Bitmap src = bitmap_of(4, 2, {kWhite, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kBlack}, kMono);
    Bitmap dst(3, 2, kMono);
    const Rect drawn = platform::bit_blt({dst, {1, 0, 2, 2}}, {-1, 0, 4, 2}, src, {0, 0}, RasterOp::copy());
    EXPECT_EQ(text(drawn), text({1, 0, 2, 2}));
    EXPECT_EQ(difference(dst, bitmap_of(3, 2, {kBlack, kBlack, kWhite, kBlack, kBlack, kBlack}, kMono)), "");
}

struct OverlapCase {
    const char* name;
    PixelFormat format;
    Rect dst_rect;
    Point src_pos;
    std::uint32_t code;
};

const OverlapCase kOverlapCases[] = {
    {"right by one, same rows", kColour, {1, 0, 5, 5}, {0, 0}, platform::SRCCOPY},
    {"left by one, same rows", kColour, {0, 0, 5, 5}, {1, 0}, platform::SRCCOPY},
    {"down by one", kColour, {0, 1, 6, 4}, {0, 0}, platform::SRCCOPY},
    {"up by one", kColour, {0, 0, 6, 4}, {0, 1}, platform::SRCCOPY},
    {"down and right", kColour, {2, 1, 4, 3}, {1, 0}, platform::SRCCOPY},
    {"up and left", kColour, {0, 0, 4, 3}, {2, 1}, platform::SRCCOPY},
    {"down and right, clipped by the bitmap", kColour, {2, 1, 6, 5}, {0, 0}, platform::SRCCOPY},
    {"up and left, clipped by the bitmap", kColour, {-1, -1, 6, 5}, {1, 1}, platform::SRCCOPY},
    {"right by two with XOR", kColour, {2, 0, 4, 5}, {0, 0}, platform::SRCINVERT},
    {"down by one through the table", kColour, {0, 1, 6, 4}, {0, 0}, 0x00BB0226},
    {"monochrome right by one", kMono, {1, 0, 5, 5}, {0, 0}, platform::SRCCOPY},
    {"monochrome up and left with XOR", kMono, {0, 0, 5, 4}, {1, 1}, platform::SRCINVERT},
    {"same bitmap, apart", kColour, {4, 3, 2, 2}, {0, 0}, platform::SRCCOPY},
};

Bitmap overlap_fixture(PixelFormat f) {
    if (f == kColour) return coordinate_bitmap(6, 5);
    Bitmap b(6, 5, kMono);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) b.set_pixel(x, y, (x * 7 + y * 3) % 5 < 2 ? kWhite : kBlack);
    return b;
}

TEST(ClipTest, OverlappingTransferWithinOneBitmapMatchesATransferFromACopy) {
    for (const OverlapCase& c : kOverlapCases) {
        SCOPED_TRACE(c.name);
        Bitmap want = overlap_fixture(c.format);
        const Bitmap copy = want;
        const Rect want_drawn = blit(want, c.dst_rect, copy, c.src_pos, c.code);

        Bitmap got = overlap_fixture(c.format);
        const Rect drawn = blit(got, c.dst_rect, got, c.src_pos, c.code);
        EXPECT_EQ(text(drawn), text(want_drawn));
        EXPECT_EQ(difference(got, want), "");
        EXPECT_NE(difference(got, copy), "") << "the case changed nothing, so it shows nothing";
    }
}

// ---------------------------------------------------------------------------
// 4. Fractional coordinates

TEST(FractionalTest, SpanByCentresCoversThePixelsWhoseCentresLieInTheSpan) {
    struct Case {
        double start, length;
        int first, count;
    };
    const Case cases[] = {
        {0, 3, 0, 3},          {0.5, 2, 0, 2},      {1.49, 2, 1, 2},     {1.5, 2, 1, 2},
        {1.51, 2, 2, 2},       {-0.5, 2, -1, 2},    {-0.51, 2, -1, 2},   {-0.49, 2, 0, 2},
        {0, 2.5, 0, 2},        {0, 2.51, 0, 3},     {0.5, 2.5, 0, 3},    {0.2, 0.2, 0, 0},
        {0.4, 0.2, 0, 1},      {3, -2, 1, 2},       {0, 0, 0, 0},        {-2.7, 1.5, -3, 2},
        {10.25, 3.5, 10, 4},   {10.75, 3.5, 11, 3},
    };
    for (const Case& c : cases) {
        const PixelSpan s = platform::span_by_centres(c.start, c.length);
        EXPECT_EQ(s.first, c.first) << "start " << c.start << ", length " << c.length;
        // An empty span may start anywhere; only its count matters then.
        EXPECT_EQ(s.count, c.count) << "start " << c.start << ", length " << c.length;
    }
}

TEST(FractionalTest, SourcePixelHoldsThePointHalfAPixelPastTheShiftedPosition) {
    struct Case {
        int i;
        double shift;
        int pixel;
    };
    const Case cases[] = {
        {0, 0, 0},   {0, 0.49, 0}, {0, 0.5, 1},   {0, 1.49, 1},  {0, 1.5, 2},  {0, -0.5, 0},
        {0, -0.51, -1}, {2, -1.5, 1}, {3, 2.5, 6}, {5, 0.25, 5}, {-1, 0.5, 0}, {4, -4.5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::source_pixel(c.i, c.shift), c.pixel) << "i " << c.i << ", shift " << c.shift;
}

// The two ways an unscaled copy at fractional positions is made: as a block
// transfer of the destination pixels by centres from the source pixel that
// `source_pixel` names, or as a scaled copy whose two sizes are equal. Both
// must read the same source pixel for every destination pixel.
enum class Unscaled { BlockAtSourcePixel, EqualSizedStretch };

const char* name_of(Unscaled how) {
    return how == Unscaled::BlockAtSourcePixel ? "block transfer at source_pixel" : "equal-sized stretch";
}

// Copies the w x h area at (x1, y1) of the target from (x2, y2) of the source.
void unscaled(Unscaled how, Bitmap& dst, double x1, double y1, const Bitmap& src, double x2, double y2, double w,
              double h) {
    if (how == Unscaled::EqualSizedStretch) {
        platform::stretch_blt({dst, dst.bounds()}, {x1, y1, w, h, x2, y2, w, h}, src, RasterOp::copy());
        return;
    }
    const PixelSpan xs = platform::span_by_centres(x1, w);
    const PixelSpan ys = platform::span_by_centres(y1, h);
    const Point from{platform::source_pixel(xs.first, x2 - x1), platform::source_pixel(ys.first, y2 - y1)};
    platform::bit_blt({dst, dst.bounds()}, {xs.first, ys.first, xs.count, ys.count}, src, from, RasterOp::copy());
}

constexpr Unscaled kUnscaledWays[] = {Unscaled::BlockAtSourcePixel, Unscaled::EqualSizedStretch};

TEST(FractionalTest, ACopyChainedThroughABufferLandsWhereADirectCopyWould) {
    // Positions on both axes; the x and y shifts differ so that a mix-up of
    // the axes shows. In every case one of the two shifts is whole.
    struct Case {
        double buf_at, world_from;  // world -> buffer: shift world_from - buf_at
        double view_at, buf_from;   // buffer -> view: shift buf_from - view_at
    };
    const Case cases[] = {
        {0, 5.5, 0, 2},     {0, 5, 0, 2.5},     {0, 4.5, 0, 3},    {0, 6, 0, 1.5},
        {0.5, 6, 0, 2},     {0, 5, 0.5, 3},     {1.5, 6, 0, 2},    {0, 5, 1.5, 4},
        {0, 5, 2.5, 2},     {0, 8, 0, 1.5},     {6.5, 6, 0, 8},  {0.5, 5.5, 0, 2.5}, {0, 5.5, 0.5, 2.5},
    };
    const Bitmap world = coordinate_bitmap(40, 40);
    const auto check = [&](Unscaled how, const Case& c) {
        SCOPED_TRACE(name_of(how));
        const double s1 = c.world_from - c.buf_at;
        const double s2 = c.buf_from - c.view_at;
        SCOPED_TRACE("s1 " + std::to_string(s1) + ", s2 " + std::to_string(s2));
        ASSERT_TRUE(s1 == std::floor(s1) || s2 == std::floor(s2)) << "the case is outside the promise";

        Bitmap buffer = filled(30, 30, kUntouched);
        unscaled(how, buffer, c.buf_at, c.buf_at + 1, world, c.world_from, c.world_from - 1, 30, 30);
        Bitmap chained = filled(20, 20, kUntouched);
        unscaled(how, chained, c.view_at, c.view_at + 2, buffer, c.buf_from, c.buf_from + 2, 20, 20);

        Bitmap direct = filled(20, 20, kUntouched);
        unscaled(how, direct, c.view_at, c.view_at + 2, world, c.buf_from + s1, c.buf_from + 2 + (s1 - 2), 20, 20);

        EXPECT_EQ(difference(chained, direct), "");
        // The direct copy must have drawn the view's interior, or the
        // comparison above would only compare untouched pixels.
        EXPECT_NE(direct.pixel(10, 10), kUntouched);
    };
    for (const Unscaled how : kUnscaledWays)
        for (const Case& c : cases) check(how, c);
}

TEST(FractionalTest, PiecesPlacedWithOneFractionalShiftJoinWithoutGapOrRepeat) {
    // A wrap-around picture of MW columns shown in a view of the same width,
    // scrolled by t: view pixel i must show column floor(i + 0.5 + t) mod MW,
    // every column once. The pieces are ordinary copies with shift t or t - MW.
    constexpr int MW = 8;
    struct Piece {
        double dest, src, width;
    };
    struct Case {
        const char* name;
        double t;
        std::vector<Piece> pieces;
    };
    auto seam_right = [](double t) {  // main piece from source t, rest from source 0
        return std::vector<Piece>{{0, t, MW - t}, {MW - t, 0, t}};
    };
    auto seam_left = [](double u) {  // picture starts at dest u, its end fills [0, u)
        return std::vector<Piece>{{u, 0, MW - u}, {u - MW, 0, MW}};
    };
    const Case cases[] = {
        {"seam after 0.5", 0.5, seam_right(0.5)},    {"seam after 1.5", 1.5, seam_right(1.5)},
        {"seam after 2.5", 2.5, seam_right(2.5)},    {"seam after 6.5", 6.5, seam_right(6.5)},
        {"seam after 3.25", 3.25, seam_right(3.25)}, {"seam after 4.75", 4.75, seam_right(4.75)},
        {"seam at 3", 3, seam_right(3)},
        {"picture from 0.5", -0.5, seam_left(0.5)},  {"picture from 2.5", -2.5, seam_left(2.5)},
        {"picture from 5.5", -5.5, seam_left(5.5)},  {"picture from 1.25", -1.25, seam_left(1.25)},
    };
    const Bitmap picture = coordinate_bitmap(MW, 1);
    const auto check = [&](Unscaled how, const Case& c) {
        SCOPED_TRACE(std::string(name_of(how)) + ", " + c.name);
        Bitmap view = filled(MW, 1, kUntouched);
        for (const Piece& p : c.pieces) unscaled(how, view, p.dest, 0, picture, p.src, 0, p.width, 1);
        for (int i = 0; i < MW; ++i) {
            const int column = ((static_cast<int>(std::floor(i + 0.5 + c.t)) % MW) + MW) % MW;
            EXPECT_EQ(hex(view.pixel(i, 0)), hex(coordinate(column, 0))) << "view pixel " << i;
        }
    };
    for (const Unscaled how : kUnscaledWays)
        for (const Case& c : cases) check(how, c);
}

// ---------------------------------------------------------------------------
// Scaled copies

TEST(StretchTest, ScaledCopiesReadTheNearestPixel) {
    const Color a = RGB(1, 0, 0), b = RGB(2, 0, 0), c = RGB(3, 0, 0), d = RGB(4, 0, 0);
    const Color u = kUntouched;
    struct Case {
        const char* name;
        Bitmap src;
        int dst_w, dst_h;
        Rect clip;
        ScaledCopy copy;
        std::vector<Color> expected;
        Rect drawn;
    };
    const Case cases[] = {
        {"twice as large", bitmap_of(2, 2, {a, b, c, d}), 4, 4, {0, 0, 4, 4}, {0, 0, 4, 4, 0, 0, 2, 2},
         {a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d}, {0, 0, 4, 4}},
        {"half as large: the pixel under each centre", coordinate_bitmap(4, 4), 2, 2, {0, 0, 2, 2},
         {0, 0, 2, 2, 0, 0, 4, 4}, {coordinate(1, 1), coordinate(3, 1), coordinate(1, 3), coordinate(3, 3)},
         {0, 0, 2, 2}},
        {"mirrored by a negative width", bitmap_of(3, 2, {a, b, c, d, a, b}), 3, 2, {0, 0, 3, 2},
         {3, 0, -3, 2, 0, 0, 3, 2}, {c, b, a, b, a, d}, {0, 0, 3, 2}},
        {"twice as large, clipped", bitmap_of(2, 2, {a, b, c, d}), 3, 3, {0, 0, 3, 2}, {-1, -1, 4, 4, 0, 0, 2, 2},
         {a, b, b, c, d, d, u, u, u}, {0, 0, 3, 2}},
        {"source rectangle partly outside the bitmap", bitmap_of(2, 1, {a, b}), 4, 1, {0, 0, 4, 1},
         {0, 0, 4, 1, -1, 0, 4, 1}, {u, a, b, u}, {1, 0, 2, 1}},
        {"source rectangle from a half pixel: every point inside it is read", bitmap_of(3, 1, {a, b, c}), 4, 1,
         {0, 0, 4, 1}, {0, 0, 4, 1, 0.5, 0, 2, 1}, {a, b, b, c}, {0, 0, 4, 1}},
        {"mirrored by a negative source width", bitmap_of(3, 1, {a, b, c}), 3, 1, {0, 0, 3, 1},
         {0, 0, 3, 1, 3, 0, -3, 1}, {c, b, a}, {0, 0, 3, 1}},
        {"wholly clipped", bitmap_of(2, 2, {a, b, c, d}), 2, 2, {0, 0, 2, 2}, {2, 0, 4, 4, 0, 0, 2, 2},
         {u, u, u, u}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bitmap dst = filled(k.dst_w, k.dst_h, kUntouched);
        const Rect drawn = platform::stretch_blt({dst, k.clip}, k.copy, k.src, RasterOp::copy());
        EXPECT_EQ(text(drawn), text(k.drawn));
        EXPECT_EQ(difference(dst, bitmap_of(k.dst_w, k.dst_h, k.expected)), "");
    }
}

TEST(StretchTest, ScaledCopiesConvertAndCombineLikeBlockTransfers) {
    // Monochrome 1 0 doubled onto colour with AND: conversion, then the operation.
    const Bitmap src = bitmap_of(2, 1, {kWhite, kBlack}, kMono);
    Bitmap dst = filled(4, 1, Color{0xCCCCCC});
    const Rect drawn = platform::stretch_blt({dst, dst.bounds()}, {0, 0, 4, 1, 0, 0, 2, 1}, src,
                                             op_for(platform::SRCAND), {kKey, kBack, kText});
    EXPECT_EQ(text(drawn), text({0, 0, 4, 1}));
    const Color a{0xCC00CC}, b{0x00CC00};
    EXPECT_EQ(difference(dst, bitmap_of(4, 1, {a, a, b, b})), "");
}

}  // namespace
