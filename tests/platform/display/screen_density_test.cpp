// The scale chosen for a screen's density, and the density read from the
// desktop's X resources. No display is needed.

#include "platform/display/screen_density.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

// Runs two calculations over tables of inputs: a density to a scale, and resource text to a
// density. Each is checked alone, so a failure points to one of them.
TEST(ScaleForDpi, IsTheNearestWholeMultipleOf96From1To8) {
    struct Case {
        double dpi;
        int scale;
    };
    // Halves round up: 143 / 96 is about 1.49 and gives 1, 144 / 96 is 1.5 and gives 2. A finite
    // 2000 is held to 8, while infinity, like NaN, zero and negatives, gives 1.
    const Case cases[] = {
        {96, 1},  {72, 1},  {143, 1}, {144, 2}, {192, 2}, {239, 2}, {240, 3}, {288, 3},
        {768, 8}, {2000, 8}, {0, 1},  {-96, 1}, {std::numeric_limits<double>::quiet_NaN(), 1},
        {std::numeric_limits<double>::infinity(), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::scale_for_dpi(c.dpi), c.scale) << "at " << c.dpi << " dpi";
}

TEST(XftDpi, IsReadFromTheResourceDatabasesText) {
    struct Case {
        const char* resources;
        std::optional<double> dpi;
    };
    // A value counts only if it is a positive number with nothing but white space after it, so "96
    // dots" gives no density rather than 96.
    const Case cases[] = {
        {"Xft.dpi:\t192\n", 192},
        {"Xft.dpi: 120.5", 120.5},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        {"*dpi: 110\n", 110},  // a wildcard that Xft reads too
        {"", std::nullopt},
        {"Xcursor.size: 48\n", std::nullopt},
        {"Xft.dpi: many\n", std::nullopt},
        {"Xft.dpi: 96 dots\n", std::nullopt},
        {"Xft.dpi: 0\n", std::nullopt},
        {"Xft.dpi: -96\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::xft_dpi(c.resources), c.dpi) << "resources: " << c.resources;
}

}  // namespace
