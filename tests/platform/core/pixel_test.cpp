#include "platform/core/pixel.h"

#include <gtest/gtest.h>

#include "tests/support/describe.h"

namespace {

using platform::Color;
using platform::Pixel;
using platform::RGB;

struct Crossing {
    const char* name;
    Color colour;  // 0x00BBGGRR
    Pixel pixel;   // 0x00RRGGBB
};

// Each channel alone, all of them, none, and a colour whose high byte is set
// (only the low 24 bits are colour, so it is dropped either way).
const Crossing kCrossings[] = {
    {"red", RGB(0xFF, 0, 0), 0x00FF0000},
    {"green", RGB(0, 0xFF, 0), 0x0000FF00},
    {"blue (the key colour)", RGB(0, 0, 0xFF), 0x000000FF},
    {"three different channels", RGB(0x12, 0x34, 0x56), 0x00123456},
    {"white", platform::kWhite, 0x00FFFFFF},
    {"black", platform::kBlack, 0x00000000},
};

TEST(PixelTest, AColourAndItsStoredPixelCrossEitherWay) {
    for (const Crossing& c : kCrossings) {
        EXPECT_EQ(test_support::hex(platform::pixel_of(c.colour)), test_support::hex(c.pixel)) << c.name;
        EXPECT_EQ(test_support::hex(platform::color_of(c.pixel)), test_support::hex(c.colour)) << c.name;
    }
}

TEST(PixelTest, TheHighByteIsNeverCarriedAcross) {
    EXPECT_EQ(test_support::hex(platform::pixel_of(0xAB563412)), test_support::hex(0x00123456));
    EXPECT_EQ(test_support::hex(platform::color_of(0xAB123456)), test_support::hex(0x00563412));
}

}  // namespace
