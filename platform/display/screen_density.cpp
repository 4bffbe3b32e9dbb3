/*
 * Turns a screen's density into a whole scale: 144 dpi is 1.5 and gives 2.
 */
#include "platform/display/screen_density.h"

#include <cmath>

namespace platform {

namespace {

constexpr double kBaseDpi = 96;
constexpr int kMostScale = 8;

}  // namespace

int scale_for_dpi(double dpi) {
    // Written negated so that NaN also gives 1.
    if (!(dpi > 0) || !std::isfinite(dpi)) return 1;
    const double scale = std::round(dpi / kBaseDpi);
    if (scale < 1) return 1;
    if (scale > kMostScale) return kMostScale;
    return static_cast<int>(scale);
}

}  // namespace platform
