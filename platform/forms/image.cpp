/*
 * Setting a picture resizes the control around its unmoved top-left corner and asks for a full
 * repaint; painting copies the pixels unscaled, or nothing while hidden or without a bitmap.
 */
#include "platform/forms/image.h"

#include "platform/raster/raster.h"

namespace platform {

Image::Image(FormHost& form, std::string name) : Control(form, std::move(name)) {}

void Image::Picture(const ::platform::Picture& p) {
    picture_ = p;
    const Rect o = outer_rect();
    set_outer({o.x, o.y, p.width(), p.height()});
    form().layout_changed();
}

void Image::paint(Bitmap& frame) {
    const Bitmap* pic = picture_.bitmap();
    if (!Visible() || !pic) return;
    const Rect o = outer_rect();
    bit_blt({frame, o}, o, *pic, {0, 0}, RasterOp::copy());
}

}  // namespace platform
