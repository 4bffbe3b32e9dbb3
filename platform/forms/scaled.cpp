/*
 * Sets the unit that a client area is measured in and converts its pixel sizes to that unit; an
 * unknown mode number raises before the old unit is replaced.
 */
#include "platform/forms/scaled.h"

#include <string>

#include "platform/core/arith.h"
#include "platform/core/error.h"

namespace platform {

void Scaled::ScaleMode(int mode) {
    const auto m = scale_mode_from(mode);
    if (!m) raise(ErrorNumber::InvalidPropertyValue, "Invalid property value: unknown scale mode " + std::to_string(mode));
    mode_ = *m;
}

float Scaled::in_units(int pixels) const { return f32(pixels * units_per_pixel()); }

}  // namespace platform
