/*
 * Turns lengths in a chosen unit into whole pixels: a mode number selects a ScaleMode, the mode
 * gives a units-per-pixel factor, and dividing by that factor, then rounding, gives the pixel
 * count.
 */
#include "platform/core/scale.h"

#include <cmath>

#include "platform/core/arith.h"
#include "platform/core/error.h"

namespace platform {

std::optional<ScaleMode> scale_mode_from(int value) {
    switch (value) {
        case 1: return ScaleMode::Twips;
        case 2: return ScaleMode::Points;
        case 3: return ScaleMode::Pixels;
        case 5: return ScaleMode::Inches;
        case 6: return ScaleMode::Millimeters;
        case 7: return ScaleMode::Centimeters;
        default: return std::nullopt;
    }
}

double units_per_pixel(ScaleMode mode) {
    constexpr double inches = 1.0 / 96.0;
    switch (mode) {
        case ScaleMode::Twips: return kTwipsPerPixel;
        case ScaleMode::Points: return 72.0 * inches;
        case ScaleMode::Pixels: return 1.0;
        case ScaleMode::Inches: return inches;
        case ScaleMode::Millimeters: return 25.4 * inches;
        case ScaleMode::Centimeters: return 2.54 * inches;
    }
    // Reached only by a ScaleMode holding none of the named values, which then counts as pixels.
    return 1.0;
}

int whole_pixels(double value, double units_per_pixel, const std::string& what) {
    constexpr double kMostPixels = 1 << 24;
    // Halves go to even: 37.5 twips at 15 a pixel is 2.5 and gives 2.
    const double px = std::nearbyint(f64(value) / units_per_pixel);
    // Tested before the cast, since converting a double beyond int's range is undefined.
    if (std::fabs(px) > kMostPixels)
        raise(ErrorNumber::InvalidPropertyValue, "Invalid property value: " + what + " is out of range");
    return static_cast<int>(px);
}

}  // namespace platform
