// The pixel grid: size limits refused before allocation, the 24-bit colour
// rule, the one-bit rule of monochrome pixels, and clipped fills.

#include "platform/raster/bitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/core/color.h"
#include "platform/core/error.h"
#include "tests/support/describe.h"

namespace {

using test_support::hex;

using platform::Bitmap;
using platform::Color;
using platform::ErrorNumber;
using platform::kBlack;
using platform::kWhite;
using platform::PixelFormat;
using platform::RGB;
using platform::RuntimeError;

// Gives a bitmap as text for comparing: a space between pixels and " / " between rows, so 2 x 2
// reads "a b / c d". It goes through pixel(), so a monochrome bitmap shows as the colours it
// reports, not as its stored bits.
std::string rows(const Bitmap& b) {
    std::string s;
    for (int y = 0; y < b.height(); ++y) {
        if (y) s += " / ";
        for (int x = 0; x < b.width(); ++x) {
            if (x) s += ' ';
            s += hex(b.pixel(x, y));
        }
    }
    return s;
}

TEST(BitmapTest, SizesBeyondTheLimitsAreRefusedAsOutOfMemory) {
    struct Case {
        int w, h;
    };
    // Besides negative sides and sides one past the limit, two cases are refused for their area:
    // kMaxSide by kMaxSide, where each side alone is allowed, and 20000 x 20000, which is 400
    // million pixels.
    const Case refused[] = {{-1, 1}, {1, -1}, {Bitmap::kMaxSide + 1, 1}, {1, Bitmap::kMaxSide + 1},
                            {Bitmap::kMaxSide, Bitmap::kMaxSide}, {20000, 20000}};
    for (const PixelFormat f : {PixelFormat::Colour32, PixelFormat::Mono1})
        for (const Case& c : refused) {
            try {
                // The constructor must throw, so the next line is reached only when a refused size
                // was accepted.
                Bitmap b(c.w, c.h, f);
                ADD_FAILURE() << c.w << " x " << c.h << " was made";
            } catch (const RuntimeError& e) {
                EXPECT_EQ(e.number(), ErrorNumber::OutOfMemory) << c.w << " x " << c.h << ": " << e.what();
            }
        }
    // The edges of what is allowed.
    EXPECT_TRUE(Bitmap(0, 0).empty());
    EXPECT_TRUE(Bitmap(3, 0).empty());
    const Bitmap wide(Bitmap::kMaxSide, 1, PixelFormat::Mono1);
    EXPECT_EQ(wide.width(), Bitmap::kMaxSide);
}

TEST(BitmapTest, ANewBitmapIsBlackAndColourPixelsKeepTheirHighByteZero) {
    Bitmap b(2, 1);
    EXPECT_EQ(rows(b), "0x00000000 0x00000000");
    // A Color holds red in its lowest byte. 0xFF123456 is therefore red 0x56, green 0x34, blue
    // 0x12 under a high byte of 0xFF, which must be dropped on the way in.
    b.set_pixel(0, 0, Color{0xFF123456});
    b.set_pixel(1, 0, RGB(1, 2, 3));
    EXPECT_EQ(rows(b), "0x00123456 0x00030201");
    // A stored pixel has red and blue the other way round from a Color, so 0x00123456 lies in the
    // row as 0x00563412. Reading the row directly also shows a high byte that pixel() might have
    // masked.
    EXPECT_EQ(hex(b.row32(0)[0]), hex(0x00563412)) << "the stored pixel (0x00RRGGBB), not only what pixel() reports";
    EXPECT_EQ(hex(b.row32(0)[1]), hex(0x00010203)) << "the stored pixel (0x00RRGGBB), not only what pixel() reports";
    // fill() is held to the same rule as set_pixel(): the 0xAB in the high byte must not reach the
    // pixels.
    b.fill(Color{0xAB00FF00});
    EXPECT_EQ(rows(b), "0x0000FF00 0x0000FF00");
}

TEST(BitmapTest, OnlyWhiteSetsAMonochromePixel) {
    // 0xFFFFFFFF counts as white because its high byte is ignored. The next two are one step short
    // of white, in red and in blue, and must already give 0, as must a light grey: the rule is
    // equality, not brightness.
    const Color colours[] = {kWhite, Color{0xFFFFFFFF}, Color{0x00FFFFFE}, Color{0x00FEFFFF}, kBlack,
                             RGB(200, 200, 200)};
    const int bits[] = {1, 1, 0, 0, 0, 0};
    Bitmap b(6, 1, PixelFormat::Mono1);
    for (int x = 0; x < 6; ++x) b.set_pixel(x, 0, colours[x]);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(int{b.row1(0)[x]}, bits[x]) << "set from " << hex(colours[x]);
        EXPECT_EQ(hex(b.pixel(x, 0)), hex(bits[x] ? kWhite : kBlack)) << "set from " << hex(colours[x]);
    }
}

TEST(BitmapTest, FillRectIsClippedToTheBitmap) {
    const Color o = kBlack, x = RGB(9, 9, 9);
    struct Case {
        const char* name;
        platform::Rect r;
        std::string expected;  // the 3 x 2 bitmap
    };
    const auto row = [](Color a, Color b, Color c) { return hex(a) + " " + hex(b) + " " + hex(c); };
    // The rectangles are given as left, top, width and height. {-2, -1, 3, 2} covers columns -2 to
    // 0 and rows -1 to 0, which leaves just pixel (0, 0), and {2, 1, 5, 5} leaves just (2, 1).
    const Case cases[] = {
        {"inside", {1, 0, 1, 2}, row(o, x, o) + " / " + row(o, x, o)},
        {"off the top left", {-2, -1, 3, 2}, row(x, o, o) + " / " + row(o, o, o)},
        {"off the bottom right", {2, 1, 5, 5}, row(o, o, o) + " / " + row(o, o, x)},
        {"larger on every side", {-1, -1, 9, 9}, row(x, x, x) + " / " + row(x, x, x)},
        {"wholly outside", {3, 0, 2, 2}, row(o, o, o) + " / " + row(o, o, o)},
        {"negative size", {1, 1, -1, 1}, row(o, o, o) + " / " + row(o, o, o)},
    };
    for (const Case& c : cases) {
        // A new black bitmap for each case, so that one fill cannot hide in the result of another.
        Bitmap b(3, 2);
        b.fill_rect(c.r, x);
        EXPECT_EQ(rows(b), c.expected) << c.name;
    }
}

}  // namespace

// A bitmap over memory it does not own draws in that memory; a copy of it
// owns its pixels, and comparing looks at pixels, not at where they are.
TEST(BitmapTest, ABitmapOverMemoryDrawsThereAndItsCopiesOwnTheirPixels) {
    // Six pixels for a 3 x 2 bitmap. The array has to outlive `over`, which keeps using it.
    platform::Pixel memory[6] = {platform::Pixel{0x00010203}, platform::Pixel{0x00040506}};
    Bitmap over = Bitmap::over(memory, 3, 2);
    EXPECT_EQ(over.borrowed(), memory);
    EXPECT_EQ(hex(over.pixel(1, 0)), hex(RGB(4, 5, 6))) << "the memory's pixels were not kept";
    over.set_pixel(2, 1, RGB(0x12, 0x34, 0x56));
    // Pixel (2, 1) is element 1 * 3 + 2 = 5, as the rows follow each other without a gap.
    EXPECT_EQ(hex(memory[5]), hex(0x00123456)) << "drawing did not reach the memory";

    Bitmap copy = over;
    EXPECT_EQ(copy.borrowed(), nullptr) << "a copy still uses the memory";
    EXPECT_TRUE(copy == over) << "a copy compares unequal to its original";
    copy.set_pixel(0, 0, kWhite);
    EXPECT_EQ(hex(memory[0]), hex(0x00010203)) << "drawing on the copy reached the memory";
    EXPECT_FALSE(copy == over) << "bitmaps with different pixels compare equal";
}

// A bitmap of 4 MiB, whose pixels are in memory asked for in huge pages,
// starts black and keeps what is drawn, as a small one does.
TEST(BitmapTest, ALargeBitmapStartsBlackAndKeepsItsPixels) {
    Bitmap big(1024, 1024);
    const platform::Point corners[] = {{0, 0}, {1023, 0}, {0, 1023}, {1023, 1023}, {512, 511}};
    for (const auto& p : corners) EXPECT_EQ(hex(big.pixel(p.x, p.y)), hex(kBlack)) << "at " << p.x << ", " << p.y;
    // The mask keeps each channel within a byte: 1023 becomes 255 and 512 becomes 0. The blue of 7
    // makes each of these colours differ from the black the bitmap started with.
    for (const auto& p : corners) big.set_pixel(p.x, p.y, RGB(p.x & 0xFF, p.y & 0xFF, 7));
    const Bitmap copy = big;
    for (const auto& p : corners)
        EXPECT_EQ(hex(copy.pixel(p.x, p.y)), hex(RGB(p.x & 0xFF, p.y & 0xFF, 7))) << "at " << p.x << ", " << p.y;
    EXPECT_TRUE(copy == big);
}
