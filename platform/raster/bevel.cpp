/*
 * Draws a 3-D border as two nested one-pixel rings, where the bevel kind only picks the colours.
 * The lines go through Bitmap::fill_rect, which clips them to the bitmap.
 */
#include "platform/raster/bevel.h"

#include "platform/core/color.h"

namespace platform {

namespace {

// One ring of edge: `top_left` on the top and left lines, `bottom_right` on
// the bottom and right ones.
void ring(Bitmap& t, Rect r, Color top_left, Color bottom_right) {
    if (r.w <= 0 || r.h <= 0) return;
    t.fill_rect({r.x, r.y, r.w, 1}, top_left);
    t.fill_rect({r.x, r.y, 1, r.h}, top_left);
    // Drawn after the top and left lines, so the top-right and bottom-left corner pixels end up in
    // `bottom_right`.
    t.fill_rect({r.x, r.bottom() - 1, r.w, 1}, bottom_right);
    t.fill_rect({r.right() - 1, r.y, 1, r.h}, bottom_right);
}

}  // namespace

void draw_bevel(Bitmap& target, Rect r, Bevel kind) {
    // A 10 x 2 rectangle leaves an inner height of 0, which ring() skips.
    const Rect inner{r.x + 1, r.y + 1, r.w - 2, r.h - 2};
    switch (kind) {
        case Bevel::Raised:
            ring(target, r, kWhite, kButtonDarkShadow);
            ring(target, inner, kButtonLight, kButtonShadow);
            break;
        case Bevel::Pressed:
            ring(target, r, kButtonDarkShadow, kWhite);
            ring(target, inner, kButtonShadow, kButtonLight);
            break;
        case Bevel::Sunken:
            ring(target, r, kButtonShadow, kWhite);
            ring(target, inner, kButtonDarkShadow, kButtonLight);
            break;
    }
}

}  // namespace platform
