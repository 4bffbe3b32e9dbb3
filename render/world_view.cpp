#include "app/frm_base.h"
#include "render/wrap_plan.h"

// Paints the whole view with the world from the scroll offset on. Nothing is
// erased first: the pieces cover the view. It never fails: a piece that
// cannot be drawn is left out.
void frmBase::DrawWorld() {
    platform::SkipOnFailure skip;
    render::paint_wrapped({picGameWindow, picBack, OffsetX, OffsetY, MapWidth, MapHeight, ViewWidth, ViewHeight},
                          skip);
}
