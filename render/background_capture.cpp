#include "app/frm_base.h"
#include "platform/core/arith.h"
#include "platform/raster/raster.h"
#include "render/wrap_plan.h"

namespace {

// The whole view pixel at which an unscaled copy drawn at `v` begins: the
// first one whose centre it covers, as the runtime places it.
float placed_pixel(float v) { return static_cast<float>(platform::span_by_centres(v, 1).first); }

}  // namespace

// Fills the work buffer with the world under the sprite box whose top-left
// corner is (x, y) in the view, across the world's seams. Every call redraws
// all of the buffer; it never fails: a step that cannot be done is left out.
//
// The world is taken from under the whole view pixel where DrawVimo's copy
// of the buffer to (x, y) lands, not from under (x, y) itself: then buffer
// pixel i shows exactly the world pixel that the view shows where buffer
// pixel i lands, whatever fractions the offset and the box's place have. A
// box at x = 154.5 over a whole offset would otherwise take its world from
// half a pixel further on, and show it one pixel off.
void frmBase::SaveBack(float x, float y) {
    platform::SkipOnFailure skip;
    float WorldX = 0;
    float WorldY = 0;
    skip.step([&] { WorldX = platform::chk(OffsetX + placed_pixel(x)); });
    skip.step([&] { WorldY = platform::chk(OffsetY + placed_pixel(y)); });
    render::paint_wrapped({picSave, picBack, WorldX, WorldY, MapWidth, MapHeight, BoxWidth, BoxHeight}, skip);
}
