#pragma once

#include "platform/core/rect.h"
#include "platform/raster/bitmap.h"

namespace platform {

// The classic 3-D edges, two pixels wide, drawn just inside `r`.
enum class Bevel {
    Raised,  // a button at rest
    Pressed, // a button held down
    Sunken,  // the border of a picture box
};

void draw_bevel(Bitmap& target, Rect r, Bevel kind);

}  // namespace platform
