// Checks the icons that the build makes from the sample ship: the desktop's
// PNG files in two sizes and the header that gives the window its icon.
// The PNG files are read back with libpng.

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/assets/sample_files.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace sample_files;

struct Rgba {
    int r, g, b, a;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

void PrintTo(const Rgba& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")"; }

struct Icon {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
    const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Icon read_png(const std::string& name) {
    const std::string path = (kBuildDir / "assets" / "icons" / name).string();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Icon icon;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return icon;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << image.message;
        return icon;
    }
    icon.width = static_cast<int>(image.width);
    icon.height = static_cast<int>(image.height);
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) icon.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return icon;
}

// A pixel of the ship as an icon shows it: the key colour transparent.
Rgba as_icon(const Rgb& c) { return c == kKey ? Rgba{0, 0, 0, 0} : Rgba{c.r, c.g, c.b, 255}; }

TEST(Icons, TheLargeIconIsTheShipWithEachPixelAnEightByEightBlock) {
    const Picture ship = load_picture("ship01.bmp");
    const Icon icon = read_png("sprite-demo-256.png");
    ASSERT_EQ(icon.width, 256);
    ASSERT_EQ(icon.height, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(icon.at(x, y), as_icon(ship.at(x / 8, y / 8))) << "at " << x << ", " << y;
}

// At 48 pixels each icon pixel covers two thirds of a ship pixel: every third
// one lies wholly inside one, and the others blend their neighbours by how
// much of each they cover, by opacity, so the key's blue never shows.
TEST(Icons, TheSmallIconIsTheShipAtOneAndAHalfWithoutAnyKeyBlue) {
    const Picture ship = load_picture("ship01.bmp");
    const Icon icon = read_png("sprite-demo-48.png");
    ASSERT_EQ(icon.width, 48);
    ASSERT_EQ(icon.height, 48);
    for (int y = 0; y < 48; y += 3)
        for (int x = 0; x < 48; x += 3)
            ASSERT_EQ(icon.at(x, y), as_icon(ship.at(x * 2 / 3, y * 2 / 3))) << "at " << x << ", " << y;
    int blended = 0;
    for (const Rgba& p : icon.pixels) {
        if (p.a == 0) continue;
        EXPECT_FALSE(p.b > 200 && p.r < 60 && p.g < 60) << "key blue shows: " << testing::PrintToString(p);
        blended += p.a < 255;
    }
    EXPECT_GT(blended, 0) << "the ship's edge is blended";
    EXPECT_EQ(icon.at(0, 0).a, 0) << "the corners are transparent";
    EXPECT_EQ(icon.at(47, 47).a, 0);
}

// The other sizes of the hicolor theme: a whole multiple of the 32-pixel
// ship copies each of its pixels into a block; 16 pixels average each 2 x 2
// block of the ship by opacity, so a block of four opaque pixels is their
// mean, a block of four key pixels transparent, and no key blue shows.
struct IconSize {
    int side;
};

class EveryIconSize : public testing::TestWithParam<IconSize> {};

TEST_P(EveryIconSize, IsTheShipScaledToItsSide) {
    const int side = GetParam().side;
    const Picture ship = load_picture("ship01.bmp");
    ASSERT_EQ(ship.width, 32);
    const Icon icon = read_png("sprite-demo-" + std::to_string(side) + ".png");
    ASSERT_EQ(icon.width, side);
    ASSERT_EQ(icon.height, side);
    if (side >= 32) {
        const int block = side / 32;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                ASSERT_EQ(icon.at(x, y), as_icon(ship.at(x / block, y / block))) << "at " << x << ", " << y;
        return;
    }
    int opaque_blocks = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int r = 0, g = 0, b = 0, opaque = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const Rgb c = ship.at(2 * x + dx, 2 * y + dy);
                    if (c == kKey) continue;
                    r += c.r, g += c.g, b += c.b, ++opaque;
                }
            const Rgba got = icon.at(x, y);
            if (opaque == 0) {
                EXPECT_EQ(got.a, 0) << "at " << x << ", " << y;
                continue;
            }
            EXPECT_EQ(got.a, (opaque * 255 + 2) / 4) << "at " << x << ", " << y;
            if (opaque == 4) {
                ++opaque_blocks;
                EXPECT_EQ(got, (Rgba{(r + 2) / 4, (g + 2) / 4, (b + 2) / 4, 255})) << "at " << x << ", " << y;
            }
        }
    EXPECT_GT(opaque_blocks, 0);
}

INSTANTIATE_TEST_SUITE_P(Icons, EveryIconSize, testing::Values(IconSize{16}, IconSize{32}, IconSize{64}, IconSize{128}),
                         [](const testing::TestParamInfo<IconSize>& info) { return std::to_string(info.param.side); });

// The header the program compiles its window icon from holds the small icon.
TEST(Icons, TheWindowIconHeaderHoldsTheSmallIcon) {
    const std::vector<std::uint8_t> bytes = read_bytes(kBuildDir / "generated" / "app" / "window_icon.h");
    const std::string text(bytes.begin(), bytes.end());
    ASSERT_NE(text.find("kWindowIconSide = 48;"), std::string::npos) << text.substr(0, 400);
    const std::size_t begin = text.find('{');
    ASSERT_NE(begin, std::string::npos);
    std::vector<std::uint32_t> words;
    std::istringstream in(text.substr(begin + 1, text.find('}') - begin - 1));
    for (std::string word; std::getline(in, word, ',');)
        if (word.find("0x") != std::string::npos) words.push_back(static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)));
    const Icon icon = read_png("sprite-demo-48.png");
    ASSERT_EQ(words.size(), icon.pixels.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Rgba& p = icon.pixels[i];
        const auto argb = static_cast<std::uint32_t>(p.a) << 24 | static_cast<std::uint32_t>(p.r) << 16 |
                          static_cast<std::uint32_t>(p.g) << 8 | static_cast<std::uint32_t>(p.b);
        ASSERT_EQ(words[i], argb) << "pixel " << i;
    }
}

// The icon maker writes the same bytes on every run.
TEST(Icons, TheMakerWritesTheSameBytesEveryRun) {
    const test_support::TempFolder folder;
    const std::filesystem::path out = folder.path();
    const std::string command =
        (kBuildDir / "assets" / "make_icons").string() + " " + out.string() + " " + (out / "window_icon.h").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : {"sprite-demo-16.png", "sprite-demo-32.png", "sprite-demo-48.png", "sprite-demo-64.png",
                             "sprite-demo-128.png", "sprite-demo-256.png"})
        EXPECT_TRUE(read_bytes(out / name) == read_bytes(kBuildDir / "assets" / "icons" / name)) << name;
    EXPECT_TRUE(read_bytes(out / "window_icon.h") == read_bytes(kBuildDir / "generated" / "app" / "window_icon.h"));
}

}  // namespace
