#include "platform/core/pixel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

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
    {"red", RGB(0xFF, 0, 0), Pixel{0x00FF0000}},
    {"green", RGB(0, 0xFF, 0), Pixel{0x0000FF00}},
    {"blue (the key colour)", RGB(0, 0, 0xFF), Pixel{0x000000FF}},
    {"three different channels", RGB(0x12, 0x34, 0x56), Pixel{0x00123456}},
    {"white", platform::kWhite, Pixel{0x00FFFFFF}},
    {"black", platform::kBlack, Pixel{0x00000000}},
};

TEST(PixelTest, AColourAndItsStoredPixelCrossEitherWay) {
    for (const Crossing& c : kCrossings) {
        EXPECT_EQ(test_support::hex(platform::pixel_of(c.colour)), test_support::hex(c.pixel)) << c.name;
        EXPECT_EQ(test_support::hex(platform::color_of(c.pixel)), test_support::hex(c.colour)) << c.name;
    }
}

TEST(PixelTest, TheHighByteIsNeverCarriedAcross) {
    EXPECT_EQ(test_support::hex(platform::pixel_of(Color{0xAB563412})), test_support::hex(Pixel{0x00123456}));
    EXPECT_EQ(test_support::hex(platform::color_of(Pixel{0xAB123456})), test_support::hex(Color{0x00563412}));
}

// A colour and a pixel share a representation but not a meaning: neither
// becomes the other, nor a plain number, without pixel_of or color_of.
static_assert(!std::is_convertible_v<Color, Pixel> && !std::is_convertible_v<Pixel, Color>);
static_assert(!std::is_assignable_v<Pixel&, Color> && !std::is_assignable_v<Color&, Pixel>);
static_assert(!std::is_convertible_v<std::uint32_t, Color> && !std::is_convertible_v<std::uint32_t, Pixel>);
static_assert(!std::is_convertible_v<Color, std::uint32_t> && !std::is_convertible_v<Pixel, std::uint32_t>);

}  // namespace
