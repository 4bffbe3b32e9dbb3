#pragma once

#include <cstdint>

#include "rgb_image.h"

namespace assets {

// The lattice cell of the coarsest terrain noise. The world's sides must be
// multiples of it so that every noise layer repeats exactly once per side.
inline constexpr int kWorldCell = 256;

// Paints a top-down map of islands in a shallow sea: beaches, grassland and
// forest, brown hills, rocks and a little snow, lit from the upper left. Every
// layer is periodic in both directions, so the picture tiles without a seam.
// No pixel is the key colour. The same seed gives the same picture.
// Precondition: width and height are positive multiples of kWorldCell.
RgbImage paint_world(int width, int height, std::uint64_t seed);

}  // namespace assets
