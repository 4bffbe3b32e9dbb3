#pragma once

#include "rgb_image.h"

namespace assets {

// The sprite's side in pixels.
inline constexpr int kShipSize = 32;

// Paints a small jet fighter seen from above, nose up, on the key colour:
// a grey fuselage with a glass canopy, swept wings with red tips, tailplanes
// and a glowing exhaust. The hull has a black outline and the canopy a pure
// white glint. The outermost row and column on each side stay key colour,
// and no ship pixel is the key colour.
RgbImage paint_ship();

}  // namespace assets
