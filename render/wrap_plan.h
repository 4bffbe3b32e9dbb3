#pragma once

#include "platform/core/skip_on_failure.h"
#include "platform/forms/picture_box.h"

// Paints a part of the wrap-around world: the world's column 0 follows its
// last column and its row 0 follows its last row.
namespace render {

// What to paint: `target`'s point (0, 0) shows world point (x, y) of the
// world held by `world`, map_width x map_height pixels, and `width` x
// `height` of the target are to be covered.
struct WrapRequest {
    platform::PictureBox& target;
    const platform::PictureBox& world;
    float x;
    float y;
    float map_width;
    float map_height;
    float width;
    float height;
};

// Paints the request in one, two or four unscaled copies, chosen by whether
// the area reaches past the world's right edge, its bottom edge or both
// (strict tests, the right one first), drawn in the order main, bottom,
// right, corner. Where those pieces cannot cover the area, because the
// world is smaller than it or the point lies outside [0, 2 x map - size],
// the world is tiled instead, so that every target pixel (tx, ty) shows world
// pixel ((x + tx) mod map_width, (y + ty) mod map_height): one copy of the
// world by the pieces, then doubled by copies of the target onto itself, at
// most 4 + log2(width / map_width) + log2(height / map_height) transfers.
// Each step runs in `skip`: a copy that fails is left out and the next one is
// drawn. Precondition: the target's scale is pixels and the world's size is
// whole pixels.
void paint_wrapped(const WrapRequest& r, platform::SkipOnFailure& skip);

}  // namespace render
