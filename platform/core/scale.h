#pragma once

#include <optional>
#include <string>

namespace platform {

// Twips per pixel on this runtime's screen: 1440 twips an inch at 96 dots
// per inch.
inline constexpr int kTwipsPerPixel = 15;

// Units of a ScaleMode, as the system numbers them.
enum class ScaleMode : int {
    Twips = 1,
    Points = 2,
    Pixels = 3,
    Inches = 5,
    Millimeters = 6,
    Centimeters = 7,
};

// The scale mode for a number, or nothing when the runtime does not offer it.
std::optional<ScaleMode> scale_mode_from(int value);

// How many of a scale's units make one pixel.
double units_per_pixel(ScaleMode mode);

// `value`, in a scale of `units_per_pixel` units a pixel, as whole pixels,
// nearest with halves to even. A result more than 2^24 pixels from the
// origin is no place on any screen and raises InvalidPropertyValue
// ("Invalid property value: <what> is out of range"); a value that is not a
// number or infinite raises as f64() does.
int whole_pixels(double value, double units_per_pixel, const std::string& what);

}  // namespace platform
