#include "app/frm_base.h"
#include "platform/core/arith.h"
#include "render/wrap_plan.h"

// Fills the work buffer with the world under the sprite box whose top-left
// corner is (x, y) in the view, across the world's seams. Every call redraws
// all of the buffer; it never fails: a step that cannot be done is left out.
void frmBase::SaveBack(float x, float y) {
    platform::SkipOnFailure skip;
    float WorldX = 0;
    float WorldY = 0;
    skip.step([&] { WorldX = platform::chk(OffsetX + x); });
    skip.step([&] { WorldY = platform::chk(OffsetY + y); });
    render::paint_wrapped({picSave, picBack, WorldX, WorldY, MapWidth, MapHeight, BoxWidth, BoxHeight}, skip);
}
